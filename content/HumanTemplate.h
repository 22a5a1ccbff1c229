#pragma once
// The human character ("Player") and the match's camera rig ("CameraRig"),
// built from the shop catalogue, "config/player" and "config/weapons".
#include <glm/vec2.hpp>

namespace doz {

class App;
class Canvas;
class GameObject;

// Registers both templates; the layers and tags they use are the world
// conventions (content/WorldConventions.h). A tuning file that does not read
// is logged, naming the file and the fault, and the templates stay
// unregistered.
void RegisterHumanTemplates(App& app);

// The plate over a character's head (name, speaker icon, bars) is a world
// canvas of 200 x 60 units, a unit this many metres.
inline constexpr float HeadPlateUnit = 0.006f;
// Makes `canvas` such a plate, and lays `widget` out on it: centred at
// `position` (plate units from the middle, y up), `size` units big.
void MakeHeadPlate(Canvas& canvas);
void PlaceOnHeadPlate(GameObject& widget, glm::vec2 position, glm::vec2 size);

inline constexpr const char* HumanTemplateName = "Player";
inline constexpr const char* CameraRigTemplateName = "CameraRig";

}  // namespace doz

#pragma once
// The human character ("Player") and the match's camera rig ("CameraRig"),
// built from the shop catalogue, "config/player" and "config/weapons".
namespace doz {

class App;

// Registers both templates; the layers and tags they use are the world
// conventions (content/WorldConventions.h). A tuning file that does not read
// is logged, naming the file and the fault, and the templates stay
// unregistered.
void RegisterHumanTemplates(App& app);

inline constexpr const char* HumanTemplateName = "Player";
inline constexpr const char* CameraRigTemplateName = "CameraRig";

}  // namespace doz

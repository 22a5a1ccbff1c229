#pragma once
// The monster body with its head on a spring, in two builds: the
// player-controlled Dozivaduv ("Dovedozoz") and the AI hunter ("Hunter"),
// placed in a scene by PlaceHunter. Built from "config/dovedozoz" and
// "config/enemies".
#include "common/Types.h"
#include "engine/Mathf.h"

namespace doz {

class App;
class GameObject;

// Registers both templates; their layers and tags are the world conventions
// (content/WorldConventions.h: the body on "Hunter", tagged "Enemy", the ghost
// on "HunterGhost", the door opener tagged "Hunter"). A tuning file that does
// not read is logged, naming the file and the fault, and the templates stay
// unregistered.
void RegisterDovedozozTemplates(App& app);

// Builds a hunter as an object of the scene (the same view id on every client
// that places its hunters in the same order); its brain runs on the master.
GameObject* PlaceHunter(App& app, Vec3 position, Quat rotation);

inline constexpr const char* DovedozozTemplateName = "Dovedozoz";
inline constexpr const char* HunterTemplateName = "Hunter";

}  // namespace doz

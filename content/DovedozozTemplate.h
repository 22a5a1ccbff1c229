#pragma once
// The monster body with its head on a spring, in two builds: the
// player-controlled Dozivaduv ("Dovedozoz") and the AI hunter ("Hunter"),
// placed in a scene by PlaceHunter. Built from "config/dovedozoz" and
// "config/enemies".
#include <cstdint>

#include "common/Types.h"
#include "engine/Mathf.h"

namespace doz {

class App;
class GameObject;

// Registers both templates and the layers they use ("Hunter", "HunterGhost";
// the ghost meets no body). A tuning file that does not read is logged, naming
// the file and the fault, and the templates stay unregistered.
void RegisterDovedozozTemplates(App& app);

// Builds a hunter as an object of the scene (the same view id on every client
// that places its hunters in the same order); its brain runs on the master.
GameObject* PlaceHunter(App& app, Vec3 position, Quat rotation);

namespace MonsterLayers {
inline constexpr const char* Hunter = "Hunter";
inline constexpr const char* Ghost = "HunterGhost";
}  // namespace MonsterLayers

inline constexpr const char* DovedozozTemplateName = "Dovedozoz";
inline constexpr const char* HunterTemplateName = "Hunter";
inline constexpr const char* DovedozozTag = "Dovedozoz";
// The tag of the collider that opens doors.
inline constexpr const char* DoorOpenerTag = "DoorOpener";

// Layer masks the monsters and the zombies share: what a sight ray meets, and
// what stops the head (and what its aim ray sees, aim targets included).
uint32_t EnemySightMask(App& app);
uint32_t HeadCollisionMask(App& app);
// Names the layers every enemy template uses; returns nothing, changes no named layer.
void EnsureEnemyLayers(App& app);

}  // namespace doz

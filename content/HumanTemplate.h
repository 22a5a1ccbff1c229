#pragma once
// The human character ("Player") and the match's camera rig ("CameraRig"),
// built from the shop catalogue, "config/player" and "config/weapons".
namespace doz {

class App;

// Registers both templates and the physics layers they use ("Player",
// "Ragdoll", "Zombie", "AimTarget"). A tuning file that does not read is
// logged, naming the file and the fault, and the templates stay unregistered.
void RegisterHumanTemplates(App& app);

// Names of the character's physics layers and tags, shared with whoever
// places or hunts humans.
namespace HumanLayers {
inline constexpr const char* Player = "Player";
inline constexpr const char* Ragdoll = "Ragdoll";
inline constexpr const char* Zombie = "Zombie";
inline constexpr const char* AimTarget = "AimTarget";
}  // namespace HumanLayers

inline constexpr const char* HumanTemplateName = "Player";
inline constexpr const char* CameraRigTemplateName = "CameraRig";
inline constexpr const char* AimTargetTag = "AimTarget";

}  // namespace doz

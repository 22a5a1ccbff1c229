#pragma once
// The world conventions every template follows, fixed here once:
//
// - Units are metres; y is up, +z forward, +x right (engine/Mathf.h).
// - Grid cell (x, y) of the maze lies at world (x * CellSize, 0, y * CellSize),
//   the middle of its floor; a cell spans CellSize / 2 to each side. The top of
//   every floor is at y = 0. A room template's origin is the low corner of its
//   floor (the lowest cell's corner), so a room of w x h cells spans
//   [0, w * CellSize] x [0, h * CellSize] in its own x and z.
// - Physics layers: solid level geometry (floors, walls, plugs, doorways,
//   furniture, cages) is on "Environment"; trigger volumes of rooms, hallways
//   and cages are on "Ignore Raycast", so sight rays pass through them; human
//   characters on "Player", the Dozivaduv and the hunter on "Hunter" (the
//   Dozivaduv's ghost form on "HunterGhost", which meets no body), zombies on
//   "Enemy", pick-ups on "Item", fallen bodies on "Ragdoll" and the lock-on
//   spheres the Dozivaduv's aim looks for on "AimTarget". Respawn cages are
//   bars one sees through: solid for bodies, on "Cage", which the camera rig
//   passes. Volumes on "Ignore Raycast" meet neither each other nor
//   "Environment".
// - Tags: a human character's collider is tagged "Player"; every creature the
//   humans fight (zombies, the Dozivaduv's and the hunter's bodies) "Enemy",
//   which is also the trigger tag `Tag::Enemy`; the Dozivaduv's collider that
//   opens doors "Hunter"; the monsters' area volume "HunterArea"; lift parts
//   "Item"; keys "Key", first-aid kits "FirstAidKit"; lock-on spheres
//   "AimTarget".
//
// Game code below content compares the same names as the defaults of its
// configured fields; content/ sets every such field from here.
#include <cstdint>
#include <string_view>

namespace doz {
class App;
}

namespace doz::world {

inline constexpr float CellSize = 4.0f;

inline constexpr int DefaultLayer = 0;
inline constexpr int IgnoreRaycastLayer = 2;
inline constexpr int EnvironmentLayer = 8;
inline constexpr int PlayerLayer = 9;
inline constexpr int HunterLayer = 10;
inline constexpr int EnemyLayer = 11;
inline constexpr int ItemLayer = 12;
inline constexpr int HunterGhostLayer = 13;
inline constexpr int RagdollLayer = 14;
inline constexpr int AimTargetLayer = 15;
inline constexpr int CageLayer = 16;

inline constexpr const char* EnvironmentLayerName = "Environment";
inline constexpr const char* PlayerLayerName = "Player";
inline constexpr const char* HunterLayerName = "Hunter";
inline constexpr const char* EnemyLayerName = "Enemy";
inline constexpr const char* ItemLayerName = "Item";
inline constexpr const char* HunterGhostLayerName = "HunterGhost";
inline constexpr const char* RagdollLayerName = "Ragdoll";
inline constexpr const char* AimTargetLayerName = "AimTarget";
inline constexpr const char* CageLayerName = "Cage";

inline constexpr const char* PlayerTag = "Player";
inline constexpr const char* EnemyTag = "Enemy";
inline constexpr const char* HunterTag = "Hunter";
inline constexpr const char* HunterAreaTag = "HunterArea";
inline constexpr const char* ItemTag = "Item";
inline constexpr const char* KeyTag = "Key";
inline constexpr const char* FirstAidKitTag = "FirstAidKit";
inline constexpr const char* AimTargetTag = "AimTarget";

// True for the tags above; tuning files that name tags must name these.
bool IsWorldTag(std::string_view tag);

constexpr uint32_t Bit(int layer) { return 1u << layer; }
// What queries see unless told otherwise: every layer but "Ignore Raycast".
inline constexpr uint32_t RaycastLayers = ~Bit(IgnoreRaycastLayer);
// Every layer a creature's body, volume or fallen body is on.
inline constexpr uint32_t CreatureLayers = Bit(PlayerLayer) | Bit(HunterLayer) | Bit(HunterGhostLayer) |
                                           Bit(EnemyLayer) | Bit(RagdollLayer) | Bit(AimTargetLayer);

// The enemies the humans' attack mode turns toward: zombies and the monsters.
inline constexpr uint32_t AttackTurnMask = Bit(EnemyLayer) | Bit(HunterLayer);
// What the camera rig may not pass through (the level but its cages: a player
// in a cage looks out through the bars) and what a footstep ray stands on (the
// level); never a creature.
inline constexpr uint32_t CameraCollisionMask = RaycastLayers & ~CreatureLayers & ~Bit(CageLayer);
inline constexpr uint32_t FootstepSurfaceMask = RaycastLayers & ~CreatureLayers;
// What a zombie's or a monster's sight ray meets: the level and the humans.
inline constexpr uint32_t EnemySightMask = (RaycastLayers & ~CreatureLayers) | Bit(PlayerLayer);
// What stops the spring head, and what its aim ray sees: the level and the
// humans' lock-on spheres, never a body.
inline constexpr uint32_t HeadCollisionMask = (RaycastLayers & ~CreatureLayers) | Bit(AimTargetLayer);

// Names the layers of the client and which of them meet: the ghost meets no
// body and no body's volume, a fallen body never catches on a living human.
// Safe to call more than once.
void ApplyWorldConventions(App& app);

}  // namespace doz::world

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
//   characters on "Player", the Dozivaduv on "Hunter", zombies on "Enemy",
//   pick-ups on "Item". Volumes on "Ignore Raycast" meet neither each other
//   nor "Environment".
// - Tags: a human character's collider is tagged "Player", the Dozivaduv's
//   "Hunter", its area volume "HunterArea".
#include "engine/App.h"

namespace doz::world {

inline constexpr float CellSize = 4.0f;

inline constexpr int DefaultLayer = 0;
inline constexpr int IgnoreRaycastLayer = 2;
inline constexpr int EnvironmentLayer = 8;
inline constexpr int PlayerLayer = 9;
inline constexpr int HunterLayer = 10;
inline constexpr int EnemyLayer = 11;
inline constexpr int ItemLayer = 12;

inline constexpr const char* PlayerTag = "Player";
inline constexpr const char* HunterTag = "Hunter";
inline constexpr const char* HunterAreaTag = "HunterArea";

// Names the layers of the client.
void ApplyWorldConventions(App& app);

}  // namespace doz::world

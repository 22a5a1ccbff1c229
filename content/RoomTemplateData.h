#pragma once
// The data of the maze's templates, read from assets/ and checked before
// anything is built from it:
//
//   config/maze.json  wall and door sizes, lamps and cages (MazeWorldSettings)
//   maze/rooms/NAME.json  one room template: the layout part read by the
//     generator ("name", "size", "passes") and what is built:
//       "lights": [[x, z], ...]             lamps under the ceiling
//       "materials": {"floor": NAME, "walls": NAME, "steps": TYPE}   the room's surfaces (default
//                                           "Floor", "Wall") and how its floor sounds under a
//                                           foot (a FootstepSurfaceType name, default "Stone")
//       "sets": [ {                          the furnishings, two or more in a common room
//         "furniture": [{"at": [x, z], "size": [w, h, d], "material": NAME}, ...],
//         "itemSpawns": [[x, z], ...],      three or more: a key, a first-aid kit and a lift part
//         "enemySpawns": [[x, z], ...],     one or more
//         "zombieSpawns": [[x, z, yaw], ...],
//         "traps": [[x, z], ...],           trap slots, one or more
//         "cages": [[x, z], ...] }, ...]    one or more: any room may become a respawn room
//
// Positions are metres from the low corner of the room's floor, on the floor
// (y = 0). Furniture is an axis-aligned solid box standing on the floor; it
// keeps clear of every doorway, and no point or cage lies in it.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/Result.h"
#include "engine/nav/NavMeshWorld.h"
#include "maze/MazeConfig.h"
#include "player/FootstepSurface.h"

namespace doz {

class Resources;

struct MazeWorldSettings {
  float wallHeight = 3.0f;
  float wallThickness = 0.2f;
  float floorThickness = 0.2f;
  float doorWidth = 2.0f;
  float doorHeight = 2.4f;
  float lampHeight = 2.9f;
  glm::vec3 lightColor{1.0f, 0.86f, 0.66f};
  float lightRange = 9.0f;
  float lightIntensity = 1.2f;
  float cageSize = 1.6f;
  float cageHeight = 2.4f;
  float cageWall = 0.06f;
  // The walkers' nav-mesh: kept this far from walls, furniture and open door
  // leaves (the widest capsule that walks it), on voxels this wide; a voxel
  // that divides the radius keeps the way between two open leaves open.
  float navAgentRadius = 0.5f;
  float navCellSize = 0.25f;

  NavMeshBuildSettings NavMeshSettings() const {
    NavMeshBuildSettings n;
    n.agentRadius = navAgentRadius;
    n.cellSize = navCellSize;
    return n;
  }

  static Result<MazeWorldSettings> FromJson(const nlohmann::json& json, std::string_view file);
  static Result<MazeWorldSettings> Load(const Resources& resources, std::string_view name = "config/maze");
};

struct FurnitureBox {
  glm::vec2 at{0};  // centre on the floor (x, z)
  glm::vec3 size{1};
  std::string material;
};

struct ZombiePoint {
  glm::vec2 at{0};
  float yaw = 0;  // degrees about up
};

struct RoomSetData {
  std::vector<FurnitureBox> furniture;
  std::vector<glm::vec2> itemSpawns;
  std::vector<glm::vec2> enemySpawns;
  std::vector<ZombiePoint> zombieSpawns;
  std::vector<glm::vec2> traps;
  std::vector<glm::vec2> cages;
};

// Where a door slot opens: the side of the footprint and the distance along it (metres).
struct DoorPlace {
  enum class Side { South, North, West, East } side;
  float along = 0;
};

struct RoomTemplateData {
  RoomTemplate layout;
  std::vector<glm::vec2> lights;
  std::string floorMaterial = "Floor", wallMaterial = "Wall";
  FootstepSurfaceType floorSteps = FootstepSurfaceType::Stone;
  std::vector<RoomSetData> sets;

  glm::vec2 Extent() const { return glm::vec2(layout.Size) * 4.0f; }
  DoorPlace Door(size_t pass) const;

  // Parses and checks one template; a fault names the template and what is wrong.
  static Result<RoomTemplateData> FromJson(const nlohmann::json& json, const MazeWorldSettings& world);
};

// Every template of the maze configuration, in its order (template 0 is the start room).
Result<std::vector<RoomTemplateData>> LoadRoomTemplates(const Resources& resources, const MazeWorldSettings& world,
                                                        std::string_view config = kMazeConfigResource);

}  // namespace doz

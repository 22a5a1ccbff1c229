#pragma once
// The generator's configuration: maze size, room counts and the room
// templates' layout data (footprint and door slots). It loads from JSON
// resources under assets/maze/:
//
//   maze/MazeConfig.json  {"size": [W, H], "roomCount": N, "_specialRoomsCount": S,
//                          "_liftPartsCount": L, "roomTemplates": ["StartRoom", ...]}
//   maze/rooms/NAME.json  {"name": "NAME", "size": [w, h], "passes": [{"offset": [dx, dy]}, ...],
//                          "sets": [{...}, ...]}
//
// A "roomTemplates" entry is a template name (resolved in maze/rooms/) or a
// template object written inline. The first _specialRoomsCount templates are
// the special rooms, placed once each; template 0 is the start room. A door
// slot's offset runs from the room's Location (its centre cell, (w div 2,
// h div 2) from the lowest cell) to the cell just outside the footprint in
// front of the door. The layout reads only how many furnishings ("sets") a
// template has: a placed room draws its furnishing from the same source as
// the placement, so the count decides the draws (content/ builds the sets).
#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Result.h"
#include "common/Types.h"

namespace doz {

class Resources;

struct RoomTemplate {
  std::string Name;
  Int2 Size{0, 0};           // footprint in cells
  std::vector<Int2> Passes;  // door slot offsets from Location
  int32_t SetCount = 1;      // alternative furnishings; no "sets" means one
  // The room's Location relative to its lowest cell.
  Int2 LocationOffset() const { return {Size.x / 2, Size.y / 2}; }
};

struct MazeConfig {
  Int2 size{0, 0};
  int32_t roomCount = 0;
  int32_t specialRoomsCount = 0;
  int32_t liftPartsCount = 0;
  std::vector<RoomTemplate> roomTemplates;
};

// The resource of the production configuration.
inline constexpr std::string_view kMazeConfigResource = "maze/MazeConfig";
// Generous bounds that keep a mistyped size from allocating gigabytes.
inline constexpr int32_t kMaxMazeSide = 1000;
// A maze of more rooms takes longer to build than a match lasts; the task list
// holds at most six lift parts.
inline constexpr int32_t kMaxRoomCount = 64;
inline constexpr int32_t kMaxLiftParts = 6;

// Fails with the reason when the configuration cannot make a maze.
Result<void> ValidateMazeConfig(const MazeConfig& config);

// Parsing checks the shape and every template; loading also validates the
// whole configuration (callers that override values after parsing validate
// themselves).
Result<RoomTemplate> ParseRoomTemplate(const nlohmann::json& json);
Result<MazeConfig> ParseMazeConfig(const nlohmann::json& json, const Resources& resources);
Result<MazeConfig> LoadMazeConfig(const Resources& resources, std::string_view name);

// What the maze tool may change of a configuration before it is validated.
struct MazeConfigOverrides {
  std::optional<Int2> size;
  std::optional<int32_t> roomCount;
};
// A JSON file of the configuration format, or the production resource when
// `file` is empty, with the overrides applied, then validated. Templates named
// in a file come from the resources' maze/rooms/ as well.
Result<MazeConfig> LoadMazeConfig(const Resources& resources, const std::filesystem::path& file,
                                  const MazeConfigOverrides& overrides);

}  // namespace doz

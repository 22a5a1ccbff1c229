/*
 * Reads the generator's configuration from JSON and refuses values the layout steps could not work
 * with. ParseMazeConfig reads the numbers and hands each template entry to ParseRoomTemplate,
 * which checks that template alone; ValidateMazeConfig then judges the numbers against each other.
 * Both LoadMazeConfig forms parse first and validate last, and the file form applies its overrides
 * in between. The first problem met ends the work and travels up as a Failure.
 */
#include "maze/MazeConfig.h"

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "engine/Resources.h"
#include "maze/RoomPasses.h"

namespace doz {

namespace {

using nlohmann::json;

// An integer that fits 32 bits. Numbers past INT64_MAX are held unsigned:
// read signed, they would wrap into range.
bool ToInt32(const json& v, int32_t& out) {
  // 18446744073709551615, for example, would come out of the signed read below as -1 and pass the
  // range test.
  if (v.is_number_unsigned() && v.get<uint64_t>() > INT32_MAX) return false;
  int64_t x = v.get<int64_t>();
  if (x < INT32_MIN || x > INT32_MAX) return false;
  out = static_cast<int32_t>(x);
  return true;
}

// Integers are judged by how they are written: 30.0 is held as a floating-point number and is
// refused, not rounded.
Result<Int2> ReadInt2(const json& j, const char* key, std::string_view where) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number_integer() ||
      !(*it)[1].is_number_integer())
    return Failure(fmt::format("{}: \"{}\" must be an array of two integers", where, key));
  int32_t x = 0, y = 0;
  if (!ToInt32((*it)[0], x) || !ToInt32((*it)[1], y))
    return Failure(fmt::format("{}: \"{}\" is out of range", where, key));
  return Int2{x, y};
}

Result<int32_t> ReadInt(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer())
    return Failure(fmt::format("maze configuration: \"{}\" must be an integer", key));
  int32_t out = 0;
  if (!ToInt32(*it, out)) return Failure(fmt::format("maze configuration: \"{}\" is out of range", key));
  return out;
}

// Where a door slot's cell lies relative to the footprint: it must be one of
// the cells just outside an edge, not a corner and not further out.
bool IsInFrontOfDoor(const RoomTemplate& t, Int2 offset) {
  // Relative to the lowest cell, in 64 bits: offsets come from files and may be anything.
  int64_t x = int64_t{t.LocationOffset().x} + offset.x, y = int64_t{t.LocationOffset().y} + offset.y;
  // For a 3x3 template the centre is (1, 1) from the lowest cell. Offset (0, 2) gives (1, 3), just
  // past the top edge, and passes; offset (2, 2) gives (3, 3), a corner, where neither alongX nor
  // alongY holds.
  bool alongX = x >= 0 && x < t.Size.x;
  bool alongY = y >= 0 && y < t.Size.y;
  return (alongX && (y == -1 || y == t.Size.y)) || (alongY && (x == -1 || x == t.Size.x));
}

// Runs for every parsed template and again from ValidateMazeConfig, because a MazeConfig can also
// be filled in code. The index only serves messages about a nameless template, which the parser
// refuses. The footprint is checked before the door slots, whose rule depends on it.
Result<void> ValidateTemplate(const RoomTemplate& t, size_t index) {
  std::string name = t.Name.empty() ? fmt::format("#{}", index) : fmt::format("\"{}\"", t.Name);
  if (t.Size.x < 1 || t.Size.y < 1)
    return Failure(fmt::format("room template {}: size {}x{} must be at least 1x1", name, t.Size.x, t.Size.y));
  if (t.Passes.empty())
    return Failure(fmt::format("room template {} has no door slots, so no hallway can reach it", name));
  if (t.SetCount < 1) return Failure(fmt::format("room template {} has no furnishing", name));
  if (t.Passes.size() > RoomPasses::kMaxPasses)
    return Failure(fmt::format("room template {} has {} door slots; at most {} are supported", name, t.Passes.size(),
                               RoomPasses::kMaxPasses));
  for (size_t i = 0; i < t.Passes.size(); ++i)
    if (!IsInFrontOfDoor(t, t.Passes[i]))
      return Failure(fmt::format(
          "room template {}: door slot {} offset ({}, {}) does not point at a cell just outside the {}x{} footprint",
          name, i, t.Passes[i].x, t.Passes[i].y, t.Size.x, t.Size.y));
  return Success();
}

}  // namespace

Result<void> ValidateMazeConfig(const MazeConfig& c) {
  if (c.size.x < 1 || c.size.y < 1 || c.size.x > kMaxMazeSide || c.size.y > kMaxMazeSide)
    return Failure(
        fmt::format("size {}x{} is not a maze size (1 to {} cells a side)", c.size.x, c.size.y, kMaxMazeSide));
  if (c.specialRoomsCount < 1)
    return Failure(
        fmt::format("_specialRoomsCount is {}: at least one special room (the start room, template 0) is needed",
                    c.specialRoomsCount));
  // The cast relies on the check above: a negative count would become a huge size. Equality is
  // refused too, since with 3 special rooms and 3 templates PlaceRooms would have no index left to
  // draw for a common room.
  if (c.roomTemplates.size() <= static_cast<size_t>(c.specialRoomsCount))
    return Failure(
        fmt::format("{} room templates for {} special rooms: the common rooms need at least one more template",
                    c.roomTemplates.size(), c.specialRoomsCount));
  if (c.roomCount < 3)
    return Failure(fmt::format("roomCount is {}: the hallways need at least three rooms", c.roomCount));
  if (c.roomCount > kMaxRoomCount)
    return Failure(fmt::format("roomCount is {}: it must be a whole number in [3, {}]", c.roomCount, kMaxRoomCount));
  if (c.specialRoomsCount > kMaxRoomCount)
    return Failure(fmt::format("_specialRoomsCount is {}: it must be a whole number in [1, {}]", c.specialRoomsCount,
                               kMaxRoomCount));
  if (c.liftPartsCount > kMaxLiftParts)
    return Failure(
        fmt::format("_liftPartsCount is {}: it must be a whole number in [0, {}]", c.liftPartsCount, kMaxLiftParts));
  if (c.roomCount < c.specialRoomsCount)
    return Failure(fmt::format("roomCount {} is below _specialRoomsCount {}: every special room must be placed",
                               c.roomCount, c.specialRoomsCount));
  if (c.liftPartsCount < 0)
    return Failure(fmt::format("_liftPartsCount is {}: it cannot be negative", c.liftPartsCount));
  // The start room is not counted as a place for a lift part, so 5 rooms allow 4 parts but not 5.
  if (c.roomCount - 1 < c.liftPartsCount)
    return Failure(fmt::format("roomCount {} leaves {} rooms besides the start room for {} lift parts", c.roomCount,
                               c.roomCount - 1, c.liftPartsCount));
  for (size_t i = 0; i < c.roomTemplates.size(); ++i) {
    // The size rule below mirrors MazeLayout::Fits. In a maze 30 wide, a room 27 wide fits only at
    // x = 1, where it ends at 28; one 28 wide fits nowhere. The sums use 64 bits because a
    // template's size may be close to INT32_MAX.
    const RoomTemplate& t = c.roomTemplates[i];
    if (auto valid = ValidateTemplate(t, i); !valid) return valid;
    // A room keeps one free row and column at the low edges and two at the high ones.
    if (int64_t{t.Size.x} + 3 > c.size.x || int64_t{t.Size.y} + 3 > c.size.y)
      return Failure(
          fmt::format("room template \"{}\" ({}x{}) does not fit a {}x{} maze, which holds rooms up to {}x{}", t.Name,
                      t.Size.x, t.Size.y, c.size.x, c.size.y, std::max(c.size.x - 3, 0), std::max(c.size.y - 3, 0)));
  }
  return Success();
}

// Whether the template fits the maze is left to ValidateMazeConfig, as the maze size may still be
// overridden. The name is read first so that later messages can carry it.
Result<RoomTemplate> ParseRoomTemplate(const json& j) {
  if (!j.is_object()) return Failure("room template: must be a JSON object");
  RoomTemplate t;
  auto name = j.find("name");
  if (name == j.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
    return Failure("room template: \"name\" must be a non-empty string");
  t.Name = name->get<std::string>();
  std::string where = fmt::format("room template \"{}\"", t.Name);
  auto size = ReadInt2(j, "size", where);
  if (!size) return Failure(size.Error());
  t.Size = *size;
  auto passes = j.find("passes");
  if (passes == j.end() || !passes->is_array()) return Failure(where + ": \"passes\" must be an array of door slots");
  for (const json& p : *passes) {
    if (!p.is_object()) return Failure(where + ": every door slot must be an object with an \"offset\"");
    auto offset = ReadInt2(p, "offset", where + " door slot");
    if (!offset) return Failure(offset.Error());
    t.Passes.push_back(*offset);
  }
  // A missing "sets" keeps the default of one furnishing, while an empty array is an error. The
  // length is capped before the cast so that it cannot turn negative.
  if (auto sets = j.find("sets"); sets != j.end()) {
    if (!sets->is_array() || sets->empty())
      return Failure(where + ": \"sets\" must be a non-empty array of furnishings");
    t.SetCount = static_cast<int32_t>(std::min<size_t>(sets->size(), INT32_MAX));
  }
  if (auto valid = ValidateTemplate(t, 0); !valid) return Failure(valid.Error());
  return t;
}

Result<MazeConfig> ParseMazeConfig(const json& j, const Resources& resources) {
  if (!j.is_object()) return Failure("maze configuration: must be a JSON object");
  MazeConfig c;
  auto size = ReadInt2(j, "size", "maze configuration");
  if (!size) return Failure(size.Error());
  c.size = *size;
  // The pairs hold pointers into c, so writing through a copied pair still fills the configuration
  // itself.
  for (auto [key, field] : {std::pair{"roomCount", &c.roomCount}, std::pair{"_specialRoomsCount", &c.specialRoomsCount},
                            std::pair{"_liftPartsCount", &c.liftPartsCount}}) {
    auto value = ReadInt(j, key);
    if (!value) return Failure(value.Error());
    *field = *value;
  }
  auto templates = j.find("roomTemplates");
  if (templates == j.end() || !templates->is_array())
    return Failure("maze configuration: \"roomTemplates\" must be an array of template names or objects");
  // List order is kept, because a template's position is its index in the layout and decides
  // whether it is special. One bad entry refuses the whole list: skipping it would shift every
  // template after it.
  for (const json& entry : *templates) {
    // Declared outside the branch below because source may point into it until ParseRoomTemplate
    // has read it.
    std::optional<json> loaded;
    const json* source = &entry;
    if (entry.is_string()) {
      std::string name = "maze/rooms/" + entry.get<std::string>();
      if (!Resources::IsSafeName(name) || !(loaded = resources.LoadJson(name)))
        return Failure(
            fmt::format("maze configuration: room template \"{}\" cannot be loaded", entry.get<std::string>()));
      source = &*loaded;
    }
    auto t = ParseRoomTemplate(*source);
    if (!t) return Failure(t.Error());
    c.roomTemplates.push_back(std::move(*t));
  }
  return c;
}

Result<MazeConfig> LoadMazeConfig(const Resources& resources, std::string_view name) {
  auto j = resources.LoadJson(name);
  if (!j) return Failure(fmt::format("maze configuration \"{}\" is missing or not valid JSON", name));
  auto config = ParseMazeConfig(*j, resources);
  if (!config) return Failure(fmt::format("{}: {}", name, config.Error()));
  if (auto valid = ValidateMazeConfig(*config); !valid)
    return Failure(fmt::format("{}: maze configuration refused: {}", name, valid.Error()));
  return config;
}

Result<MazeConfig> LoadMazeConfig(const Resources& resources, const std::filesystem::path& file,
                                  const MazeConfigOverrides& overrides) {
  std::optional<json> j;
  if (!file.empty()) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw. A
    // file that cannot be opened leaves the stream failed, and both cases end in the message
    // below.
    j = json::parse(text.str(), nullptr, false);
    if (!in || j->is_discarded()) return Failure(fmt::format("{} is not valid JSON", file.string()));
  } else if (!(j = resources.LoadJson(kMazeConfigResource))) {
    return Failure(fmt::format("the production configuration \"{}\" is missing", kMazeConfigResource));
  }
  auto config = ParseMazeConfig(*j, resources);
  if (!config) return config;
  // Overrides are applied before validation so that the combined values are judged. Shrinking the
  // maze to 20x20 with a template 18 wide is refused, as 18 + 3 exceeds 20.
  if (overrides.size) config->size = *overrides.size;
  if (overrides.roomCount) config->roomCount = *overrides.roomCount;
  if (auto valid = ValidateMazeConfig(*config); !valid) return Failure("impossible configuration: " + valid.Error());
  return config;
}

}  // namespace doz

#include "maze/MazeConfig.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/Resources.h"
#include "maze/RoomPasses.h"

namespace doz {

namespace {

using nlohmann::json;

// An integer that fits 32 bits. Numbers past INT64_MAX are held unsigned:
// read signed, they would wrap into range.
bool ToInt32(const json& v, int32_t& out) {
  if (v.is_number_unsigned() && v.get<uint64_t>() > INT32_MAX) return false;
  int64_t x = v.get<int64_t>();
  if (x < INT32_MIN || x > INT32_MAX) return false;
  out = static_cast<int32_t>(x);
  return true;
}

bool ReadInt2(const json& j, const char* key, Int2& out, std::string& error, std::string_view where) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number_integer() ||
      !(*it)[1].is_number_integer()) {
    error = fmt::format("{}: \"{}\" must be an array of two integers", where, key);
    return false;
  }
  int32_t x = 0, y = 0;
  if (!ToInt32((*it)[0], x) || !ToInt32((*it)[1], y)) {
    error = fmt::format("{}: \"{}\" is out of range", where, key);
    return false;
  }
  out = Int2{x, y};
  return true;
}

bool ReadInt(const json& j, const char* key, int32_t& out, std::string& error) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) {
    error = fmt::format("maze configuration: \"{}\" must be an integer", key);
    return false;
  }
  if (!ToInt32(*it, out)) {
    error = fmt::format("maze configuration: \"{}\" is out of range", key);
    return false;
  }
  return true;
}

// Where a door slot's cell lies relative to the footprint: it must be one of
// the cells just outside an edge, not a corner and not further out.
bool IsInFrontOfDoor(const RoomTemplate& t, Int2 offset) {
  // Relative to the lowest cell, in 64 bits: offsets come from files and may be anything.
  int64_t x = int64_t{t.LocationOffset().x} + offset.x, y = int64_t{t.LocationOffset().y} + offset.y;
  bool alongX = x >= 0 && x < t.Size.x;
  bool alongY = y >= 0 && y < t.Size.y;
  return (alongX && (y == -1 || y == t.Size.y)) || (alongY && (x == -1 || x == t.Size.x));
}

std::string ValidateTemplate(const RoomTemplate& t, size_t index) {
  std::string name = t.Name.empty() ? fmt::format("#{}", index) : fmt::format("\"{}\"", t.Name);
  if (t.Size.x < 1 || t.Size.y < 1)
    return fmt::format("room template {}: size {}x{} must be at least 1x1", name, t.Size.x, t.Size.y);
  if (t.Passes.empty()) return fmt::format("room template {} has no door slots, so no hallway can reach it", name);
  if (t.SetCount < 1) return fmt::format("room template {} has no furnishing", name);
  if (t.Passes.size() > RoomPasses::kMaxPasses)
    return fmt::format("room template {} has {} door slots; at most {} are supported", name, t.Passes.size(),
                       RoomPasses::kMaxPasses);
  for (size_t i = 0; i < t.Passes.size(); ++i)
    if (!IsInFrontOfDoor(t, t.Passes[i]))
      return fmt::format(
          "room template {}: door slot {} offset ({}, {}) does not point at a cell just outside the {}x{} footprint",
          name, i, t.Passes[i].x, t.Passes[i].y, t.Size.x, t.Size.y);
  return {};
}

}  // namespace

std::string ValidateMazeConfig(const MazeConfig& c) {
  if (c.size.x < 1 || c.size.y < 1 || c.size.x > kMaxMazeSide || c.size.y > kMaxMazeSide)
    return fmt::format("size {}x{} is not a maze size (1 to {} cells a side)", c.size.x, c.size.y, kMaxMazeSide);
  if (c.specialRoomsCount < 1)
    return fmt::format("_specialRoomsCount is {}: at least one special room (the start room, template 0) is needed",
                       c.specialRoomsCount);
  if (c.roomTemplates.size() <= static_cast<size_t>(c.specialRoomsCount))
    return fmt::format("{} room templates for {} special rooms: the common rooms need at least one more template",
                       c.roomTemplates.size(), c.specialRoomsCount);
  if (c.roomCount < 3) return fmt::format("roomCount is {}: the hallways need at least three rooms", c.roomCount);
  if (c.roomCount < c.specialRoomsCount)
    return fmt::format("roomCount {} is below _specialRoomsCount {}: every special room must be placed", c.roomCount,
                       c.specialRoomsCount);
  if (c.liftPartsCount < 0) return fmt::format("_liftPartsCount is {}: it cannot be negative", c.liftPartsCount);
  if (c.roomCount - 1 < c.liftPartsCount)
    return fmt::format("roomCount {} leaves {} rooms besides the start room for {} lift parts", c.roomCount,
                       c.roomCount - 1, c.liftPartsCount);
  for (size_t i = 0; i < c.roomTemplates.size(); ++i) {
    const RoomTemplate& t = c.roomTemplates[i];
    if (std::string e = ValidateTemplate(t, i); !e.empty()) return e;
    // A room keeps one free row and column at the low edges and two at the high ones.
    if (int64_t{t.Size.x} + 3 > c.size.x || int64_t{t.Size.y} + 3 > c.size.y)
      return fmt::format("room template \"{}\" ({}x{}) does not fit a {}x{} maze, which holds rooms up to {}x{}",
                         t.Name, t.Size.x, t.Size.y, c.size.x, c.size.y, std::max(c.size.x - 3, 0),
                         std::max(c.size.y - 3, 0));
  }
  return {};
}

std::optional<RoomTemplate> ParseRoomTemplate(const json& j, std::string& error) {
  if (!j.is_object()) {
    error = "room template: must be a JSON object";
    return std::nullopt;
  }
  RoomTemplate t;
  auto name = j.find("name");
  if (name == j.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) {
    error = "room template: \"name\" must be a non-empty string";
    return std::nullopt;
  }
  t.Name = name->get<std::string>();
  std::string where = fmt::format("room template \"{}\"", t.Name);
  if (!ReadInt2(j, "size", t.Size, error, where)) return std::nullopt;
  auto passes = j.find("passes");
  if (passes == j.end() || !passes->is_array()) {
    error = where + ": \"passes\" must be an array of door slots";
    return std::nullopt;
  }
  for (const json& p : *passes) {
    Int2 offset;
    if (!p.is_object() || !ReadInt2(p, "offset", offset, error, where + " door slot")) {
      if (!p.is_object()) error = where + ": every door slot must be an object with an \"offset\"";
      return std::nullopt;
    }
    t.Passes.push_back(offset);
  }
  if (auto sets = j.find("sets"); sets != j.end()) {
    if (!sets->is_array() || sets->empty()) {
      error = where + ": \"sets\" must be a non-empty array of furnishings";
      return std::nullopt;
    }
    t.SetCount = static_cast<int32_t>(std::min<size_t>(sets->size(), INT32_MAX));
  }
  if (std::string e = ValidateTemplate(t, 0); !e.empty()) {
    error = e;
    return std::nullopt;
  }
  return t;
}

std::optional<MazeConfig> ParseMazeConfig(const json& j, const Resources& resources, std::string& error) {
  if (!j.is_object()) {
    error = "maze configuration: must be a JSON object";
    return std::nullopt;
  }
  MazeConfig c;
  if (!ReadInt2(j, "size", c.size, error, "maze configuration") || !ReadInt(j, "roomCount", c.roomCount, error) ||
      !ReadInt(j, "_specialRoomsCount", c.specialRoomsCount, error) ||
      !ReadInt(j, "_liftPartsCount", c.liftPartsCount, error))
    return std::nullopt;
  auto templates = j.find("roomTemplates");
  if (templates == j.end() || !templates->is_array()) {
    error = "maze configuration: \"roomTemplates\" must be an array of template names or objects";
    return std::nullopt;
  }
  for (const json& entry : *templates) {
    std::optional<json> loaded;
    const json* source = &entry;
    if (entry.is_string()) {
      std::string name = "maze/rooms/" + entry.get<std::string>();
      if (!Resources::IsSafeName(name) || !(loaded = resources.LoadJson(name))) {
        error = fmt::format("maze configuration: room template \"{}\" cannot be loaded", entry.get<std::string>());
        return std::nullopt;
      }
      source = &*loaded;
    }
    auto t = ParseRoomTemplate(*source, error);
    if (!t) return std::nullopt;
    c.roomTemplates.push_back(std::move(*t));
  }
  return c;
}

std::optional<MazeConfig> LoadMazeConfig(const Resources& resources, std::string_view name, std::string& error) {
  auto j = resources.LoadJson(name);
  if (!j) {
    error = fmt::format("maze configuration \"{}\" is missing or not valid JSON", name);
    return std::nullopt;
  }
  auto config = ParseMazeConfig(*j, resources, error);
  if (!config) return std::nullopt;
  if (std::string e = ValidateMazeConfig(*config); !e.empty()) {
    error = "maze configuration: " + e;
    return std::nullopt;
  }
  return config;
}

}  // namespace doz

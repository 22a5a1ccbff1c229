#pragma once
// How the maze tool shows a layout: ASCII, the maze payload as JSON, and a
// picture.
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/Result.h"
#include "maze/MazeLayout.h"

namespace doz {
class Resources;
}

namespace doz::mazetool {

// One line per grid row, highest row (north) first, inside a frame.
// ' ' empty, '#' room, 'S' start room, '.' hallway, 'D' the hallway cell in
// front of a used door.
std::string RenderAscii(const MazeLayout& layout);

// The cell array and the room list in the shape of the maze payload. Without
// a room service the rooms' view ids are stand-ins: the room's index + 1.
std::string RenderJson(const MazeLayout& layout, uint64_t seed);

// A room template's surfaces for the material plan: the floor's and the
// walls' material names and their colours (0..255, brightened to be seen).
struct RoomSurfaces {
  std::string floor = "Floor", walls = "Wall";
  uint8_t floorRgb[3] = {128, 128, 128}, wallRgb[3] = {200, 200, 200};
};
// Each template's surfaces from its data ("materials") and the material
// table ("config/materials"), in template order; a fault names what is wrong.
Result<std::vector<RoomSurfaces>> LoadRoomSurfaces(const Resources& resources, const MazeConfig& config);

// Writes a PNG; false when the file cannot be written. With a material plan
// each room is drawn in its floor's colour inside a rim of its walls'.
bool WritePng(const MazeLayout& layout, const std::filesystem::path& file, bool links,
              const std::vector<RoomSurfaces>* plan = nullptr);

}  // namespace doz::mazetool

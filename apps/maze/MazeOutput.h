#pragma once
// How the maze tool shows a layout: ASCII, the maze payload as JSON, and a
// picture.
#include <cstdint>
#include <filesystem>
#include <string>

#include "maze/MazeLayout.h"

namespace doz::mazetool {

// One line per grid row, highest row (north) first, inside a frame.
// ' ' empty, '#' room, 'S' start room, '.' hallway, 'D' the hallway cell in
// front of a used door.
std::string RenderAscii(const MazeLayout& layout);

// The cell array and the room list in the shape of the maze payload. Without
// a room service the rooms' view ids are stand-ins: the room's index + 1.
std::string RenderJson(const MazeLayout& layout, uint64_t seed);

// Writes a PNG; false when the file cannot be written.
bool WritePng(const MazeLayout& layout, const std::filesystem::path& file, bool links);

}  // namespace doz::mazetool

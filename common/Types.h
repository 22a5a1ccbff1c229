#pragma once
// The small value types every subsystem shares.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace doz {

// A world position or direction. The maze's grid y runs along world z.
using Vec3 = glm::vec3;
// A grid cell.
using Int2 = glm::ivec2;

// A footprint on the grid: the covered cells are x .. x+width-1 by y .. y+height-1.
struct IntRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  int32_t xMin() const { return x; }
  int32_t yMin() const { return y; }
  int32_t xMax() const { return x + width; }
  int32_t yMax() const { return y + height; }
  Int2 position() const { return {x, y}; }
  Int2 size() const { return {width, height}; }
  bool Contains(Int2 cell) const { return cell.x >= x && cell.x < x + width && cell.y >= y && cell.y < y + height; }
  bool operator==(const IntRect&) const = default;
};

// The identifier of a replicated object; references across clients use it.
using ViewId = int32_t;
constexpr ViewId kNoView = 0;

// The number the room service gives each participant of a room.
using PlayerId = int32_t;
// Outside a room, and the attacker id of zombies, hunters and traps.
constexpr PlayerId kNoPlayer = -1;

// The platform's numbering of system languages: what the profile stores and
// the localization table's columns follow. Other codes (a device's language)
// read as English text.
enum class LanguageCode {
  Arabic = 1,
  English = 10,
  French = 14,
  German = 15,
  Indonesian = 20,
  Portuguese = 28,
  Russian = 30,
  Spanish = 34
};

// No tuning number of the configuration files is sane beyond this magnitude
// (metres, seconds, speeds, hit points); a larger one is refused with its file,
// key and range rather than played.
constexpr float kConfigNumberLimit = 10000.0f;

// How a human's match ended for him: dead, left behind, or escaped in the lift.
enum class GameOverVariant { Dead = 0, Left = 1, Escaped = 2 };

}  // namespace doz

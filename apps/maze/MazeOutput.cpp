/*
 * Turns a finished maze layout into text, JSON or a PNG. The ASCII and picture renderers both
 * start from Classify, which reduces grid and rooms to one Look per cell, so the two agree on what
 * a cell shows; the JSON renderer skips that step and emits the raw values. The picture is built
 * in memory in layers, cells first, then optional room surfaces, then optional link lines, and is
 * written out at the end. The surfaces are loaded separately and looked up by a room's template
 * index, so they must come from the same configuration as the layout.
 */
#include "MazeOutput.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/Resources.h"

namespace doz::mazetool {

namespace {

// A new value needs a case in both Colour and RenderAscii: without one the first returns black and
// the second appends nothing, which shortens the row.
enum class Look { Empty, Room, StartRoom, Hallway, Door };

// What each cell shows, row after row like the grid.
std::vector<Look> Classify(const MazeLayout& layout) {
  const Grid2D<CellType>& grid = layout.Grid();
  std::vector<Look> looks(grid.data.size(), Look::Empty);
  for (size_t i = 0; i < grid.data.size(); ++i)
    looks[i] = grid.data[i] == CellType::Room      ? Look::Room
               : grid.data[i] == CellType::Hallway ? Look::Hallway
                                                   : Look::Empty;
  // Later writes win: the start room replaces the plain room look, then each used door replaces
  // whatever its cell held. Room cells are indexed without a bounds check, so rooms must lie
  // wholly inside the grid; door cells are checked first.
  for (const Room& room : layout.Rooms()) {
    if (room.Type == RoomType::Start)
      for (int32_t x = room.bounds.x; x < room.bounds.xMax(); ++x)
        for (int32_t y = room.bounds.y; y < room.bounds.yMax(); ++y) looks[grid.GetIndex({x, y})] = Look::StartRoom;
    for (int32_t i = 0; i < room.Passes.Count(); ++i)
      if (room.Passes.IsUsed(i) && grid.InBounds(room.Passes.Cell(i)))
        looks[grid.GetIndex(room.Passes.Cell(i))] = Look::Door;
  }
  return looks;
}

struct Rgb {
  uint8_t r, g, b;
};

Rgb Colour(Look look) {
  switch (look) {
    case Look::Empty: return {24, 24, 30};
    case Look::Room: return {86, 112, 168};
    case Look::StartRoom: return {70, 170, 96};
    case Look::Hallway: return {206, 186, 134};
    case Look::Door: return {232, 118, 40};
  }
  return {0, 0, 0};
}

class Canvas {
 public:
  Canvas(int w, int h) : _w(w), _h(h), _pixels(static_cast<size_t>(w) * h * 3, 0) {}
  void Set(int x, int y, Rgb c) {
    // Dropping outside pixels lets callers overhang the edges, as the two-pixel brush of Line does
    // at x 0.
    if (x < 0 || y < 0 || x >= _w || y >= _h) return;
    size_t i = (static_cast<size_t>(y) * _w + x) * 3;
    _pixels[i] = c.r;
    _pixels[i + 1] = c.g;
    _pixels[i + 2] = c.b;
  }
  void Fill(int x0, int y0, int w, int h, Rgb c) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) Set(x, y, c);
  }
  // A line two pixels wide.
  void Line(float x0, float y0, float x1, float y1, Rgb c) {
    // Steps follow the longer axis, so samples lie at most a pixel apart and the brush leaves no
    // gaps. The added 1 keeps the divisor of t above zero when both ends coincide. From (0,0) to
    // (10,4) there are 11 steps.
    int steps = static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))) + 1;
    for (int s = 0; s <= steps; ++s) {
      float t = static_cast<float>(s) / steps;
      int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t)), y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
      Fill(x - 1, y - 1, 2, 2, c);
    }
  }
  bool Write(const std::filesystem::path& file) const {
    return stbi_write_png(file.string().c_str(), _w, _h, 3, _pixels.data(), _w * 3) != 0;
  }

 private:
  int _w, _h;
  std::vector<uint8_t> _pixels;
};

}  // namespace

std::string RenderAscii(const MazeLayout& layout) {
  const Int2 size = layout.Grid().Size;
  std::vector<Look> looks = Classify(layout);
  std::string out;
  // A row is its cells, two borders and a line end, and the frame adds two rows: a 4x3 grid takes
  // 7 * 5 = 35 characters.
  out.reserve(static_cast<size_t>((size.x + 3) * (size.y + 2)));
  std::string frame = "+" + std::string(static_cast<size_t>(size.x), '-') + "+\n";
  out += frame;
  for (int32_t y = size.y - 1; y >= 0; --y) {
    out += '|';
    for (int32_t x = 0; x < size.x; ++x) {
      switch (looks[layout.Grid().GetIndex({x, y})]) {
        case Look::Empty: out += ' '; break;
        case Look::Room: out += '#'; break;
        case Look::StartRoom: out += 'S'; break;
        case Look::Hallway: out += '.'; break;
        case Look::Door: out += 'D'; break;
      }
    }
    out += "|\n";
  }
  out += frame;
  return out;
}

std::string RenderJson(const MazeLayout& layout, uint64_t seed) {
  using nlohmann::json;
  const std::vector<Room>& rooms = layout.Rooms();
  // Pointer distance gives the index, so linked rooms must point into this same vector. The third
  // room is 2 + 1 = 3.
  auto viewIdOf = [&rooms](const Room* room) { return static_cast<int32_t>(room - rooms.data()) + 1; };
  json cells = json::array();
  for (CellType c : layout.Grid().data) cells.push_back(static_cast<int32_t>(c));
  json list = json::array();
  for (const Room& room : rooms) {
    json links = json::array();
    for (const Room* linked : room.LinkedRooms) links.push_back(viewIdOf(linked));
    list.push_back({{"Location", {room.bounds.x, room.bounds.y}},
                    {"Size", {room.bounds.width, room.bounds.height}},
                    {"Type", static_cast<int32_t>(room.Type)},
                    {"RoomObjectViewId", viewIdOf(&room)},
                    {"IsLiftPart", room.IsLiftPart},
                    {"SetIndex", room.SetIndex},
                    {"LinkedRoomIds", links}});
  }
  json doc = {{"seed", seed}, {"size", {layout.MazeSize().x, layout.MazeSize().y}}, {"cells", cells}, {"rooms", list}};
  return doc.dump() + "\n";
}

Result<std::vector<RoomSurfaces>> LoadRoomSurfaces(const Resources& resources, const MazeConfig& config) {
  auto table = resources.LoadJson("config/materials");
  if (!table || !table->contains("materials") || !(*table)["materials"].is_array())
    return Failure("config/materials: missing or not a material table");
  // Takes the first material of that name. A false result leaves `out` untouched.
  auto colour = [&](const std::string& name, uint8_t out[3]) -> bool {
    for (const auto& m : (*table)["materials"]) {
      if (!m.is_object() || m.value("name", "") != name) continue;
      auto c = m.find("color");
      for (int i = 0; i < 3; ++i) {
        // A missing or non-numeric channel counts as 1. Brightening turns 0.25 into 114.75, stored
        // as 114, and anything above about 0.56 saturates at 255.
        float v = c != m.end() && c->is_array() && c->size() > static_cast<size_t>(i) && (*c)[i].is_number()
                      ? (*c)[i].get<float>()
                      : 1.0f;
        out[i] = static_cast<uint8_t>(std::clamp(v * 1.8f * 255.0f, 0.0f, 255.0f));
      }
      return true;
    }
    return false;
  };
  std::vector<RoomSurfaces> out;
  for (const RoomTemplate& t : config.roomTemplates) {
    RoomSurfaces s;
    // A template whose data cannot be loaded or names no materials keeps the default names, which
    // must then exist in the table.
    if (auto room = resources.LoadJson("maze/rooms/" + t.Name); room && room->contains("materials")) {
      const auto& m = (*room)["materials"];
      if (m.is_object()) {
        s.floor = m.value("floor", s.floor);
        s.walls = m.value("walls", s.walls);
      }
    }
    if (!colour(s.floor, s.floorRgb))
      return Failure("room template \"" + t.Name + "\": no material \"" + s.floor + "\" in config/materials");
    if (!colour(s.walls, s.wallRgb))
      return Failure("room template \"" + t.Name + "\": no material \"" + s.walls + "\" in config/materials");
    out.push_back(std::move(s));
  }
  return out;
}

bool WritePng(const MazeLayout& layout, const std::filesystem::path& file, bool links,
              const std::vector<RoomSurfaces>* plan) {
  const Int2 size = layout.Grid().Size;
  // The inner 1 avoids dividing by zero on an empty grid. A longest side of 40 gives 20, clamped
  // to 16; 400 gives 2, raised to 3, so that picture is 1200 pixels long.
  const int px = std::clamp(800 / std::max({size.x, size.y, 1}), 3, 16);
  Canvas canvas(size.x * px, size.y * px);
  std::vector<Look> looks = Classify(layout);
  for (int32_t y = 0; y < size.y; ++y)
    for (int32_t x = 0; x < size.x; ++x) {
      Look look = looks[layout.Grid().GetIndex({x, y})];
      int top = (size.y - 1 - y) * px;  // north up
      // Built cells get a one-pixel seam so the grid stays readable.
      int seam = look == Look::Empty || px < 6 ? 0 : 1;
      canvas.Fill(x * px, top, px - seam, px - seam, Colour(look));
    }
  if (plan)
    for (const Room& room : layout.Rooms()) {
      // Rooms without a usable template index keep the colours painted from their cells.
      if (room.templateIndex < 0 || static_cast<size_t>(room.templateIndex) >= plan->size()) continue;
      const RoomSurfaces& s = (*plan)[static_cast<size_t>(room.templateIndex)];
      // Image rows run down while y runs up, so the top edge comes from y + height: in a 40-cell
      // grid at 16 pixels, y 5 and height 4 start at (40 - 9) * 16 = 496.
      int x0 = room.bounds.x * px, y0 = (size.y - room.bounds.y - room.bounds.height) * px;
      int w = room.bounds.width * px, h = room.bounds.height * px;
      int rim = std::max(1, px / 4);
      canvas.Fill(x0, y0, w, h, Rgb{s.wallRgb[0], s.wallRgb[1], s.wallRgb[2]});
      canvas.Fill(x0 + rim, y0 + rim, w - 2 * rim, h - 2 * rim, Rgb{s.floorRgb[0], s.floorRgb[1], s.floorRgb[2]});
    }
  if (links) {
    auto centre = [&](const Room& r) {
      float cx = (r.bounds.x + r.bounds.width / 2.0f) * px;
      float cy = (size.y - (r.bounds.y + r.bounds.height / 2.0f)) * px;
      return std::pair{cx, cy};
    };
    for (const Room& room : layout.Rooms())
      for (const Room* other : room.LinkedRooms) {
        // Address order is index order because the rooms share one vector. This relies on both
        // rooms recording the link: one held only by the later room is not drawn.
        if (other < &room) continue;  // each link once
        auto [x0, y0] = centre(room);
        auto [x1, y1] = centre(*other);
        canvas.Line(x0, y0, x1, y1, Rgb{220, 40, 70});
      }
  }
  return canvas.Write(file);
}

}  // namespace doz::mazetool

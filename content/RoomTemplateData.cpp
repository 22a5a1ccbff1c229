/*
 * Turns the maze's JSON into checked structs and stops at the first fault with a message that says
 * where it lies, so a caller gets complete data or none. World settings have to be read first,
 * because wall thickness, door width and cage size decide what a room template may contain.
 * LoadRoomTemplates then takes the template names from the maze configuration and passes each
 * room's file to RoomTemplateData::FromJson. There the layout is parsed before the rest, since the
 * room's extent and door slots come from it, and each furnishing's boxes are read before the
 * points and cages tested against them.
 */
#include "content/RoomTemplateData.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Resources.h"

namespace doz {

namespace {

using nlohmann::json;

bool Finite(double v) { return std::isfinite(v); }

// Reads an array of `n` numbers.
Result<std::vector<float>> Numbers(const json& j, size_t n, const std::string& what) {
  // A key the caller did not find arrives here as a null value, which is not an array, so a
  // missing "at" or "size" gets the same message as a malformed one.
  if (!j.is_array() || j.size() != n) return Failure(fmt::format("{} must be an array of {} numbers", what, n));
  std::vector<float> out;
  for (const json& v : j) {
    if (!v.is_number() || !Finite(v.get<double>())) return Failure(fmt::format("{} must hold numbers only", what));
    out.push_back(v.get<float>());
  }
  return out;
}

Result<std::vector<std::vector<float>>> NumberList(const json& set, const char* key, size_t n,
                                                   const std::string& where) {
  auto it = set.find(key);
  // A missing key counts as an empty list, not a fault. Whether empty is acceptable is up to the
  // caller: no lamps leads to a default one, while the spawn lists fail on their minimum count.
  if (it == set.end()) return std::vector<std::vector<float>>{};
  if (!it->is_array()) return Failure(fmt::format("{}: \"{}\" must be an array", where, key));
  std::vector<std::vector<float>> out;
  for (size_t i = 0; i < it->size(); ++i) {
    auto v = Numbers((*it)[i], n, fmt::format("{}: \"{}\" entry {}", where, key, i));
    if (!v) return Failure(v.Error());
    out.push_back(std::move(*v));
  }
  return out;
}

// An area of the floor plan: x is the room's x and y is its z. Overlaps and Contains are strict,
// so a box that ends at x = 2 does not overlap a doorway that starts there, and a point exactly on
// an edge is outside.
struct Rect {
  glm::vec2 min, max;
  bool Overlaps(const Rect& o) const {
    return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
  }
  bool Contains(glm::vec2 p) const { return p.x > min.x && p.x < max.x && p.y > min.y && p.y < max.y; }
  // Data is written to the centimetre: a millimetre of slack against rounding.
  bool Inside(const Rect& o) const {
    constexpr float e = 1e-3f;
    return min.x >= o.min.x - e && min.y >= o.min.y - e && max.x <= o.max.x + e && max.y <= o.max.y + e;
  }
  // A negative amount shrinks the area on all four sides, which is how the margin for standing
  // points is cut from the floor.
  Rect Grown(float by) const { return {min - by, max + by}; }
};

// Takes the centre and the full size, not half of it: at (2, 3) with size (1, 2) gives (1.5, 2) to
// (2.5, 4).
Rect Around(glm::vec2 at, glm::vec2 size) { return {at - size * 0.5f, at + size * 0.5f}; }

}  // namespace

// A key left out keeps its default from the struct, and keys that are not looked up are ignored.
Result<MazeWorldSettings> MazeWorldSettings::FromJson(const json& j, std::string_view file) {
  if (!j.is_object()) return Failure(fmt::format("{}: must be a JSON object", file));
  MazeWorldSettings s;
  // Each entry points straight into s, so a value that passes its range check is stored at once.
  // Both bounds are allowed values.
  struct Field {
    const char* key;
    float* out;
    float lo, hi;
  } fields[] = {
      {"wallHeight", &s.wallHeight, 2.0f, 10.0f},
      {"wallThickness", &s.wallThickness, 0.05f, 1.0f},
      {"floorThickness", &s.floorThickness, 0.05f, 2.0f},
      {"doorWidth", &s.doorWidth, 1.0f, 3.5f},
      {"doorHeight", &s.doorHeight, 1.8f, 10.0f},
      {"lampHeight", &s.lampHeight, 0.5f, 10.0f},
      {"lightRange", &s.lightRange, 0.0f, 100.0f},
      {"lightIntensity", &s.lightIntensity, 0.0f, 100.0f},
      {"cageSize", &s.cageSize, 1.2f, 3.5f},
      {"cageHeight", &s.cageHeight, 1.8f, 10.0f},
      {"cageWall", &s.cageWall, 0.01f, 0.3f},
      {"navAgentRadius", &s.navAgentRadius, 0.1f, 1.0f},
      {"navCellSize", &s.navCellSize, 0.05f, 0.5f},
  };
  for (const Field& f : fields) {
    auto it = j.find(f.key);
    if (it == j.end()) continue;
    if (!it->is_number() || !Finite(it->get<double>()))
      return Failure(fmt::format("{}: \"{}\" must be a number", file, f.key));
    // The comparison is made in float, like the bounds: 0.05 in the file rounds the same way as
    // 0.05f and passes as the lower limit.
    auto v = it->get<float>();
    if (v < f.lo || v > f.hi)
      return Failure(fmt::format("{}: \"{}\" is {}, outside {} to {}", file, f.key, v, f.lo, f.hi));
    *f.out = v;
  }
  if (auto it = j.find("lightColor"); it != j.end()) {
    auto c = Numbers(*it, 3, fmt::format("{}: \"lightColor\"", file));
    if (!c) return Failure(c.Error());
    s.lightColor = {(*c)[0], (*c)[1], (*c)[2]};
  }
  // These comparisons wait until every key is read, because they hold between final values,
  // defaults included. A file that sets only wallHeight to 2.5 fails, since the default lampHeight
  // of 2.9 is then above the walls.
  if (s.doorHeight > s.wallHeight)
    return Failure(fmt::format("{}: doorHeight {} is above wallHeight {}", file, s.doorHeight, s.wallHeight));
  if (s.cageHeight > s.wallHeight)
    return Failure(fmt::format("{}: cageHeight {} is above wallHeight {}", file, s.cageHeight, s.wallHeight));
  if (s.lampHeight > s.wallHeight)
    return Failure(fmt::format("{}: lampHeight {} is above wallHeight {}", file, s.lampHeight, s.wallHeight));
  // A doorway must fit in its cell with wall left at both sides.
  if (s.doorWidth > 4.0f - 2 * s.wallThickness)
    return Failure(fmt::format("{}: doorWidth {} does not fit a 4 m cell", file, s.doorWidth));
  return s;
}

// The name is given without the ".json" ending and also serves as the prefix of every message.
Result<MazeWorldSettings> MazeWorldSettings::Load(const Resources& resources, std::string_view name) {
  auto j = resources.LoadJson(name);
  if (!j) return Failure(fmt::format("{}: missing or not valid JSON", name));
  return FromJson(*j, name);
}

// A pass is a cell beside the footprint, and the side it lies beyond tells which wall the door is
// in. Cells are 4 m wide, so the middle of cell n is n * 4 + 2: in a room of 2 by 1 cells, rel (1,
// -1) is South at 6 m. East is the remaining case and relies on the pass lying outside the
// footprint. The index must be below Passes.size().
DoorPlace RoomTemplateData::Door(size_t pass) const {
  Int2 rel = layout.LocationOffset() + layout.Passes[pass];
  const Int2 size = layout.Size;
  if (rel.y < 0) return {DoorPlace::Side::South, rel.x * 4.0f + 2.0f};
  if (rel.y >= size.y) return {DoorPlace::Side::North, rel.x * 4.0f + 2.0f};
  if (rel.x < 0) return {DoorPlace::Side::West, rel.y * 4.0f + 2.0f};
  return {DoorPlace::Side::East, rel.y * 4.0f + 2.0f};
}

Result<RoomTemplateData> RoomTemplateData::FromJson(const json& j, const MazeWorldSettings& world) {
  RoomTemplateData data;
  auto layout = ParseRoomTemplate(j);
  if (!layout) return Failure(layout.Error());
  data.layout = std::move(*layout);
  const std::string where = fmt::format("room template \"{}\"", data.layout.Name);
  const glm::vec2 extent = data.Extent();
  const float t = world.wallThickness;
  // The floor between the walls, which stand inside the footprint: a room of 8 by 4 m with 0.2 m
  // walls leaves (0.2, 0.2) to (7.8, 3.8).
  const Rect inner{glm::vec2(t), extent - t};

  auto lights = NumberList(j, "lights", 2, where);
  if (!lights) return Failure(lights.Error());
  for (size_t i = 0; i < lights->size(); ++i) {
    glm::vec2 p{(*lights)[i][0], (*lights)[i][1]};
    if (!inner.Contains(p))
      return Failure(fmt::format("{}: lamp {} at ({}, {}) is outside the room", where, i, p.x, p.y));
    data.lights.push_back(p);
  }
  // Covers both a missing and an empty "lights", so a parsed room has at least one lamp; for 8 by
  // 4 m it hangs at (4, 2).
  if (data.lights.empty()) data.lights.push_back(extent * 0.5f);

  if (auto m = j.find("materials"); m != j.end()) {
    if (!m->is_object()) return Failure(where + ": \"materials\" must be an object of \"floor\" and \"walls\"");
    // A name left out keeps the default of its field. Only a non-empty string is asked for here;
    // the name is not looked up among the materials.
    for (auto [key, out] : {std::pair{"floor", &data.floorMaterial}, std::pair{"walls", &data.wallMaterial}}) {
      auto v = m->find(key);
      if (v == m->end()) continue;
      if (!v->is_string() || v->get_ref<const std::string&>().empty())
        return Failure(fmt::format("{}: materials: \"{}\" must be a material name", where, key));
      *out = v->get<std::string>();
    }
    if (auto v = m->find("steps"); v != m->end()) {
      bool known = false;
      // Tries the surface values from 0 up to Vents, so a type added after Vents would not be
      // found until this bound moves. The is_string test sits in the loop condition because
      // get_ref throws on another type; such a value skips the loop and ends in the message below.
      for (int type = 0; type <= static_cast<int>(FootstepSurfaceType::Vents) && v->is_string(); ++type)
        if (FootstepSurfaceTypeName(static_cast<FootstepSurfaceType>(type)) == v->get_ref<const std::string&>()) {
          data.floorSteps = static_cast<FootstepSurfaceType>(type);
          known = true;
        }
      if (!known)
        return Failure(where + ": materials: \"steps\" must name a footstep surface (\"Stone\", \"Wood\", ...)");
    }
  }

  // In front of every door slot the way stays free: any slot may get a hallway.
  // Beside it too: an open leaf stands out of the wall at each side of the
  // opening, and furniture closer to it than a person's width leaves a pocket
  // that a swinging leaf pushes one into and nobody walks out of.
  std::vector<Rect> doorways;
  constexpr float kLeafThickness = 0.4f, kPersonWidth = 1.0f;
  // With the default 2 m door, half is 1 + 0.2 + 1 = 2.2 m, so the strip is 4.4 m wide and covers
  // more than the door's own cell. The depth is measured from the footprint's edge and so includes
  // the wall.
  const float half = world.doorWidth * 0.5f + kLeafThickness / 2 + kPersonWidth, depth = 1.5f;
  // One strip per pass in the same order, so an index into doorways is the door slot number the
  // messages report.
  for (size_t p = 0; p < data.layout.Passes.size(); ++p) {
    DoorPlace d = data.Door(p);
    switch (d.side) {
      case DoorPlace::Side::South: doorways.push_back({{d.along - half, 0}, {d.along + half, depth}}); break;
      case DoorPlace::Side::North:
        doorways.push_back({{d.along - half, extent.y - depth}, {d.along + half, extent.y}});
        break;
      case DoorPlace::Side::West: doorways.push_back({{0, d.along - half}, {depth, d.along + half}}); break;
      case DoorPlace::Side::East:
        doorways.push_back({{extent.x - depth, d.along - half}, {extent.x, d.along + half}});
        break;
    }
  }

  // One furnishing is enough here, as a template does not know whether it is a special room;
  // LoadRoomTemplates asks for two in the common ones.
  auto sets = j.find("sets");
  if (sets == j.end() || !sets->is_array() || sets->empty())
    return Failure(where + ": \"sets\" must list the room's furnishings");
  for (size_t s = 0; s < sets->size(); ++s) {
    const json& set = (*sets)[s];
    const std::string at = fmt::format("{} furnishing {}", where, s);
    if (!set.is_object()) return Failure(at + ": must be an object");
    RoomSetData out;
    // Footprints of this furnishing's boxes, in the order of out.furniture, so an index found here
    // names the right box. It starts empty for each set, because furnishings are alternatives and
    // do not share the floor.
    std::vector<Rect> solid;
    if (auto f = set.find("furniture"); f != set.end()) {
      if (!f->is_array()) return Failure(at + ": \"furniture\" must be an array");
      for (size_t i = 0; i < f->size(); ++i) {
        const json& box = (*f)[i];
        const std::string what = fmt::format("{} furniture {}", at, i);
        if (!box.is_object()) return Failure(what + ": must be an object");
        auto pos = Numbers(box.value("at", json()), 2, what + ": \"at\"");
        if (!pos) return Failure(pos.Error());
        auto size = Numbers(box.value("size", json()), 3, what + ": \"size\"");
        if (!size) return Failure(size.Error());
        auto material = box.find("material");
        if (material == box.end() || !material->is_string() || material->get_ref<const std::string&>().empty())
          return Failure(what + ": \"material\" must be a material name");
        FurnitureBox b{{(*pos)[0], (*pos)[1]}, {(*size)[0], (*size)[1], (*size)[2]}, material->get<std::string>()};
        // y is the height and may equal the wall height; x and z form the footprint checked next.
        if (b.size.x <= 0 || b.size.y <= 0 || b.size.z <= 0 || b.size.y > world.wallHeight)
          return Failure(fmt::format("{}: size {}x{}x{} must be positive and no higher than the walls", what, b.size.x,
                                     b.size.y, b.size.z));
        Rect r = Around(b.at, {b.size.x, b.size.z});
        if (!r.Inside(inner))
          return Failure(fmt::format("{}: the box ({}, {}) to ({}, {}) leaves the floor inside the walls", what,
                                     r.min.x, r.min.y, r.max.x, r.max.y));
        for (size_t p = 0; p < doorways.size(); ++p)
          if (r.Overlaps(doorways[p])) return Failure(fmt::format("{}: the box blocks door slot {}", what, p));
        solid.push_back(r);
        out.furniture.push_back(std::move(b));
      }
    }
    // A point must stand on free floor: away from the walls and out of furniture.
    const Rect standing = inner.Grown(-0.3f);
    // Keeps a point 0.3 m from walls and furniture; with 0.2 m walls that is 0.5 m from the
    // footprint's edge. Doorways are not tested, so a point may lie in front of a door.
    auto point = [&](glm::vec2 p, const std::string& what) -> Result<void> {
      if (!standing.Contains(p))
        return Failure(fmt::format("{} at ({}, {}) is outside the room's floor", what, p.x, p.y));
      for (size_t k = 0; k < solid.size(); ++k)
        if (solid[k].Grown(0.3f).Contains(p))
          return Failure(fmt::format("{} at ({}, {}) is inside furniture {}", what, p.x, p.y, k));
      return Success();
    };
    // The minimum applies to each furnishing on its own. As none is zero, leaving a key out is a
    // fault too.
    struct List {
      const char* key;
      size_t numbers;
      size_t least;
      const char* why;
    } lists[] = {
        {"itemSpawns", 2, 3, "a key, a first-aid kit and a lift part"},
        {"enemySpawns", 2, 1, "the Dozivaduv's start"},
        {"zombieSpawns", 3, 1, "the room's zombies"},
        {"traps", 2, 1, "a room chosen for traps"},
        {"cages", 2, 1, "a room chosen as a respawn room"},
    };
    for (const List& list : lists) {
      auto values = NumberList(set, list.key, list.numbers, at);
      if (!values) return Failure(values.Error());
      if (values->size() < list.least)
        return Failure(fmt::format("{}: \"{}\" has {} point(s); {} are needed for {}", at, list.key, values->size(),
                                   list.least, list.why));
      for (size_t i = 0; i < values->size(); ++i) {
        glm::vec2 p{(*values)[i][0], (*values)[i][1]};
        std::string key = list.key;
        std::string what = fmt::format("{}: \"{}\" entry {}", at, key, i);
        // A cage is tested by its whole footprint instead of as a point, and must also leave the
        // doorways free. At the default size of 1.6 m and 0.2 m walls, its centre needs 1 m to the
        // room's edge.
        if (key == "cages") {
          Rect cage = Around(p, glm::vec2(world.cageSize));
          if (!cage.Inside(inner)) return Failure(what + ": the cage leaves the room");
          for (size_t k = 0; k < solid.size(); ++k)
            if (cage.Overlaps(solid[k])) return Failure(fmt::format("{}: the cage stands in furniture {}", what, k));
          for (size_t d = 0; d < doorways.size(); ++d)
            if (cage.Overlaps(doorways[d])) return Failure(fmt::format("{}: the cage blocks door slot {}", what, d));
          out.cages.push_back(p);
          continue;
        }
        if (auto ok = point(p, what); !ok) return Failure(ok.Error());
        // A key added to the table above needs a line here as well, or its points are checked and
        // then dropped.
        if (key == "itemSpawns") out.itemSpawns.push_back(p);
        if (key == "enemySpawns") out.enemySpawns.push_back(p);
        if (key == "zombieSpawns") out.zombieSpawns.push_back({p, (*values)[i][2]});
        if (key == "traps") out.traps.push_back(p);
      }
    }
    data.sets.push_back(std::move(out));
  }
  return data;
}

// Only the name is used from each configured template; the layout is parsed again from the room's
// own file. The result keeps the configuration's order, which the check on common rooms relies on:
// with 3 special rooms it starts at index 3. A negative count is raised to 0 first, since as
// size_t it would become huge and skip every room.
Result<std::vector<RoomTemplateData>> LoadRoomTemplates(const Resources& resources, const MazeWorldSettings& world,
                                                        std::string_view config) {
  auto maze = LoadMazeConfig(resources, config);
  if (!maze) return Failure(maze.Error());
  std::vector<RoomTemplateData> out;
  for (const RoomTemplate& t : maze->roomTemplates) {
    auto j = resources.LoadJson("maze/rooms/" + t.Name);
    if (!j)
      return Failure(
          fmt::format("room template \"{}\": maze/rooms/{}.json is missing or not valid JSON", t.Name, t.Name));
    auto data = RoomTemplateData::FromJson(*j, world);
    if (!data) return Failure(data.Error());
    out.push_back(std::move(*data));
  }
  // The special rooms come first; every other one is common and offers a choice of furnishing.
  for (size_t i = static_cast<size_t>(std::max(maze->specialRoomsCount, 0)); i < out.size(); ++i)
    if (out[i].sets.size() < 2)
      return Failure(fmt::format("room template \"{}\": a common room needs two or more furnishings, it has {}",
                                 out[i].layout.Name, out[i].sets.size()));
  return out;
}

}  // namespace doz

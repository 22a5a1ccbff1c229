#pragma once
// Small helpers of the maze tests: hand-made configurations and a client
// whose scratch folder goes with it.
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/App.h"
#include "maze/MazeLayout.h"
#include "tests/support/TestClient.h"

namespace doz::test {

// A template whose door slots sit in the middle of the named sides.
inline RoomTemplate MakeTemplate(std::string name, Int2 size, std::string sides = "NSWE") {
  RoomTemplate t{std::move(name), size, {}};
  Int2 c = t.LocationOffset();
  for (char side : sides) {
    Int2 rel = side == 'N'   ? Int2{size.x / 2, size.y}
               : side == 'S' ? Int2{size.x / 2, -1}
               : side == 'W' ? Int2{-1, size.y / 2}
                             : Int2{size.x, size.y / 2};
    t.Passes.push_back(rel - c);
  }
  return t;
}

inline MazeConfig MakeConfig(Int2 size, int32_t roomCount, std::vector<RoomTemplate> templates) {
  return MazeConfig{size, roomCount, 1, 0, std::move(templates)};
}

// Records what the layout asked to build.
struct RecordingBuilder : MazeBuilder {
  void PlaceRoom(Room& room) override { rooms.push_back(room.bounds.position()); }
  void PlaceHallway(Int2 cell) override { hallways.push_back(cell); }
  std::vector<Int2> rooms;
  std::vector<Int2> hallways;
};

inline std::set<std::pair<int, int>> AsSet(const std::vector<Int2>& cells) {
  std::set<std::pair<int, int>> out;
  for (Int2 c : cells) out.insert({c.x, c.y});
  return out;
}

}  // namespace doz::test

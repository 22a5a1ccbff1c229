#pragma once
// The layout steps of the maze without any world: place the rooms, triangulate
// their centres, choose the hallway pairs (spanning tree plus a quarter of the
// other triangle edges) and route the hallways cell by cell. Generator2D runs
// it inside a scene; the maze tool and the benchmarks run it on its own.
//
// Building is left to a MazeBuilder: PlaceRoom is called for each accepted
// room at once, before the next random draw, and PlaceHallway once for every
// hallway cell of the routes. Without a builder nothing is built.
//
// Every random draw follows one fixed order, so one seed of the process-wide
// source gives one maze on every machine.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/Result.h"
#include "common/Types.h"
#include "engine/Random.h"
#include "maze/CellType.h"
#include "maze/Delaunay2D.h"
#include "maze/DungeonPathfinder2D.h"
#include "maze/Grid2D.h"
#include "maze/MazeConfig.h"
#include "maze/Prim.h"
#include "maze/Room.h"

namespace doz {

class Logger;

class MazeBuilder {
 public:
  virtual ~MazeBuilder() = default;
  // Builds the object of a room that was just accepted.
  virtual void PlaceRoom(Room& room) = 0;
  // Builds one hallway piece.
  virtual void PlaceHallway(Int2 cell) = 0;
};

// Wall-clock microseconds of each step of one generation.
struct LayoutTimings {
  double placeRooms = 0;
  double triangulate = 0;
  double createHallways = 0;
  double pathfindHallways = 0;
};

// The step cost of hallway routes: the distance from the cell entered to the
// route's end, plus 1 on a hallway, 5 on empty ground and 1000 in a room, so
// routes lean toward their end, merge into existing hallways and skirt rooms.
// Every cell is traversable.
class HallwayCost {
 public:
  // Tabulates the cell distances of a maze size once.
  void Resize(Int2 size);
  Int2 Size() const { return _size; }
  DungeonPathfinder2D::PathCost operator()(const Grid2D<CellType>& grid, Int2 to, Int2 end) const {
    Int2 d = to - end;
    d = Int2{d.x < 0 ? -d.x : d.x, d.y < 0 ? -d.y : d.y};
    float distance = _distances[static_cast<size_t>(d.x + _size.x * d.y)];
    switch (grid[to]) {
      case CellType::Room: return {true, distance + 1000};
      case CellType::Hallway: return {true, distance + 1};
      case CellType::None: break;
    }
    return {true, distance + 5};
  }

 private:
  Int2 _size{0, 0};
  std::vector<float> _distances;  // by |dx| + size.x * |dy|
};

class MazeLayout {
 public:
  static constexpr float CellSize = 4.0f;
  static constexpr int32_t kPlacementDraws = 1000;

  explicit MazeLayout(MazeBuilder* builder = nullptr, Logger* log = nullptr) : _builder(builder), _log(log) {}
  MazeLayout(const MazeLayout&) = delete;
  MazeLayout& operator=(const MazeLayout&) = delete;

  void SetBuilder(MazeBuilder* builder) { _builder = builder; }
  void SetLogger(Logger* log) { _log = log; }
  // Drops the current layout (rooms refer to the templates).
  void SetConfig(MazeConfig config);
  const MazeConfig& Config() const { return _config; }

  // One whole generation: draws the seed of the seeded generator from
  // `random` over [0, 1000), starts afresh and runs the four steps. Fails when
  // the configuration is refused or too few rooms were placed for hallways
  // (the reason is also logged).
  Result<void> Generate(Random& random, LayoutTimings* timings = nullptr);

  // A new grid, an empty room list and a new seeded generator.
  void BeginGeneration(int32_t seed);
  // Scatters the rooms; draws from the process-wide source only.
  void PlaceRooms(Random& random);
  // Accepts a room at `cell` (its lowest cell) without any test: appends it,
  // builds it, marks a start room and fills its cells. PlaceRooms uses it for
  // every accepted room.
  Room& AddRoom(Int2 cell, int32_t templateIndex, RoomType type = RoomType::Common, int32_t setIndex = 0);
  // The furnishing of a new room with `setCount` furnishings: fewer than two
  // give 0 without a draw; otherwise a draw over [0, 10) above 2 gives 1, else
  // 0, so the second is chosen 7 times in 10 and later ones never.
  static int32_t RandomSetIndex(int32_t setCount, Random& random);
  // A client's copy of the master's layout: the received cells (Size.x *
  // Size.y of them) and rooms; nothing is built. Links are the caller's.
  void SetReceived(std::vector<CellType> cells, std::vector<Room> rooms);
  // Keeps one empty cell to every placed room (corners included) and the grid
  // margins: one free column and row at the low edges, two at the high ones.
  bool Fits(const IntRect& bounds) const;
  // Fails (logged) when no room exists.
  Result<void> Triangulate();
  // Fails (logged) when the triangulation has no edge: fewer than
  // three rooms, or all on one line.
  Result<void> CreateHallways();
  void PathfindHallways();

  // --- queries ---
  CellType GetCellType(Int2 cell) const;  // None outside the grid
  static Vec3 WorldPosition(Int2 cell) { return Vec3(cell.x * CellSize, 0, cell.y * CellSize); }
  // Every Hallway cell, x outer, y inner.
  std::vector<Int2> GetHallwayPositions() const;
  Int2 MazeSize() const { return _config.size; }
  const Grid2D<CellType>& Grid() const { return grid; }
  std::vector<Room>& Rooms() { return _rooms; }
  const std::vector<Room>& Rooms() const { return _rooms; }
  // The Start room, or null before it is placed.
  Room* StartRoom() { return _startRoom >= 0 ? &_rooms[static_cast<size_t>(_startRoom)] : nullptr; }
  const Delaunay2D& Triangulation() const { return delaunay; }
  // Tree edges first, then the extra edges, in insertion order.
  const std::vector<Prim::Edge>& SelectedEdges() const { return selectedEdges; }
  int32_t TreeEdgeCount() const { return _treeEdgeCount; }
  // Rooms the spanning tree does not reach: 0, since a room the triangulation
  // left out is joined to its nearest room (JoinedByNearestCount of them).
  int32_t UnjoinedRoomCount() const { return _unjoinedRooms; }
  int32_t JoinedByNearestCount() const { return _joinedByNearest; }
  // Distinct hallway cells of the routes, in the order their pieces were placed.
  const std::vector<Int2>& HallwayCells() const { return _hallwayCells; }

  static Room& RoomOf(const Graphs::Vertex<>* vertex) {
    return *static_cast<const Graphs::Vertex<Room*>*>(vertex)->Item;
  }

 private:
  // Logs the reason and hands it back.
  Failure Fail(std::string message) const;
  // Adds tree edges until every room is reached from `start`.
  void JoinUnreachedRooms(Graphs::Vertex<>* start);

  MazeBuilder* _builder;
  Logger* _log;
  MazeConfig _config;

  Grid2D<CellType> grid;
  std::vector<Room> _rooms;
  int32_t _startRoom = -1;
  std::optional<SeededRandom> random;
  std::vector<Graphs::Vertex<Room*>> _vertices;
  std::vector<Graphs::Vertex<>*> _vertexList;
  Delaunay2D delaunay;
  std::vector<Prim::Edge> _edges;
  std::vector<Prim::Edge> selectedEdges;
  int32_t _treeEdgeCount = 0;
  int32_t _unjoinedRooms = 0;
  int32_t _joinedByNearest = 0;
  std::optional<DungeonPathfinder2D> _pathfinder;
  HallwayCost _hallwayCost;
  std::vector<Int2> _path;
  std::vector<Int2> _routeCells;
  std::vector<uint8_t> _piecePlaced;
  std::vector<Int2> _hallwayCells;
};

}  // namespace doz

/*
 * Lays out a maze on a cell grid: it scatters rooms, joins their centres by a triangulation, keeps
 * a spanning tree plus some extra edges, and routes a hallway along each kept edge. Generate runs
 * these steps in order, and each reads what the one before left in the members. Placement draws
 * from the caller's source, while the extra edges draw from the member random, seeded by the first
 * draw of that source. An attached builder is told of rooms and hallway pieces as they are
 * settled; SetReceived fills in a finished layout instead.
 */
#include "maze/MazeLayout.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "engine/Logger.h"

namespace doz {

namespace {

// Writes the microseconds its scope took when it is destroyed, so a step that returns early is
// timed too. A null target records nothing.
class StepClock {
 public:
  explicit StepClock(double* out) : _out(out), _start(std::chrono::steady_clock::now()) {}
  ~StepClock() {
    if (_out) *_out = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - _start).count();
  }

 private:
  double* _out;
  std::chrono::steady_clock::time_point _start;
};

float CellDistance(Int2 a, Int2 b) {
  Int2 d = a - b;
  return std::sqrt(static_cast<float>(d.x * d.x + d.y * d.y));
}

}  // namespace

// Holds one distance per non-negative offset, so routing needs no square roots. In a maze 30 wide,
// offset (3, 4) lies at 3 + 30 * 4 = 123 and holds 5.
void HallwayCost::Resize(Int2 size) {
  _size = size;
  _distances.resize(static_cast<size_t>(std::max(size.x, 0)) * static_cast<size_t>(std::max(size.y, 0)));
  for (int32_t dy = 0; dy < size.y; ++dy)
    for (int32_t dx = 0; dx < size.x; ++dx)
      _distances[static_cast<size_t>(dx + size.x * dy)] = CellDistance({dx, dy}, {0, 0});
}

// Starting afresh drops rooms whose templateIndex refers to the old template list and gives the
// grid the new size. The values are not validated until Generate.
void MazeLayout::SetConfig(MazeConfig config) {
  _config = std::move(config);
  BeginGeneration(0);
}

Failure MazeLayout::Fail(std::string message) const {
  if (_log) _log->Error(message);
  return Failure(std::move(message));
}

Result<void> MazeLayout::Generate(Random& source, LayoutTimings* timings) {
  // Validated before the first draw, so a refused configuration leaves the source where it was.
  if (auto valid = ValidateMazeConfig(_config); !valid) return Fail("Maze configuration refused: " + valid.Error());
  BeginGeneration(source.Range(0, 1000));
  {
    StepClock clock(timings ? &timings->placeRooms : nullptr);
    PlaceRooms(source);
  }
  {
    StepClock clock(timings ? &timings->triangulate : nullptr);
    if (auto done = Triangulate(); !done) return done;
  }
  {
    StepClock clock(timings ? &timings->createHallways : nullptr);
    if (auto done = CreateHallways(); !done) return done;
  }
  StepClock clock(timings ? &timings->pathfindHallways : nullptr);
  PathfindHallways();
  return Success();
}

// Reserving the room capacity here keeps AddRoom from moving earlier rooms during placement, so
// references already handed to the builder stay valid.
void MazeLayout::BeginGeneration(int32_t seed) {
  random.emplace(seed);
  grid.Reset(_config.size, Int2{0, 0});
  _rooms.clear();
  // Placement stops after kPlacementDraws draws, so no more rooms can come.
  _rooms.reserve(static_cast<size_t>(std::clamp(_config.roomCount, 0, kPlacementDraws)));
  _startRoom = -1;
  _vertices.clear();
  _vertexList.clear();
  delaunay.Clear();
  _edges.clear();
  selectedEdges.clear();
  _treeEdgeCount = 0;
  _unjoinedRooms = 0;
  _hallwayCells.clear();
}

// Keeps rooms apart by a one-cell margin and leaves space at the border for the cells in front of
// doors. In a maze 30 wide, a room 3 wide may start at x = 1 to 25: at 25 it ends at 28, while 26
// would reach the refused 29.
bool MazeLayout::Fits(const IntRect& b) const {
  IntRect padded{b.x - 1, b.y - 1, b.width + 2, b.height + 2};
  for (const Room& room : _rooms)
    if (Room::Intersect(room.bounds, padded)) return false;
  return !(b.x < 1 || b.x + b.width >= _config.size.x - 1 || b.y < 1 || b.y + b.height >= _config.size.y - 1);
}

// A template with fewer than two sets makes no draw, so giving it a second one shifts every later
// draw of the same seed. Draws 0 to 2 choose set 0, higher ones set 1.
int32_t MazeLayout::RandomSetIndex(int32_t setCount, Random& random) {
  if (setCount < 2) return 0;
  return random.Range(0, 10) > 2 ? 1 : 0;
}

// The configuration must be set first, as it sizes the grid. Cells of another count are not taken,
// because lookups rely on the grid's size; the rooms are taken either way.
void MazeLayout::SetReceived(std::vector<CellType> cells, std::vector<Room> rooms) {
  BeginGeneration(0);
  if (cells.size() == grid.data.size()) grid.data = std::move(cells);
  _rooms = std::move(rooms);
  for (size_t i = 0; i < _rooms.size(); ++i)
    if (_rooms[i].Type == RoomType::Start && _startRoom < 0) _startRoom = static_cast<int32_t>(i);
}

Room& MazeLayout::AddRoom(Int2 cell, int32_t templateIndex, RoomType type, int32_t setIndex) {
  Int2 size{1, 1};
  const RoomTemplate* t = nullptr;
  if (templateIndex >= 0 && static_cast<size_t>(templateIndex) < _config.roomTemplates.size()) {
    t = &_config.roomTemplates[static_cast<size_t>(templateIndex)];
    size = t->Size;
  }
  Room& room = _rooms.emplace_back(cell, size, templateIndex);
  room.SetIndex = setIndex;
  // A 3x3 room at (5, 7) has its centre at (6, 8), so a slot offset of (0, 2) means cell (6, 10),
  // just above its top row 9.
  if (t) room.Passes = RoomPasses(cell + t->LocationOffset(), t->Passes);
  // The builder sees the room with its set and doors, but before it is marked as the start room
  // and before its cells are filled.
  if (_builder) _builder->PlaceRoom(room);
  if (type == RoomType::Start) {
    room.Type = RoomType::Start;
    _startRoom = static_cast<int32_t>(_rooms.size() - 1);
  }
  for (int32_t x = room.bounds.x; x < room.bounds.xMax(); ++x)
    for (int32_t y = room.bounds.y; y < room.bounds.yMax(); ++y)
      if (grid.InBounds({x, y})) grid(x, y) = CellType::Room;
  return room;
}

void MazeLayout::PlaceRooms(Random& source) {
  const int32_t templates = static_cast<int32_t>(_config.roomTemplates.size());
  int32_t placed = 0, special = 0;
  for (int32_t attempt = 0; placed < _config.roomCount;) {
    // A special template is retried until it fits, so no common room is placed before all special
    // ones. Only common rooms spend a draw on the template.
    int32_t index = special < _config.specialRoomsCount ? special : source.Range(_config.specialRoomsCount, templates);
    if (index < 0 || index >= templates) {
      Fail(fmt::format("Maze configuration refused: room template {} does not exist", index));
      return;
    }
    Int2 cell;
    cell.x = source.Range(0, _config.size.x);
    cell.y = source.Range(0, _config.size.y);
    Int2 size = _config.roomTemplates[static_cast<size_t>(index)].Size;
    if (Fits(IntRect{cell.x, cell.y, size.x, size.y})) {
      RoomType type = RoomType::Common;
      if (special < _config.specialRoomsCount) {
        // Special rooms come first, in list order; only the first is the start room.
        if (special == 0) type = RoomType::Start;
        ++special;
      }
      // The room's furnishing is drawn before the next placement draw, as the
      // game draws it when it builds the room.
      int32_t setIndex = RandomSetIndex(_config.roomTemplates[static_cast<size_t>(index)].SetCount, source);
      AddRoom(cell, index, type, setIndex);
      ++placed;
    }
    // Failed attempts count as well, so a crowded maze can end with fewer rooms than roomCount.
    if (++attempt >= kPlacementDraws) break;
  }
}

Result<void> MazeLayout::Triangulate() {
  if (_rooms.empty()) return Fail("Maze generation failed: no room was placed, so there is nothing to join");
  _vertices.clear();
  _vertexList.clear();
  _vertices.reserve(_rooms.size());
  for (Room& room : _rooms) {
    const IntRect& b = room.bounds;
    Vec3 centre((b.x + b.width / 2.0f) * CellSize, (b.y + b.height / 2.0f) * CellSize, 0);
    _vertices.emplace_back(centre, &room);
  }
  // Addresses are taken only once _vertices is complete, since growth could move its elements and
  // edges identify vertices by address.
  for (auto& v : _vertices) _vertexList.push_back(&v);
  delaunay.Rebuild(_vertexList);
  return Success();
}

Result<void> MazeLayout::CreateHallways() {
  selectedEdges.clear();
  _treeEdgeCount = 0;
  if (delaunay.Edges.empty())
    return Fail(
        fmt::format("Maze generation failed: {} room(s) placed, but hallways need at least three rooms not on one line",
                    _rooms.size()));
  if (!random) random.emplace(0);

  _edges.clear();
  for (const Delaunay2D::Edge& e : delaunay.Edges) _edges.emplace_back(e.U, e.V);
  selectedEdges = Prim::MinimumSpanningTree(_edges, _edges[0].U);
  JoinUnreachedRooms(_edges[0].U);
  _treeEdgeCount = static_cast<int32_t>(selectedEdges.size());

  // A quarter of the other edges come back, so the maze has loops.
  auto treeEnd = selectedEdges.begin() + _treeEdgeCount;
  for (const Prim::Edge& edge : _edges) {
    // Tree edges are skipped without a draw. With 5 rooms and 8 edges, the tree takes 4 and the
    // other 4 draw once each.
    if (std::find(selectedEdges.begin(), treeEnd, edge) != treeEnd) continue;
    if (random->NextDouble() < 0.25) {
      selectedEdges.push_back(edge);
      // push_back may reallocate the vector, which would leave the old iterator dangling.
      treeEnd = selectedEdges.begin() + _treeEdgeCount;
    }
  }

  if (_joinedByNearest > 0 && _log)
    _log->Info("Maze generation: {} room(s) the triangulation left out are joined to their nearest room",
               _joinedByNearest);
  // A tree over n rooms has n - 1 edges, so 10 rooms with 9 tree edges give 0.
  _unjoinedRooms = static_cast<int32_t>(_rooms.size()) - 1 - _treeEdgeCount;
  return Success();
}

void MazeLayout::JoinUnreachedRooms(Graphs::Vertex<>* start) {
  // The triangulation can leave a room out: a room on the hull whose every
  // triangle touched the super-triangle, or centres nearly on one line. Each
  // such room joins the tree at its nearest reached room, nearest pair first;
  // no random draw is made, so every other seed keeps its maze.
  _joinedByNearest = 0;
  std::vector<char> reached(_vertices.size(), 0);
  // Turns a vertex address back into its index, which works only for vertices stored in _vertices.
  auto indexOf = [this](const Graphs::Vertex<>* v) {
    return static_cast<size_t>(static_cast<const Graphs::Vertex<Room*>*>(v) - _vertices.data());
  };
  reached[indexOf(start)] = 1;
  for (const Prim::Edge& e : selectedEdges) reached[indexOf(e.U)] = reached[indexOf(e.V)] = 1;
  // Each pass joins one room, which can then serve as the join point for the next. Ties keep the
  // first pair found, so the result is repeatable.
  while (true) {
    float best = std::numeric_limits<float>::max();
    size_t from = 0, to = 0;
    for (size_t r = 0; r < _vertices.size(); ++r) {
      if (reached[r]) continue;
      for (size_t t = 0; t < _vertices.size(); ++t) {
        if (!reached[t]) continue;
        Vec3 d = _vertices[r].Position - _vertices[t].Position;
        float distance = d.x * d.x + d.y * d.y;
        if (distance < best) {
          best = distance;
          from = t;
          to = r;
        }
      }
    }
    if (best == std::numeric_limits<float>::max()) return;
    Prim::Edge edge(&_vertices[from], &_vertices[to]);
    selectedEdges.push_back(edge);
    reached[to] = 1;
    ++_joinedByNearest;
  }
}

void MazeLayout::PathfindHallways() {
  const Int2 size = _config.size;
  if (!_pathfinder || _pathfinder->Size() != size) _pathfinder.emplace(size);
  if (_hallwayCost.Size() != size) _hallwayCost.Resize(size);
  _routeCells.clear();

  // Edge order matters: each route is costed on a grid that already holds the hallways of earlier
  // ones.
  for (const Prim::Edge& edge : selectedEdges) {
    Room& a = RoomOf(edge.U);
    Room& b = RoomOf(edge.V);
    a.AddLinkedRoom(b);
    b.AddLinkedRoom(a);

    // Both rooms need a door before either is opened.
    bool routable = true;
    for (const Room* room : {&a, &b}) {
      if (room->Passes.Count() > 0) continue;
      routable = false;
      if (_log) {
        const std::string& name = room->templateIndex >= 0
                                      ? _config.roomTemplates[static_cast<size_t>(room->templateIndex)].Name
                                      : std::string("?");
        _log->Error("No passes at room " + name + ".");
      }
    }
    if (!routable) continue;
    // The second door is chosen by its distance to the first door, not to the other room.
    Int2 startCell = *a.Passes.UseNearestPass(b.bounds.position());
    Int2 endCell = *b.Passes.UseNearestPass(startCell);

    auto cost = [this, endCell](const DungeonPathfinder2D::Node&, const DungeonPathfinder2D::Node& to) {
      return _hallwayCost(grid, to.Position, endCell);
    };
    if (_pathfinder->FindPath(startCell, endCell, cost, _path)) {
      for (Int2 cell : _path) {
        // Cells already marked as room or hallway keep their type; the pass below filters the
        // recorded route by it.
        if (grid[cell] == CellType::None) grid[cell] = CellType::Hallway;
        _routeCells.push_back(cell);
      }
    }
  }

  // One piece per hallway cell, however many routes crossed it.
  _piecePlaced.assign(grid.data.size(), 0);
  _hallwayCells.clear();
  // Pieces are placed after all routes are carved, so the builder can look at the finished grid.
  for (Int2 cell : _routeCells) {
    auto index = static_cast<size_t>(grid.GetIndex(cell));
    if (grid[cell] != CellType::Hallway || _piecePlaced[index]) continue;
    _piecePlaced[index] = 1;
    _hallwayCells.push_back(cell);
    if (_builder) _builder->PlaceHallway(cell);
  }
}

CellType MazeLayout::GetCellType(Int2 cell) const { return grid.InBounds(cell) ? grid[cell] : CellType::None; }

// Reads the grid rather than _hallwayCells, so it also works after SetReceived. The order is
// column by column, not along the routes.
std::vector<Int2> MazeLayout::GetHallwayPositions() const {
  std::vector<Int2> cells;
  for (int32_t x = 0; x < grid.Size.x; ++x)
    for (int32_t y = 0; y < grid.Size.y; ++y)
      if (grid(x, y) == CellType::Hallway) cells.push_back({x, y});
  return cells;
}

}  // namespace doz

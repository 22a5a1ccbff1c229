/*
 * Builds the playable maze from a computed layout and brings the other clients to the same result.
 * On the master, MasterGenerate clears the old scene, runs the layout with _buildWorld set so that
 * PlaceRoom and PlaceHallway create objects, picks the start, lift-part, trap and respawn rooms,
 * then sends cells and rooms to the others. There RpcBuildMaze checks the message, looks up the
 * room objects it names and builds the hallways itself. Both paths end in RebuildNavMesh,
 * WorldBuiltEvent and Finish. With _buildWorld off, placing a room or hallway only records its
 * position.
 */
#include "maze/Generator2D.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/App.h"
#include "engine/Resources.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/net/CallBounds.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "maze/Hallway.h"
#include "maze/LiftParts.h"
#include "maze/RoomObject.h"
#include "services/AmbienceController.h"
#include "services/AnalyticManager.h"
#include "session/NetworkManager.h"

namespace doz {

Generator2D* Generator2D::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<Generator2D>() : nullptr;
}

void Generator2D::Awake() {
  app().SetInstance<Generator2D>(this);
  _layout.SetLogger(&app().Log());
  _view = GetComponent<net::ReplicatedView>();
  if (!_view) return;  // a layout-only generator (tools, tests)
  _view->On<std::vector<int32_t>, std::vector<RoomInfo>>(
      "RpcBuildMaze", net::SenderRule::Master(),
      [this](const std::vector<int32_t>& cells, const std::vector<RoomInfo>& rooms) -> Result<void> {
        // The master has already built this maze in MasterGenerate, so a copy that reaches it is
        // turned down before RpcBuildMaze runs.
        auto& service = net::RoomService::Of(app());
        if (service.InRoom() && service.Client().IsMaster())
          return Failure("it reached the master, which builds its own maze");
        RpcBuildMaze(cells, rooms);
        return Success();
      });
}

void Generator2D::OnDestroy() {
  app().ClearInstance<Generator2D>(this);
  // The world box is set in Finish, so there is one to clear only after a finished build.
  if (_isMazeBuilt) net::CallBounds::Of(app()).ClearWorldBox();
}

void Generator2D::SetMazeRoot(NavMeshSurface& root) { _mazeRoot = &root; }
Transform* Generator2D::MazeRoot() const { return _mazeRoot ? &_mazeRoot->transform() : nullptr; }

// On failure the error is logged and returned, and the configuration in use stays as it was.
Result<void> Generator2D::LoadConfig(std::string_view resourceName) {
  auto config = LoadMazeConfig(app().Resources(), resourceName);
  if (!config) {
    app().Log().Error(config.Error());
    return Failure(config.Error());
  }
  SetConfig(std::move(*config));
  return Success();
}

// The recorded placements belong to the former configuration, so they are dropped with it.
void Generator2D::SetConfig(MazeConfig config) {
  _layout.SetConfig(std::move(config));
  _builtRooms.clear();
  _builtHallways.clear();
}

// Runs the layout without touching the scene: _buildWorld is off here, so PlaceRoom and
// PlaceHallway append to the two lists, which therefore have to start empty.
Result<void> Generator2D::GenerateLayout(LayoutTimings* timings) {
  _builtRooms.clear();
  _builtHallways.clear();
  return _layout.Generate(app().Random(), timings);
}

void Generator2D::PlaceRooms() {
  _builtRooms.clear();
  _layout.PlaceRooms(app().Random());
}
Result<void> Generator2D::Triangulate() { return _layout.Triangulate(); }
Result<void> Generator2D::CreateHallways() { return _layout.CreateHallways(); }
// Only the hallway record is emptied; the rooms recorded by PlaceRooms stay valid for this step.
void Generator2D::PathfindHallways() {
  _builtHallways.clear();
  _layout.PathfindHallways();
}

// ---------------------------------------------------------------- generation

void Generator2D::MasterGenerate(LayoutTimings* timings) {
  NetworkManager* network = NetworkManager::Instance();
  // Without a NetworkManager the build goes ahead, as for a single local player.
  if (network && !network->IsMaster()) return;
  if (!_mazeRoot) {
    app().Log().Error("The maze generator has no maze root; nothing is built");
    return;
  }
  ClearScene();

  // Seeds before the layout draws its first number. The lift-part, trap and respawn choices below
  // draw from the same generator, so changing their order changes the maze a given seed produces.
  if (mazeSeed) app().Random().InitState(*mazeSeed);
  // Set only around Generate and cleared again even when it fails, so that later layout-only calls
  // go back to recording.
  _buildWorld = true;
  bool generated = _layout.Generate(app().Random(), timings).Ok();
  _buildWorld = false;
  // The old maze is gone by now, _isMazeBuilt stays false and no RpcBuildMaze is sent.
  if (!generated) return;  // the layout logged why

  std::vector<Room>& rooms = _layout.Rooms();
  for (Room& room : rooms) {
    RoomObject* object = room.RoomObj.Get();
    // A room whose instantiation failed has no object; it keeps its place in the layout but has no
    // passes to open.
    if (!object) continue;
    for (int32_t i = 0; i < room.Passes.Count(); ++i)
      if (room.Passes.IsUsed(i)) object->UsePass(i);
    object->MasterSyncPasses();
  }
  // The order of these three steps matters. The start room comes first because PlaceLiftParts
  // keeps traps out of _startRoom. Respawns come last because they change a room's type from
  // Common, and lift parts are chosen among Common rooms.
  if (Room* start = StartRoom(); start && start->RoomObj) SetAsStart(*start->RoomObj);
  PlaceLiftParts();
  PlaceRespawns();

  RebuildNavMesh();
  WorldBuiltEvent.Raise();

  // Collected after all room choices, so that Type and IsLiftPart go out with their final values.
  std::vector<int32_t> cells;
  cells.reserve(_layout.Grid().data.size());
  for (CellType c : _layout.Grid().data) cells.push_back(static_cast<int32_t>(c));
  std::vector<RoomInfo> infos;
  infos.reserve(rooms.size());
  for (const Room& room : rooms) {
    RoomInfo info{.Location = room.bounds.position(),
                  .Size = room.bounds.size(),
                  .Type = static_cast<int32_t>(room.Type),
                  .RoomObjectViewId = room.RoomObj ? room.RoomObj->ViewId() : kNoView,
                  .IsLiftPart = room.IsLiftPart};
    // Links are pointers on this side, so they travel as the view ids of the linked rooms'
    // objects.
    for (const Room* linked : room.LinkedRooms)
      info.LinkedRoomIds.push_back(linked->RoomObj ? linked->RoomObj->ViewId() : kNoView);
    infos.push_back(std::move(info));
  }
  if (_view) _view->RPC("RpcBuildMaze", net::RpcTarget::OthersBuffered, cells, infos);

  Finish();
  if (AnalyticManager* analytics = AnalyticManager::Instance())
    analytics->ReportEvent("Players", "count", static_cast<int32_t>(network ? network->Players().size() : 1));
}

// Checks the whole message before RpcBuildMaze changes anything, so a refused one leaves no
// half-built maze. The caller relies on it afterwards: each listed room has an object on this
// client, and each cell and room type is a valid enum value. The first problem found is described
// in why.
bool Generator2D::Received(const std::vector<int32_t>& cells, const std::vector<RoomInfo>& rooms,
                           std::string& why) const {
  const Int2 size = MazeSize();
  // The product is taken in size_t, so large sizes don't overflow int32.
  if (cells.size() != static_cast<size_t>(size.x) * static_cast<size_t>(size.y)) {
    why = fmt::format("{} cells for a {}x{} maze", cells.size(), size.x, size.y);
    return false;
  }
  for (size_t i = 0; i < cells.size(); ++i)
    if (cells[i] < 0 || cells[i] > static_cast<int32_t>(CellType::Hallway)) {
      why = fmt::format("cell {} holds {}, which is no cell type", i, cells[i]);
      return false;
    }
  std::vector<ViewId> ids;
  for (size_t i = 0; i < rooms.size(); ++i) {
    const RoomInfo& r = rooms[i];
    if (r.Type < 0 || r.Type > static_cast<int32_t>(RoomType::Start)) {
      why = fmt::format("room {} has type {}", i, r.Type);
      return false;
    }
    // The sums are taken in 64 bits because a huge Location plus Size would overflow int32 and
    // could pass as small. On a grid 30 cells wide, a room at x 28 with width 2 ends at 30 and
    // fits; width 3 is refused.
    if (r.Size.x < 1 || r.Size.y < 1 || r.Location.x < 0 || r.Location.y < 0 ||
        int64_t{r.Location.x} + r.Size.x > size.x || int64_t{r.Location.y} + r.Size.y > size.y) {
      why = fmt::format("room {} at ({}, {}) of {}x{} leaves the {}x{} grid", i, r.Location.x, r.Location.y, r.Size.x,
                        r.Size.y, size.x, size.y);
      return false;
    }
    if (!GetRoom(r.RoomObjectViewId)) {
      why = fmt::format("room {} names room object {}, which this client does not have", i, r.RoomObjectViewId);
      return false;
    }
    if (std::find(ids.begin(), ids.end(), r.RoomObjectViewId) != ids.end()) {
      why = fmt::format("room object {} is named twice", r.RoomObjectViewId);
      return false;
    }
    ids.push_back(r.RoomObjectViewId);
  }
  // Needs its own pass: a room may link to one further down the list, whose id is not collected
  // until the first pass ends.
  for (size_t i = 0; i < rooms.size(); ++i)
    for (ViewId id : rooms[i].LinkedRoomIds)
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
        why = fmt::format("room {} is linked to room object {}, which is not in the room list", i, id);
        return false;
      }
  return true;
}

void Generator2D::RpcBuildMaze(const std::vector<int32_t>& cells, const std::vector<RoomInfo>& infos) {
  // A second build would put another set of hallways on top of the first.
  if (_isMazeBuilt) {
    app().Log().Error("\"RpcBuildMaze\" arrived for a maze that is built already; ignored");
    return;
  }
  std::string why;
  if (!Received(cells, infos, why)) {
    app().Log().Error("\"RpcBuildMaze\" refused, nothing was built: {}", why);
    return;
  }
  if (!_mazeRoot) {
    app().Log().Error("The maze generator has no maze root; nothing is built");
    return;
  }
  std::vector<CellType> grid;
  grid.reserve(cells.size());
  for (int32_t c : cells) grid.push_back(static_cast<CellType>(c));
  std::vector<Room> rooms;
  rooms.reserve(infos.size());
  for (const RoomInfo& info : infos) {
    Room& room = rooms.emplace_back(info.Location, info.Size, -1);
    room.Type = static_cast<RoomType>(info.Type);
    room.IsLiftPart = info.IsLiftPart;
    room.SetRoomObject(GetRoom(info.RoomObjectViewId));
  }
  // Has to come before the hallways are placed: the loop below reads this grid, and PlaceHallway
  // looks at neighbouring cells to decide which walls to open.
  _layout.SetReceived(std::move(grid), std::move(rooms));

  _buildWorld = true;
  const Grid2D<CellType>& received = _layout.Grid();
  // Only hallways are built here. They are plain local objects made by each client, while rooms
  // are created through the room service.
  for (int32_t i = 0; i < static_cast<int32_t>(received.data.size()); ++i)
    if (received.data[static_cast<size_t>(i)] == CellType::Hallway) PlaceHallway(received.GetPosition(i));
  _buildWorld = false;

  std::vector<Room>& list = _layout.Rooms();
  for (Room& room : list) {
    RoomObject* object = room.RoomObj.Get();
    // No null check is needed, since Received refused any room whose object is not found.
    if (room.Type == RoomType::Respawn) object->SetAsRespawn();
    if (room.Type == RoomType::Start) SetAsStart(*object);
  }
  // Linked rooms are held as pointers into the layout's list, so they can be set only once the
  // rooms have reached their final place there. infos[i] and list[i] have to describe the same
  // room, so SetReceived must keep the order.
  for (size_t i = 0; i < infos.size(); ++i)
    for (ViewId id : infos[i].LinkedRoomIds)
      for (Room& other : list)
        if (other.RoomObj && other.RoomObj->ViewId() == id) {
          list[i].AddLinkedRoom(other);
          break;
        }

  RebuildNavMesh();
  WorldBuiltEvent.Raise();
  Finish();
}

// Last step on the master and on the other clients alike. The flag makes a further RpcBuildMaze be
// ignored, and the world box is in place before MazeReadyEvent listeners run.
void Generator2D::Finish() {
  _isMazeBuilt = true;
  // Positions other clients name lie in the maze: its cells, from below the
  // floor (where a fall ends) to above the lift's ride.
  Int2 size = MazeSize();
  // With a CellSize of 4 and a 30x20 maze the box runs from (-4, -10, -4) to (120, 20, 80).
  net::CallBounds::Of(app()).SetWorldBox(Vec3(-CellSize, -10.0f, -CellSize),
                                         Vec3(size.x * CellSize, 20.0f, size.y * CellSize));
  MazeReadyEvent.Raise();
  if (AmbienceController* ambience = AmbienceController::Instance()) ambience->SwitchAmbience(AmbienceType::DAY);
  if (AnalyticManager* analytics = AnalyticManager::Instance()) {
    analytics->ReportMazeProgressFunnel("MazeGenerated");
    analytics->ReportEvent("MazeGenerated");
  }
}

void Generator2D::RebuildNavMesh() {
  NavMeshSurface* surface = _mazeRoot.Get();
  if (!surface) return;
  auto start = std::chrono::steady_clock::now();
  // A failed build is logged but does not stop the caller, so the maze is still finished; the time
  // is recorded either way.
  if (!surface->BuildNavMesh()) app().Log().Error("The maze's nav-mesh could not be built");
  _lastNavMeshMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// ---------------------------------------------------------------- construction

void Generator2D::ClearScene() {
  // Destroys wait for the end of the frame; the old pieces leave the maze root
  // and the world now, so the new maze's nav-mesh and physics do not see them.
  auto retire = [](GameObject& go) {
    go.SetActive(false);
    go.transform().SetParent(nullptr, true);
  };
  auto* service = net::RoomService::Find(app());
  for (auto& ref : _roomObjectsList)
    if (RoomObject* room = ref.Get()) {
      GameObject& go = room->gameObject();
      retire(go);
      // Room objects this client owns on the network go through the service; others, or all of
      // them when there is no service, are destroyed locally.
      if (service && room->View() && room->View()->IsMine())
        service->Destroy(go);
      else
        app().Destroy(go);
    }
  for (auto& ref : _hallwaysList)
    if (Hallway* hallway = ref.Get()) {
      retire(hallway->gameObject());
      app().Destroy(hallway->gameObject());
    }
  // Emptied by hand because the destroyed objects live until the end of the frame; until then
  // GetRoom and GetRoomObjects would still find the old rooms.
  _roomObjectsList.clear();
  _hallwaysList.clear();
  _startRoom.Reset();
  LastRespawnRoom.Reset();
  _isMazeBuilt = false;
}

void Generator2D::PlaceRoom(Room& room) {
  if (!_buildWorld) {
    _builtRooms.push_back(room.bounds.position());
    return;
  }
  // Needs a valid templateIndex, as it is not checked here.
  const RoomTemplate& t = Config().roomTemplates[static_cast<size_t>(room.templateIndex)];
  const IntRect& b = room.bounds;
  // Rounds down to a whole cell: from x 3, a width of 4 gives 5, and a width of 5 gives 5.5 and so
  // 5 as well.
  Int2 centreCell{static_cast<int32_t>(std::floor(static_cast<float>(b.x) + static_cast<float>(b.width) / 2.0f)),
                  static_cast<int32_t>(std::floor(static_cast<float>(b.y) + static_cast<float>(b.height) / 2.0f))};
  // A room template has its origin at the low corner of its floor.
  Vec3 position = WorldPosition(b.position()) - Vec3(CellSize / 2, 0, CellSize / 2);
  auto& service = net::RoomService::Of(app());
  GameObject* object = service.InstantiateRoomObject(t.Name, position, Quat(1, 0, 0, 0),
                                                     net::ToValues(service.Types(), centreCell, room.SetIndex));
  // The room is left without a RoomObj, which is why later steps test for one before using it.
  if (!object) return;  // logged by the service
  RoomObject* roomObject = object->GetComponent<RoomObject>();
  if (!roomObject) {
    app().Log().Error("Room template \"{}\" has no RoomObject", t.Name);
    return;
  }
  // Its creation set Location, the furnishing and the registration, as on every client.
  room.SetRoomObject(roomObject);
}

void Generator2D::PlaceHallway(Int2 cell) {
  if (!_buildWorld) {
    _builtHallways.push_back(cell);
    return;
  }
  // Parented to the maze root, unlike the rooms, which are created without naming a parent here.
  GameObject* piece = app().Instantiate(hallwayTemplate, WorldPosition(cell), Quat(1, 0, 0, 0), MazeRoot());
  if (!piece) return;  // logged by the App
  Hallway* hallway = piece->GetComponent<Hallway>();
  if (!hallway) {
    app().Log().Error("Hallway template \"{}\" has no Hallway", hallwayTemplate);
    return;
  }
  // Open toward every built neighbour; outside the grid counts as empty, so the outer walls stay.
  if (GetCellType(cell + Int2{0, 1}) != CellType::None) hallway->HideWall(Hallway::Side::North);
  if (GetCellType(cell + Int2{0, -1}) != CellType::None) hallway->HideWall(Hallway::Side::South);
  if (GetCellType(cell + Int2{-1, 0}) != CellType::None) hallway->HideWall(Hallway::Side::West);
  if (GetCellType(cell + Int2{1, 0}) != CellType::None) hallway->HideWall(Hallway::Side::East);
  hallway->Position = cell;
  _hallwaysList.emplace_back(hallway);
}

// Shared by the master and the receiving clients. The start room also serves as the first respawn
// point, so it is marked as one and becomes LastRespawnRoom, while its layout type stays Start.
void Generator2D::SetAsStart(RoomObject& roomObject) {
  _startRoom = &roomObject;
  roomObject.SetRoomVisited();
  roomObject.SetAsRespawn();
  LastRespawnRoom = &roomObject;
  if (ILiftParts* lift = LiftParts::Find(app())) lift->PlaceLift(roomObject);
}

// Picks at random among Common rooms with exactly one door, and falls back to all free Common
// rooms when there is no such dead end. With five free rooms of which two have one door, the
// choice is between those two. Returns null when no room is free. The result points into rooms, so
// it is good only while that vector is not resized.
Room* Generator2D::ChooseLiftPartRoom(std::vector<Room>& rooms, Random& random) {
  std::vector<Room*> all, deadEnds;
  for (Room& room : rooms) {
    if (room.Type != RoomType::Common || room.IsLiftPart) continue;
    all.push_back(&room);
    // The placed object's door count is preferred; a layout without objects falls back to the
    // passes it planned.
    int32_t doors = room.RoomObj ? room.RoomObj->PassCount : room.Passes.PassCount();
    if (doors == 1) deadEnds.push_back(&room);
  }
  std::vector<Room*>& from = deadEnds.empty() ? all : deadEnds;
  if (from.empty()) return nullptr;
  return from[static_cast<size_t>(random.Range(0, static_cast<int32_t>(from.size())))];
}

Room* Generator2D::GetRoomForLiftPart() {
  Room* room = ChooseLiftPartRoom(_layout.Rooms(), app().Random());
  if (!room) app().Log().Error("Can't place lift part.");
  return room;
}

// Draws half of the candidates, rounded down: 7 give 3 and 1 gives none. Each one drawn is erased
// from the local copy, so no entry is picked twice.
std::vector<RoomObject*> Generator2D::ChooseTrapRooms(std::vector<RoomObject*> candidates, Random& random) {
  std::vector<RoomObject*> chosen;
  if (candidates.size() < 2) return chosen;
  size_t count = candidates.size() / 2;
  while (chosen.size() < count) {
    auto at = static_cast<size_t>(random.Range(0, static_cast<int32_t>(candidates.size())));
    chosen.push_back(candidates[at]);
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return chosen;
}

void Generator2D::PlaceLiftParts() {
  std::vector<RoomObject*> partRooms;
  for (int32_t i = 0; i < LiftPartsCount(); ++i) {
    Room* room = GetRoomForLiftPart();
    // Nothing is left for the other parts either.
    if (!room) break;
    // Marked before the next round, because ChooseLiftPartRoom skips marked rooms and would
    // otherwise be free to return this one again.
    room->IsLiftPart = true;
    if (RoomObject* object = room->RoomObj.Get()) partRooms.push_back(object);
  }
  // The list may be shorter than LiftPartsCount() when free rooms run out or a room has no object.
  if (ILiftParts* lift = LiftParts::Find(app()))
    lift->MasterPlaceLiftParts(partRooms);
  else
    app().Log().Error("The match scene has no lift: {} lift part(s) are not placed", partRooms.size());

  // Traps stay out of the start room and the rooms that hold lift parts.
  std::vector<RoomObject*> candidates;
  RoomObject* start = _startRoom.Get();
  for (RoomObject* room : GetRoomObjects())
    if (room != start && std::find(partRooms.begin(), partRooms.end(), room) == partRooms.end())
      candidates.push_back(room);
  for (RoomObject* room : ChooseTrapRooms(std::move(candidates), app().Random())) room->MasterEnableTraps();
}

// Narrows the Common rooms in two steps, first dropping those linked to the start, then keeping
// those with at least three links. A step counts only if it leaves more than three rooms. With 10
// Common rooms, 3 of them next to the start, 7 remain; if 4 of these are well linked the pool is
// those 4, but if only 3 are, it is all 7.
std::vector<Room*> Generator2D::RespawnPool(std::vector<Room>& rooms) {
  std::vector<Room*> pool;
  Room* start = nullptr;
  for (Room& room : rooms) {
    if (room.Type == RoomType::Common) pool.push_back(&room);
    if (room.Type == RoomType::Start && !start) start = &room;
  }
  if (pool.size() <= 4 || !start) return pool;
  std::vector<Room*> reduced;
  for (Room* room : pool)
    if (std::find(start->LinkedRooms.begin(), start->LinkedRooms.end(), room) == start->LinkedRooms.end())
      reduced.push_back(room);
  if (reduced.size() <= 3) return pool;
  std::vector<Room*> wellLinked;
  for (Room* room : reduced)
    if (room->LinkedRooms.size() >= 3) wellLinked.push_back(room);
  return wellLinked.size() > 3 ? wellLinked : reduced;
}

void Generator2D::PlaceRespawns() { SetRandomRespawns(RespawnPool(_layout.Rooms()), RespawnRoomsCount); }

// Works on its own copy of the list and erases each pick, so a room is chosen once at most. If
// count exceeds the number of rooms, they all become respawns and the loop ends.
void Generator2D::SetRandomRespawns(std::vector<Room*> rooms, int32_t count) {
  for (int32_t i = 0; i < count && !rooms.empty(); ++i) {
    auto at = static_cast<size_t>(app().Random().Range(0, static_cast<int32_t>(rooms.size())));
    Room* room = rooms[at];
    room->Type = RoomType::Respawn;
    if (room->RoomObj) room->RoomObj->SetAsRespawn();
    rooms.erase(rooms.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

// Registering the same object again changes nothing, so GetRoomObjects does not return it twice.
void Generator2D::AddRoomObjectToList(RoomObject& roomObject) {
  for (auto& ref : _roomObjectsList)
    if (ref.Get() == &roomObject) return;
  _roomObjectsList.emplace_back(&roomObject);
}

// ---------------------------------------------------------------- queries

Vec3 Generator2D::LiftPosition() const {
  // Before a start room is set, the result is the world origin.
  RoomObject* start = _startRoom.Get();
  return start ? start->WorldCenter() : Vec3(0);
}

// Returns null for an id that is not registered or whose object is gone; Received uses that to
// refuse rooms this client lacks.
RoomObject* Generator2D::GetRoom(ViewId viewId) const {
  for (auto& ref : _roomObjectsList)
    if (RoomObject* room = ref.Get(); room && room->ViewId() == viewId) return room;
  return nullptr;
}

// Skips references whose object no longer exists, so the result can be shorter than the stored
// list. The pointers are plain ones and should not be kept beyond the objects' lifetime.
std::vector<RoomObject*> Generator2D::GetRoomObjects() const {
  std::vector<RoomObject*> out;
  for (auto& ref : _roomObjectsList)
    if (RoomObject* room = ref.Get()) out.push_back(room);
  return out;
}

std::vector<Hallway*> Generator2D::GetHallways() const {
  std::vector<Hallway*> out;
  for (auto& ref : _hallwaysList)
    if (Hallway* h = ref.Get()) out.push_back(h);
  return out;
}

}  // namespace doz

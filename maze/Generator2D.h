#pragma once
// The maze generator of a match scene, one per scene (Instance()).
//
// Generation, on the master once the match start (match/MatchStart) has the
// Dozivaduv chosen: the layout (MazeLayout: rooms, triangulation, hallway
// graph, routes), the room objects as replicated room objects, the door
// states, the start room, the lift parts, the trap rooms and the respawn
// rooms, the hallway pieces and the nav-mesh; it then sends the cells and the
// room list to the others ("RpcBuildMaze", buffered), who build the same maze
// from it. On every client WorldBuiltEvent then lets the match create the
// local character in the start room.
//
// The layout-only run (GenerateLayout, the maze tool, the benchmarks) makes
// exactly the draws MasterGenerate makes up to the end of the layout, the
// furnishing draw of every room included, so one seed gives one layout in
// the tool and in the game. A set mazeSeed re-seeds the process-wide source
// just before the layout, as the tool's --seed does.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/nav/NavMeshSurface.h"
#include "maze/Hallway.h"
#include "maze/MazeLayout.h"
#include "maze/RoomObject.h"
#include "session/WireTypes.h"

namespace doz {

namespace net {
class ReplicatedView;
}

class Generator2D : public Component, public MazeBuilder {
 public:
  static constexpr float CellSize = MazeLayout::CellSize;
  static constexpr int32_t RespawnRoomsCount = 4;

  // The generator of the current client's scene, or null.
  static Generator2D* Instance();

  // --- configuration ---
  std::string hallwayTemplate;
  std::optional<uint64_t> mazeSeed;
  void SetMazeRoot(NavMeshSurface& root);
  Transform* MazeRoot() const;
  NavMeshSurface* MazeRootSurface() const { return _mazeRoot.Get(); }

  // Reads the configuration from a resource; fails (logged) when it is
  // missing or refused, and the previous configuration stays.
  Result<void> LoadConfig(std::string_view resourceName = kMazeConfigResource);
  void SetConfig(MazeConfig config);
  const MazeConfig& Config() const { return _layout.Config(); }

  // The layout part of a master's generation: draws the seed from the
  // client's process-wide source, starts a new grid and room list and runs the
  // four steps. Fails (logged) when the configuration cannot make a maze.
  Result<void> GenerateLayout(LayoutTimings* timings = nullptr);

  // The steps on their own, drawing from the client's process-wide source.
  void PlaceRooms();
  Result<void> Triangulate();
  Result<void> CreateHallways();
  void PathfindHallways();

  // --- generation ---
  // Master only; returns at once elsewhere.
  void MasterGenerate(LayoutTimings* timings = nullptr);
  // Every client but the master: builds the maze from the master's layout.
  void RpcBuildMaze(const std::vector<int32_t>& cells, const std::vector<RoomInfo>& rooms);
  // The maze of this scene exists on this client.
  bool IsMazeBuilt() const { return _isMazeBuilt; }

  // --- construction ---
  void ClearScene();
  void PlaceRoom(Room& room) override;
  void PlaceHallway(Int2 cell) override;
  void SetAsStart(RoomObject& roomObject);
  void PlaceLiftParts();
  Room* GetRoomForLiftPart();
  void PlaceRespawns();
  void SetRandomRespawns(std::vector<Room*> rooms, int32_t count);
  void AddRoomObjectToList(RoomObject& roomObject);

  // The rules of the choices, on their own.
  // Common rooms without a lift part, dead ends (one used door) first: one drawn; null when none.
  static Room* ChooseLiftPartRoom(std::vector<Room>& rooms, Random& random);
  // The rooms that may become respawn rooms.
  static std::vector<Room*> RespawnPool(std::vector<Room>& rooms);
  // n div 2 of the candidates, drawn without repetition; none when fewer than two.
  static std::vector<RoomObject*> ChooseTrapRooms(std::vector<RoomObject*> candidates, Random& random);

  // --- queries ---
  Ref<RoomObject> LastRespawnRoom;
  Vec3 LiftPosition() const;
  int32_t LiftPartsCount() const { return Config().liftPartsCount; }
  RoomObject* GetRoom(ViewId viewId) const;
  std::vector<RoomObject*> GetRoomObjects() const;
  std::vector<Hallway*> GetHallways() const;
  RoomObject* StartRoomObject() const { return _startRoom.Get(); }
  CellType GetCellType(Int2 cell) const { return _layout.GetCellType(cell); }
  static Vec3 WorldPosition(Int2 cell) { return MazeLayout::WorldPosition(cell); }
  std::vector<Int2> GetHallwayPositions() const { return _layout.GetHallwayPositions(); }
  Int2 MazeSize() const { return _layout.MazeSize(); }
  const std::vector<Room>& Rooms() const { return _layout.Rooms(); }
  // The room of type Start, or null before one is placed.
  Room* StartRoom() { return _layout.StartRoom(); }
  MazeLayout& Layout() { return _layout; }
  // Wall-clock milliseconds of the last nav-mesh build.
  double LastNavMeshBuildMs() const { return _lastNavMeshMs; }

  // What the hooks were asked to build during the last layout-only run, in order.
  const std::vector<Int2>& BuiltRooms() const { return _builtRooms; }  // lowest cells
  const std::vector<Int2>& BuiltHallways() const { return _builtHallways; }

  // The maze world and its nav-mesh exist on this client: on the master
  // before the others are sent the maze, on the others once it is built;
  // raised before MazeReadyEvent. The match creates the local character here.
  Event<> WorldBuiltEvent;
  // --- for the mini-map, the loading panel and the display ---
  Event<> MazeReadyEvent;
  Event<const RoomObject&> RoomVisitedEvent;
  Event<const Hallway&> HallwayVisitedEvent;

  void Awake() override;
  void OnDestroy() override;

 private:
  bool Received(const std::vector<int32_t>& cells, const std::vector<RoomInfo>& rooms, std::string& why) const;
  void RebuildNavMesh();
  void Finish();

  MazeLayout _layout{this};
  Ref<NavMeshSurface> _mazeRoot;
  net::ReplicatedView* _view = nullptr;
  bool _buildWorld = false;
  std::vector<Int2> _builtRooms;
  std::vector<Int2> _builtHallways;
  std::vector<Ref<RoomObject>> _roomObjectsList;
  std::vector<Ref<Hallway>> _hallwaysList;
  Ref<RoomObject> _startRoom;
  bool _isMazeBuilt = false;
  double _lastNavMeshMs = 0;
};

}  // namespace doz

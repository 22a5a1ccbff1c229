#pragma once
// The maze generator of a match scene. This is its layout half: the
// configuration (size, room counts, room templates' layout data), the four
// layout steps and the room queries. The steps run in a MazeLayout that the
// component owns, so the same code runs without a scene in the maze tool.
//
// Building hooks: PlaceRoom and PlaceHallway are virtual. Here they only
// record what would be built (BuiltRooms, BuiltHallways); the world build
// overrides them to create the room objects and hallway pieces.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "maze/MazeLayout.h"

namespace doz {

class Generator2D : public Component, public MazeBuilder {
 public:
  static constexpr float CellSize = MazeLayout::CellSize;

  // The generator of the current client's scene, or null.
  static Generator2D* Instance();

  void Awake() override;
  void OnDestroy() override;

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

  // --- building hooks ---
  void PlaceRoom(Room& room) override;
  void PlaceHallway(Int2 cell) override;

  // --- queries ---
  CellType GetCellType(Int2 cell) const { return _layout.GetCellType(cell); }
  static Vec3 WorldPosition(Int2 cell) { return MazeLayout::WorldPosition(cell); }
  std::vector<Int2> GetHallwayPositions() const { return _layout.GetHallwayPositions(); }
  Int2 MazeSize() const { return _layout.MazeSize(); }
  int32_t LiftPartsCount() const { return Config().liftPartsCount; }
  const std::vector<Room>& Rooms() const { return _layout.Rooms(); }
  // The room of type Start, or null before one is placed.
  Room* StartRoom() { return _layout.StartRoom(); }
  MazeLayout& Layout() { return _layout; }

  // What the hooks were asked to build during the last generation, in order.
  const std::vector<Int2>& BuiltRooms() const { return _builtRooms; }  // lowest cells
  const std::vector<Int2>& BuiltHallways() const { return _hallwaysList; }

 private:
  MazeLayout _layout{this};
  std::vector<Int2> _builtRooms;
  std::vector<Int2> _hallwaysList;
};

}  // namespace doz

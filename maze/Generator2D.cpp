#include "maze/Generator2D.h"

#include "engine/App.h"
#include "engine/Resources.h"

namespace doz {

Generator2D* Generator2D::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<Generator2D>() : nullptr;
}

void Generator2D::Awake() {
  app().SetInstance<Generator2D>(this);
  _layout.SetLogger(&app().Log());
}

void Generator2D::OnDestroy() { app().ClearInstance<Generator2D>(this); }

Result<void> Generator2D::LoadConfig(std::string_view resourceName) {
  auto config = LoadMazeConfig(app().Resources(), resourceName);
  if (!config) {
    app().Log().Error(config.Error());
    return Failure(config.Error());
  }
  SetConfig(std::move(*config));
  return Success();
}

void Generator2D::SetConfig(MazeConfig config) {
  _layout.SetConfig(std::move(config));
  _builtRooms.clear();
  _hallwaysList.clear();
}

Result<void> Generator2D::GenerateLayout(LayoutTimings* timings) {
  _builtRooms.clear();
  _hallwaysList.clear();
  return _layout.Generate(app().Random(), timings);
}

void Generator2D::PlaceRooms() {
  _builtRooms.clear();
  _layout.PlaceRooms(app().Random());
}
Result<void> Generator2D::Triangulate() { return _layout.Triangulate(); }
Result<void> Generator2D::CreateHallways() { return _layout.CreateHallways(); }
void Generator2D::PathfindHallways() {
  _hallwaysList.clear();
  _layout.PathfindHallways();
}

void Generator2D::PlaceRoom(Room& room) { _builtRooms.push_back(room.bounds.position()); }
void Generator2D::PlaceHallway(Int2 cell) { _hallwaysList.push_back(cell); }

}  // namespace doz

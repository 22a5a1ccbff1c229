#include "content/MazeTemplates.h"

#include <fmt/format.h>

#include "content/Builders.h"
#include "content/TrapTemplates.h"
#include "content/WorldConventions.h"
#include "engine/App.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/net/ReplicatedView.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "match/Door.h"
#include "maze/CageTrigger.h"
#include "maze/Hallway.h"
#include "maze/Pass.h"
#include "maze/RespawnCage.h"
#include "maze/RespawnController.h"
#include "maze/RoomInteriorSet.h"
#include "maze/RoomObject.h"
#include "maze/Rotatable.h"
#include "maze/SpawnManager.h"
#include "maze/Spawnpoint.h"
#include "player/FootstepSurface.h"
#include "services/SoundAction.h"
#include "session/MatchTuning.h"

namespace doz {

namespace {

using build::Child;
using build::Sound;

// A solid box of level geometry centred at `centre` (parent space).
GameObject& Solid(App& app, Transform& parent, std::string name, glm::vec3 centre, glm::vec3 size,
                  const std::string& material) {
  // The object's origin is the middle of the box, so a box standing on the floor is passed with y
  // at half its height. Collider and mesh get the same size, so what is drawn is what blocks.
  GameObject& go = Child(app, parent, std::move(name), centre);
  go.SetLayer(world::EnvironmentLayer);
  go.AddComponent<BoxCollider>().SetSize(size);
  go.AddComponent<MeshRenderer>(PrimitiveMesh::Box, size, material);
  return go;
}

// A trigger volume on the layer sight rays ignore.
void Volume(GameObject& go, glm::vec3 centre, glm::vec3 size) {
  // The centre is local to the object, whose own origin can therefore stay on the floor. The layer
  // is not set here: each caller puts the object on IgnoreRaycastLayer itself.
  auto& box = go.AddComponent<BoxCollider>();
  box.SetIsTrigger(true);
  box.SetCenter(centre);
  box.SetSize(size);
}

// Plan points are 2D: their y becomes the world's z, at floor height.
glm::vec3 Floor(glm::vec2 p) { return {p.x, 0, p.y}; }

// The wall of one side of a room with gaps at its doors. `along` runs over
// [from, to] on the side; `place` maps (along, length) to a box.
template <class Place>
void WallWithGaps(App& app, Transform& parent, const char* side, float from, float to, std::vector<float> doors,
                  float doorWidth, Place place) {
  // The walk below needs the doors in ascending order, since `start` moves to the far edge of each
  // gap in turn; the list is a copy, so the caller's order is kept. Example: from 0 to 12 with
  // doors at 3 and 9 and a width of 2 gives walls over 0-2, 4-8 and 10-12, placed as (1, 2), (6,
  // 4) and (11, 2).
  std::sort(doors.begin(), doors.end());
  float start = from;
  int piece = 0;
  auto emit = [&](float a, float b) {
    // A piece of 0.01 or less is dropped, and so is a negative one, which comes up when a door
    // reaches the end of the wall or two gaps overlap. The number grows only for pieces that are
    // made, so the names have no holes.
    if (b - a > 0.01f) place(app, parent, fmt::format("Wall{}_{}", side, piece++), (a + b) * 0.5f, b - a);
  };
  for (float d : doors) {
    emit(start, d - doorWidth * 0.5f);
    start = d + doorWidth * 0.5f;
  }
  emit(start, to);
}

// The door in a used doorway: two leaves hinged at the sides of the opening,
// swinging away from whoever opens it. Each leaf blocks the way with two
// horizontal bars (capsules, which the nav-mesh does not see: the walkers'
// mesh keeps the doorway open, as a closed door is opened on the way). An
// open leaf stands out of the wall into the hallway or the room, on either
// side by who opened it; the mesh keeps walkers clear of both places, or a
// path along the wall would lead into the leaf.
void BuildDoor(App& app, Transform& doorway, glm::vec3 intoRoom, const MazeWorldSettings& w, const DoorTuning& tuning) {
  constexpr float kBarRadius = 0.2f;
  GameObject& doorObject = Child(app, doorway, "Door");
  doorObject.transform().SetLocalRotation(Rotation::LookRotation(intoRoom));
  doorObject.SetLayer(world::IgnoreRaycastLayer);
  Volume(doorObject, {0, w.doorHeight / 2, 0}, {w.doorWidth, w.doorHeight, 3.0f});
  auto& door = doorObject.AddComponent<Door>();
  door.data.name = "interactDoor";
  door.data.action = "interactOpen";
  door.SetTuning(tuning);
  door._sound = &Sound(doorObject, "sfx/door_open");
  const float leafWidth = w.doorWidth / 2 - 0.02f, leafHeight = w.doorHeight - 0.05f;
  for (int side : {-1, 1}) {
    GameObject& hinge =
        Child(app, doorObject.transform(), side < 0 ? "HingeLeft" : "HingeRight", {side * w.doorWidth / 2, 0, 0});
    auto& turn = hinge.AddComponent<Rotatable>();
    // Both leaves swing to the same side for a positive angle.
    turn._clockwise = side > 0;
    door._doors.emplace_back(&turn);
    // Beside the hinge, not on it: the keep-out stays put when the leaf turns.
    for (float swing : {-tuning.rotationAmount, tuning.rotationAmount}) {
      GameObject& open = Child(app, doorObject.transform(), swing < 0 ? "LeafOpenBack" : "LeafOpenFront",
                               hinge.transform().localPosition());
      open.transform().SetLocalRotation(Rotation::Euler(0, swing, 0));
      auto& keepOut = open.AddComponent<NavMeshObstacle>();
      keepOut.SetCenter({-side * leafWidth / 2, leafHeight / 2, 0});
      keepOut.SetSize({leafWidth, leafHeight, 2 * kBarRadius});
    }
    GameObject& leaf = Child(app, hinge.transform(), "Leaf", {-side * leafWidth / 2, leafHeight / 2, 0});
    leaf.AddComponent<MeshRenderer>(PrimitiveMesh::Box, glm::vec3(leafWidth, leafHeight, 0.06f), "Door");
    for (float y : {-0.45f, 0.45f}) {
      GameObject& bar = Child(app, leaf.transform(), "Bar", {0, y, 0});
      bar.transform().SetLocalRotation(Rotation::Euler(0, 0, 90));
      bar.SetLayer(world::EnvironmentLayer);
      auto& capsule = bar.AddComponent<CapsuleCollider>();
      capsule.SetRadius(kBarRadius);
      capsule.SetHeight(leafWidth);
    }
  }
}

void BuildCage(App& app, Transform& parent, RespawnController& controller, glm::vec2 at, glm::vec2 extent,
               const MazeWorldSettings& w, int index) {
  GameObject& cageObject = Child(app, parent, fmt::format("Cage_{}", index), Floor(at));
  // The door faces away from the nearest wall.
  float toWest = at.x, toEast = extent.x - at.x, toSouth = at.y, toNorth = extent.y - at.y;
  // `nearest` is a copy of one of the four distances, so the exact comparisons below are bound to
  // match one. Example: at (2, 5) in a 12 by 8 room the distances are west 2, east 10, south 5 and
  // north 3, so the door looks along +x. Ties go to south, then north, then west.
  float nearest = std::min({toWest, toEast, toSouth, toNorth});
  glm::vec3 out = nearest == toSouth   ? glm::vec3(0, 0, 1)
                  : nearest == toNorth ? glm::vec3(0, 0, -1)
                  : nearest == toWest  ? glm::vec3(1, 0, 0)
                                       : glm::vec3(-1, 0, 0);
  cageObject.transform().SetLocalRotation(Rotation::LookRotation(out));
  Transform& cage = cageObject.transform();
  // `s` is the outer width; the walls are moved in by half their thickness. With s = 2 and t = 0.1
  // the space inside is 1.8 wide.
  const float s = w.cageSize, h = w.cageHeight, t = w.cageWall;
  // In the cage's own frame the door is at +z.
  // Bars: they hold bodies, and the camera of the player inside looks out through them.
  for (GameObject* bars : {&Solid(app, cage, "Back", {0, h / 2, -s / 2 + t / 2}, {s, h, t}, "Cage"),
                           &Solid(app, cage, "Left", {-s / 2 + t / 2, h / 2, 0}, {t, h, s}, "Cage"),
                           &Solid(app, cage, "Right", {s / 2 - t / 2, h / 2, 0}, {t, h, s}, "Cage"),
                           &Solid(app, cage, "Roof", {0, h - t / 2, 0}, {s, t, s}, "Cage")})
    bars->SetLayer(world::CageLayer);
  // The hinge stands at the inner face of the left wall, and the door, s - 2t wide, reaches from
  // there to the inner face of the right wall.
  GameObject& hinge = Child(app, cage, "DoorHinge", {-s / 2 + t, 0, s / 2 - t / 2});
  Solid(app, hinge.transform(), "Door", {s / 2 - t, h / 2, 0}, {s - 2 * t, h - t, t}, "Cage")
      .SetLayer(world::CageLayer);
  // Where the door stands once the cage is opened: walkers' paths keep clear of it.
  GameObject& open = Child(app, cage, "DoorOpen", hinge.transform().localPosition());
  // The box has the closed door's offset and size, turned by the yaw RespawnCage defines. It hangs
  // under the cage and not under the hinge, so it stays put while the door moves. A change to the
  // door's size or hinge must be made here too.
  open.transform().SetLocalEulerAngles({0, RespawnCage::DoorOpenYaw, 0});
  auto& keepOut = open.AddComponent<NavMeshObstacle>();
  keepOut.SetCenter({s / 2 - t, h / 2, 0});
  keepOut.SetSize({s - 2 * t, h - t, t});
  GameObject& point = Child(app, cage, "RespawnPoint");
  GameObject& trigger = Child(app, cage, "CageTrigger");
  trigger.SetLayer(world::IgnoreRaycastLayer);
  // Lies across the door: with s = 2 it covers z from 0.75 to 2.25 and reaches 0.5 past the cage
  // on both sides.
  Volume(trigger, {0, h / 2, s / 2 + 0.5f}, {s + 1.0f, h, 1.5f});
  // Starts switched off, and nothing in this function turns it on; RespawnCage is handed the
  // object below.
  trigger.SetActive(false);
  // The cage's own volume: its prisoner walking out of it frees the cage.
  cageObject.SetLayer(world::IgnoreRaycastLayer);
  Volume(cageObject, {0, h / 2, 0}, {s - 2 * t, h - t, s - 2 * t});

  auto& component = cageObject.AddComponent<RespawnCage>();
  component.SetRespawnPoint(point.transform());
  // The hinge is passed, not the door box, because turning the box would spin it about its own
  // middle.
  component.SetCageDoor(hinge.transform());
  component.SetTrigger(trigger);
  trigger.AddComponent<CageTrigger>()._cage = &component;
  component._lockSound = &Sound(cageObject, "sfx/door_lock");
  component._unlockSound = &Sound(cageObject, "sfx/door_unlock");
  controller.AddCage(component);
}

SpawnManager& Points(App& app, Transform& parent, const char* name, const std::vector<glm::vec2>& points,
                     const std::vector<float>& yaws = {}) {
  GameObject& group = Child(app, parent, name);
  // `yaws` may be shorter than `points` or empty; the points without a yaw keep the default
  // rotation. An empty `points` still gives a group with a SpawnManager.
  for (size_t i = 0; i < points.size(); ++i) {
    GameObject& p = Child(app, group.transform(), fmt::format("Spawnpoint_{}", i), Floor(points[i]));
    if (i < yaws.size()) p.transform().SetLocalRotation(Rotation::AngleAxis(yaws[i], Mathf::Up));
    p.AddComponent<Spawnpoint>();
  }
  return group.AddComponent<SpawnManager>();
}

}  // namespace

GameObject& BuildRoom(App& app, const RoomTemplateData& data, const MazeWorldSettings& w) {
  const MatchTuning& tuning = MatchTuning::Of(app);
  const glm::vec2 extent = data.Extent();
  const float H = w.wallHeight, t = w.wallThickness;
  GameObject& root = app.CreateGameObject(data.layout.Name);
  Transform& r = root.transform();
  root.AddComponent<net::ReplicatedView>();
  root.SetLayer(world::IgnoreRaycastLayer);
  // Presence: the volume over the floor inside the walls.
  Volume(root, {extent.x / 2, H / 2, extent.y / 2}, {extent.x - 2 * t, H, extent.y - 2 * t});
  auto& room = root.AddComponent<RoomObject>();
  room.SetSize(data.layout.Size);

  // The floor sounds under a foot as the room's data says.
  Solid(app, r, "Floor", {extent.x / 2, -w.floorThickness / 2, extent.y / 2}, {extent.x, w.floorThickness, extent.y},
        data.floorMaterial)
      .AddComponent<FootstepSurface>()
      ._type = data.floorSteps;

  // Walls inside the footprint along its edges, a doorway gap at every door slot.
  std::vector<float> south, north, west, east;
  for (size_t p = 0; p < data.layout.Passes.size(); ++p) {
    DoorPlace d = data.Door(p);
    (d.side == DoorPlace::Side::South   ? south
     : d.side == DoorPlace::Side::North ? north
     : d.side == DoorPlace::Side::West  ? west
                                        : east)
        .push_back(d.along);
  }
  auto alongX = [&](float z) {
    return [&, z](App& a, Transform& parent, std::string name, float mid, float length) {
      Solid(a, parent, std::move(name), {mid, H / 2, z}, {length, H, t}, data.wallMaterial);
    };
  };
  auto alongZ = [&](float x) {
    return [&, x](App& a, Transform& parent, std::string name, float mid, float length) {
      Solid(a, parent, std::move(name), {x, H / 2, mid}, {t, H, length}, data.wallMaterial);
    };
  };
  WallWithGaps(app, r, "South", 0, extent.x, south, w.doorWidth, alongX(t / 2));
  WallWithGaps(app, r, "North", 0, extent.x, north, w.doorWidth, alongX(extent.y - t / 2));
  WallWithGaps(app, r, "West", t, extent.y - t, west, w.doorWidth, alongZ(t / 2));
  WallWithGaps(app, r, "East", t, extent.y - t, east, w.doorWidth, alongZ(extent.x - t / 2));

  // Door slots: the slot sits in the wall's gap; its doorway is the lintel over the opening.
  std::vector<glm::vec3> slotCentres, slotSizes;
  for (size_t p = 0; p < data.layout.Passes.size(); ++p) {
    DoorPlace d = data.Door(p);
    glm::vec3 at;
    bool acrossX = d.side == DoorPlace::Side::South || d.side == DoorPlace::Side::North;
    switch (d.side) {
      case DoorPlace::Side::South: at = {d.along, 0, t / 2}; break;
      case DoorPlace::Side::North: at = {d.along, 0, extent.y - t / 2}; break;
      case DoorPlace::Side::West: at = {t / 2, 0, d.along}; break;
      case DoorPlace::Side::East: at = {extent.x - t / 2, 0, d.along}; break;
    }
    glm::vec3 plug = acrossX ? glm::vec3(w.doorWidth, H, t) : glm::vec3(t, H, w.doorWidth);
    slotCentres.push_back(at);
    slotSizes.push_back(plug);
    GameObject& slot = Child(app, r, fmt::format("Pass_{}", p), at);
    auto& pass = slot.AddComponent<Pass>();
    pass.SetOffset(data.layout.Passes[p]);
    glm::vec3 lintel = plug;
    lintel.y = H - w.doorHeight;
    // The doorway, shown when a hallway ends here: the lintel over the opening and the door in it.
    GameObject& doorway = Child(app, slot.transform(), "Doorway");
    Solid(app, doorway.transform(), "Lintel", {0, w.doorHeight + lintel.y / 2, 0}, lintel, "DoorFrame");
    glm::vec3 intoRoom = d.side == DoorPlace::Side::South   ? glm::vec3(0, 0, 1)
                         : d.side == DoorPlace::Side::North ? glm::vec3(0, 0, -1)
                         : d.side == DoorPlace::Side::West  ? glm::vec3(1, 0, 0)
                                                            : glm::vec3(-1, 0, 0);
    BuildDoor(app, doorway.transform(), intoRoom, w, tuning.door);
    doorway.SetActive(false);
    pass.SetDoorObject(&doorway);
    room.AddPass(pass);
  }

  for (size_t i = 0; i < data.lights.size(); ++i) {
    GameObject& lamp = Child(app, r, fmt::format("Lamp_{}", i), {data.lights[i].x, w.lampHeight, data.lights[i].y});
    lamp.AddComponent<MeshRenderer>(PrimitiveMesh::Box, glm::vec3(0.5f, 0.08f, 0.5f), "Lamp");
    lamp.AddComponent<Light>(Light::Type::Point, w.lightColor, w.lightRange, w.lightIntensity);
  }

  for (size_t s = 0; s < data.sets.size(); ++s) {
    const RoomSetData& setData = data.sets[s];
    GameObject& setObject = Child(app, r, fmt::format("Set_{}", s));
    Transform& st = setObject.transform();
    auto& set = setObject.AddComponent<RoomInteriorSet>();
    GameObject& plugs = Child(app, st, "WallPlugs");
    for (size_t p = 0; p < slotCentres.size(); ++p)
      set.AddWallPlug(Solid(app, plugs.transform(), fmt::format("WallPlug_{}", p),
                            slotCentres[p] + glm::vec3(0, H / 2, 0), slotSizes[p], data.wallMaterial));
    GameObject& furniture = Child(app, st, "Furniture");
    for (size_t f = 0; f < setData.furniture.size(); ++f) {
      const FurnitureBox& b = setData.furniture[f];
      Solid(app, furniture.transform(), fmt::format("Furniture_{}", f), {b.at.x, b.size.y / 2, b.at.y}, b.size,
            b.material);
    }
    set.SetItemSpawns(Points(app, st, "ItemSpawns", setData.itemSpawns));
    set.SetEnemySpawns(Points(app, st, "EnemySpawns", setData.enemySpawns));
    std::vector<glm::vec2> zombieAt;
    std::vector<float> zombieYaw;
    for (const ZombiePoint& z : setData.zombieSpawns) zombieAt.push_back(z.at), zombieYaw.push_back(z.yaw);
    set.SetZombieSpawns(Points(app, st, "ZombieSpawns", zombieAt, zombieYaw));
    GameObject& traps = Child(app, st, "Traps");
    for (size_t k = 0; k < setData.traps.size(); ++k) {
      GameObject& slot = Child(app, traps.transform(), fmt::format("TrapSlot_{}", k), Floor(setData.traps[k]));
      BuildTrap(app, slot, TrapKindOfSlot(s, k), tuning.traps);
      set.AddTrap(slot);
    }
    GameObject& cages = Child(app, st, "Cages");
    auto& controller = cages.AddComponent<RespawnController>();
    for (size_t c = 0; c < setData.cages.size(); ++c)
      BuildCage(app, cages.transform(), controller, setData.cages[c], extent, w, static_cast<int>(c));
    set.SetRespawns(controller);
    room.AddSet(set);
  }
  return root;
}

GameObject& BuildHallway(App& app, const MazeWorldSettings& w) {
  const float H = w.wallHeight, t = w.wallThickness, c = world::CellSize, half = c / 2;
  GameObject& root = app.CreateGameObject(HallwayTemplateName);
  Transform& r = root.transform();
  root.SetLayer(world::IgnoreRaycastLayer);
  Volume(root, {0, H / 2, 0}, {c - 2 * t, H, c - 2 * t});
  auto& hallway = root.AddComponent<Hallway>();
  Solid(app, r, "Floor", {0, -w.floorThickness / 2, 0}, {c, w.floorThickness, c}, "HallwayFloor")
      .AddComponent<FootstepSurface>()
      ._type = FootstepSurfaceType::Stone;
  hallway.SetWall(Hallway::Side::North, Solid(app, r, "NorthWall", {0, H / 2, half - t / 2}, {c, H, t}, "HallwayWall"));
  hallway.SetWall(Hallway::Side::South,
                  Solid(app, r, "SouthWall", {0, H / 2, -half + t / 2}, {c, H, t}, "HallwayWall"));
  hallway.SetWall(Hallway::Side::West, Solid(app, r, "WestWall", {-half + t / 2, H / 2, 0}, {t, H, c}, "HallwayWall"));
  hallway.SetWall(Hallway::Side::East, Solid(app, r, "EastWall", {half - t / 2, H / 2, 0}, {t, H, c}, "HallwayWall"));
  return root;
}

Result<void> RegisterMazeTemplates(App& app) {
  // Both loads come before the first Register, so a failure leaves no template half registered;
  // the room data also needs the world settings to load.
  auto world = MazeWorldSettings::Load(app.Resources());
  if (!world) return Failure(world.Error());
  auto rooms = LoadRoomTemplates(app.Resources(), *world);
  if (!rooms) return Failure(rooms.Error());
  // The builders run after this function has returned, so each lambda takes its own copy of the
  // settings and none refers to the local `world`.
  MazeWorldSettings settings = *world;
  app.Templates().Register(HallwayTemplateName,
                           [settings](App& a) -> GameObject& { return BuildHallway(a, settings); });
  for (RoomTemplateData& data : *rooms) {
    // The name is copied out first, because the data is moved into the lambda in the same call
    // that passes the name.
    std::string name = data.layout.Name;
    app.Templates().Register(
        name, [data = std::move(data), settings](App& a) -> GameObject& { return BuildRoom(a, data, settings); });
  }
  return Success();
}

}  // namespace doz

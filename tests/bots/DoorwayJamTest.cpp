// A bot's walk through a doorway whose door stands open: the leaf sticks out
// of the wall into the room, and a cabinet stands against the wall beside it,
// so between them is a pocket a capsule fits into but cannot pass. The route
// must lead round the leaf, not into the pocket.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "bots/NavRoute.h"
#include "content/Content.h"
#include "content/MazeTemplates.h"
#include "content/RoomTemplateData.h"
#include "content/WorldConventions.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "match/Door.h"
#include "maze/Hallway.h"
#include "maze/Pass.h"
#include "maze/RoomObject.h"
#include "player/PlayerTuning.h"
#include "tests/support/TestClient.h"

namespace doz {
namespace {

constexpr float kFrame = 0.02f;

struct DoorwayRig {
  test::TestClient client{{.name = "doorway", .fixedFrameTime = kFrame}};
  App& app = client.app();
  NavMeshSurface* surface = nullptr;
  Door* door = nullptr;
  Vec3 doorAt{0};

  DoorwayRig() {
    RegisterContent(app);
    GameObject& root = app.CreateGameObject("MazeRoot");
    surface = &root.AddComponent<NavMeshSurface>();
    auto maze = MazeWorldSettings::Load(app.Resources());
    EXPECT_TRUE(maze) << maze.Error();
    if (maze) surface->settings() = maze->NavMeshSettings();
    // Room3x3's second furnishing: a tall cabinet against the north wall, just
    // west of the north doorway.
    GameObject* roomObject = app.Instantiate("Room3x3");
    EXPECT_NE(roomObject, nullptr);
    if (!roomObject) return;
    roomObject->transform().SetParent(&root.transform(), true);
    auto* room = roomObject->GetComponent<RoomObject>();
    room->ActivateSet(1);
    std::vector<Pass*> passes = room->Passes();
    int32_t north = 0;
    for (size_t i = 1; i < passes.size(); ++i)
      if (passes[i]->transform().position().z > passes[static_cast<size_t>(north)]->transform().position().z)
        north = static_cast<int32_t>(i);
    room->UsePass(north);
    door = passes[static_cast<size_t>(north)]->DoorObject()->GetComponentInChildren<Door>();
    doorAt = door->transform().position();
    // A hallway along the room's north side.
    for (int cell = -1; cell <= 3; ++cell) {
      GameObject* piece = app.Instantiate(HallwayTemplateName, {cell * world::CellSize + 2, 0, doorAt.z + 2.1f});
      EXPECT_NE(piece, nullptr);
      if (!piece) continue;
      piece->transform().SetParent(&root.transform(), true);
      auto* hallway = piece->GetComponent<Hallway>();
      if (cell > -1) hallway->HideWall(Hallway::Side::West);
      if (cell < 3) hallway->HideWall(Hallway::Side::East);
      // Along the room the room's own wall stands; the doorway is in the middle cell.
      if (cell >= 0 && cell <= 2) hallway->HideWall(Hallway::Side::South);
    }
  }

  // The leaves swing away from the one who opens the door: `opener` metres into the room (negative: outside).
  void OpenFrom(float opener) {
    door->RpcOpen(doorAt + Vec3(0, 0, -opener));
    for (int i = 0; i < 50; ++i) app.Tick();
  }

  // A human's capsule walked by the route at running speed; true when it is
  // within a metre of `goal` inside `seconds` of simulated frames.
  bool Walk(Vec3 from, Vec3 goal, float seconds) {
    auto tuning = PlayerTuning::Load(app.Resources());
    EXPECT_TRUE(tuning) << tuning.Error();
    GameObject& body = app.CreateGameObject("Walker");
    body.SetLayer(world::PlayerLayer);
    body.transform().SetPosition(from);
    auto& cc = body.AddComponent<CharacterController>();
    cc.SetRadius(tuning->capsuleRadius);
    cc.SetHeight(tuning->capsuleHeight);
    cc.SetCenter({0, tuning->capsuleHeight / 2, 0});
    bots::NavRoute route(
        [this](Vec3 a, Vec3 b, NavMeshPath& path) { return NavMeshWorld::Of(app).CalculatePath(a, b, path); }, 3);
    bool arrived = false;
    float now = 0;
    for (int frame = 0; frame * kFrame < seconds && !arrived; ++frame) {
      Vec3 d = route.Steer(body.transform().position(), goal, 1.0f, now);
      Vec3 at = body.transform().position();
      arrived = glm::length(glm::vec2(at.x - goal.x, at.z - goal.z)) <= 1.0f;
      cc.Move((d * tuning->runSpeed + Vec3(0, -1, 0)) * kFrame);
      app.Tick();
      now += kFrame;
    }
    body.SetActive(false);
    return arrived;
  }
};

// Each case: where the door was opened from, and a walk that hugs the wall
// the open leaf stands out of.
TEST(DoorwayJam, ABotWalksRoundAnOpenLeafBesideTheDoorwayAndTheCabinet) {
  struct Case {
    const char* what;
    float opener;
    Vec3 from, to;  // from the doorway's middle
  };
  const Case cases[] = {
      {"down the hallway from the west into the room, leaf swung out", 2, {-7, 0, 2.1f}, {-1, 0, -5}},
      {"down the hallway from the east into the room, leaf swung out", 2, {7, 0, 2.1f}, {1, 0, -5}},
      {"from the room into the hallway, leaf swung out", 2, {-1, 0, -5}, {-7, 0, 2.1f}},
      {"from the room past the cabinet, leaf swung in", -2, {-4, 0, -6}, {-7, 0, 2.1f}},
      {"from the hallway to the cabinet's side, leaf swung in", -2, {-7, 0, 2.1f}, {-2.5f, 0, -3}},
      // Where a leaf swinging open leaves one who stood beside the doorway.
      {"out of the corner between the wall and the leaf", 2, {1.4f, 0, 0.5f}, {-1, 0, -5}},
      {"out of the pocket between the cabinet and the leaf", -2, {-1.6f, 0, -0.85f}, {7, 0, 2.1f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorwayRig rig;
    ASSERT_NE(rig.door, nullptr);
    ASSERT_TRUE(rig.surface->BuildNavMesh());
    rig.OpenFrom(c.opener);
    ASSERT_TRUE(rig.door->isOpen);
    EXPECT_TRUE(rig.Walk(rig.doorAt + c.from, rig.doorAt + c.to, 12));
  }
}

}  // namespace
}  // namespace doz

// A human walks the built maze of a real match: three clients over the
// loopback start the "Maze" scene with the content's own characters; the owner
// leaves his start cage and follows a way through the maze with the joystick,
// and the others see him follow within the send rate's lag. At sprint speed his
// capsule still stops at every wall.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <glm/geometric.hpp>

#include "MatchRig.h"
#include "content/HumanTemplate.h"
#include "engine/nav/NavMeshWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastHit.h"
#include "match/Door.h"
#include "player/CameraController.h"
#include "player/PlayerCarrying.h"
#include "player/PlayerController.h"
#include "player/PlayerMotor.h"

namespace doz::test {
namespace {

constexpr int kFramesPerSecond = 50;  // the rig's fixed frame time is 0.02 s
// The level's walls and the cages' bars.
constexpr uint32_t kSolid = world::Bit(world::EnvironmentLayer) | world::Bit(world::CageLayer);

PlayerController* OwnHuman(App& app) {
  for (PlayerController* pc : app.FindObjectsOfType<PlayerController>())
    if (pc->View() && pc->View()->IsMine()) return pc;
  return nullptr;
}

PlayerController* CopyOn(App& viewer, const PlayerController& owner) {
  auto* view = net::RoomService::Of(viewer).FindView(owner.View()->Id());
  return view ? view->GetComponent<PlayerController>() : nullptr;
}

// The joystick deflection that moves the character toward `to`, the way the
// controller reads it: right along the camera's right, up along its flattened forward.
glm::vec2 AxesToward(const PlayerController& pc, Vec3 to) {
  Vec3 d = to - pc.Position();
  d.y = 0;
  if (glm::length(d) < 1e-4f) return glm::vec2(0);
  d = glm::normalize(d);
  Transform* cam = pc.Motor()->Camera();
  Vec3 f = cam ? cam->forward() : Mathf::Forward;
  Vec3 r = cam ? cam->right() : Mathf::Right;
  f.y = 0;
  glm::vec2 axes(glm::dot(d, r), glm::dot(d, f) / std::max(glm::dot(f, f), 1e-4f));
  return axes / std::max(std::abs(axes.x), std::abs(axes.y));
}

float DistanceToSegment(Vec3 p, Vec3 a, Vec3 b) {
  Vec3 ab = b - a;
  float len2 = glm::dot(ab, ab);
  float t = len2 > 1e-8f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::distance(p, a + t * ab);
}

struct Match {
  MatchRig m;
  std::vector<App*> apps;
  PlayerController* walker = nullptr;  // client 0's own human
  RespawnCage* cage = nullptr;

  // p1 (the master) and p2 play humans; p3 has the highest chance and plays the Dozivaduv.
  Match() {
    m.productionCharacters = true;
    apps = m.Room({0, 0, 5});
    MatchRig::NM(*apps[0]).MasterStartGame();
    EXPECT_TRUE(m.AllBuilt(apps));
    EXPECT_TRUE(m.rig.TickUntil(
        [&] {
          for (App* a : apps)
            if (a->FindObjectsOfType<PlayerController>().size() != 2) return false;
          return true;
        },
        200));
    App& a = *apps[0];
    App::CurrentScope scope(a);
    walker = OwnHuman(a);
    if (RoomObject* start = MatchRig::Gen(a)->StartRoomObject()) cage = start->GetCage(0);
    // The cage door swings open before he walks out.
    m.rig.Tick(kFramesPerSecond);
  }
  Input& In() { return Input::Of(*apps[0]); }
};

TEST(MazeWalkScenario, TheOwnerWalksOutOfHisCageAndThroughTheMazeAndTheOthersFollowWithinTheSendLag) {
  Match match;
  ASSERT_NE(match.walker, nullptr) << LogOf(*match.apps[0]);
  ASSERT_NE(match.cage, nullptr);
  App& a = *match.apps[0];
  PlayerController& walker = *match.walker;
  EXPECT_EQ(walker.GetComponent<net::ReplicatedView>()->Instantiation().templateName, HumanTemplateName);
  ASSERT_NE(walker.Motor()->Camera(), nullptr) << "the match scene's camera rig";
  Transform* inCage = match.cage->RespawnPoint();
  ASSERT_NE(inCage, nullptr);
  EXPECT_LT(glm::distance(walker.Position(), inCage->position()), 0.3f) << "he starts in his cage";

  // The way: out through the cage door, then the nav-mesh's path to the middle of a room linked to the start room.
  Generator2D& gen = *MatchRig::Gen(a);
  const Room* startRoom = nullptr;
  for (const Room& r : gen.Rooms())
    if (r.RoomObj.Get() == gen.StartRoomObject()) startRoom = &r;
  ASSERT_NE(startRoom, nullptr);
  ASSERT_FALSE(startRoom->LinkedRooms.empty());
  const Room& goalRoom = *startRoom->LinkedRooms.front();
  Int2 goalCell{goalRoom.bounds.x + goalRoom.bounds.width / 2, goalRoom.bounds.y + goalRoom.bounds.height / 2};
  Vec3 outside = match.cage->transform().position() + match.cage->transform().forward() * 2.0f;
  NavMeshPath path;
  {
    App::CurrentScope scope(a);
    ASSERT_TRUE(NavMesh::CalculatePath(outside, Generator2D::WorldPosition(goalCell), path));
  }
  ASSERT_FALSE(path.partial);
  std::vector<Vec3> way = {outside};
  way.insert(way.end(), path.corners.begin(), path.corners.end());

  // Every client's copy shows a state the owner held within one send interval and the frames of delivery.
  const float sendRate = 10.0f;
  const size_t lagFrames = static_cast<size_t>(std::ceil(kFramesPerSecond / sendRate)) + 3;
  std::deque<Vec3> recent = {walker.Position()};
  bool crossedHallway = false;
  float worstCopyGap = 0;
  size_t next = 0;
  int frames = 0;
  for (; next < way.size() && frames < 30 * kFramesPerSecond; ++frames) {
    if (glm::distance(Vec3(walker.Position().x, 0, walker.Position().z), Vec3(way[next].x, 0, way[next].z)) < 0.35f) {
      ++next;
      continue;
    }
    // A closed door on the way is opened as a player does: the action key at the door.
    if (auto* door = dynamic_cast<Door*>(walker.Carrying()->InteractableObject()); door && !door->isOpen) {
      match.In().Touch().SetJoystick(glm::vec2(0));
      match.In().SetKey(KeyCode::E, true);
      match.m.rig.Tick();
      match.In().SetKey(KeyCode::E, false);
    }
    match.In().Touch().SetJoystick(AxesToward(walker, way[next]));
    match.m.rig.Tick();
    recent.push_back(walker.Position());
    if (recent.size() > lagFrames) recent.pop_front();
    Int2 cell{static_cast<int32_t>(std::lround(walker.Position().x / world::CellSize)),
              static_cast<int32_t>(std::lround(walker.Position().z / world::CellSize))};
    const auto& grid = gen.Layout().Grid();
    if (grid.InBounds(cell) && grid[cell] == CellType::Hallway) crossedHallway = true;
    for (size_t viewer = 1; viewer < match.apps.size(); ++viewer) {
      PlayerController* copy = CopyOn(*match.apps[viewer], walker);
      ASSERT_NE(copy, nullptr) << "on client " << viewer;
      auto* stream = copy->GetComponent<net::TransformStream>();
      if (!stream->HasTarget() || recent.size() < 2) continue;
      float gap = glm::distance(stream->TargetPosition(), recent.front());
      for (size_t i = 1; i < recent.size(); ++i)
        gap = std::min(gap, DistanceToSegment(stream->TargetPosition(), recent[i - 1], recent[i]));
      worstCopyGap = std::max(worstCopyGap, gap);
    }
  }
  match.In().Touch().SetJoystick(glm::vec2(0));
  ASSERT_EQ(next, way.size()) << "stuck at " << walker.Position().x << "," << walker.Position().z << " on the way to "
                              << way[std::min(next, way.size() - 1)].x << "," << way[std::min(next, way.size() - 1)].z;
  EXPECT_LT(worstCopyGap, 0.05f) << "a copy showed a place the owner had left more than the send lag ago";
  EXPECT_TRUE(crossedHallway) << "the way leads through a hallway";
  EXPECT_GT(frames, kFramesPerSecond / 2);
  // He is in the linked room now, and a moment later every client shows him there.
  Vec3 end = walker.Position();
  EXPECT_LT(glm::distance(Vec3(end.x, 0, end.z), Generator2D::WorldPosition(goalCell)), 0.6f);
  match.m.rig.Tick(kFramesPerSecond);
  for (size_t viewer = 1; viewer < match.apps.size(); ++viewer)
    EXPECT_LT(glm::distance(CopyOn(*match.apps[viewer], walker)->Position(), walker.Position()), 0.05f)
        << "on client " << viewer;
}

TEST(MazeWalkScenario, ASprintingCapsuleStopsAtEveryWallItRunsInto) {
  Match match;
  ASSERT_NE(match.walker, nullptr);
  ASSERT_NE(match.cage, nullptr);
  App& a = *match.apps[0];
  PlayerController& walker = *match.walker;
  // Out of the cage and to the middle of the start room.
  Generator2D& gen = *MatchRig::Gen(a);
  Vec3 outside = match.cage->transform().position() + match.cage->transform().forward() * 2.0f;
  std::vector<Vec3> way = {outside};
  for (const Room& r : gen.Rooms())
    if (r.RoomObj.Get() == gen.StartRoomObject()) {
      App::CurrentScope scope(a);
      NavMeshPath path;
      Int2 middle{r.bounds.x + r.bounds.width / 2, r.bounds.y + r.bounds.height / 2};
      ASSERT_TRUE(NavMesh::CalculatePath(outside, Generator2D::WorldPosition(middle), path));
      way.insert(way.end(), path.corners.begin(), path.corners.end());
    }
  size_t next = 0;
  for (int f = 0; next < way.size() && f < 10 * kFramesPerSecond; ++f) {
    if (glm::distance(Vec3(walker.Position().x, 0, walker.Position().z), Vec3(way[next].x, 0, way[next].z)) < 0.35f) {
      ++next;
      continue;
    }
    match.In().Touch().SetJoystick(AxesToward(walker, way[next]));
    match.m.rig.Tick();
  }
  match.In().Touch().SetJoystick(glm::vec2(0));
  ASSERT_EQ(next, way.size());

  const float radius = walker.Mover()->radius();
  int headOn = 0;
  for (int heading = 0; heading < 4; ++heading) {
    SCOPED_TRACE(heading);
    // A quarter turn of the camera with the look pad; sprint runs along its forward.
    CameraController* rig = a.GetInstance<CameraController>();
    ASSERT_NE(rig, nullptr);
    float turnedFrom = rig->lookAngle;
    for (int f = 0; heading > 0 && rig->lookAngle - turnedFrom < 90 && f < 5 * kFramesPerSecond; ++f) {
      match.In().Touch().AddLookDelta(glm::vec2(0.5f, 0));
      match.m.rig.Tick();
    }
    // Set the heading exactly: the room's walls run along the world's axes.
    rig->lookAngle = turnedFrom + (heading > 0 ? 90.0f : 0.0f);
    match.m.rig.Tick(2);
    Vec3 f = walker.Motor()->Camera()->forward();
    f.y = 0;
    f = glm::normalize(f);
    Vec3 from = walker.Position() + Vec3(0, 1.0f, 0);
    RaycastHit wall;
    bool hit;
    {
      App::CurrentScope scope(a);
      hit = Physics::Raycast(from, f, &wall, 60.0f, kSolid, QueryTriggerInteraction::Ignore);
    }
    ASSERT_TRUE(hit) << "a wall ahead";
    // A glancing wall lets him slide along it, as it should; only head-on runs are the test.
    if (glm::dot(wall.normal, f) > -0.95f) continue;
    ++headOn;
    std::string wallName = wall.collider->gameObject().name();
    if (Transform* p = wall.collider->transform().parent()) wallName = p->gameObject().name() + "/" + wallName;
    SCOPED_TRACE(wallName);
    match.In().Touch().PressButton(KeyCode::LeftShift);
    float farthest = 0;
    // Long enough to reach the wall and push against it for half a second.
    int run = static_cast<int>(wall.distance / walker.Tuning().sprintSpeed * kFramesPerSecond) + kFramesPerSecond / 2;
    for (int frame = 0; frame < run; ++frame) {
      match.m.rig.Tick();
      farthest = std::max(farthest, glm::dot(walker.Position() + Vec3(0, 1.0f, 0) - from, f));
    }
    match.In().Touch().ReleaseButton(KeyCode::LeftShift);
    match.m.rig.Tick(2);
    EXPECT_GT(farthest, std::min(0.5f, wall.distance - radius - 0.1f)) << "he ran";
    EXPECT_LE(farthest, wall.distance - radius + 0.05f) << "the capsule passed the wall at sprint speed";
    // And he is still on this side: nothing solid between where he started and where he stands.
    Vec3 now = walker.Position() + Vec3(0, 1.0f, 0);
    App::CurrentScope scope(a);
    EXPECT_FALSE(Physics::Raycast(from, glm::normalize(now - from), nullptr, glm::distance(from, now), kSolid,
                                  QueryTriggerInteraction::Ignore));
  }
  EXPECT_GE(headOn, 2) << "the room's walls stand square to at least two headings";
}

}  // namespace
}  // namespace doz::test

// The mini-map in a real match over the loopback: a human's map starts with
// the start room and uncovers a room when his character walks into it; the
// Dozivaduv's map shows the whole maze from the start.
#include "content/GamePanels.h"
#include "engine/ui/RectTransform.h"
#include "match/PickableObject.h"
#include "maze/MiniMap.h"
#include "tests/maze/MatchRig.h"
#include "ui/GamePanel.h"
#include "ui/UIManager.h"

namespace doz::test {
namespace {

MiniMap* MapOf(App& app) {
  App::CurrentScope scope(app);
  UIManager* ui = UIManager::Instance();
  GameObject* go = ui ? ui->miniMap.Get() : nullptr;
  return go ? go->GetComponent<MiniMap>() : nullptr;
}

bool Shown(MiniMap& map, Int2 cell) {
  for (const MapView& v : map.MazeViews())
    if (v.Id == MiniMap::PositionToId(cell)) return v.View && v.View->activeSelf();
  return false;
}

size_t ShownCells(MiniMap& map) {
  size_t n = 0;
  for (const MapView& v : map.MazeViews())
    if (v.Id != -1 && v.View && v.View->activeSelf()) ++n;
  return n;
}

TEST(MiniMapScenario, AHumanUncoversTheRoomHeWalksIntoAndTheDozivaduvSeesTheWholeMaze) {
  MatchRig m;
  auto apps = m.Room({5, 0});  // the master plays the Dozivaduv; b is the one human
  App &a = *apps[0], &b = *apps[1];
  for (App* app : apps) UseMatchDisplay(*app);
  MatchRig::NM(a).MasterStartGame();
  ASSERT_TRUE(m.AllBuilt(apps));
  ASSERT_TRUE(m.rig.TickUntil([&] { return MapOf(a) && MapOf(a)->IsMapReady && MapOf(b) && MapOf(b)->IsMapReady; }));
  MiniMap& onA = *MapOf(a);
  MiniMap& onB = *MapOf(b);
  Generator2D& genB = *MatchRig::Gen(b);
  size_t cells = genB.GetRoomObjects().size() + genB.GetHallwayPositions().size();

  // The Dozivaduv: every room and hallway cell, every room's doors.
  EXPECT_EQ(ShownCells(onA), cells);
  for (RoomObject* room : MatchRig::Gen(a)->GetRoomObjects()) EXPECT_TRUE(room->IsVisited);

  // The human: the start room only, with its doors and the lift.
  RoomObject* startOnB = genB.StartRoomObject();
  ASSERT_NE(startOnB, nullptr);
  EXPECT_EQ(ShownCells(onB), 1u);
  EXPECT_TRUE(Shown(onB, startOnB->CellLocation()));
  size_t doorsAtStart = 0;
  for (const MapView& v : onB.MazeViews()) doorsAtStart += v.Id == -1;
  EXPECT_GT(doorsAtStart, 0u);

  // b walks with the joystick to the middle of a room linked to the start room.
  Room* start = nullptr;
  for (Room& r : const_cast<std::vector<Room>&>(genB.Rooms()))
    if (r.Type == RoomType::Start) start = &r;
  ASSERT_TRUE(start && !start->LinkedRooms.empty());
  RoomObject* target = start->LinkedRooms[0]->RoomObj.Get();
  ASSERT_FALSE(Shown(onB, target->CellLocation()));
  GameObject* walker = nullptr;
  for (auto* view : b.FindObjectsOfType<net::ReplicatedView>())
    if (view->Instantiation().templateName == "Player") walker = &view->gameObject();
  ASSERT_NE(walker, nullptr);
  Vec3 goal = target->WorldCenter();
  bool arrived = m.rig.TickUntil(
      [&] {
        Vec3 d = goal - walker->transform().position();
        d.y = 0;
        float distance = glm::length(d);
        Input::Of(b).Touch().SetJoystick(distance > 0.3f ? glm::vec2(d.x, d.z) / distance : glm::vec2(0));
        return distance <= 0.3f;
      },
      2000);
  ASSERT_TRUE(arrived);
  Input::Of(b).Touch().SetJoystick(glm::vec2(0));
  m.rig.Tick(2);
  EXPECT_TRUE(Shown(onB, target->CellLocation()));
  size_t doorsNow = 0;
  for (const MapView& v : onB.MazeViews()) doorsNow += v.Id == -1;
  EXPECT_GT(doorsNow, doorsAtStart);
  // The hallway cells he crossed came with him; far rooms stay hidden.
  EXPECT_GT(ShownCells(onB), 2u);
  EXPECT_LT(ShownCells(onB), cells);
}

}  // namespace
}  // namespace doz::test

namespace doz::test {
namespace {

// The lift parts lying in the maze are marked on a human's map; a part's mark
// goes when it is picked up, and a player who leaves takes his mark with him.
TEST(MiniMapScenario, ThePartsInTheMazeAreMarkedUntilPickedUpAndALeaversMarkGoes) {
  MatchRig m;
  m.productionCharacters = true;
  auto apps = m.Room({0, 0, 5});  // two humans and the Dozivaduv
  App &a = *apps[0], &b = *apps[1];
  for (App* app : apps) UseMatchDisplay(*app);
  MatchRig::NM(a).MasterStartGame();
  ASSERT_TRUE(m.AllBuilt(apps));
  ASSERT_TRUE(m.rig.TickUntil([&] { return MapOf(a) && MapOf(a)->IsMapReady && MapOf(b) && MapOf(b)->IsMapReady; }));
  m.rig.Tick(30);
  MiniMap& onA = *MapOf(a);
  std::vector<PickableObject*> parts;
  for (PickableObject* p : a.FindObjectsOfType<PickableObject>())
    if (p->IsActive) parts.push_back(p);
  ASSERT_EQ(parts.size(), static_cast<size_t>(MatchRig::Gen(a)->LiftPartsCount()));
  ASSERT_TRUE(m.rig.TickUntil([&] { return onA.ItemViews().size() == parts.size(); }))
      << onA.ItemViews().size() << " marks for " << parts.size() << " parts";
  for (PickableObject* p : parts) {
    ViewId id = p->GetComponent<net::ReplicatedView>()->Id();
    auto mark =
        std::find_if(onA.ItemViews().begin(), onA.ItemViews().end(), [&](const MapView& v) { return v.Id == id; });
    ASSERT_NE(mark, onA.ItemViews().end());
    EXPECT_EQ(mark->View->name(), fmt::format("img_Item_{}", id));
    EXPECT_EQ(mark->View->GetComponent<RectTransform>()->anchoredPosition(),
              onA.MapPosition(p->transform().position()));
  }
  // a takes the first part (his interact action): its mark goes on every human's map.
  ViewId taken = parts[0]->GetComponent<net::ReplicatedView>()->Id();
  {
    App::CurrentScope scope(a);
    parts[0]->Interact(net::RoomService::Of(a).LocalPlayerId());
  }
  auto hasMark = [](MiniMap& map, ViewId id) {
    return std::any_of(map.ItemViews().begin(), map.ItemViews().end(), [&](const MapView& v) { return v.Id == id; });
  };
  EXPECT_TRUE(m.rig.TickUntil([&] { return !hasMark(onA, taken) && !hasMark(*MapOf(b), taken); }));
  EXPECT_EQ(onA.ItemViews().size(), parts.size() - 1);

  // b's mark is on a's map until b leaves.
  PlayerId bId = net::RoomService::Of(b).LocalPlayerId();
  auto hasPlayer = [&] {
    return std::any_of(onA.OtherPlayerViews().begin(), onA.OtherPlayerViews().end(),
                       [&](const MapView& v) { return v.Id == bId && v.View; });
  };
  ASSERT_TRUE(m.rig.TickUntil(hasPlayer));
  LoopbackRig::C(b).LeaveRoom();
  EXPECT_TRUE(m.rig.TickUntil([&] { return !hasPlayer(); }));
  m.rig.Tick(10);
  EXPECT_FALSE(hasPlayer()) << "nothing brings the leaver's mark back";
}

}  // namespace
}  // namespace doz::test

namespace doz::test {
namespace {

// The match start's handshake and building run behind the loading panel on
// every client; it goes once the maze is built.
TEST(MatchLoadingScenario, TheLoadingPanelShowsDuringTheHandshakeAndGoesWithTheBuiltMaze) {
  MatchRig m;
  auto apps = m.Room({0, 5, 0});
  for (App* app : apps) UseMatchDisplay(*app);
  auto loading = [](App& app) -> Panel* {
    App::CurrentScope scope(app);
    GamePanel* g = GamePanel::Instance();
    return g ? g->loadingPanel.Get() : nullptr;
  };
  MatchRig::NM(*apps[0]).MasterStartGame();
  ASSERT_TRUE(m.rig.TickUntil(
      [&] { return std::all_of(apps.begin(), apps.end(), [&](App* a) { return loading(*a) != nullptr; }); }));
  for (size_t i = 0; i < apps.size(); ++i) {
    ASSERT_FALSE(MatchRig::Gen(*apps[i])->IsMazeBuilt()) << "client " << i;
    EXPECT_TRUE(loading(*apps[i])->IsShown()) << "client " << i;
  }
  ASSERT_TRUE(m.AllBuilt(apps));
  m.rig.Tick(2);
  for (size_t i = 0; i < apps.size(); ++i) EXPECT_FALSE(loading(*apps[i])->IsShown()) << "client " << i;
}

}  // namespace
}  // namespace doz::test

// The mini-map over a generated maze: what a human uncovers by walking, what
// the Dozivaduv sees from the start, the marks on top and the lift arrow.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/Resources.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "maze/MazeConfig.h"
#include "maze/MazeLayout.h"
#include "maze/MiniMap.h"
#include "tests/support/TestClient.h"

namespace doz {
namespace {

// One generated maze and a mini-map on a client. The room list plays the
// room objects: the start room is known, marking a room found reveals it and
// shows its door marks, as a room does when the local player walks in.
class MiniMapRig {
 public:
  explicit MiniMapRig(bool dovedozoz) : client({.name = "minimap", .seed = 5}) {
    App& app = client.app();
    auto config = LoadMazeConfig(app.Resources(), kMazeConfigResource);
    EXPECT_TRUE(config) << (config ? "" : config.Error());
    if (config) layout.SetConfig(*config);
    app.Random().InitState(9);
    auto generated = layout.Generate(app.Random());
    EXPECT_TRUE(generated) << (generated ? "" : generated.Error());

    GameObject& frame = app.CreateGameObject("MiniMap");
    frame.AddComponent<RectTransform>().SetSize({300, 300});
    GameObject& root = app.CreateGameObject("MapRoot");
    root.transform().SetParent(&frame.transform(), false);
    root.AddComponent<RectTransform>();
    map = &frame.AddComponent<MiniMap>();
    map->_mapFrame = &frame;
    map->_mapRoot = &root;
    map->isLocalDovedozoz = [dovedozoz] { return dovedozoz; };

    for (size_t i = 0; i < layout.Rooms().size(); ++i) {
      const Room& r = layout.Rooms()[i];
      MiniMapRoom room{.cellLocation = r.bounds.position(),
                       .size = {r.bounds.width, r.bounds.height},
                       .isVisited = r.Type == RoomType::Start};
      room.setRoomVisited = [this, i] { EnterRoom(i); };
      rooms.push_back(room);
    }
    map->BuildMapImage(layout.GetHallwayPositions(), rooms, layout.MazeSize());
    // The start room's doors show with it; the lift stands in it.
    ShowDoors(StartIndex());
    const Room& start = layout.Rooms()[StartIndex()];
    map->ShowLiftView(MazeLayout::WorldPosition(start.bounds.position() + Int2{1, 1}));
  }

  size_t StartIndex() const {
    for (size_t i = 0; i < layout.Rooms().size(); ++i)
      if (layout.Rooms()[i].Type == RoomType::Start) return i;
    return 0;
  }
  // The local player walks into room i.
  void EnterRoom(size_t i) {
    if (rooms[i].isVisited && i != StartIndex()) return;
    rooms[i].isVisited = true;
    map->OnMapObjectVisited(rooms[i].cellLocation);
    ShowDoors(i);
  }
  // Two doors per room on its lower and left edges: enough to see them come.
  void ShowDoors(size_t i) {
    const Room& r = layout.Rooms()[i];
    map->ShowDoorView(MazeLayout::WorldPosition(r.bounds.position()), true);
    map->ShowDoorView(MazeLayout::WorldPosition(r.bounds.position()), false);
  }

  // Names of the shown elements under the map root, by kind prefix.
  std::multiset<std::string> Shown() const {
    std::multiset<std::string> out;
    for (Transform* c : map->_mapRoot->transform().children())
      if (c->gameObject().activeSelf()) out.insert(c->gameObject().name());
    return out;
  }
  size_t ShownCells() const {
    size_t n = 0;
    for (const std::string& s : Shown())
      if (s.rfind("img_", 0) == 0 && s.find('x') != std::string::npos && s != "img_Player") ++n;
    return n;
  }
  bool IsShown(Int2 cell) const {
    return Shown().count("img_" + std::to_string(cell.x) + "x" + std::to_string(cell.y));
  }

  test::TestClient client;
  MazeLayout layout;
  MiniMap* map = nullptr;
  std::vector<MiniMapRoom> rooms;
};

TEST(MiniMap, AHumanStartsWithTheStartRoomItsDoorsAndTheLiftOnly) {
  MiniMapRig rig(false);
  ASSERT_TRUE(rig.map->IsMapReady);
  EXPECT_EQ(rig.ShownCells(), 1u);
  EXPECT_TRUE(rig.IsShown(rig.rooms[rig.StartIndex()].cellLocation));
  EXPECT_EQ(rig.Shown().count("img_Door"), 2u);
  EXPECT_EQ(rig.Shown().count("img_Lift"), 1u);
  EXPECT_EQ(rig.Shown().count("img_Player"), 1u);
  // The start room carries the lift room's tint; a hidden room the plain one.
  for (const MapView& v : rig.map->MazeViews()) {
    if (v.Id != MiniMap::PositionToId(rig.rooms[rig.StartIndex()].cellLocation)) continue;
    EXPECT_EQ(UiDump::ColorHex(v.View->GetComponent<Image>()->color()), UiDump::ColorHex(rig.map->_liftRoomColor));
  }
  // Everything hidden is still there, waiting to be found.
  EXPECT_EQ(rig.map->MazeViews().size(),
            rig.rooms.size() + rig.layout.GetHallwayPositions().size() + 2 /* the start room's doors */);
}

TEST(MiniMap, WalkingIntoAHallwayCellRevealsThatCellAndARoomRevealsItWithItsDoors) {
  MiniMapRig rig(false);
  auto hallways = rig.layout.GetHallwayPositions();
  ASSERT_FALSE(hallways.empty());
  rig.map->OnMapObjectVisited(hallways[3]);
  EXPECT_EQ(rig.ShownCells(), 2u);
  EXPECT_TRUE(rig.IsShown(hallways[3]));
  EXPECT_FALSE(rig.IsShown(hallways[4]));

  size_t other = rig.StartIndex() == 0 ? 1 : 0;
  EXPECT_FALSE(rig.IsShown(rig.rooms[other].cellLocation));
  rig.EnterRoom(other);
  EXPECT_TRUE(rig.IsShown(rig.rooms[other].cellLocation));
  EXPECT_EQ(rig.ShownCells(), 3u);
  EXPECT_EQ(rig.Shown().count("img_Door"), 4u);
  // The local player's mark is drawn over the new doors.
  EXPECT_EQ(rig.map->_mapRoot->transform().children().back()->gameObject().name(), "img_Player");
}

TEST(MiniMap, TheDozivaduvSeesEveryRoomHallwayAndDoorFromTheStart) {
  MiniMapRig rig(true);
  EXPECT_EQ(rig.ShownCells(), rig.rooms.size() + rig.layout.GetHallwayPositions().size());
  for (const MiniMapRoom& r : rig.rooms) EXPECT_TRUE(r.isVisited);
  // Two marks per room, the start room's twice (its own and the construction's).
  EXPECT_EQ(rig.Shown().count("img_Door"), 2 * rig.rooms.size() + 2);
}

TEST(MiniMap, ThePlayerStaysInTheMiddleAndTheLiftArrowHidesNearTheLiftRoom) {
  MiniMapRig rig(false);
  const Room& start = rig.layout.Rooms()[rig.StartIndex()];
  glm::vec2 liftPix = rig.map->LiftRoomPixPosition();
  EXPECT_EQ(liftPix,
            12.0f * (glm::vec2(start.bounds.position()) + glm::vec2(start.bounds.width, start.bounds.height) / 2.0f));

  auto at = [&](glm::vec2 pix) { return Vec3(pix.x / 12.0f * 4.0f, 0, pix.y / 12.0f * 4.0f); };
  rig.map->UpdatePlayerPosition(at(liftPix), Rotation::Euler(0, 90, 0));
  auto* mark = rig.map->PlayerView()->GetComponent<RectTransform>();
  auto* root = rig.map->_mapRoot->GetComponent<RectTransform>();
  EXPECT_EQ(root->anchoredPosition() + mark->anchoredPosition(), glm::vec2(150, 150));
  EXPECT_NEAR(rig.map->PlayerView()->transform().localEulerAngles().z, 270.0f, 0.01f);

  rig.map->ShowLiftGuide(true);
  ASSERT_NE(rig.map->LiftGuide(), nullptr);
  rig.client.app().Tick(0.02f);
  EXPECT_FALSE(rig.map->LiftGuide()->GetComponent<Image>()->enabled());  // in the lift room

  // Far to the right of the lift room: the arrow sits on the rim, toward the lift (pointing left).
  rig.map->UpdatePlayerPosition(at(liftPix + glm::vec2(400, 0)), Rotation::Identity());
  rig.client.app().Tick(0.02f);
  EXPECT_TRUE(rig.map->LiftGuide()->GetComponent<Image>()->enabled());
  glm::vec2 arrow = rig.map->LiftGuide()->GetComponent<RectTransform>()->anchoredPosition();
  EXPECT_NEAR(arrow.x, liftPix.x + 400 - 110, 0.01f);
  EXPECT_NEAR(arrow.y, liftPix.y, 0.01f);
  EXPECT_NEAR(rig.map->LiftGuide()->transform().localEulerAngles().z, 90.0f, 0.01f);

  // Back within the rim radius it goes, and dropping the part takes it away.
  rig.map->UpdatePlayerPosition(at(liftPix + glm::vec2(50, 0)), Rotation::Identity());
  rig.client.app().Tick(0.02f);
  EXPECT_FALSE(rig.map->LiftGuide()->GetComponent<Image>()->enabled());
  rig.map->ShowLiftGuide(false);
  EXPECT_FALSE(rig.map->LiftGuide()->activeSelf());
}

TEST(MiniMap, MarksOfOthersItemsAndPrisonersComeAndGoAndRemovingAMissingOneChangesNothing) {
  MiniMapRig rig(false);
  rig.map->UpdateOtherPlayerPosition(2, {8, 0, 8});
  rig.map->UpdateOtherPlayerPosition(2, {12, 0, 8});  // moved, not doubled
  rig.map->UpdateOtherPlayerPosition(3, {4, 0, 4});
  ASSERT_EQ(rig.map->OtherPlayerViews().size(), 2u);
  EXPECT_EQ(rig.map->OtherPlayerViews()[0].View->GetComponent<RectTransform>()->anchoredPosition(), glm::vec2(36, 24));
  EXPECT_EQ(rig.map->OtherPlayerViews()[0].View->name(), "img_Player_2");

  size_t before = rig.map->_mapRoot->transform().children().size();
  rig.map->RemoveOtherPlayerView(7);
  rig.map->RemoveItemView(4);
  rig.map->RemovePrisonerView(7);
  rig.client.app().Tick(0.02f);
  EXPECT_EQ(rig.map->_mapRoot->transform().children().size(), before);
  EXPECT_EQ(rig.map->OtherPlayerViews().size(), 2u);

  rig.map->UpdateItemPosition(4, {20, 0, 20});
  EXPECT_EQ(rig.map->_mapRoot->transform().children().back()->gameObject().name(), "img_Item_4");
  rig.map->ShowPrisonerView(3, {4, 0, 4});
  rig.map->ShowPrisonerView(3, {4, 0, 4});
  EXPECT_EQ(rig.map->PrisonerViews().size(), 2u);  // one per call
  rig.map->RemovePrisonerView(3);
  rig.map->RemoveItemView(4);
  rig.map->RemoveOtherPlayerView(2);
  rig.client.app().Tick(0.02f);
  EXPECT_EQ(rig.map->PrisonerViews().size(), 1u);
  EXPECT_TRUE(rig.map->ItemViews().empty());
  EXPECT_EQ(rig.map->OtherPlayerViews().size(), 1u);
  EXPECT_EQ(rig.map->_mapRoot->transform().children().size(), before);  // one other gone, one prisoner left
}

}  // namespace
}  // namespace doz

// The match's notices on the screens over the loopback: a player whose carry
// request the master turned down is told who carries the part; a marked
// player who comes back sees the mark panel, not the mask tutorial again.
#include "content/GamePanels.h"
#include "content/MatchDisplayLink.h"
#include "player/PlayerCarrying.h"
#include "player/PlayerStates.h"
#include "progression/PlayerData.h"
#include "tests/match/MatchFixture.h"
#include "tests/ui/ScreenDriver.h"
#include "ui/LocalizedText.h"

namespace doz::test {
namespace {

constexpr int kFramesPerSecond = 50;

void WithScreens(MatchRig& rig, const std::vector<std::string>& nicknames) {
  for (size_t i = 0; i < rig.clients.size(); ++i) {
    App& app = rig.A(i);
    net::RoomService::Of(app).Client().SetNickname(nicknames[i]);
    App::CurrentScope scope(app);
    BuildGamePanels(app);
    App::BuildScope build(app);
    app.CreateGameObject("MatchDisplayLink").AddComponent<MatchDisplayLink>();
  }
  rig.Tick(2);
}

TEST(MatchNoticesScenario, APlayerTurnedDownForAPartIsToldWhoCarriesIt) {
  MatchRig rig;
  rig.Fill({"a", "b", "c"});
  WithScreens(rig, {"Anna", "Boris", "Chen"});
  // Both reach for one part in one frame; the master gives it to the first request.
  ViewId part = rig.SpawnPart(0, Vec3(4.5f, 0, 0));
  ASSERT_TRUE(rig.TickUntil([&] {
    return rig.Own(1).Carrying()->InteractableObject() == rig.Part(1, part) &&
           rig.Own(2).Carrying()->InteractableObject() == rig.Part(2, part);
  }));
  rig.In(1).SetKey(KeyCode::E, true);
  rig.In(2).SetKey(KeyCode::E, true);
  rig.Tick();
  rig.In(1).SetKey(KeyCode::E, false);
  rig.In(2).SetKey(KeyCode::E, false);
  ScreenDriver chen(rig.A(2)), boris(rig.A(1));
  ASSERT_TRUE(rig.TickUntil([&] { return chen.IsVisible("CarryRefusedPanel"); }, 30)) << chen.Dump();
  ASSERT_EQ(rig.Part(0, part)->CarryId(), rig.Own(1).OwnerId());
  EXPECT_EQ(chen.Read("CarryRefusedPanel/Text"), "Boris is already carrying it");
  EXPECT_FALSE(boris.IsVisible("CarryRefusedPanel"));
  // In another language at once, and gone after its show time.
  UiLanguage::Switch(rig.A(2), 30);
  EXPECT_EQ(chen.Read("CarryRefusedPanel/Text"), "Boris уже несёт это");
  EXPECT_TRUE(rig.TickUntil([&] { return !chen.IsVisible("CarryRefusedPanel"); }, 4 * kFramesPerSecond));
}

TEST(MatchNoticesScenario, AMarkedPlayerWhoComesBackSeesTheMarkPanelNotTheMaskTutorial) {
  MatchRig rig;
  rig.Fill({"a", "b", "c"});
  WithScreens(rig, {"Anna", "Boris", "Chen"});
  App& b = rig.A(1);
  ScreenDriver d(b);
  rig.clients[1].controller->respawnPoints = {{Vec3(3, 0, 6), Vec3(0)}};
  {
    App::CurrentScope scope(b);
    rig.Own(1).States()->CmdSetMarked(true);
  }
  // The first mark ever: the mask tutorial once, and the mark panel while marked.
  ASSERT_TRUE(rig.TickUntil([&] { return d.IsVisible("MarkPanel"); }, 20)) << d.Dump();
  EXPECT_TRUE(d.IsVisible("MaskTutorialPanel"));
  ASSERT_TRUE(rig.TickUntil([&] { return !d.IsVisible("MaskTutorialPanel"); }, 10 * kFramesPerSecond));
  // Hidden over a respawn (the respawn panel lay on top), the mark panel comes back with the player.
  d.Find("MarkPanel")->SetActive(false);
  {
    App::CurrentScope scope(b);
    rig.clients[1].controller->RespawnPlayer(false);
  }
  rig.Tick();
  EXPECT_TRUE(d.IsVisible("MarkPanel"));
  EXPECT_FALSE(d.IsVisible("MaskTutorialPanel"));
  // Its button clears the mark (no ads front: at once), and the panel goes.
  ASSERT_TRUE(d.Click("MarkPanel/AdButton"));
  ASSERT_TRUE(rig.TickUntil([&] { return !rig.Own(1).IsMarked(); }, 20));
  rig.Tick();
  EXPECT_FALSE(d.IsVisible("MarkPanel"));
}

}  // namespace
}  // namespace doz::test

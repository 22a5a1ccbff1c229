// The end of a real match over the loopback, on the screens: three humans set
// the part, ride the lift out, and every client's board shows every player's
// final line; continue leads through the reward out of the room, paid once by
// the reward panel, plainly or doubled by a rewarded video.
#include <set>

#include "content/GamePanels.h"
#include "content/MatchDisplayLink.h"
#include "player/PlayerCarrying.h"
#include "progression/PlayerData.h"
#include "services/AdsManager.h"
#include "tests/match/MatchFixture.h"
#include "tests/ui/ScreenDriver.h"
#include "ui/GameRewardPanel.h"
#include "ui/MatchPorts.h"

namespace doz::test {
namespace {

TEST(EndBoardScenario, EveryClientsBoardShowsEveryPlayersFinalLineAndTheRewardLeadsOutOfTheRoom) {
  MatchRig rig;
  rig.Fill({"a", "b", "c"});
  const char* names[] = {"Anna", "Boris", "Chen"};
  for (size_t i = 0; i < 3; ++i) net::RoomService::Of(rig.A(i)).Client().SetNickname(names[i]);
  // Anna's client has the ads front with a mediation service whose videos end when the test says.
  MediationStandIn* ads = nullptr;
  for (size_t i = 0; i < 3; ++i) {
    App& app = rig.A(i);
    App::CurrentScope scope(app);
    PlayerData::SetMoney(0);
    PlayerData::SetDovedozozChance(0);
    BuildGamePanels(app);
    App::BuildScope build(app);
    app.CreateGameObject("MatchDisplayLink").AddComponent<MatchDisplayLink>();
    if (i == 0) {
      auto service = std::make_unique<MediationStandIn>();
      ads = service.get();
      app.CreateGameObject("AdsManager").AddComponent<AdsManager>(std::move(service), "end-board");
    }
  }
  rig.Tick(2);

  // b carries the part to its socket; everybody walks into the cabin; c presses the button.
  ViewId part = rig.SpawnPart(0, Vec3(3, 0, 2));
  ASSERT_TRUE(rig.WalkTo(1, Vec3(3, 0, 2), 0.5f));
  rig.Tap(1, KeyCode::E);
  ASSERT_TRUE(rig.TickUntil([&] { return rig.Part(0, part) && rig.Part(0, part)->CarryId() == rig.Own(1).OwnerId(); }));
  ASSERT_TRUE(rig.WalkTo(1, Vec3(8, 0, -4), 0.5f));
  rig.Tap(1, KeyCode::E);
  ASSERT_TRUE(rig.TickUntil([&] { return rig.clients[0].lift->IsOpen(); }));
  for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(rig.WalkTo(i, Vec3(11 + 0.8f * i, 0, 0.5f), 0.4f)) << i;
  for (size_t i = 0; i < 3; ++i)
    ASSERT_TRUE(rig.TickUntil([&] { return rig.clients[i].lift->_counterTrigger->Players().size() == 3u; }));
  ASSERT_TRUE(rig.WalkTo(2, Vec3(12, 0, 1.6f), 0.3f));
  ASSERT_TRUE(
      rig.TickUntil([&] { return rig.Own(2).Carrying()->InteractableObject() == rig.clients[2].button.Get(); }));
  rig.Tap(2, KeyCode::E);

  for (size_t i = 0; i < 3; ++i) {
    ScreenDriver d(rig.A(i));
    ASSERT_TRUE(rig.TickUntil([&] { return d.IsVisible("GameOverPanel"); }, 1500)) << "client " << i << "\n"
                                                                                   << d.Dump();
    // The lines arrive from the others; wait for all three.
    ASSERT_TRUE(rig.TickUntil([&] { return d.IsVisible("GameOverPanel/Row2"); }, 300)) << d.Dump();
    EXPECT_EQ(d.Read("GameOverPanel/Title"), "You escaped!");
    std::set<std::string> shown;
    for (int r = 0; r < 3; ++r) {
      std::string row = "GameOverPanel/Row" + std::to_string(r) + "/";
      std::string name = d.Read(row + "Name");
      shown.insert(name);
      EXPECT_TRUE(d.IsVisible(row + "LiftYes")) << name;
      EXPECT_EQ(d.Read(row + "ItemsSet"), name == "Boris" ? "1" : "0") << "client " << i;
      // The own row carries the local stripe colour.
      if (name == names[i]) {
        EXPECT_TRUE(d.IsVisible(row + "Stripe"));
      }
    }
    EXPECT_EQ(shown, (std::set<std::string>{"Anna", "Boris", "Chen"})) << "client " << i;
    EXPECT_FALSE(d.IsVisible("GameOverPanel/Row3"));
    // Boris set the part: the highest score comes first.
    EXPECT_EQ(d.Read("GameOverPanel/Row0/Name"), "Boris");
  }

  // Boris: continue, take the reward: paid once, and the client leaves the room.
  ScreenDriver d(rig.A(1));
  ASSERT_TRUE(d.Click("GameOverPanel/ContinueButton"));
  ASSERT_TRUE(d.IsVisible("GameRewardPanel"));
  std::string money = d.Read("GameRewardPanel/NormalOffer/MoneyText");
  ASSERT_TRUE(d.Click("GameRewardPanel/NormalOffer/NormalButton"));
  {
    // The panel paid the match end's one reward: asking it again opens and pays nothing.
    App::CurrentScope scope(rig.A(1));
    MatchEnd* end = rig.A(1).GetInstance<MatchEnd>();
    ASSERT_NE(end, nullptr);
    GameRewardPanel* panel = rig.A(1).FindObjectOfType<GameRewardPanel>(true);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Reward(), end->Reward());
    end->ShowReward();
    EXPECT_FALSE(end->Reward()->IsOpen());
    EXPECT_EQ(std::to_string(PlayerData::Money()), money);
    EXPECT_EQ(PlayerData::DovedozozChance(), 1);
  }
  EXPECT_TRUE(rig.TickUntil([&] { return !rig.A(1).GetInstance<NetworkManager>()->InRoom(); }));
  {
    App::CurrentScope scope(rig.A(1));
    EXPECT_EQ(std::to_string(PlayerData::Money()), money);
  }

  // Anna doubles hers with a rewarded video: nothing is paid while it plays, a
  // second tap asks again, and the video's end pays the doubled offer once.
  App& anna = rig.A(0);
  ScreenDriver da(anna);
  ads->LoadAd(AdKind::Rewarded);
  ASSERT_TRUE(da.Click("GameOverPanel/ContinueButton"));
  ASSERT_TRUE(da.IsVisible("GameRewardPanel"));
  std::string doubled = da.Read("GameRewardPanel/DoubleOffer/MoneyText");
  EXPECT_EQ(doubled, std::to_string(2 * std::stoi(da.Read("GameRewardPanel/NormalOffer/MoneyText"))));
  ASSERT_TRUE(da.Click("GameRewardPanel/DoubleOffer/DoubleButton"));
  EXPECT_EQ(ads->OnScreen(), 1u);
  {
    App::CurrentScope scope(anna);
    EXPECT_EQ(PlayerData::Money(), 0);
    MatchEnd* end = anna.GetInstance<MatchEnd>();
    end->ShowReward();
    EXPECT_EQ(PlayerData::Money(), 0) << "asking the match end again pays nothing";
  }
  EXPECT_TRUE(da.IsVisible("GameRewardPanel"));
  ASSERT_TRUE(da.Click("GameRewardPanel/DoubleOffer/DoubleButton"));
  ads->FinishAllAds();
  {
    App::CurrentScope scope(anna);
    EXPECT_EQ(std::to_string(PlayerData::Money()), doubled);
    EXPECT_EQ(PlayerData::DovedozozChance(), 2);
  }
  EXPECT_FALSE(da.IsVisible("GameRewardPanel"));
  EXPECT_TRUE(rig.TickUntil([&] { return !anna.GetInstance<NetworkManager>()->InRoom(); }));
  App::CurrentScope scope(anna);
  EXPECT_EQ(std::to_string(PlayerData::Money()), doubled);
}

}  // namespace
}  // namespace doz::test

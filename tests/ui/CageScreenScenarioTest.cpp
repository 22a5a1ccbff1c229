// The prisoner's release game on his screen, in a real maze over the loopback:
// after a death the respawn panel's button locks him in a cage of the start
// room; the cage panel shows the release bar, the buttons that pop up and,
// with a key of his own, the key button. Everything is tapped on the screen.
#include "content/GamePanels.h"
#include "maze/CagePanel.h"
#include "maze/CageReleaseButton.h"
#include "tests/match/MazeMatchRig.h"
#include "tests/ui/ScreenDriver.h"

namespace doz::test {
namespace {

struct CageScreen : MazeMatchRig {
  size_t prisoner = 1;

  // Two humans and the Dozivaduv, each client with its match screen.
  void Begin() {
    Room({0, 0, 5});
    for (App* app : apps) UseMatchDisplay(*app);
    ASSERT_TRUE(Start(5));
    ASSERT_TRUE(IsHuman(prisoner));
  }
  // Dies (a hit from no player) and comes back through the respawn panel's button.
  void DieAndRespawn(ScreenDriver& d) {
    {
      App::CurrentScope scope(A(prisoner));
      Own(prisoner)->HealthComponent()->CmdDamage(999, kNoPlayer);
    }
    ASSERT_TRUE(TickUntil([&] { return d.IsVisible("RespawnPanel/RespawnButton"); })) << d.Dump();
    ASSERT_TRUE(d.Click("RespawnPanel/RespawnButton"));
    ASSERT_TRUE(TickUntil([&] { return Own(prisoner)->IsPrisoner() && d.IsVisible("CagePanel"); })) << d.Dump();
  }
  CagePanel& Rules() { return *A(prisoner).GetInstance<CagePanel>(); }
  // The release button shown on the screen, or -1.
  int ShownButton(ScreenDriver& d) {
    for (size_t i = 0; i < Rules()._releaseButtons.size(); ++i)
      if (d.IsVisible("CagePanel/ReleaseButton" + std::to_string(i))) return static_cast<int>(i);
    return -1;
  }
  float BarFill(ScreenDriver& d) {
    return d.Find("CagePanel/ReleaseProgressBar/Fill")->GetComponent<Image>()->fillAmount();
  }
};

TEST(CageScreenScenario, APrisonerFillsTheReleaseBarByTappingTheButtonsThatPopUpOnHisScreen) {
  CageScreen m;
  ASSERT_NO_FATAL_FAILURE(m.Begin());
  ScreenDriver d(m.A(m.prisoner));
  ASSERT_NO_FATAL_FAILURE(m.DieAndRespawn(d));
  CagePanel& rules = m.Rules();
  ASSERT_EQ(m.A(m.prisoner).FindObjectsOfType<CageReleaseButton>().size(), rules._releaseButtons.size());
  // No key: no key button, one release button up at once, breathing until tapped.
  EXPECT_FALSE(d.IsVisible("CagePanel/KeyButton"));
  m.Tick();
  int shown = m.ShownButton(d);
  ASSERT_GE(shown, 0) << d.Dump();
  std::string at = "CagePanel/ReleaseButton" + std::to_string(shown);
  EXPECT_TRUE(rules._releaseButtons[static_cast<size_t>(shown)]->IsVisible());
  EXPECT_TRUE(d.IsVisible(at + "/IdleRing"));
  EXPECT_FALSE(d.IsVisible(at + "/Light"));

  // The first tap: the light comes, the ring goes, the button pulses and the bar jumps by its share.
  float before = m.BarFill(d);
  ASSERT_TRUE(d.Click(at + "/Tap"));
  // The pulse moves at the end of a frame; the screen shows it the next.
  m.Tick(2);
  EXPECT_TRUE(d.IsVisible(at + "/Light"));
  EXPECT_FALSE(d.IsVisible(at + "/IdleRing"));
  EXPECT_GT(d.Find(at)->transform().localScale().x, 1.0f);
  EXPECT_GE(m.BarFill(d) - before, rules.Tuning().buttonBoostPercent - 1e-3f);

  // Tapping whatever pops up fills the bar; a full bar opens the cage and the panel goes.
  int taps = 1;
  for (int frame = 0; frame < 600 && d.IsVisible("CagePanel"); ++frame) {
    if (frame % 3 == 0)
      if (int b = m.ShownButton(d); b >= 0) {
        d.Click("CagePanel/ReleaseButton" + std::to_string(b) + "/Tap");
        ++taps;
      }
    m.Tick();
  }
  EXPECT_FALSE(d.IsVisible("CagePanel"));
  EXPECT_FALSE(rules.IsShown());
  EXPECT_LE(taps, static_cast<int>(std::ceil(1.0f / rules.Tuning().buttonBoostPercent)));
  EXPECT_TRUE(m.TickUntil([&] { return !m.Own(m.prisoner)->IsPrisoner(); }));
  EXPECT_TRUE(m.Own(m.prisoner)->CanMove());
}

TEST(CageScreenScenario, APrisonerWithAKeyOfHisOwnTapsTheKeyButtonBeforeAnyReleaseButtonShows) {
  CageScreen m;
  ASSERT_NO_FATAL_FAILURE(m.Begin());
  {
    // A key he picked up earlier.
    App::CurrentScope scope(m.A(m.prisoner));
    m.GC(m.prisoner).SetKeysAmount(1);
  }
  ScreenDriver d(m.A(m.prisoner));
  ASSERT_NO_FATAL_FAILURE(m.DieAndRespawn(d));
  m.Tick();
  ASSERT_TRUE(d.IsVisible("CagePanel/KeyButton"));
  EXPECT_EQ(m.ShownButton(d), -1) << "with a key the release buttons wait";
  EXPECT_TRUE(d.IsVisible("GamePanel/KeysIndicator/Key0"));
  ASSERT_TRUE(d.Click("CagePanel/KeyButton"));
  m.Tick();
  EXPECT_FALSE(d.IsVisible("CagePanel"));
  EXPECT_EQ(m.GC(m.prisoner).KeysAmount(), 0);
  EXPECT_FALSE(d.IsVisible("GamePanel/KeysIndicator/Key0"));
  EXPECT_TRUE(m.TickUntil([&] { return !m.Own(m.prisoner)->IsPrisoner(); }));
}

}  // namespace
}  // namespace doz::test

// The Dozivaduv's screen in a real match over the loopback: the ghost's
// respawn block and filter, the solid form's buttons and crosshair, the area
// attack charged from its on-screen button, the bars every client draws, the
// revive button of a fallen Dozivaduv, and the one kill counter every client
// shares.
#include "content/GamePanels.h"
#include "dovedozoz/DovedozozController.h"
#include "dovedozoz/DovedozozGhostStatusController.h"
#include "dovedozoz/DovedozozRespawnBlock.h"
#include "dovedozoz/DovedozozScorePanel.h"
#include "match/GameController.h"
#include "player/Health.h"
#include "player/PlayerController.h"
#include "services/LocalizationManager.h"
#include "tests/maze/MatchRig.h"
#include "tests/ui/ScreenDriver.h"
#include "ui/CooldownButton.h"

namespace doz::test {
namespace {

constexpr int kFramesPerSecond = 50;  // the rig's fixed frame time is 0.02 s

DovedozozController* Monster(App& app) {
  std::vector<DovedozozController*> all = app.FindObjectsOfType<DovedozozController>();
  return all.empty() ? nullptr : all.front();
}

float Fill(ScreenDriver& d, std::string_view path) {
  GameObject* go = d.Find(path);
  Image* image = go ? go->GetComponent<Image>() : nullptr;
  return image ? image->fillAmount() : -1.0f;
}

bool Interactable(ScreenDriver& d, std::string_view path) {
  GameObject* go = d.Find(path);
  Button* b = go ? go->GetComponent<Button>() : nullptr;
  return b && b->interactable();
}

struct DovedozozMatch {
  MatchRig m;
  std::vector<App*> apps;
  // a (the master) plays the Dozivaduv, b is the human.
  DovedozozMatch() {
    m.productionCharacters = true;
    apps = m.Room({5, 0});
    for (App* app : apps) UseMatchDisplay(*app);
    MatchRig::NM(*apps[0]).MasterStartGame();
    EXPECT_TRUE(m.AllBuilt(apps));
    EXPECT_TRUE(m.rig.TickUntil(
        [&] {
          for (App* app : apps)
            if (!Monster(*app) || app->FindObjectsOfType<PlayerController>().empty()) return false;
          return true;
        },
        300));
    m.rig.Tick(3);
  }
  App& A() { return *apps[0]; }
  App& B() { return *apps[1]; }
};

TEST(DovedozozDisplayScenario, TheDozivaduvsScreenFollowsItsFormsAndEveryClientDrawsItsBarsAndKills) {
  DovedozozMatch match;
  App& a = match.A();
  App& b = match.B();
  ASSERT_NE(Monster(a), nullptr) << LogOf(a);
  DovedozozController& monster = *Monster(a);
  ASSERT_TRUE(monster.IsOwner());
  ScreenDriver da(a), db(b);

  // A ghost at the start: the respawn block says why it cannot take form yet, the filter is on, no aim, no buttons.
  ASSERT_TRUE(da.IsVisible("GamePanel/DovedozozRespawnBlock")) << da.Dump();
  EXPECT_TRUE(da.IsVisible("GamePanel/GhostVision"));
  for (const char* hidden : {"GamePanel/AimRect", "GamePanel/DovedozozAttackButton", "GamePanel/DovedozozAoeButton",
                             "GamePanel/DovedozozHideButton", "GamePanel/ReviveButton", "GamePanel/AxeButton",
                             "GamePanel/ActionButton", "GamePanel/PlayersPanel"})
    EXPECT_FALSE(da.IsVisible(hidden)) << hidden;
  {
    App::CurrentScope scope(a);
    // No door is open yet: the match has not begun for the Dozivaduv.
    EXPECT_EQ(da.Read("GamePanel/DovedozozRespawnBlock/StatusText"),
              LocalizationManager::GetText("dovedozoz_gameNotStarted"));
    EXPECT_FALSE(Interactable(da, "GamePanel/DovedozozRespawnBlock/RespawnButton"));
    EXPECT_FALSE(da.IsVisible("GamePanel/DovedozozRespawnBlock/TimerText"));
    // The first door opens: the block answers what the ghost status says, and lets through only when it may.
    GameController::Instance()->IsFirstDoorOpen = true;
  }
  match.m.rig.Tick(2);
  {
    App::CurrentScope scope(a);
    DovedozozRespawnBlock* block = a.FindObjectOfType<DovedozozRespawnBlock>(true);
    ASSERT_NE(block, nullptr);
    EXPECT_NE(block->LastStatus(), static_cast<int32_t>(GhostStatus::GameNotStarted));
    EXPECT_NE(da.Read("GamePanel/DovedozozRespawnBlock/StatusText"),
              LocalizationManager::GetText("dovedozoz_gameNotStarted"));
    EXPECT_EQ(Interactable(da, "GamePanel/DovedozozRespawnBlock/RespawnButton"),
              block->LastStatus() == static_cast<int32_t>(GhostStatus::CanRespawn));
  }
  // The human's screen: his own buttons, no Dozivaduv controls, no filter.
  EXPECT_TRUE(db.IsVisible("GamePanel/AxeButton"));
  EXPECT_TRUE(db.IsVisible("GamePanel/PlayersPanel"));
  for (const char* hidden : {"GamePanel/AimRect", "GamePanel/GhostVision", "GamePanel/DovedozozRespawnBlock",
                             "GamePanel/DovedozozAttackButton"})
    EXPECT_FALSE(db.IsVisible(hidden)) << hidden;
  // One kill counter on each screen.
  for (App* app : match.apps) {
    EXPECT_EQ(app->FindObjectsOfType<DovedozozScorePanel>(true).size(), 1u);
    EXPECT_EQ(ScreenDriver(*app).Read("GamePanel/DovedozozScorePanel/KillsText"), "0/5");
  }

  // Solid form: the filter goes, the crosshair and the three buttons come, the area attack cools down first.
  {
    App::CurrentScope scope(a);
    monster.States()->CmdToGhostForm(false);
  }
  match.m.rig.Tick(2);
  EXPECT_FALSE(da.IsVisible("GamePanel/DovedozozRespawnBlock"));
  EXPECT_FALSE(da.IsVisible("GamePanel/GhostVision"));
  EXPECT_TRUE(da.IsVisible("GamePanel/AimRect"));
  for (const char* shown :
       {"GamePanel/DovedozozAttackButton", "GamePanel/DovedozozAoeButton", "GamePanel/DovedozozHideButton"})
    EXPECT_TRUE(da.IsVisible(shown)) << shown;
  EXPECT_FALSE(Interactable(da, "GamePanel/DovedozozAoeButton"));
  EXPECT_GT(Fill(da, "GamePanel/DovedozozAoeButton/Cooldown"), 0.9f);
  EXPECT_FALSE(Interactable(da, "GamePanel/DovedozozHideButton"));

  // Once the cooldown is over, a tap on the area attack's button charges it; the charge's end fires and lets go.
  ASSERT_TRUE(
      match.m.rig.TickUntil([&] { return Interactable(da, "GamePanel/DovedozozAoeButton"); }, 10 * kFramesPerSecond));
  EXPECT_FLOAT_EQ(Fill(da, "GamePanel/DovedozozAoeButton/Cooldown"), 0.0f);
  ASSERT_TRUE(da.Click("GamePanel/DovedozozAoeButton"));
  ASSERT_TRUE(match.m.rig.TickUntil([&] { return da.IsVisible("GamePanel/AoeCastSlider"); }, 5));
  match.m.rig.Tick(kFramesPerSecond / 2);
  float charged = da.Find("GamePanel/AoeCastSlider")->GetComponent<Slider>()->value();
  EXPECT_GT(charged, 0.2f);
  EXPECT_LT(charged, 0.6f);
  ASSERT_TRUE(match.m.rig.TickUntil([&] { return !da.IsVisible("GamePanel/AoeCastSlider"); }, 2 * kFramesPerSecond));
  const TouchLayer::Button* cast = Input::Of(a).Touch().FindButton(KeyCode::Q);
  EXPECT_TRUE(cast && !cast->pressed) << "the cast key is let go when the attack fires";
  match.m.rig.Tick(2);
  EXPECT_FALSE(Interactable(da, "GamePanel/DovedozozAoeButton")) << "cooling down again";

  // A hit: every client's Dozivaduv bar falls, the Dozivaduv's own bar with it.
  Health* health = monster.GetComponent<Health>();
  ASSERT_NE(health, nullptr);
  {
    App::CurrentScope scope(a);
    health->CmdDamage(health->MaxHp() * 0.2f, kNoPlayer);
  }
  ASSERT_TRUE(match.m.rig.TickUntil([&] { return Fill(db, "GamePanel/DovedozozHealthBar/Fill") < 0.9f; }, 20));
  EXPECT_NEAR(Fill(db, "GamePanel/DovedozozHealthBar/Fill"), 0.8f, 1e-3f);
  EXPECT_NEAR(Fill(da, "GamePanel/DovedozozHealthBar/Fill"), 0.8f, 1e-3f);
  EXPECT_NEAR(Fill(da, "GamePanel/HealthBar/Fill"), 0.8f, 1e-3f);

  // Fallen: no bars anywhere, no aim, no buttons; the revive button brings it back as a ghost.
  {
    App::CurrentScope scope(a);
    health->CmdDamage(health->MaxHp(), kNoPlayer);
  }
  ASSERT_TRUE(match.m.rig.TickUntil([&] { return da.IsVisible("GamePanel/ReviveButton"); }, 20)) << da.Dump();
  ASSERT_TRUE(match.m.rig.TickUntil([&] { return !db.IsVisible("GamePanel/DovedozozHealthBar"); }, 20));
  EXPECT_FALSE(da.IsVisible("GamePanel/AimRect"));
  EXPECT_FALSE(da.IsVisible("GamePanel/DovedozozAttackButton"));
  ASSERT_TRUE(da.Click("GamePanel/ReviveButton"));
  match.m.rig.Tick(3);
  EXPECT_FALSE(monster.IsDead());
  EXPECT_TRUE(monster.IsGhost());
  EXPECT_FALSE(da.IsVisible("GamePanel/ReviveButton"));
  EXPECT_TRUE(da.IsVisible("GamePanel/DovedozozRespawnBlock"));
  EXPECT_TRUE(da.IsVisible("GamePanel/GhostVision"));
  // A full respawn cooldown: the block counts its whole seconds down.
  {
    App::CurrentScope scope(a);
    EXPECT_EQ(da.Read("GamePanel/DovedozozRespawnBlock/StatusText"),
              LocalizationManager::GetText("dovedozoz_respawnCooldown"));
    EXPECT_TRUE(da.IsVisible("GamePanel/DovedozozRespawnBlock/TimerText"));
  }

  // The human's death by the Dozivaduv counts on every screen's one counter.
  {
    // The Dozivaduv's blow, from its own client: the human dies and his client reports the kill.
    App::CurrentScope scope(a);
    PlayerController* human = a.FindObjectsOfType<PlayerController>().front();
    human->HealthComponent()->CmdDamage(100, net::RoomService::Of(a).LocalPlayerId());
  }
  ASSERT_TRUE(match.m.rig.TickUntil(
      [&] {
        return da.Read("GamePanel/DovedozozScorePanel/KillsText") == "1/5" &&
               db.Read("GamePanel/DovedozozScorePanel/KillsText") == "1/5";
      },
      20));
}

}  // namespace
}  // namespace doz::test

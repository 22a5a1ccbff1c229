// The Dozivaduv's small pieces alone: the respawn block, the switch, the
// score panel, the visibility machine and the tuning files' checks.
#include <nlohmann/json.hpp>

#include "dovedozoz/DovedozozRespawnBlock.h"
#include "dovedozoz/DovedozozScorePanel.h"
#include "dovedozoz/DovedozozSwitch.h"
#include "dovedozoz/DovedozozTuning.h"
#include "enemies/EnemyTuning.h"
#include "engine/net/CallBounds.h"
#include "engine/ui/Widgets.h"
#include "services/LocalizationManager.h"
#include "tests/dovedozoz/DovedozozFixture.h"

namespace doz::test {
namespace {

// A small app holding the respawn block and the three child objects it drives, wired by hand
// through its private-looking fields. The scope is declared after the app, so it is built later
// and released earlier, while the app still exists.
struct Block {
  App app{AppConfig{.name = "block", .seed = 1}};
  App::CurrentScope scope{app};
  DovedozozRespawnBlock* block = nullptr;
  Button* button = nullptr;
  Text *timer = nullptr, *status = nullptr;
  Block() {
    GameObject& go = app.CreateGameObject("RespawnBlock");
    GameObject& b = app.CreateGameObject("Button");
    b.transform().SetParent(&go.transform());
    button = &b.AddComponent<Button>();
    GameObject& t = app.CreateGameObject("Timer");
    t.transform().SetParent(&go.transform());
    timer = &t.AddComponent<Text>();
    GameObject& s = app.CreateGameObject("Status");
    s.transform().SetParent(&go.transform());
    status = &s.AddComponent<Text>();
    // The root stays inactive while the component is added and its three references are filled in,
    // so they are all set before a test calls Show.
    go.SetActive(false);
    block = &go.AddComponent<DovedozozRespawnBlock>();
    block->_respawnButton = button;
    block->_timerText = timer;
    block->_respawnStatusText = status;
  }
};

TEST(DovedozozRespawnBlock, ShowsTheStatusTextTheWholeSecondsLeftAndOnlyLetsThroughWhenAllowed) {
  Block b;
  int outsider = 0;
  // Subscribed before Show, as a handler left over from elsewhere would be. The handle is held to
  // the end of the test, so a final count of zero cannot come from letting it go early.
  auto stale = b.button->onClick.Subscribe([&] { ++outsider; });
  b.block->Show(true);
  // 12.6 seconds must read 13, so the fraction is not simply cut off, which would give 12.
  b.block->SetStatus(GhostStatus::RespawnCooldown, 12.6f, 0.4f);
  EXPECT_TRUE(b.timer->gameObject().activeSelf());
  EXPECT_EQ(b.timer->text(), LocalizationManager::GetText("dovedozoz_respawnTimer") + " : 13");
  EXPECT_EQ(b.status->text(), LocalizationManager::GetText("dovedozoz_respawnCooldown"));
  EXPECT_FALSE(b.button->interactable());
  // Both reasons about nearby players share one text key. The seconds passed are 0 here, and the
  // timer must disappear again after the cooldown case showed it.
  for (auto [s, key] : {std::pair{GhostStatus::GameNotStarted, "dovedozoz_gameNotStarted"},
                        std::pair{GhostStatus::PlayersClose, "dovedozoz_playersNear"},
                        std::pair{GhostStatus::PlayerSeeYou, "dovedozoz_playersNear"}}) {
    b.block->SetStatus(s, 0, 1);
    EXPECT_FALSE(b.timer->gameObject().activeSelf());
    EXPECT_EQ(b.status->text(), LocalizationManager::GetText(key));
    EXPECT_FALSE(b.button->Click());
  }
  // The loop left a message in the status text, so this also proves that None clears it.
  b.block->SetStatus(GhostStatus::None, 0, 1);
  EXPECT_EQ(b.status->text(), "");
  b.block->SetStatus(GhostStatus::CanRespawn, 0, 1);
  EXPECT_TRUE(b.button->interactable());
  // The comparisons above call GetText on both sides and would hold even for a key that has no
  // text, so the log is searched as well.
  EXPECT_FALSE(b.app.Log().Contains("not found"));
  // Enabling the block left its own handler as the only one.
  EXPECT_TRUE(b.button->Click());
  EXPECT_EQ(outsider, 0);
}

// Runs all four pairs of side and flag. The object stays active when the two are equal, so with
// the flag false it shows for the human side.
TEST(DovedozozSwitch, ShowsItsObjectOnlyToTheSideItIsFor) {
  for (bool isDovedozoz : {false, true})
    for (bool enable : {false, true}) {
      App app(AppConfig{.name = "switch", .seed = 1});
      App::CurrentScope scope(app);
      auto match = std::make_unique<FakeMatch>();
      match->dovedozoz = isDovedozoz;
      PlayerPorts::Of(app).match = std::move(match);
      GameObject& go = app.CreateGameObject("ForOneSide");
      go.SetActive(false);
      go.AddComponent<DovedozozSwitch>()._enable = enable;
      // The match and the flag are both set before this activation. No frame is ticked before the
      // check, so the switch must decide within this call.
      go.SetActive(true);
      EXPECT_EQ(go.activeSelf(), enable == isDovedozoz) << isDovedozoz << enable;
    }
}

TEST(DovedozozScorePanel, ShowsKillsOfRequired) {
  App app(AppConfig{.name = "score", .seed = 1});
  GameObject& go = app.CreateGameObject("Score");
  auto& text = go.AddComponent<Text>();
  auto& panel = go.AddComponent<DovedozozScorePanel>();
  panel._text = &text;
  panel.DovedozozKillsRequired = 4;
  panel.UpdateView(2);
  EXPECT_EQ(text.text(), "2/4");
}

TEST(DovedozozVisibility, BeingSeenDuringTheHideCooldownCountsOnlyOnceItEnds) {
  DovedozozRig rig;
  rig.Join({"monster", "human"});
  DovedozozController& d = rig.Spawn(Vec3(0));
  rig.Human(1, Vec3(0, 0, 6));
  DovedozozVisibilityController& vis = *d.Visibility();
  // This is a copy, so the new times count only once SetTuning hands them back, and that comes
  // before the form change. The frame counts depend on them: 10 frames must fall short of the 0.5
  // s cooldown and 30 must outlast it.
  DovedozozTuning tuning = vis.Tuning();
  tuning.hideCooldown = 0.5f;
  tuning.visibilityDelay = 0.4f;
  vis.SetTuning(tuning);
  d.States()->CmdToGhostForm(false);
  rig.Tick(10);
  EXPECT_EQ(vis.GetStatus(), DovedozozVisibilityStatus::HideCooldown);
  rig.Tick(20);
  EXPECT_EQ(vis.Status(), DovedozozVisibilityStatus::Visible);
  // Out of sight (behind it and away): the delay runs, then it may hide.
  PlayerController* human = rig.On<PlayerController>(1, *rig.monster);
  (void)human;
  App::CurrentScope scope(rig.A(1));
  // The test carries the human off by hand, faster than he could run.
  net::CallBounds::Of(rig.A(0)).Set("poseSlack", 1000);
  for (PlayerController* p : rig.A(1).FindObjectsOfType<PlayerController>()) {
    p->Mover()->SetEnabled(false);
    p->transform().SetPosition(Vec3(0, 0, -40));
    p->Mover()->SetEnabled(true);
  }
  // Eight frames must carry the new position to the monster's client yet stay inside the 0.4 s
  // delay; the 25 after them must finish it.
  rig.Tick(8);
  EXPECT_EQ(vis.Status(), DovedozozVisibilityStatus::VisibilityDelay);
  EXPECT_GT(vis.VisibilityDelayProgress(), 0);
  rig.Tick(25);
  EXPECT_EQ(vis.GetStatus(), DovedozozVisibilityStatus::CanHide);
}

// One faulty JSON text and a fragment the error must contain; a fragment is enough because the
// tests search for it.
struct TuningFault {
  const char* json;
  const char* message;
};

TEST(DovedozozTuningFile, BadValuesAreRefusedNamingTheFileAndTheValue) {
  for (auto [text, message] :
       {TuningFault{R"({"aoe": {"radius": -1}})",
                    "config/dovedozoz: aoe.radius is -1: it must be a number in (0, 10000]"},
        TuningFault{R"({"attack": {"aimTargetTag": ""}})",
                    "config/dovedozoz: attack.aimTargetTag must be a non-empty text"},
        TuningFault{R"({"controller": {"capsuleRadius": 2, "capsuleHeight": 2}})", "at least twice"},
        TuningFault{R"({"ghost": "soon"})", "\"ghost\" must be an object"}}) {
    // The texts are valid JSON, so parsing succeeds and the refusal comes from the tuning checks.
    // The capsule case fails because a height of 2 is less than twice the radius of 2.
    auto r = DovedozozTuning::FromJson(nlohmann::json::parse(text), "config/dovedozoz");
    ASSERT_FALSE(r) << text;
    EXPECT_NE(r.Error().find(message), std::string::npos) << r.Error();
  }
  // The same check for the enemies' loader. In the curve case the times run 0, 0.6, 0.5, so the
  // last one steps back.
  for (auto [text, message] :
       {TuningFault{R"({"zombie": {"viewAngle": 200}})", "zombie.viewAngle must be at most 180"},
        TuningFault{R"({"zombie": {"ambientPlayChance": 1.5}})",
                    "zombie.ambientPlayChance is 1.5: it must be a number in [0, 1]"},
        TuningFault{R"({"zombie": {"strikeTime": 2, "attackDelay": 1}})", "strikeTime must be shorter"},
        TuningFault{R"({"head": {"verticalCurve": [[0, 0], [0.6, 1], [0.5, 0]]}})",
                    "head.verticalCurve must have rising times"},
        TuningFault{R"({"head": {"swingAxis": [1, 2]}})", "head.swingAxis must be 3 numbers"}}) {
    auto r = EnemyTuning::FromJson(nlohmann::json::parse(text), "config/enemies");
    ASSERT_FALSE(r) << text;
    EXPECT_NE(r.Error().find(message), std::string::npos) << r.Error();
  }
  // The shipped files read.
  App app(AppConfig{.name = "tuning", .seed = 1});
  // Guards the other direction: a limit made too strict would refuse the game's own values here.
  EXPECT_TRUE(DovedozozTuning::Load(app.Resources()));
  EXPECT_TRUE(EnemyTuning::Load(app.Resources()));
}

}  // namespace
}  // namespace doz::test

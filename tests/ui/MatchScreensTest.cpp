// The in-match display on one client, driven through its widgets and the
// calls the match makes: the bars, keys and lift countdown, the notices, the
// world markers, the game menu, the end boards with every player's final
// line, and the reward that leads out of the room.
#include <gtest/gtest.h>

#include <map>

#include "content/GamePanels.h"
#include "dovedozoz/DovedozozScorePanel.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "progression/MatchReward.h"
#include "progression/PlayerData.h"
#include "progression/PlayerDataLanguage.h"
#include "tests/support/TestClient.h"
#include "tests/ui/ScreenDriver.h"
#include "ui/AchievementsProgressPanel.h"
#include "ui/CooldownButton.h"
#include "ui/FinalLiftPanel.h"
#include "ui/GameMenuPanel.h"
#include "ui/GamePanel.h"
#include "ui/KeysIndicator.h"
#include "ui/LocalizedText.h"
#include "ui/MarkPanel.h"
#include "ui/MatchPorts.h"
#include "ui/PlayersPanel.h"
#include "ui/ScoreNotificationBlock.h"
#include "ui/TaskPanel.h"
#include "ui/TutorialPanel.h"
#include "ui/UIManager.h"
#include "ui/WorldMarkersController.h"

namespace doz::test {
namespace {

// The match rules as the display sees them: a roster of three and the calls back.
class FakeMatch : public IMatchSession {
 public:
  // The second line of the board, not the first, so showing the local player's own line cannot be
  // confused with showing the top one.
  PlayerId local = 2;
  std::map<PlayerId, std::string> names{{1, "Anna"}, {2, "Boris"}, {3, "Chen"}};
  // Within each line the counts differ from one another, so a board that swapped two columns would
  // fail the test of the final lines. Boris alone missed the lift, which makes both lift marks
  // appear.
  std::vector<BoardLine> lines{{.playerId = 1,
                                .itemsSet = 2,
                                .zombieKilled = 3,
                                .allyReleased = 1,
                                .dovedozozHit = 0,
                                .score = 450,
                                .isGetLift = true},
                               {.playerId = 2,
                                .itemsSet = 1,
                                .zombieKilled = 5,
                                .allyReleased = 0,
                                .dovedozozHit = 2,
                                .score = 380,
                                .isGetLift = false},
                               {.playerId = 3,
                                .itemsSet = 0,
                                .zombieKilled = 1,
                                .allyReleased = 2,
                                .dovedozozHit = 4,
                                .score = 120,
                                .isGetLift = true}};
  bool dovedozozWin = false;
  // The calls that came back from the display, in order. Tests compare the whole list, so an extra
  // or repeated call fails as well as a missing one.
  std::vector<std::string> calls;

  PlayerId LocalPlayerId() const override { return local; }
  std::string NickName(PlayerId p) const override {
    auto it = names.find(p);
    // An id outside the roster gives an empty name.
    return it == names.end() ? "" : it->second;
  }
  std::vector<BoardLine> GetLeaderboardInfo() const override { return lines; }
  // The tutorial texts are expected to show this 4. The kill counter on the match screen is
  // expected to show 5, so it takes its total from elsewhere.
  int32_t DovedozozKillsRequired() const override { return 4; }
  int32_t DovedozozKills() const override { return 3; }
  int32_t DovedozozScore() const override { return 910; }
  bool IsDovedozozWin() const override { return dovedozozWin; }
  // The match's one reward: opened once, with fixed amounts.
  App* app = nullptr;
  int claims = 0;
  MatchReward* OpenReward() override {
    // The count goes up even when no reward is made. A second claim gets null, so a screen cannot
    // pay out twice through this session.
    if (++claims != 1 || !app) return nullptr;
    MatchReward& reward = app->CreateGameObject("MatchReward").AddComponent<MatchReward>();
    reward.Open(120, 40, 2);
    return &reward;
  }
  void RespawnPlayer(bool lockCage) override {
    // The flag is written into the entry because the two respawn buttons differ only in it: the
    // game menu passes false, the respawn panel true.
    calls.push_back(lockCage ? "RespawnPlayer(true)" : "RespawnPlayer(false)");
  }
  void ClearLocalMark() override { calls.push_back("ClearLocalMark"); }
  void ShowFirstTasks() override { calls.push_back("ShowFirstTasks"); }
  // Only recorded: the scene stays loaded, so a test can open another board after leaving.
  void LeaveRoom() override { calls.push_back("LeaveRoom"); }
};

// Gives each test a client of its own with the panels built and FakeMatch behind them. Tests push
// values through `game` or press widgets through `d`, then read the screen by path and the calls
// back from `match`.
class MatchScreens : public ::testing::Test {
 protected:
  MatchScreens()
      : client({.name = "match",
                .seed = 4,
                .fixedFrameTime = 0.02f,
                .setUp =
                    [](App& a) {
                      UsePlayerDataLanguage(a);
                      a.Scenes().Register("Menu", nullptr);
                      a.Scenes().Register("Maze", [](App& app, Scene&) { BuildGamePanels(app); });
                    }}),
        d(client.app()) {
    // The order matters: `app` is filled in and the raw pointer taken while the object is still
    // owned here, and the session is installed before the scene builds the panels that use it.
    auto fake = std::make_unique<FakeMatch>();
    fake->app = &client.app();
    match = fake.get();
    SetMatchSession(app(), std::move(fake));
    app().Scenes().LoadScene("Maze");
    app().Tick();
    game = GamePanel::Instance();
  }
  App& app() { return client.app(); }
  // A frame is 0.02 s, so 50 frames make one second of game time.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app().Tick();
  }
  Text* TextAt(std::string_view path) {
    GameObject* g = d.Find(path);
    // Null when the path finds nothing or the object has no Text. Callers here use the result at
    // once, so their paths must exist.
    return g ? g->GetComponent<Text>() : nullptr;
  }

  // Declared before `d`, whose initialiser already needs the client's app; members are built in
  // declaration order.
  TestClient client;
  ScreenDriver d;
  FakeMatch* match = nullptr;
  GamePanel* game = nullptr;
};

TEST_F(MatchScreens, TheMatchScreenShowsAtTheStartForAHumanAndForTheDozivaduv) {
  // Later steps go through this pointer, so the test stops here if the panel is missing.
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(d.IsVisible("GamePanel"));
  EXPECT_TRUE(d.IsVisible("GamePanel/MiniMap"));
  game->SetPlayerUI(false);
  EXPECT_TRUE(d.IsVisible("GamePanel/AxeButton"));
  EXPECT_TRUE(d.IsVisible("GamePanel/MicrophoneButton"));
  EXPECT_TRUE(d.IsVisible("GamePanel/PlayersPanel"));
  EXPECT_TRUE(d.IsVisible("GamePanel/DovedozozScorePanel"));
  EXPECT_FALSE(d.IsVisible("GamePanel/AimRect"));
  EXPECT_FALSE(d.IsVisible("GamePanel/DovedozozAttackButton"));
  EXPECT_FALSE(d.IsVisible("GamePanel/DovedozozRespawnBlock"));

  game->SetPlayerUI(true);
  // The Dozivaduv's own three buttons are hidden too: choosing the role does not switch them on,
  // and the test of its controls activates the attack button itself.
  for (const char* hidden :
       {"GamePanel/AxeButton", "GamePanel/MicrophoneButton", "GamePanel/ActionButton", "GamePanel/DropButton",
        "GamePanel/DovedozozAttackButton", "GamePanel/DovedozozAoeButton", "GamePanel/DovedozozHideButton"})
    EXPECT_FALSE(d.IsVisible(hidden)) << hidden;
  EXPECT_TRUE(d.IsVisible("GamePanel/AimRect"));
  // One kill counter, the roster's: kills of the kills the Dozivaduv needs.
  EXPECT_EQ(d.Read("GamePanel/DovedozozScorePanel/KillsText"), "0/5");
  std::vector<DovedozozScorePanel*> counters = app().FindObjectsOfType<DovedozozScorePanel>(true);
  // Exactly one counter, or the update below could go to a different one from the one on the
  // screen.
  ASSERT_EQ(counters.size(), 1u);
  counters[0]->UpdateView(3);
  EXPECT_EQ(d.Read("GamePanel/DovedozozScorePanel/KillsText"), "3/5");
}

TEST_F(MatchScreens, BarsKeysAndTheLiftCountdownFollowWhatTheMatchPushes) {
  // A part above 1 is held at a full bar.
  game->UpdatePlayerHealth(1.7f);
  EXPECT_FLOAT_EQ(d.Find("GamePanel/HealthBar/Fill")->GetComponent<Image>()->fillAmount(), 1.0f);
  game->UpdatePlayerHealth(0.25f);
  EXPECT_FLOAT_EQ(d.Find("GamePanel/HealthBar/Fill")->GetComponent<Image>()->fillAmount(), 0.25f);

  struct ArmorCase {
    float part;
    bool shown;
  };
  // The closing zero follows a shown bar, so it proves that the slider hides again and not merely
  // that it starts hidden.
  for (ArmorCase c : {ArmorCase{0, false}, {0.01f, true}, {0.5f, true}, {0, false}}) {
    game->UpdatePlayerArmor(c.part);
    EXPECT_EQ(d.IsVisible("GamePanel/ArmorSlider"), c.shown) << c.part;
  }

  for (int keys : {0, 2, 5, 9}) {
    game->UpdateKeysIndicator(keys);
    // Five icons are the most that show, so 9 keys still give 5.
    EXPECT_EQ(game->keysIndicator->ShownCount(), std::min(keys, 5)) << keys;
  }
  // Coming down from 9, this checks that surplus icons are switched off.
  game->UpdateKeysIndicator(1);
  EXPECT_TRUE(d.IsVisible("GamePanel/KeysIndicator/Key0"));
  EXPECT_FALSE(d.IsVisible("GamePanel/KeysIndicator/Key1"));

  // The notice drops the fraction, 30.7 to 30, while the timer below rounds up, 5.2 to 6 and 4.9
  // to 5.
  game->ShowLiftNotification(30.7f);
  EXPECT_TRUE(d.IsVisible("GamePanel/TimerPanel"));
  EXPECT_TRUE(d.IsVisible("GamePanel/FinalLiftPanel"));
  EXPECT_EQ(d.Read("GamePanel/FinalLiftPanel/Text"), "The lift leaves in 30 seconds!");
  // Read gives the words as the player sees them; text() still holds the colour and bold tags.
  EXPECT_EQ(TextAt("GamePanel/FinalLiftPanel/Text")->text(),
            "The lift leaves in <color=red><b>30</b></color> seconds!");
  // Taken while plenty of time is left, as the reference for the uncoloured timer.
  Color normal = TextAt("GamePanel/TimerPanel/TimerText")->color();
  game->UpdateLiftTimer(5.2f);
  EXPECT_EQ(d.Read("GamePanel/TimerPanel/TimerText"), "6");
  EXPECT_EQ(UiDump::ColorHex(TextAt("GamePanel/TimerPanel/TimerText")->color()), UiDump::ColorHex(normal));
  // Between 5.2 and 4.9 seconds the timer turns red, so the two calls sit on either side of the
  // change.
  game->UpdateLiftTimer(4.9f);
  EXPECT_EQ(d.Read("GamePanel/TimerPanel/TimerText"), "5");
  EXPECT_EQ(UiDump::ColorHex(TextAt("GamePanel/TimerPanel/TimerText")->color()), "#D93333FF");
  // The notice goes after its show time; the timer stays until the match hides it.
  Frames(260);
  // The 260 frames above are 5.2 seconds, longer than the notice stays.
  EXPECT_FALSE(d.IsVisible("GamePanel/FinalLiftPanel"));
  EXPECT_TRUE(d.IsVisible("GamePanel/TimerPanel"));
  game->HideLiftTimer();
  EXPECT_FALSE(d.IsVisible("GamePanel/TimerPanel"));
}

TEST_F(MatchScreens, ThreeScoreNoticesInARowStackNewestFirstAndFadeOut) {
  ScoreNotificationBlock* block = game->scoreNotificationBlock.Get();
  ASSERT_NE(block, nullptr);
  block->ShowNotification(50);
  // A tenth of a second between notices lets the earlier ones fade a little, so their alphas can
  // be put in order.
  Frames(5);
  block->ShowHealthRestoredNotification();
  Frames(5);
  block->ShowNotification(100);
  // A reference, not a copy: the check after the last frames reads the faded state through it.
  const auto& items = block->Items();
  EXPECT_EQ(d.Read("GamePanel/ScoreNotificationBlock/Slot0"), "+100 points");
  EXPECT_FLOAT_EQ(items[0].Alpha, 1.0f);
  EXPECT_EQ(d.Read("GamePanel/ScoreNotificationBlock/Slot1"), "Health restored");
  EXPECT_EQ(d.Read("GamePanel/ScoreNotificationBlock/Slot2"), "+50 points");
  // Age decides the order: +50 came first, so it is the faintest and sits lowest.
  EXPECT_LT(items[2].Alpha, items[1].Alpha);
  EXPECT_LT(items[1].Alpha, 1.0f);
  EXPECT_FALSE(items[3].IsActive);
  // Further down fades faster; all are gone in time.
  EXPECT_GT(items[1].FadeSpeed, items[0].FadeSpeed);
  // Three seconds, enough for the newest notice to go as well.
  Frames(150);
  for (const auto& item : items) EXPECT_FALSE(item.IsActive);
  EXPECT_FALSE(d.IsVisible("GamePanel/ScoreNotificationBlock/Slot0"));
}

TEST_F(MatchScreens, AMarkerFollowsItsTargetShrinksWithDistanceAndHidesBehindOrTooClose) {
  UIManager* ui = UIManager::Instance();
  WorldMarkersController* markers = ui->worldMarkers.Get();
  ASSERT_NE(markers, nullptr);
  GameObject& camera = app().CreateGameObject("Camera");
  GameObject& player = app().CreateGameObject("Player");
  // The scene here builds only the panels, so the camera and the local player are made by hand and
  // set before a marker is shown.
  markers->_projection.camera = &camera.transform();
  markers->_localPlayer = &player.transform();
  GameObject& target = app().CreateGameObject("Cage");

  markers->ShowMarker(target);
  markers->ShowMarker(target);  // one marker per target
  int active = 0;
  // Adds up the active flags of the whole pool, so a second marker for the same target would give
  // 2.
  for (auto& m : markers->_markers) active += m.IsActive;
  EXPECT_EQ(active, 1);
  const WorldSpaceMarker* m = markers->MarkerOf(target);
  ASSERT_NE(m, nullptr);
  // The icon is the view's first child. Visibility is tested on it, because the view itself goes
  // on being scaled while the icon is hidden.
  GameObject* icon = m->View->transform().GetChild(0) ? &m->View->transform().GetChild(0)->gameObject() : nullptr;
  ASSERT_NE(icon, nullptr);

  struct Case {
    glm::vec3 at;
    bool shown;
    // The expected values fit 1 - (d - 3.5) / 25 held between 0.3 and 1. At 10 m that is 0.74; at
    // 40 m it would be -0.46, so 0.3; at 2 m it would be 1.06, so 1. Ten metres behind gives 0.74
    // again, since only the distance counts.
    float scale;
  };
  // Straight ahead at 10 m: the centre of the screen, scale 1 - 6.5/25.
  for (Case c : {Case{{0, 0, 10}, true, 1 - 6.5f / 25}, Case{{0, 0, 40}, true, 0.3f}, Case{{0, 0, -10}, false, 0.74f},
                 Case{{0, 0, 2}, false, 1.0f}}) {
    target.transform().SetPosition(c.at);
    Frames(1);
    EXPECT_EQ(icon->activeSelf(), c.shown) << c.at.z;
    // Hiding behind the player or too close does not release the marker: it stays active and bound
    // to its target, ready to reappear.
    EXPECT_TRUE(m->IsActive);
    EXPECT_EQ(m->Target.Get(), &target);
    EXPECT_NEAR(m->View->transform().localScale().x, c.scale, 1e-4f) << c.at.z;
  }
  target.transform().SetPosition({0, 0, 10});
  Frames(1);
  glm::vec2 pos = m->View->GetComponent<RectTransform>()->anchoredPosition();
  // The centre of a 1920 by 1080 canvas, for a target straight ahead.
  EXPECT_NEAR(pos.x, 960, 0.5f);
  EXPECT_NEAR(pos.y, 540, 0.5f);
  // Far to the side: held at the edge, the whole marker on the screen.
  target.transform().SetPosition({40, 0, 10});
  Frames(1);
  auto* rect = m->View->GetComponent<RectTransform>();
  // Half the width as drawn, after scaling. The marker's centre has to stop this far from the
  // right edge for all of it to remain on the screen.
  float half = rect->sizeDelta().x * m->View->transform().localScale().x / 2;
  EXPECT_NEAR(rect->anchoredPosition().x, 1920 - half, 0.5f);
  // A marker of no size would meet the edge check above trivially.
  EXPECT_GT(half, 1.0f);
  markers->HideMarker(target);
  EXPECT_EQ(markers->MarkerOf(target), nullptr);
  // The pointer still leads to the marker's entry after HideMarker, and shows that its view was
  // switched off and not just unbound.
  EXPECT_FALSE(m->View->activeSelf());
}

TEST_F(MatchScreens, ThePlayerListShowsEveryPlayerWithTheLocalOneInItsColour) {
  game->SetPlayerUI(false);
  PlayersPanel* list = game->playersPanel.Get();
  list->UpdateViews({{1, "Anna", 450}, {2, "Boris", 380}});
  EXPECT_EQ(d.Read("GamePanel/PlayersPanel/Row0/NameText"), "Anna");
  EXPECT_EQ(d.Read("GamePanel/PlayersPanel/Row1/CountText"), "380");
  EXPECT_FALSE(d.IsVisible("GamePanel/PlayersPanel/Row2"));
  // Compared with the panel's own colour fields, so a change of palette does not break the test.
  // Row 1 is player 2, the local one.
  EXPECT_EQ(UiDump::ColorHex(TextAt("GamePanel/PlayersPanel/Row1/NameText")->color()),
            UiDump::ColorHex(list->_localPlayerColor));
  EXPECT_EQ(UiDump::ColorHex(TextAt("GamePanel/PlayersPanel/Row0/NameText")->color()),
            UiDump::ColorHex(list->_otherPlayersColor));
  // A shorter list refills the rows from the top and hides those left over.
  list->UpdateViews({{3, "Chen", 10}});
  EXPECT_EQ(d.Read("GamePanel/PlayersPanel/Row0/NameText"), "Chen");
  EXPECT_FALSE(d.IsVisible("GamePanel/PlayersPanel/Row1"));
}

TEST_F(MatchScreens, TheEndBoardShowsEveryPlayersFinalLineAndContinueLeadsThroughTheRewardOutOfTheRoom) {
  {
    // PlayerData's calls name no app, so the scope says whose data is meant. Starting from zero
    // makes the balance at the end exactly the reward.
    App::CurrentScope scope(app());
    PlayerData::SetMoney(0);
  }
  // Escaped shows a line for every player, in the order the session returns them.
  game->ShowGameOverPanel(GameOverVariant::Escaped);
  ASSERT_TRUE(d.IsVisible("GameOverPanel"));
  EXPECT_EQ(d.Read("GameOverPanel/Title"), "You escaped!");
  struct Row {
    const char *name, *items, *zombies, *allies, *hits, *score;
    bool lift, striped;
  };
  // Rows 0 and 2 are striped by alternation and row 1 because it is the local player's, so here
  // every row has a stripe. The colour check after the loop tells the two kinds apart.
  const Row rows[] = {{"Anna", "2", "3", "1", "0", "450", true, true},
                      {"Boris", "1", "5", "0", "2", "380", false, true},  // the local player's stripe
                      {"Chen", "0", "1", "2", "4", "120", true, true}};
  for (int i = 0; i < 3; ++i) {
    std::string row = "GameOverPanel/Row" + std::to_string(i) + "/";
    EXPECT_EQ(d.Read(row + "Name"), rows[i].name);
    EXPECT_EQ(d.Read(row + "ItemsSet"), rows[i].items);
    EXPECT_EQ(d.Read(row + "ZombieKilled"), rows[i].zombies);
    EXPECT_EQ(d.Read(row + "AllyReleased"), rows[i].allies);
    EXPECT_EQ(d.Read(row + "DovedozozHit"), rows[i].hits);
    EXPECT_EQ(d.Read(row + "Score"), rows[i].score);
    EXPECT_EQ(d.IsVisible(row + "LiftYes"), rows[i].lift) << i;
    // Exactly one of the two lift marks shows in each row.
    EXPECT_EQ(d.IsVisible(row + "LiftNo"), !rows[i].lift) << i;
    EXPECT_EQ(d.IsVisible(row + "Stripe"), rows[i].striped) << i;
  }
  EXPECT_FALSE(d.IsVisible("GameOverPanel/Row3"));
  EXPECT_NE(UiDump::ColorHex(d.Find("GameOverPanel/Row1/Stripe")->GetComponent<Image>()->color()),
            UiDump::ColorHex(d.Find("GameOverPanel/Row0/Stripe")->GetComponent<Image>()->color()));

  ASSERT_TRUE(d.Click("GameOverPanel/ContinueButton"));
  EXPECT_FALSE(d.IsVisible("GameOverPanel"));
  ASSERT_TRUE(d.IsVisible("GameRewardPanel"));
  // The first amount that OpenReward gives to the reward.
  EXPECT_EQ(d.Read("GameRewardPanel/NormalOffer/MoneyText"), "120");
  // Continue on the board must not leave the room yet; leaving waits until the reward has been
  // taken.
  EXPECT_TRUE(match->calls.empty());
  ASSERT_TRUE(d.Click("GameRewardPanel/NormalOffer/NormalButton"));
  EXPECT_EQ(match->calls, std::vector<std::string>{"LeaveRoom"});
  App::CurrentScope scope(app());
  // The balance went from 0 to 120: the normal offer was paid once and without a multiplier.
  EXPECT_EQ(PlayerData::Money(), 120);
}

TEST_F(MatchScreens, TheDeadSeeOnlyTheirOwnLineAndTheLeftBehindEveryone) {
  game->ShowGameOverPanel(GameOverVariant::Dead);
  EXPECT_EQ(d.Read("GameOverPanel/Title"), "You did not escape");
  // The local player is second in the session's list, yet takes row 0 when it is the only line
  // shown.
  EXPECT_EQ(d.Read("GameOverPanel/Row0/Name"), "Boris");
  EXPECT_EQ(d.Read("GameOverPanel/Row0/Score"), "380");
  EXPECT_FALSE(d.IsVisible("GameOverPanel/Row1"));
  // Goes through the reward to the end, so the next board opens after a finished one.
  d.Click("GameOverPanel/ContinueButton");
  d.Click("GameRewardPanel/NormalOffer/NormalButton");

  // Left behind, on another client: every line, striped rows alternating, the own row striped too.
  match->local = 3;
  // With player 3 now local, row 1 is neither an alternate row nor the own one and loses its
  // stripe, while row 2 is both.
  game->ShowGameOverPanel(GameOverVariant::Left);
  EXPECT_EQ(d.Read("GameOverPanel/Title"), "You did not escape");
  EXPECT_EQ(d.Read("GameOverPanel/Row0/Name"), "Anna");
  EXPECT_EQ(d.Read("GameOverPanel/Row1/Name"), "Boris");
  EXPECT_EQ(d.Read("GameOverPanel/Row2/Name"), "Chen");
  EXPECT_TRUE(d.IsVisible("GameOverPanel/Row0/Stripe"));
  EXPECT_FALSE(d.IsVisible("GameOverPanel/Row1/Stripe"));
  EXPECT_TRUE(d.IsVisible("GameOverPanel/Row2/Stripe"));
}

TEST_F(MatchScreens, TheDozivaduvsBoardsTellItsEndAndLeadToTheReward) {
  match->dovedozozWin = true;
  // With true, NoPlayersLeftPanel comes first and its button leads to the board. The call with
  // false further down shows the board at once.
  game->ShowDovedozozGameOver(true);
  ASSERT_TRUE(d.IsVisible("NoPlayersLeftPanel"));
  ASSERT_TRUE(d.Click("NoPlayersLeftPanel/ContinueButton"));
  ASSERT_TRUE(d.IsVisible("GameOverDovedozozPanel"));
  EXPECT_EQ(d.Read("GameOverDovedozozPanel/Title"), "The Dozivaduv wins!");
  EXPECT_TRUE(d.IsVisible("GameOverDovedozozPanel/WinIcon"));
  EXPECT_FALSE(d.IsVisible("GameOverDovedozozPanel/LoseIcon"));
  // The 3 kills and 910 points come straight from the session's DovedozozKills and DovedozozScore.
  EXPECT_EQ(d.Read("GameOverDovedozozPanel/KillsText"), "3");
  EXPECT_EQ(d.Read("GameOverDovedozozPanel/ScoreText"), "910");
  ASSERT_TRUE(d.Click("GameOverDovedozozPanel/ContinueButton"));
  EXPECT_TRUE(d.IsVisible("GameRewardPanel"));

  // Changed together with the argument below, so the session and the call tell the same outcome.
  match->dovedozozWin = false;
  game->ShowDovedozozGameOver(false);
  EXPECT_EQ(d.Read("GameOverDovedozozPanel/Title"), "The humans got away");
  EXPECT_TRUE(d.IsVisible("GameOverDovedozozPanel/LoseIcon"));
}

TEST_F(MatchScreens, TheGameMenuRespawnsOpensTheSettingsThatReturnToItAndLeaves) {
  ASSERT_TRUE(d.Click("GamePanel/MenuButton"));
  ASSERT_TRUE(d.IsVisible("GameMenuPanel"));
  // Settings take the menu's place and do not lie over it, so Back has to bring the menu up again.
  ASSERT_TRUE(d.Click("GameMenuPanel/SettingsButton"));
  EXPECT_FALSE(d.IsVisible("GameMenuPanel"));
  ASSERT_TRUE(d.IsVisible("SettingsPanel"));
  ASSERT_TRUE(d.Click("SettingsPanel/BackButton"));
  EXPECT_FALSE(d.IsVisible("SettingsPanel"));
  EXPECT_TRUE(d.IsVisible("GameMenuPanel"));
  ASSERT_TRUE(d.Click("GameMenuPanel/RespawnButton"));
  EXPECT_FALSE(d.IsVisible("GameMenuPanel"));
  // Respawning closed the menu, so it is opened once more to reach the leave button.
  d.Click("GamePanel/MenuButton");
  ASSERT_TRUE(d.Click("GameMenuPanel/LeaveButton"));
  // Opening the menu and the settings reaches the match with no call; only the two decisions do,
  // in the order they were pressed.
  EXPECT_EQ(match->calls, (std::vector<std::string>{"RespawnPlayer(false)", "LeaveRoom"}));
}

TEST_F(MatchScreens, TheMarkGoesAtOnceWithoutAdsTheRespawnPanelLocksTheCageAndTheTutorialCountsKills) {
  game->markPanel->Show();
  // With no ads in this client the button clears the mark directly, which appears as
  // ClearLocalMark in the list below.
  ASSERT_TRUE(d.Click("MarkPanel/AdButton"));
  EXPECT_FALSE(d.IsVisible("MarkPanel"));
  game->respawnPanel->Show();
  ASSERT_TRUE(d.Click("RespawnPanel/RespawnButton"));
  EXPECT_FALSE(d.IsVisible("RespawnPanel"));

  game->tutorialPanel->Show();
  // The 4 is DovedozozKillsRequired from the session, placed into the sentence.
  EXPECT_EQ(d.Read("TutorialPanel/DovedozozText"), "The Dozivaduv wins with 4 kills.");
  ASSERT_TRUE(d.Click("TutorialPanel/CloseButton"));
  // One entry for each of the three panels in turn; closing the tutorial is what asks for the
  // first tasks.
  EXPECT_EQ(match->calls, (std::vector<std::string>{"ClearLocalMark", "RespawnPlayer(true)", "ShowFirstTasks"}));

  // The monster's help names its keys as the player has them.
  Input::Of(app()).SetKeyLabel(KeyCode::Q, "Z");
  // Role and key label are both set before Show, so the help opened next is composed from them.
  game->tutorialPanel->SetRole(true);
  game->tutorialPanel->Show();
  std::string help = d.Read("TutorialPanel/DovedozozText");
  // E was not relabelled and keeps its own letter, while the key Q has to appear as "Z".
  EXPECT_NE(help.find("E: the head"), std::string::npos) << help;
  EXPECT_NE(help.find("Z (hold)"), std::string::npos) << help;
  EXPECT_NE(help.find("with 4 kills"), std::string::npos) << help;
  // A brace left in the text would mean a placeholder that was never filled.
  EXPECT_EQ(help.find('{'), std::string::npos) << help;
}

TEST_F(MatchScreens, TheTaskListShowsItemTasksOrOneSimpleTaskNeverBoth) {
  TaskPanel* tasks = UIManager::Instance()->taskPanel.Get();
  ASSERT_NE(tasks, nullptr);
  tasks->Show();
  Color own{0.9f, 0.6f, 0.1f, 1};
  // The last value marks a task as done: the first gets a strike and a white icon, the second
  // keeps its own colour and no strike.
  tasks->UpdateTasksItems({{"liftPartSet", "shape:box", own, true}, {"returnToLift", "shape:box", own, false}});
  EXPECT_TRUE(d.IsVisible("TaskPanel/ItemBlock/Task0"));
  EXPECT_TRUE(d.IsVisible("TaskPanel/ItemBlock/Task1"));
  EXPECT_FALSE(d.IsVisible("TaskPanel/ItemBlock/Task2"));
  EXPECT_FALSE(d.IsVisible("TaskPanel/SimpleTaskBlock"));
  EXPECT_EQ(d.Read("TaskPanel/ItemBlock/Task1/Text"), "Bring the part to the lift");
  EXPECT_TRUE(d.IsVisible("TaskPanel/ItemBlock/Task0/Strike"));
  EXPECT_FALSE(d.IsVisible("TaskPanel/ItemBlock/Task1/Strike"));
  EXPECT_EQ(UiDump::ColorHex(d.Find("TaskPanel/ItemBlock/Task0/Icon")->GetComponent<Image>()->color()), "#FFFFFFFF");
  EXPECT_EQ(UiDump::ColorHex(d.Find("TaskPanel/ItemBlock/Task1/Icon")->GetComponent<Image>()->color()),
            UiDump::ColorHex(own));

  // The simple text replaces the item list; the two blocks are not shown together.
  tasks->ShowTaskText("Open the first door");
  EXPECT_TRUE(d.IsVisible("TaskPanel/SimpleTaskBlock"));
  EXPECT_FALSE(d.IsVisible("TaskPanel/ItemBlock"));
  // An empty list also clears the simple task, so nothing stays on the panel.
  tasks->UpdateTasksItems({});
  EXPECT_FALSE(d.IsVisible("TaskPanel/SimpleTaskBlock"));
  // The same call that showed a task above shows none once this flag is set.
  tasks->isDovedozoz = true;
  tasks->ShowTaskText("Open the first door");
  EXPECT_FALSE(d.IsVisible("TaskPanel/SimpleTaskBlock"));
}

TEST_F(MatchScreens, TheDozivaduvsControlsFillAfterUseAndItsAimTurnsRedOnAHuman) {
  game->SetPlayerUI(true);
  CooldownButton* attack = game->dovedozozAttackButton.Get();
  // SetPlayerUI leaves this button hidden, so the test turns it on itself.
  attack->gameObject().SetActive(true);
  attack->SetProgress(0.25f);
  EXPECT_FALSE(d.Find("GamePanel/DovedozozAttackButton")->GetComponent<Button>()->interactable());
  // The overlay covers what is left to wait: progress 0.25 leaves 0.75. The button can be pressed
  // again only at the full 1.
  EXPECT_FLOAT_EQ(d.Find("GamePanel/DovedozozAttackButton/Cooldown")->GetComponent<Image>()->fillAmount(), 0.75f);
  attack->SetProgress(1);
  EXPECT_TRUE(d.Find("GamePanel/DovedozozAttackButton")->GetComponent<Button>()->interactable());

  game->UpdateAimAttackProgress(0.4f);
  EXPECT_TRUE(d.IsVisible("GamePanel/AimRect/AttackCooldown"));
  // At full progress the indicator disappears and does not stay as a complete ring.
  game->UpdateAimAttackProgress(1);
  EXPECT_FALSE(d.IsVisible("GamePanel/AimRect/AttackCooldown"));
  game->SetAim({960, 700}, true);
  // The rectangle's centre lands on the given point, so the aim is placed by its middle and not by
  // a corner.
  EXPECT_EQ(d.Find("GamePanel/AimRect")->GetComponent<RectTransform>()->rect().center(), glm::vec2(960, 700));
  EXPECT_EQ(UiDump::ColorHex(d.Find("GamePanel/AimRect/Crosshair")->GetComponent<Image>()->color()), "#D93333FF");

  game->SetGhostVision(true);
  EXPECT_TRUE(d.IsVisible("GamePanel/GhostVision"));
  game->ShowCastSlider(true);
  game->SetCastProgress(0.5f);
  EXPECT_FLOAT_EQ(d.Find("GamePanel/AoeCastSlider")->GetComponent<Slider>()->value(), 0.5f);
  // The two flags switch the health and the armour bar separately; here only the health bar shows.
  game->ShowDovedozozBars(true, false);
  game->UpdateDovedozozHealth(0.3f);
  EXPECT_TRUE(d.IsVisible("GamePanel/DovedozozHealthBar"));
  EXPECT_FALSE(d.IsVisible("GamePanel/DovedozozArmorBar"));
  EXPECT_FLOAT_EQ(d.Find("GamePanel/DovedozozHealthBar/Fill")->GetComponent<Image>()->fillAmount(), 0.3f);
}

TEST_F(MatchScreens, SwitchingTheLanguageInTheMatchRedrawsComposedTextsAtOnce) {
  // The 20 is part of the shown sentence, so the switch has to compose the notice again with the
  // same number and not just look up a fixed text.
  game->ShowLiftNotification(20);
  game->tutorialPanel->Show();
  UiLanguage::Switch(app(), 30);
  EXPECT_EQ(d.Read("GamePanel/FinalLiftPanel/Text"), "Лифт уходит через 20 секунд!");
  EXPECT_EQ(d.Read("TutorialPanel/DovedozozText"), "Дозивадуву нужно 4 убийств для победы.");
  // The game menu was not opened in this test, so this shows that labels on hidden panels are
  // translated as well.
  EXPECT_EQ(d.Read("GameMenuPanel/LeaveButton/Label"), "Покинуть матч");
}

}  // namespace
}  // namespace doz::test

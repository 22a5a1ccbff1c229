/*
 * Builds the in-match display in code and gives the match small methods to drive it. Build creates
 * the widgets and keeps references to them, with those that apply only at times hidden at first.
 * Wire joins the separate panels into a flow: an end board's continue opens the reward panel, and
 * closing that leaves the room. SetPlayerUI then picks the controls for a human or for the
 * Dozivaduv. The update methods test their references first, so a call made before Build, or for a
 * panel that was not set, changes nothing on that widget.
 */
#include "ui/GamePanel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/App.h"
#include "engine/ui/RectTransform.h"
#include "progression/AchievementManager.h"
#include "ui/AchievementsProgressPanel.h"
#include "ui/CooldownButton.h"
#include "ui/FinalLiftPanel.h"
#include "ui/GameMenuPanel.h"
#include "ui/GameOverDovedozozPanel.h"
#include "ui/GameOverPanel.h"
#include "ui/GameRewardPanel.h"
#include "ui/KeysIndicator.h"
#include "ui/MarkPanel.h"
#include "ui/NewAchievementPanel.h"
#include "ui/NoPlayersLeftPanel.h"
#include "ui/PlayersPanel.h"
#include "ui/TutorialPanel.h"
#include "ui/UIManager.h"
#include "ui/UiFactory.h"

namespace doz {

// Goes through the UI manager on each call and keeps no pointer of its own. The result is null
// when there is no manager or it has no game panel, so callers must test it.
GamePanel* GamePanel::Instance() {
  UIManager* ui = UIManager::Instance();
  return ui ? ui->gamePanel.Get() : nullptr;
}

namespace {

// A bar: a dark back, a fill of `color` and a label.
Image& Bar(GameObject& parent, const std::string& name, const Layout& layout, Color color, const std::string& labelKey,
           GameObject** root) {
  // This node is the back and the parent of the fill and label. Switching it off hides the whole
  // bar, while switching off the returned fill would leave the back on screen.
  GameObject& bar = UiFactory::Node(parent, name, layout);
  bar.AddComponent<Image>().SetColor(UiColors::Frame);
  Image& fill = UiFactory::AddFill(bar, "Fill", Layout::Stretch(4), color, 1);
  // An empty key makes a bar without a label, as the Dozivaduv's armour bar does.
  if (!labelKey.empty()) UiFactory::AddLocalizedText(bar, "Label", Layout::Stretch(), labelKey, 20);
  // Callers that need to show or hide the whole bar pass a pointer to receive it; null means they
  // do not.
  if (root) *root = &bar;
  return fill;
}

CooldownButton& DovedozozButton(GameObject& parent, const std::string& name, const Layout& layout,
                                const std::string& labelKey, Color color) {
  Button& b = UiFactory::AddButton(parent, name, layout, labelKey, nullptr, color, 24);
  auto& cd = b.gameObject().AddComponent<CooldownButton>();
  cd._button = &b;
  cd._fill = &UiFactory::AddFill(b.gameObject(), "Cooldown", Layout::Stretch(), {0, 0, 0, 0.6f}, 0);
  // The overlay covers the whole button, so it must not count as a pointer target or it would
  // stand between the player and the button.
  cd._fill->SetRaycastTarget(false);
  return cd;
}

}  // namespace

// Creates every widget as a child of this panel's object. The blocks run from back to front, so
// moving one can change what covers what. Wire and the update methods rely on the references set
// here.
void GamePanel::Build() {
  GameObject& root = gameObject();
  // The ghost filter and the hit flash lie under everything else.
  ghostVision = &UiFactory::AddImage(root, "GhostVision", Layout::Stretch(), {0.3f, 0.5f, 1.0f, 0.25f}).gameObject();
  ghostVision->GetComponent<Image>()->SetRaycastTarget(false);
  ghostVision->SetActive(false);
  // Stays active and is invisible only through its zero alpha, unlike the ghost filter above,
  // which is switched on and off as an object.
  hitIndicator = &UiFactory::AddImage(root, "HitIndicator", Layout::Stretch(), {1, 0, 0, 0});
  hitIndicator->SetRaycastTarget(false);

  // The player's bars, lower left.
  GameObject* bar = nullptr;
  playerHealth = &Bar(root, "HealthBar", Layout::At({0, 0}, {220, 60}, {360, 36}), UiColors::Bad, "hudHealth", &bar);
  GameObject* armor = nullptr;
  playerArmor =
      &Bar(root, "ArmorSlider", Layout::At({0, 0}, {220, 104}, {360, 28}), {0.5f, 0.6f, 0.75f, 1}, "hudArmor", &armor);
  // The root is kept beside the fill so that UpdatePlayerArmor can hide back, fill and label
  // together when there is no armour.
  armorSlider = armor;
  armor->SetActive(false);

  // Keys, above the bars.
  GameObject& keys = UiFactory::Node(root, "KeysIndicator", Layout::At({0, 0}, {600, 60}, {360, 50}));
  auto& indicator = keys.AddComponent<KeysIndicator>();
  // Five places, 50 apart, with centres at 25, 75, 125, 175 and 225. Each image is 40 wide, which
  // leaves a gap of 10.
  for (int k = 0; k < 5; ++k) {
    Image& key =
        UiFactory::AddImage(keys, "Key" + std::to_string(k), Layout::At({0, 0.5f}, {25 + 50.0f * k, 0}, {40, 40}),
                            {0.95f, 0.75f, 0.2f, 1}, "shape:diamond");
    key.gameObject().SetActive(false);
    // Added from left to right, so index k in the indicator's list is place k on screen. All of
    // them start hidden.
    indicator._keyImages.emplace_back(&key);
  }
  keysIndicator = &indicator;

  // The Dozivaduv's bars, top centre (every client sees them).
  GameObject* dh = nullptr;
  dovedozozHealthFill =
      &Bar(root, "DovedozozHealthBar", Layout::At({0.5f, 1}, {0, -40}, {600, 30}), UiColors::Bad, "hudDovedozoz", &dh);
  dovedozozHealthBar = dh;
  GameObject* da = nullptr;
  dovedozozArmorFill =
      &Bar(root, "DovedozozArmorBar", Layout::At({0.5f, 1}, {0, -76}, {600, 20}), {0.5f, 0.6f, 0.75f, 1}, "", &da);
  dovedozozArmorBar = da;
  // Both bars wait for ShowDovedozozBars, which switches each on its own.
  dh->SetActive(false);
  da->SetActive(false);

  // The lift's countdown, top centre under the bars.
  GameObject& timer = UiFactory::Node(root, "TimerPanel", Layout::At({0.5f, 1}, {0, -140}, {200, 80}));
  timer.AddComponent<Image>().SetColor(UiColors::Backdrop);
  timerText = &UiFactory::AddText(timer, "TimerText", Layout::Stretch(), "", 52);
  timerPanel = &timer;
  // Hidden until ShowLiftNotification opens it; the number comes from UpdateLiftTimer.
  timer.SetActive(false);

  // The Dozivaduv's kill counter, top right.
  GameObject& score = UiFactory::Node(root, "DovedozozScorePanel", Layout::At({1, 1}, {-150, -40}, {260, 60}));
  score.AddComponent<Image>().SetColor(UiColors::Backdrop);
  UiFactory::AddImage(score, "Icon", Layout::At({0, 0.5f}, {30, 0}, {44, 44}), UiColors::Bad, "shape:cross");
  dovedozozScoreText = &UiFactory::AddText(score, "KillsText", Layout::At({1, 0.5f}, {-80, 0}, {140, 56}), "", 36);
  dovedozozScorePanel = &score;

  // The aim of the Dozivaduv, centre.
  GameObject& aim = UiFactory::Node(root, "AimRect", Layout::Center(0, 0, 60, 60));
  // SetAim finds this child by the name "Crosshair" to colour it, so the name must be the same in
  // both places.
  UiFactory::AddImage(aim, "Crosshair", Layout::Stretch(), UiColors::White, "shape:ring").SetRaycastTarget(false);
  aimAttackCooldown = &UiFactory::AddFill(aim, "AttackCooldown", Layout::Stretch(8), UiColors::Accent, 1);
  aimAttackCooldown->SetRaycastTarget(false);
  // Shown only while an attack recharges; see UpdateAimAttackProgress.
  aimAttackCooldown->gameObject().SetActive(false);
  aimRect = &aim;
  aim.SetActive(false);

  // The human's buttons, lower right.
  actionButton = &UiFactory::AddButton(root, "ActionButton", Layout::At({1, 0}, {-140, 260}, {180, 120}), "hudAction",
                                       nullptr, UiColors::Good)
                      .gameObject();
  axeButton = &UiFactory::AddButton(root, "AxeButton", Layout::At({1, 0}, {-140, 110}, {180, 120}), "hudAttack",
                                    nullptr, UiColors::Bad)
                   .gameObject();
  dropButton =
      &UiFactory::AddButton(root, "DropButton", Layout::At({1, 0}, {-340, 110}, {160, 100}), "hudDrop", nullptr)
           .gameObject();
  microphoneButton = &UiFactory::AddButton(root, "MicrophoneButton", Layout::At({1, 0}, {-340, 260}, {160, 100}),
                                           "hudMicrophone", nullptr)
                          .gameObject();
  // These two start hidden, and SetPlayerUI does not switch them on for a human either. It shows
  // only the attack and microphone buttons.
  actionButton->SetActive(false);
  dropButton->SetActive(false);

  // The Dozivaduv's buttons, lower right.
  dovedozozAttackButton = &DovedozozButton(root, "DovedozozAttackButton", Layout::At({1, 0}, {-140, 110}, {180, 120}),
                                           "hudAttack", UiColors::Bad);
  dovedozozAoeButton = &DovedozozButton(root, "DovedozozAoeButton", Layout::At({1, 0}, {-340, 110}, {160, 110}),
                                        "hudAoe", UiColors::Button);
  dovedozozHideButton = &DovedozozButton(root, "DovedozozHideButton", Layout::At({1, 0}, {-140, 260}, {180, 110}),
                                         "hudHide", {0.4f, 0.4f, 0.6f, 1});
  // While a human has just seen it, the hide button fills back as the delay runs out.
  if (CooldownButton* hide = dovedozozHideButton.Get()) {
    hide->_delayFill = &UiFactory::AddFill(hide->gameObject(), "DelayFill", Layout::At({0.5f, 0}, {0, 6}, {160, 10}),
                                           UiColors::Accent, 0);
    hide->_delayFill->SetRaycastTarget(false);
  }
  for (auto* b : {dovedozozAttackButton.Get(), dovedozozAoeButton.Get(), dovedozozHideButton.Get()})
    b->gameObject().SetActive(false);
  aoeCastSlider =
      &UiFactory::AddSlider(root, "AoeCastSlider", Layout::At({0.5f, 0}, {0, 200}, {500, 30}), 0, 1, 0, nullptr);
  // The slider only displays the cast, so the player must not be able to drag it. Its range of 0
  // to 1 matches the clamp in SetCastProgress.
  aoeCastSlider->SetInteractable(false);
  aoeCastSlider->gameObject().SetActive(false);

  // The Dozivaduv's respawn block (why the ghost cannot take solid form yet,
  // and the button that lets it when it can), lower centre.
  // Low in the middle, under the view: the monster sees where it goes while a ghost.
  GameObject& respawn = UiFactory::Node(root, "DovedozozRespawnBlock", Layout::At({0.5f, 0}, {0, 30}, {700, 200}));
  respawn.AddComponent<Image>().SetColor(UiColors::Backdrop);
  dovedozozRespawnStatusText = &UiFactory::AddText(respawn, "StatusText", Layout::TopBand(10, 60), "", 30);
  dovedozozRespawnTimerText = &UiFactory::AddText(respawn, "TimerText", Layout::Center(0, 10, 400, 50), "", 34);
  dovedozozRespawnTimerText->gameObject().SetActive(false);
  Button& respawnButton = UiFactory::AddButton(respawn, "RespawnButton", Layout::At({0.5f, 0}, {0, 20}, {360, 80}),
                                               "hudRevive", nullptr, UiColors::Good);
  dovedozozRespawnFill =
      &UiFactory::AddFill(respawnButton.gameObject(), "Fill", Layout::Stretch(), {1, 1, 1, 0.35f}, 0);
  // This fill lies over the respawn button, so it must leave the presses to it.
  dovedozozRespawnFill->SetRaycastTarget(false);
  dovedozozRespawnButton = &respawnButton;
  dovedozozRespawnBlock = &respawn;
  respawn.SetActive(false);
  // The fallen Dozivaduv's way back (its revive key), shown while it lies dead.
  reviveButton = &UiFactory::AddButton(root, "ReviveButton", Layout::At({0.5f, 0}, {0, 360}, {420, 100}),
                                       "hudRiseAgain", nullptr, UiColors::Good)
                      .gameObject();
  reviveButton->SetActive(false);

  // The one button in Build that gets its press handler here.
  menuButton = &UiFactory::AddButton(root, "MenuButton", Layout::At({0, 1}, {70, -60}, {100, 80}), "hudMenu", [this] {
                  OnMenuButton();
                }).gameObject();
}

// Needs the panel references to be set already: a panel that is null now is skipped and not joined
// later. Calling it again is fine for the events, since the old subscriptions are dropped first
// and the callbacks are overwritten.
void GamePanel::Wire() {
  _subscriptions.clear();
  if (GameOverPanel* p = gameOverPanel.Get()) p->onContinue = [this] { ShowRewardPanel(); };
  if (GameOverDovedozozPanel* p = gameOverDovedozozPanel.Get()) p->onContinue = [this] { ShowRewardPanel(); };
  // This notice comes before the Dozivaduv's own board, so its continue leads there and not
  // straight to the reward.
  if (NoPlayersLeftPanel* p = noPlayersLeftPanel.Get())
    p->onContinue = [this] {
      if (GameOverDovedozozPanel* board = gameOverDovedozozPanel.Get()) board->Show();
    };
  if (GameRewardPanel* r = rewardPanel.Get())
    _subscriptions.push_back(r->Closed.Subscribe([this] { OnRewardPanelClosed(); }));
  if (GameMenuPanel* m = gameMenuPanel.Get()) m->settingsPanel = settingsPanel;
  // Makes this panel's app the current one before the achievement manager is looked up, which
  // matters when several apps live in one process.
  App::CurrentScope scope(app());
  if (AchievementManager* achievements = AchievementManager::Instance()) {
    // The handler looks its panel up when the event comes, so it does nothing if the panel is gone
    // by then.
    _subscriptions.push_back(achievements->NewAchievementEvent.Subscribe([this](const Achievement& a) {
      if (NewAchievementPanel* p = newAchievementPanel.Get()) p->Show(a);
    }));
    _subscriptions.push_back(
        achievements->ProgressChangedEvent.Subscribe([this](const std::vector<Achievement*>& list) {
          if (AchievementsProgressPanel* p = achievementsProgressPanel.Get()) p->UpdateView(list);
        }));
  }
}

// The handlers hold a plain pointer to this panel, so they must be dropped before it goes away.
void GamePanel::OnDestroy() { _subscriptions.clear(); }

// Puts both roles into a common state first, then switches what differs. Leftovers such as the
// respawn block, the revive button and the Dozivaduv's buttons are hidden whichever role is
// chosen.
void GamePanel::SetPlayerUI(bool isDovedozoz) {
  auto show = [](const Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.Get()) o->SetActive(on);
  };
  auto showButton = [](const Ref<CooldownButton>& b, bool on) {
    if (CooldownButton* c = b.Get()) c->gameObject().SetActive(on);
  };
  show(dovedozozRespawnBlock, false);
  show(reviveButton, false);
  if (TutorialPanel* help = tutorialPanel.Get()) help->SetRole(isDovedozoz);
  show(dovedozozScorePanel, true);
  // The Dozivaduv's controller shows its buttons when they apply.
  showButton(dovedozozAoeButton, false);
  showButton(dovedozozAttackButton, false);
  showButton(dovedozozHideButton, false);
  if (isDovedozoz) {
    show(actionButton, false);
    show(microphoneButton, false);
    show(dropButton, false);
    show(axeButton, false);
    show(aimRect, true);
  } else {
    show(microphoneButton, true);
    show(axeButton, true);
    if (PlayersPanel* p = playersPanel.Get()) p->Show();
    show(aimRect, false);
  }
}

void GamePanel::UpdatePlayerHealth(float healthPart) {
  if (Image* i = playerHealth.Get()) i->SetFillAmount(std::clamp(healthPart, 0.0f, 1.0f));
}

// The fill is clamped, but visibility goes by the value as given: 0.4 shows a bar filled to 40
// percent, 1.5 a full one, and 0 or less hides the bar whole.
void GamePanel::UpdatePlayerArmor(float armorPart) {
  if (Image* i = playerArmor.Get()) i->SetFillAmount(std::clamp(armorPart, 0.0f, 1.0f));
  if (GameObject* s = armorSlider.Get()) s->SetActive(armorPart > 0);
}

// A fill of 1 means ready and hides the ring; 0.4 shows it filled to 40 percent. The value is
// passed on without a clamp, so callers should keep it between 0 and 1.
void GamePanel::UpdateAimAttackProgress(float fill) {
  if (Image* i = aimAttackCooldown.Get()) {
    i->gameObject().SetActive(fill < 1);
    i->SetFillAmount(fill);
  }
}

void GamePanel::SetGhostVision(bool ghost) {
  if (GameObject* g = ghostVision.Get()) g->SetActive(ghost);
}

void GamePanel::UpdateKeysIndicator(int keysCount) {
  if (KeysIndicator* k = keysIndicator.Get()) k->UpdateKeysView(keysCount);
}

// Opens the short notice and the lasting countdown together. The notice drops the fraction, so
// 60.8 reads 60, and its text is set before it is shown.
void GamePanel::ShowLiftNotification(float time) {
  if (FinalLiftPanel* p = finalLiftPanel.Get()) {
    p->SetTimeText(static_cast<int>(std::floor(time)));
    p->Show();
  }
  if (GameObject* t = timerPanel.Get()) t->SetActive(true);
}

void GamePanel::UpdateLiftTimer(float time) {
  Text* t = timerText.Get();
  if (!t) return;
  // Rounds up, so 0.2 still reads 1 and 0 appears only when the time is out. The colour test below
  // uses this rounded number: 5.1 reads 6 and keeps its colour, 5.0 reads 5 and turns red.
  int shown = static_cast<int>(std::ceil(time));
  t->SetText(fmt::format("{}", shown));
  // Red for the last seconds; nothing here turns it back.
  if (shown <= 5) t->SetColor(UiColors::Bad);
}

void GamePanel::HideLiftTimer() {
  if (GameObject* t = timerPanel.Get()) t->SetActive(false);
}

void GamePanel::ShowGameOverPanel(GameOverVariant variant) {
  if (GameOverPanel* p = gameOverPanel.Get()) {
    // The variant goes in before the board is shown, so that it opens for this outcome.
    p->Init(variant);
    p->Show();
  }
}

// Opens one board, never both. When no players are left the notice comes first, and its continue,
// set in Wire, opens the usual board; without a notice panel the usual board opens at once.
void GamePanel::ShowDovedozozGameOver(bool noPlayersLeft) {
  if (noPlayersLeft) {
    if (NoPlayersLeftPanel* p = noPlayersLeftPanel.Get()) {
      p->Show();
      return;
    }
  }
  if (GameOverDovedozozPanel* p = gameOverDovedozozPanel.Get()) p->Show();
}

void GamePanel::UpdateDovedozozHealth(float part) {
  if (Image* i = dovedozozHealthFill.Get()) i->SetFillAmount(std::clamp(part, 0.0f, 1.0f));
}

void GamePanel::UpdateDovedozozArmor(float part) {
  if (Image* i = dovedozozArmorFill.Get()) i->SetFillAmount(std::clamp(part, 0.0f, 1.0f));
}

void GamePanel::ShowDovedozozBars(bool health, bool armor) {
  if (GameObject* g = dovedozozHealthBar.Get()) g->SetActive(health);
  if (GameObject* g = dovedozozArmorBar.Get()) g->SetActive(armor);
}

// Moves the aim and colours its crosshair red while locked, white otherwise. It does not show or
// hide the aim; SetPlayerUI does that.
void GamePanel::SetAim(glm::vec2 canvasPosition, bool locked) {
  GameObject* aim = aimRect.Get();
  if (!aim) return;
  if (auto* rect = aim->GetComponent<RectTransform>()) {
    // The aim is anchored at the centre of its parent; the position is from the canvas's lower left.
    glm::vec2 centre{0};
    if (auto* parent =
            aim->transform().parent() ? aim->transform().parent()->gameObject().GetComponent<RectTransform>() : nullptr)
      centre = parent->rect().size() / 2.0f;
    // Turns a position counted from the lower left into an offset from the centre. In a parent of
    // 1920 by 1080 the centre is (960, 540), so (1000, 500) becomes (40, -40). Without a parent
    // rectangle the position is used unchanged.
    rect->SetAnchoredPosition(canvasPosition - centre);
  }
  if (Transform* cross = aim->transform().Find("Crosshair"))
    if (auto* img = cross->gameObject().GetComponent<Image>()) img->SetColor(locked ? UiColors::Bad : UiColors::White);
}

void GamePanel::ShowCastSlider(bool show) {
  if (Slider* s = aoeCastSlider.Get()) s->gameObject().SetActive(show);
}

void GamePanel::SetCastProgress(float progress) {
  if (Slider* s = aoeCastSlider.Get()) s->SetValue(std::clamp(progress, 0.0f, 1.0f));
}

void GamePanel::OnMenuButton() {
  if (GameMenuPanel* p = gameMenuPanel.Get()) p->Show();
}

// The step after either end board's continue. The session hands out the reward, and the panel
// opens only if it gives one.
void GamePanel::ShowRewardPanel() {
  GameRewardPanel* reward = rewardPanel.Get();
  if (!reward) {
    // With no reward panel there is nothing to close, so the closing step runs directly; otherwise
    // the player would stay in the finished match.
    OnRewardPanelClosed();
    return;
  }
  IMatchSession* session = MatchPorts::Session(app());
  // Once per match: a second continue (the Dozivaduv's two boards) opens nothing new.
  MatchReward* matchReward = session ? session->OpenReward() : nullptr;
  if (matchReward) reward->ShowReward(*matchReward);
}

// Last step of the end-of-match flow, reached when the reward panel closes or when there is none.
// Without a session there is no room to leave and nothing happens.
void GamePanel::OnRewardPanelClosed() {
  if (IMatchSession* s = MatchPorts::Session(app())) s->LeaveRoom();
}

}  // namespace doz

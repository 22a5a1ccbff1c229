/*
 * Draws one lootbox opening and passes the player's presses to it. Show adds a fresh
 * OpenLootboxScreen component, which holds the state of the opening; Update ticks it, the button
 * handlers call into it, and Redraw then copies its view onto the widgets. Build has to come
 * first, as it fills the widget refs that Redraw writes to. When the view says the panel is no
 * longer shown, Redraw leaves through OnBack, the same way out as the Back button.
 */
#include "ui/OpenLootboxPanel.h"

#include "engine/App.h"
#include "progression/LootboxManager.h"
#include "ui/AdRequest.h"
#include "ui/Icons.h"
#include "ui/MenuPanel.h"
#include "ui/UiFactory.h"
#include "ui/UiPorts.h"

namespace doz {

void OpenLootboxPanel::Build() {
  GameObject& root = gameObject();
  // The whole screen is the tap area; the buttons lie on top of it.
  // Tap anywhere; the chest behind stays in sight.
  UiFactory::AddButton(root, "TapArea", Layout::Stretch(), "", [this] { OnTap(); }, {0, 0, 0, 0.12f});
  _amountText = &UiFactory::AddText(root, "AmountText", Layout::TopBand(30, 70), "", 40);
  _openLabel = &UiFactory::AddLocalizedText(root, "OpenLabel", Layout::Center(0, -250, 900, 70), "lootboxTapToOpen", 40,
                                            UiColors::Accent)
                    .gameObject();
  _timerText = &UiFactory::AddText(root, "TimerText", Layout::Center(0, -200, 300, 70), "", 44);
  _watchButton = &UiFactory::AddButton(
      root, "WatchButton", Layout::Center(0, -300, 500, 100), "lootboxOpenNow", [this] { OnWatch(); }, UiColors::Good);
  GameObject& reward = UiFactory::Node(root, "RewardBlock", Layout::Center(0, 40, 700, 420));
  reward.AddComponent<Image>().SetColor(UiColors::Frame);
  UiFactory::AddLocalizedText(reward, "RewardLabel", Layout::TopBand(10, 60), "lootboxReward", 34);
  _rewardImage = &UiFactory::AddImage(reward, "RewardImage", Layout::Center(0, 20, 200, 200), UiColors::White);
  _rewardTitle = &UiFactory::AddText(reward, "RewardTitle", Layout::At({0.5f, 0}, {0, 20}, {650, 70}), "", 36);
  _rewardBlock = &reward;
  _wearButton = &UiFactory::AddButton(
      root, "WearButton", Layout::Center(0, -250, 400, 90), "lootboxWear", [this] { OnWear(); }, UiColors::Accent);
  _continueLabel = &UiFactory::AddLocalizedText(root, "ContinueLabel", Layout::Center(0, -360, 900, 60),
                                                "lootboxTapToContinue", 32, UiColors::Muted)
                        .gameObject();
  _noPrizeNotice = &UiFactory::AddLocalizedText(root, "NoPrizeNotice", Layout::Center(0, 250, 1200, 60),
                                                "lootboxNoReward", 30, UiColors::Bad)
                        .gameObject();
  _backButton =
      &UiFactory::AddButton(root, "BackButton", Layout::At({0, 0}, {40, 40}, {260, 90}), "back", [this] { OnBack(); });
  // These parts start hidden; Redraw turns them on when the view asks for them.
  for (GameObject* g : {_openLabel.Get(), _continueLabel.Get(), _rewardBlock.Get(), _noPrizeNotice.Get()})
    g->SetActive(false);
  _wearButton->gameObject().SetActive(false);
  _watchButton->gameObject().SetActive(false);
}

void OpenLootboxPanel::Show() {
  Panel::Show();
  App::CurrentScope scope(app());
  LootboxManager* manager = LootboxManager::Instance();
  if (!manager) {
    app().Log().Error("OpenLootboxPanel: no LootboxManager in the scene");
    return;
  }
  // A screen left from an earlier Show is destroyed first, so two openings never run on this panel
  // together.
  DropScreen();
  _screen = &gameObject().AddComponent<OpenLootboxScreen>(*manager);
  _screen->Show();
  // A tick of zero seconds runs the screen's step without moving its time, before the first Redraw
  // reads the view.
  _screen->Tick(0);
  Redraw();
}

void OpenLootboxPanel::Update() {
  if (!_screen) return;
  App::CurrentScope scope(app());
  _screen->Tick(app().Time().deltaTime());
  Redraw();
}

// Besides drawing, this can end the opening: with panelShown off it calls OnBack, which drops
// _screen. Callers therefore must not use _screen after Redraw without testing it again.
void OpenLootboxPanel::Redraw() {
  if (!_screen) return;
  App::CurrentScope scope(app());
  const auto& v = _screen->GetView();
  if (!v.panelShown) {
    OnBack();
    return;
  }
  // Takes either kind of ref: a GameObject is switched itself, a widget such as a Button or Text
  // through the object it sits on. An empty ref is passed over.
  auto show = [](const auto& ref, bool on) {
    if (auto* p = ref.Get()) {
      if constexpr (std::is_same_v<std::decay_t<decltype(*p)>, GameObject>)
        p->SetActive(on);
      else
        p->gameObject().SetActive(on);
    }
  };
  show(_openLabel, v.openLabel);
  show(_backButton, v.backButton);
  show(_watchButton, v.watchButton);
  show(_timerText, v.timerText);
  show(_rewardBlock, v.rewardBlock);
  show(_wearButton, v.wearButton);
  show(_continueLabel, v.continueLabel);
  show(_noPrizeNotice, v.noPrizeNotice);
  if (Text* t = _timerText.Get()) t->SetText(v.timer);
  if (Text* t = _amountText.Get()) t->SetText(v.amountText);
  if (Text* t = _rewardTitle.Get()) t->SetText(v.rewardTitle);
  if (Image* img = _rewardImage.Get()) {
    LootboxManager* manager = LootboxManager::Instance();
    RewardItem* prize = manager ? manager->Reward() : nullptr;
    // The prize picture is set only once the box is open and the manager has a reward; until then
    // the image keeps what it had.
    if (prize && _screen->isLootboxOpened) Icons::Apply(*img, Icons::ForReward(*prize));
  }
}

// Destroys the component and also clears the ref, so the tests of _screen in Update, Redraw and
// the press handlers fail at once and they do nothing.
void OpenLootboxPanel::DropScreen() {
  if (OpenLootboxScreen* screen = _screen.Get()) app().Destroy(*screen);
  _screen.Reset();
}

// Redraws right after the tap, so its effect shows without waiting for the next Update; OnWatch
// and OnWear do the same.
void OpenLootboxPanel::OnTap() {
  if (!_screen) return;
  App::CurrentScope scope(app());
  _screen->TapToPanel();
  Redraw();
}

void OpenLootboxPanel::OnWatch() {
  if (!_screen) return;
  App::CurrentScope scope(app());
  // The screen opens the box at once when there is no ads front, as every
  // watch button does.
  _screen->WatchAd();
  Redraw();
}

void OpenLootboxPanel::OnWear() {
  if (!_screen) return;
  App::CurrentScope scope(app());
  _screen->OnWearButton();
  Redraw();
}

// Reached from the Back button and from Redraw. BackToMenu is called only while the view still
// counts the panel as shown; when Redraw comes here the screen has already ended itself, and just
// the clean-up below remains.
void OpenLootboxPanel::OnBack() {
  App::CurrentScope scope(app());
  if (_screen && _screen->GetView().panelShown) _screen->BackToMenu();
  DropScreen();
  Hide();
  if (IMenuSession* menu = UiPorts::MenuSession(app())) menu->HideOpenLootboxHolder();
  if (MenuPanel* menu = MenuPanel::Instance())
    if (Panel* start = menu->startPanel.Get()) start->Refresh();
}

}  // namespace doz

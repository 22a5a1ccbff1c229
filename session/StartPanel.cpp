/*
 * Builds the menu's start screen, fills it from the profile and the network state, and routes its
 * buttons to other menu panels. Build keeps references to the widgets that change later; Show,
 * Refresh and Update write through them and skip one that is gone. Quick join, the room list and
 * the private game pass through WithBoostOffer, which runs the wanted step at once or hands it to
 * a boost panel. The other buttons, practice included, open their panels directly. Methods that
 * read PlayerData first make this client's App current, because the profile is resolved through
 * it.
 */
#include "session/StartPanel.h"

#include <fmt/format.h>

#include "engine/App.h"
#include "progression/AchievementManager.h"
#include "progression/BoostOffers.h"
#include "progression/LootboxManager.h"
#include "progression/Nicknames.h"
#include "progression/PlayerData.h"
#include "services/AnalyticManager.h"
#include "services/LocalizationManager.h"
#include "session/MenuCharacterSwitchBlock.h"
#include "session/MenuManager.h"
#include "session/NetworkManager.h"
#include "ui/AchievementRewardsPanel.h"
#include "ui/BoostPackPanelView.h"
#include "ui/BoostPanel.h"
#include "ui/Icons.h"
#include "ui/MenuPanel.h"
#include "ui/UiFactory.h"
#include "ui/ValuesBlock.h"

namespace doz {

namespace {
// Where the lootbox models stand on the start stage.
constexpr glm::vec3 kLootboxesOnStart{1.6f, 0.0f, 1.0f};
}  // namespace

void StartPanel::Build() {
  GameObject& root = gameObject();
  GameObject& values = UiFactory::Node(root, "ValuesBlock", Layout::At({0, 1}, {30, -30}, {600, 70}));
  values.AddComponent<ValuesBlock>().Build();

  GameObject& name = UiFactory::Node(root, "NameBlock", Layout::At({0.5f, 1}, {0, -30}, {700, 80}));
  _nickNameText = &UiFactory::AddText(name, "NickNameText", Layout::At({0, 0.5f}, {0, 0}, {480, 70}), "", 40);
  UiFactory::AddButton(name, "NameButton", Layout::At({1, 0.5f}, {0, 0}, {200, 70}), "changeName",
                       [this] { OnNameClick(); });
  GameObject& characters = UiFactory::Node(root, "CharacterSwitchBlock", Layout::At({0, 1}, {30, -130}, {540, 260}));
  _characterSwitch = &characters.AddComponent<MenuCharacterSwitchBlock>();
  _characterSwitch->Build(name);

  // The button gets an empty label of its own; the region's name goes into the separate text
  // below, which Refresh rewrites.
  Button& region = UiFactory::AddButton(
      root, "RegionButton", Layout::At({1, 1}, {-30, -30}, {300, 80}), "", [this] { OnRegionClick(); },
      UiColors::Frame);
  _regionText = &UiFactory::AddText(region.gameObject(), "RegionText", Layout::Stretch(4), "", 30);
  // Under the region: while no room service answers, what that means and what to do.
  _offlineText = &UiFactory::AddLocalizedText(root, "OfflineText", Layout::At({0.5f, 1}, {0, -130}, {760, 90}),
                                              "statusOffline", 26, UiColors::Bad)
                      .gameObject();
  // Hidden from the start; Update alone turns it on and off.
  _offlineText->SetActive(false);

  // The rows are 150 apart and 110 high, which leaves a gap of 40 between neighbours.
  auto play = [&](const char* n, const char* key, float y, std::function<void()> f) {
    UiFactory::AddButton(root, n, Layout::At({1, 0.5f}, {-60, y}, {520, 110}), key, std::move(f), UiColors::Accent, 40);
  };
  play("PracticeButton", "practiceButton", 300, [this] { OnPracticeClick(); });
  play("QuickJoinButton", "quickJoin", 150, [this] { OnJoinButtonClick(); });
  play("RoomListButton", "roomList", 0, [this] { OnRoomListClick(); });
  play("PrivateGameButton", "privateGame", -150, [this] { OnPrivateGameClick(); });

  // Buttons are 300 wide and placed 320 apart, so the next one in the row would start at x = 1630.
  // The button is returned for callers that must reach it later.
  auto bottom = [&](const char* n, const char* key, float x, std::function<void()> f) {
    return &UiFactory::AddButton(root, n, Layout::At({0, 0}, {x, 30}, {300, 100}), key, std::move(f));
  };
  bottom("ShopButton", "shopTitle", 30, [this] { OnShopClick(); });
  bottom("BoostsButton", "boostPanelTitle", 350, [this] { OnBoostsClick(); });
  bottom("AchievementsButton", "achievementsTitle", 670, [this] { OnAchievementsClick(); });
  bottom("SettingsButton", "settingsTitle", 990, [this] { OnSettingsClick(); });
  // Kept because RefreshLootboxButton hides it at a count of zero. Its label is empty since the
  // icon and the count text take that place.
  _lootboxesBtn = bottom("LootboxesButton", "", 1310, [this] { OnLootboxesClick(); });
  Image& box = UiFactory::AddImage(_lootboxesBtn->gameObject(), "Icon", Layout::At({0, 0.5f}, {10, 0}, {70, 70}),
                                   UiColors::White);
  Icons::Apply(box, Icons::Lootbox());
  _lootboxCountText =
      &UiFactory::AddText(_lootboxesBtn->gameObject(), "CountText", Layout::At({0, 0.5f}, {90, 0}, {200, 80}), "", 28);
}

void StartPanel::Show() {
  Panel::Show();
  App::CurrentScope scope(app());
  // Must come before Refresh, which puts the profile's name on the screen.
  EnsurePlayerName(app());
  if (MenuManager* menu = MenuManager::Instance()) menu->ShowStartModels();
  if (MenuCharacterSwitchBlock* characters = _characterSwitch.Get()) characters->Show();
  if (LootboxManager* lootboxes = LootboxManager::Instance()) {
    lootboxes->SetLootboxesScenePosition(kLootboxesOnStart);
    lootboxes->ShowLootboxes();
  }
  if (AnalyticManager* analytics = AnalyticManager::Instance()) analytics->ReportMenuProgressFunnel("StartPanelShown");
  Refresh();
  if (AchievementManager* achievements = AchievementManager::Instance()) {
    // The list is taken and handed to the rewards panel before the level-up, so the panel is given
    // the achievements as they stood on completion. The level-up does not depend on the panel: it
    // happens even when there is none to show. Refresh has already drawn the lootbox button by
    // then, so the button is brought up to date once more.
    std::vector<Achievement*> completed = achievements->GetCompleted();
    if (!completed.empty()) {
      MenuPanel* menu = MenuPanel::Instance();
      if (auto* rewards = menu ? dynamic_cast<AchievementRewardsPanel*>(menu->achievementRewardsPanel.Get()) : nullptr)
        rewards->ShowFor(completed);
      achievements->LevelUpAllCompleted();
      RefreshLootboxButton();
    }
  }
}

void StartPanel::Update() {
  NetworkManager* network = app().GetInstance<NetworkManager>();
  // An attempt still in progress does not count as offline, so the notice stays hidden while
  // connecting. Without a network manager it stays hidden too.
  bool offline = network && !network->IsServiceConnected() && !network->IsConnectingToMaster();
  // The object is touched only when its state differs, as this runs on each update.
  if (GameObject* t = _offlineText.Get(); t && t->activeSelf() != offline) t->SetActive(offline);
}

void StartPanel::Hide() {
  if (MenuManager* menu = MenuManager::Instance()) menu->HideStartModels();
  Panel::Hide();
}

void StartPanel::Refresh() {
  App::CurrentScope scope(app());
  if (Text* t = _nickNameText.Get()) t->SetText(PlayerData::PlayerName());
  if (NetworkManager* network = app().GetInstance<NetworkManager>(); network && _regionText) {
    std::string region = network->Region();
    // A region the table does not know leaves the text as it was.
    if (!region.empty() && LocalizationManager::Data().GetLocalizationItem(region))
      _regionText->SetText(LocalizationManager::GetText(region));
  }
  RefreshLootboxButton();
}

// With no lootboxes the whole button disappears; with three, its text is the localized title
// followed by ": 3". Called apart from Refresh where only the count may have changed.
void StartPanel::RefreshLootboxButton() {
  App::CurrentScope scope(app());
  int count = PlayerData::LootboxCount();
  if (Button* b = _lootboxesBtn.Get()) b->gameObject().SetActive(count > 0);
  if (Text* t = _lootboxCountText.Get())
    t->SetText(fmt::format("{}: {}", LocalizationManager::GetText("lootboxesCountTitle"), count));
}

// The action runs here only when no offer is shown. An offer panel that is found receives the
// action and this method returns, leaving it to that panel to continue. When the panel is missing
// or of another type, the switch is left by break and the action runs at the end, so a missing
// panel never blocks play.
void StartPanel::WithBoostOffer(const std::function<void()>& action) {
  App::CurrentScope scope(app());
  MenuPanel* menu = MenuPanel::Instance();
  switch (OfferBeforePlay()) {
    case PlayOffer::Proceed: action(); return;
    case PlayOffer::ShowBoostPacks:
      if (auto* packs = menu ? dynamic_cast<BoostPackPanelView*>(menu->boostPackPanel.Get()) : nullptr) {
        packs->ShowWithContinuation(action);
        return;
      }
      break;
    case PlayOffer::ShowSingleBoosts:
      if (auto* boosts = menu ? dynamic_cast<BoostPanel*>(menu->boostPanel.Get()) : nullptr) {
        boosts->ShowBeforePlay(action);
        return;
      }
      break;
  }
  action();
}

void StartPanel::OnJoinButtonClick() {
  WithBoostOffer([this] { QuickJoin(); });
}

// Begin takes the request, then what to do on success and on failure. Success replaces this screen
// with the lobby panel. Failure shows this screen again, which also refreshes it, and asks for a
// new connection if the service was lost meanwhile.
void StartPanel::QuickJoin() {
  App* a = &app();
  NetworkManager* network = app().GetInstance<NetworkManager>();
  bool started = _join.Begin(
      app(), JoinFlow::Success::JoinRoom, JoinFlow::Fail::JoinRandomFailed, [network] { network->JoinRandomRoom(); },
      [this] {
        Hide();
        if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->lobbyPanel);
      },
      [this, a] {
        Show();
        if (NetworkManager* nm = a->GetInstance<NetworkManager>(); nm && !nm->IsServiceConnected())
          nm->ConnectToService();
      });
  // An attempt that did not start is not reported to analytics.
  if (!started) return;
  App::CurrentScope scope(app());
  if (AnalyticManager* analytics = AnalyticManager::Instance()) analytics->ReportMenuProgressFunnel("ButtonConnect");
}

void StartPanel::OnRoomListClick() {
  // Hiding is part of the action, so this method does not take the start screen away until the
  // boost offer has let the action run.
  WithBoostOffer([this] {
    Hide();
    if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->roomListPanel);
  });
}

void StartPanel::OnPrivateGameClick() {
  WithBoostOffer([this] {
    Hide();
    if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->privateGamePanel);
  });
}

namespace {
// The panel is named by a pointer to member because the MenuPanel is looked up only at the click.
// It is checked before hiding, so without a menu the start screen stays rather than leaving
// nothing on display.
void SwitchTo(StartPanel& start, Ref<Panel> MenuPanel::*which, bool hideStart) {
  MenuPanel* menu = MenuPanel::Instance();
  if (!menu) return;
  if (hideStart) start.Hide();
  MenuPanel::ShowPanel(menu->*which);
}
}  // namespace

void StartPanel::OnPracticeClick() { SwitchTo(*this, &MenuPanel::practicePanel, true); }
void StartPanel::OnShopClick() { SwitchTo(*this, &MenuPanel::shopPanel, true); }
void StartPanel::OnBoostsClick() { SwitchTo(*this, &MenuPanel::boostPanel, true); }
void StartPanel::OnSettingsClick() { SwitchTo(*this, &MenuPanel::settingsPanel, true); }
void StartPanel::OnAchievementsClick() { SwitchTo(*this, &MenuPanel::achievementsPanel, true); }
// The name and region panels open with the start screen left showing, unlike the five above.
void StartPanel::OnNameClick() { SwitchTo(*this, &MenuPanel::namePanel, false); }
void StartPanel::OnRegionClick() { SwitchTo(*this, &MenuPanel::regionPanel, false); }
void StartPanel::OnLootboxesClick() {
  if (MenuManager* menu = MenuManager::Instance()) menu->ShowOpenLootboxHolder();
  if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->openLootboxPanel);
}

}  // namespace doz

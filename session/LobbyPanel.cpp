/*
 * Runs the lobby screen: it seats the room's players, shows who is ready and, on the master,
 * starts the game. Show clears the state and lets the master replace the room's LobbyManager
 * object; Update then polls until an instance exists and binds to it. After that, changes arrive
 * through OnPlayerStatusesUpdate and OnViewData, which both find a player's seat by id. Once
 * _isStarting is set, status updates are ignored until the next Show.
 */
#include "session/LobbyPanel.h"

#include <cmath>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/KeyValueStore.h"
#include "engine/net/RoomService.h"
#include "progression/AchievementManager.h"
#include "progression/LootboxManager.h"
#include "progression/PlayerData.h"
#include "services/AnalyticManager.h"
#include "session/LobbyManager.h"
#include "session/MenuManager.h"
#include "session/MyUtility.h"
#include "session/NetworkManager.h"
#include "ui/MenuPanel.h"
#include "ui/UiFactory.h"
#include "ui/UiPorts.h"

namespace doz {

// Null when there is no menu, when its lobby reference is empty or when that panel is of another
// type, so callers have to test the result.
LobbyPanel* LobbyPanel::Instance() {
  MenuPanel* menu = MenuPanel::Instance();
  return menu ? dynamic_cast<LobbyPanel*>(menu->lobbyPanel.Get()) : nullptr;
}

void LobbyPanel::Build(const std::string& minPlayersKey, const std::string& mostReadyKey) {
  GameObject& root = gameObject();
  UiFactory::AddLocalizedText(root, "Title", Layout::TopBand(30, 80), "lobbyTitle", 52);
  for (int i = 0; i < Seats; ++i) {
    // Cards stand 320 apart and are 290 wide, which leaves gaps of 30: seat 0 is at x = -800, seat
    // 1 at -480.
    GameObject& card = UiFactory::Node(root, "Seat" + std::to_string(i),
                                       Layout::Center(-800 + 320.0f * static_cast<float>(i), -120, 290, 220));
    card.AddComponent<Image>().SetColor(UiColors::Frame);
    SeatCard& c = _cards[static_cast<size_t>(i)];
    c.root = &card;
    c.nickName = &UiFactory::AddText(card, "NickNameText", Layout::TopBand(10, 60, 8), "", 28);
    c.emptySlot =
        &UiFactory::AddLocalizedText(card, "EmptySlot", Layout::Center(0, 0, 270, 60), "seatEmpty", 24, UiColors::Muted)
             .gameObject();
    c.readyMark = &UiFactory::AddLocalizedText(card, "ReadyMark", Layout::Center(0, -30, 270, 50), "ready", 30,
                                               UiColors::Good, true)
                       .gameObject();
    c.readyMark->SetActive(false);
    c.localMarker = &UiFactory::AddLocalizedText(card, "LocalMarker", Layout::At({0.5f, 0}, {0, 10}, {270, 40}), "you",
                                                 24, UiColors::Accent)
                         .gameObject();
    c.localMarker->SetActive(false);
  }
  // This text and the next share one position; OnPlayerStatusesUpdate shows one and hides the
  // other.
  _minPlayersText =
      &UiFactory::AddLocalizedText(root, "MinPlayersText", Layout::Center(0, 200, 1200, 60), minPlayersKey, 32)
           .gameObject();
  _mostReadyText =
      &UiFactory::AddLocalizedText(root, "MostReadyText", Layout::Center(0, 200, 1200, 60), mostReadyKey, 32)
           .gameObject();
  _readyButton = &UiFactory::AddButton(
      root, "ReadyButton", Layout::At({0.5f, 0}, {0, 60}, {480, 110}), "ready", [this] { OnReadyClicked(); },
      UiColors::Good, 44);
  // Takes the ready button's place at the bottom of the screen, so the two are switched in
  // opposite directions in Show and OnReadyClicked.
  _waitingIndicator = &UiFactory::AddLocalizedText(root, "WaitingIndicator", Layout::At({0.5f, 0}, {0, 60}, {900, 110}),
                                                   "waitingForPlayers", 36, UiColors::Muted)
                           .gameObject();
  _waitingIndicator->SetActive(false);
  // The master's choice: bots in the empty seats (on a program that has them).
  _fillBotsButton = &UiFactory::AddButton(
      root, "FillBotsButton", Layout::At({1, 0}, {-40, 40}, {460, 90}), "lobbyFillWithBots",
      [this] { OnFillBotsClicked(); }, UiColors::Accent, 30);
  _fillBotsButton->gameObject().SetActive(false);
  _fillBotsMessage =
      &UiFactory::AddText(root, "FillBotsMessage", Layout::At({1, 0}, {-40, 140}, {700, 60}), "", 26, UiColors::Bad);
  _fillBotsMessage->gameObject().SetActive(false);
  UiFactory::AddButton(
      root, "ExitButton", Layout::At({0, 0}, {40, 40}, {260, 90}), "exit", [this] { OnExitClicked(); }, UiColors::Bad);

  GameObject& block = UiFactory::Node(root, "PrivateGameBlock", Layout::At({1, 1}, {-30, -30}, {520, 230}));
  block.AddComponent<Image>().SetColor(UiColors::Frame);
  UiFactory::AddLocalizedText(block, "KeyTitle", Layout::TopBand(8, 44), "privateKeyTitle", 26, UiColors::Muted);
  _privateKeyText = &UiFactory::AddText(block, "PrivateKeyText", Layout::TopBand(56, 64), "", 48, UiColors::Accent);
  UiFactory::AddButton(block, "CopyButton", Layout::At({0, 0}, {16, 16}, {230, 80}), "copy",
                       [this] { OnCopyClicked(); });
  _publicButton = &UiFactory::AddButton(block, "PublicButton", Layout::At({1, 0}, {-16, 16}, {240, 80}), "makePublic",
                                        [this] { OnPublicClicked(); });
  _privateGameBlock = &block;
}

// Prepares the panel for a new room. The binding to the previous manager is dropped first, so
// Update looks for the new one and no old scene-loading event reaches this panel.
void LobbyPanel::Show() {
  Panel::Show();
  App::CurrentScope scope(app());
  _isLobbyManagerReady = false;
  _isStarting = false;
  _boundManager.Reset();
  _sceneLoading.Reset();
  MenuManager* menu = MenuManager::Instance();
  InterfaceModelsManager* stand = menu ? menu->_lobbyModels.Get() : nullptr;
  for (int i = 0; i < Seats; ++i) {
    // Without a menu manager or model stand the seat gets a null spot; code that uses a seat's
    // model therefore tests it first.
    _playerViews[static_cast<size_t>(i)] = LobbyPlayerView(stand ? stand->GetSpot(i) : nullptr);
    _playerViews[static_cast<size_t>(i)].Clear();
  }
  if (menu) menu->ShowLobbyModels();
  if (LootboxManager* lootboxes = LootboxManager::Instance()) lootboxes->HideLootboxes();
  if (Button* b = _readyButton.Get()) b->gameObject().SetActive(true);
  if (GameObject* w = _waitingIndicator.Get()) w->SetActive(false);

  NetworkManager* network = app().GetInstance<NetworkManager>();
  bool isPrivate = NetworkManager::IsPrivateRoom();
  if (GameObject* block = _privateGameBlock.Get()) block->SetActive(isPrivate);
  if (isPrivate) {
    if (Text* t = _privateKeyText.Get()) t->SetText(NetworkManager::PrivateKey());
    // Only the master is offered the switch to a public room; others in a private room see just
    // the key and the copy button.
    if (Button* b = _publicButton.Get()) b->gameObject().SetActive(network && network->IsMaster());
  }
  if (AnalyticManager* analytics = AnalyticManager::Instance()) analytics->ReportMenuProgressFunnel("LobbyPanelShown");

  auto& service = net::RoomService::Of(app());
  if (network && network->IsMaster() && service.InRoom()) {
    // A manager still registered from before is destroyed first, so the new lobby begins with an
    // empty ready table. Other clients do not create one; they wait for the master's object in
    // Update.
    if (LobbyManager* old = LobbyManager::Instance()) service.Destroy(old->gameObject());
    service.InstantiateRoomObject(LobbyManager::TemplateName, Vec3(0), Quat(1, 0, 0, 0));
  }
  // Seats the players already in the room without waiting for the manager; their ready marks
  // follow once Bind calls this again.
  OnPlayerStatusesUpdate();
}

void LobbyPanel::Hide() {
  Panel::Hide();
  if (MenuManager* menu = MenuManager::Instance()) menu->HideLobbyModels();
}

void LobbyPanel::Update() {
  if (Button* fill = _fillBotsButton.Get()) {
    NetworkManager* network = app().GetInstance<NetworkManager>();
    // Worked out anew each frame because the room, the master, the player count and the start can
    // all change while the panel is open. The button is touched only when the answer differs from
    // its present state.
    bool can = UiPorts::BotHost(app()) && network && network->InRoom() && network->IsMaster() && !_isStarting &&
               network->Players().size() < static_cast<size_t>(Seats);
    if (fill->gameObject().activeSelf() != can) fill->gameObject().SetActive(can);
  }
  if (_isLobbyManagerReady) return;
  // The manager is a networked object that can appear some time after Show, so it is polled for.
  // One that is already destroyed but still registered is passed over, or the panel would bind to
  // the object the master has just replaced.
  if (LobbyManager* manager = app().GetInstance<LobbyManager>(); manager && !manager->IsDestroyed()) Bind(*manager);
}

void LobbyPanel::Bind(LobbyManager& manager) {
  _sceneLoading = manager.SceneLoading.Subscribe([this] { OnSceneLoading(); });
  _isLobbyManagerReady = true;
  _boundManager = &manager;
  NetworkManager* network = app().GetInstance<NetworkManager>();
  // The master enters itself as not ready in the fresh table; entering clients are added by
  // OnPlayerEntered. This has to come before the update below, which logs an error for a seated
  // player without a status.
  if (network && network->IsMaster()) manager.SetStatus(network->LocalPlayerId(), false);
  manager.CmdSendViewData();
  OnPlayerStatusesUpdate();
}

// Compares ids on occupied seats only, so an empty seat never matches.
LobbyPlayerView* LobbyPanel::SeatOf(PlayerId id) {
  for (auto& seat : _playerViews)
    if (seat.IsActive && seat.PlayerIdOf() == id) return &seat;
  return nullptr;
}

LobbyPlayerView* LobbyPanel::FirstEmptySeat() {
  for (auto& seat : _playerViews)
    if (!seat.IsActive) return &seat;
  return nullptr;
}

// More than half of the entries, rounded up, must be ready, and at least two. 2 of 2 starts (2 >
// 1), 2 of 3 does not (1.5 rounds up to 2), 3 of 4 does (3 > 2), and 3 of 5 does not (2.5 rounds
// up to 3).
bool LobbyPanel::ShouldStart(int ready, int entries) {
  return ready >= 2 && ready > static_cast<int>(std::ceil(entries * 0.5));
}

// Brings the seats in line with the room's player list, then lets the master test the start rule.
// It can be called at any time and repeatedly: seated players keep their seats, and a hidden or
// starting panel returns at once.
void LobbyPanel::OnPlayerStatusesUpdate() {
  if (!IsShown() || _isStarting) return;
  NetworkManager* network = app().GetInstance<NetworkManager>();
  if (!network) return;
  LobbyManager* manager = _boundManager.Get();
  const std::vector<NetPlayer>& players = network->Players();
  for (const NetPlayer& p : players) {
    LobbyPlayerView* seat = SeatOf(p.ActorNumber);
    // A new player takes the first empty seat. When none is free, the player is skipped here but
    // still counts in the start rule through the status table.
    if (!seat && (seat = FirstEmptySeat())) seat->SetPlayer(p);
    if (!seat || !manager) continue;
    auto it = manager->PlayersStatus().find(p.ActorNumber);
    if (it == manager->PlayersStatus().end())
      app().Log().Error("Statuses count mismatch. No status for player " + p.NickName + ".");
    else if (it->second && seat->Model())
      seat->Model()->SetReady(true);
  }
  // Frees the seats of players who are no longer in the room's list.
  for (auto& seat : _playerViews) {
    if (!seat.IsActive) continue;
    bool present = false;
    for (const NetPlayer& p : players) present = present || p.ActorNumber == seat.PlayerIdOf();
    if (!present) seat.Clear();
  }
  bool few = players.size() < NetworkManager::MinPlayers;
  if (GameObject* t = _minPlayersText.Get()) t->SetActive(few);
  if (GameObject* t = _mostReadyText.Get()) t->SetActive(!few);

  // Only the master decides, and never alone in the room. Both numbers for the rule come from the
  // status table, not from the player list.
  if (!manager || !network->IsMaster() || players.size() <= 1) return;
  int ready = 0;
  for (auto& [id, r] : manager->PlayersStatus()) ready += r ? 1 : 0;
  // Starting has to be the last step, because it destroys the manager object whose table was read
  // above.
  if (ShouldStart(ready, static_cast<int>(manager->PlayersStatus().size()))) MasterStartGame();
}

// Applies a player's looks to the model in that player's seat. Looks can arrive before a status
// update has seated the sender, so the player is seated here if needed. With no free seat or no
// model they are dropped.
void LobbyPanel::OnViewData(PlayerId id, const std::vector<int32_t>& boosts,
                            const std::map<int32_t, std::string>& equipment) {
  NetworkManager* network = app().GetInstance<NetworkManager>();
  if (!network) return;
  LobbyPlayerView* seat = SeatOf(id);
  if (!seat) {
    const NetPlayer* player = network->GetPlayerById(id);
    // The player left while the looks were on the way.
    if (!player) return;
    if ((seat = FirstEmptySeat())) seat->SetPlayer(*player);
  }
  if (!seat || !seat->Model()) return;
  std::vector<BoostType> boostList;
  // Boost and slot numbers come from another client, so those outside the enum's range are skipped
  // before the cast; the remaining ones still apply.
  for (int32_t b : boosts)
    if (b >= 0 && b < BoostTypeCount) boostList.push_back(static_cast<BoostType>(b));
  std::map<ShopItemType, std::string> slots;
  for (auto& [slot, item] : equipment)
    if (slot >= 0 && slot < ShopItemTypeCount) slots[static_cast<ShopItemType>(slot)] = item;
  seat->Model()->UpdateView(boostList, slots);
}

// Before a manager is bound a press does nothing and the button stays. The ready status is not
// written here: it comes back through RpcUpdatePlayer, which is sent to this client as well.
void LobbyPanel::OnReadyClicked() {
  LobbyManager* manager = _boundManager.Get();
  if (!manager) return;
  manager->CmdSetReady();
  if (Button* b = _readyButton.Get()) b->gameObject().SetActive(false);
  if (GameObject* w = _waitingIndicator.Get()) w->SetActive(true);
}

void LobbyPanel::OnExitClicked() {
  if (NetworkManager* network = app().GetInstance<NetworkManager>()) network->LeaveRoom();
  Hide();
  if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->startPanel);
}

void LobbyPanel::OnFillBotsClicked() {
  IBotHost* host = UiPorts::BotHost(app());
  Text* message = _fillBotsMessage.Get();
  if (!host) return;
  Result<int> added = host->FillEmptySeats(app().Store().GetString(BotSkillKey, FirstBotSkill));
  if (message) {
    // The message shows only on failure, so a successful try also hides an earlier error. The
    // error text is used as a localization key.
    message->gameObject().SetActive(!added);
    if (!added) UiFactory::SetLocalizedKey(*message, added.Error());
  }
}

void LobbyPanel::OnCopyClicked() {
  App::CurrentScope scope(app());
  MyUtility::CopyToClipboard(NetworkManager::PrivateKey());
}

void LobbyPanel::OnPublicClicked() {
  // Hidden at once, so a second press cannot repeat the request.
  if (Button* b = _publicButton.Get()) b->gameObject().SetActive(false);
  if (NetworkManager* network = app().GetInstance<NetworkManager>()) network->MakeRoomPublic();
}

// Starts the game for the room, in a fixed order. The flag goes up first, so status updates set
// off by the later steps cannot start it twice. The announcement travels through the manager's
// view, so it is forced out before that object is destroyed. The local loading step follows, since
// the announcement skips the master, and the session manager starts the game last.
void LobbyPanel::MasterStartGame() {
  if (_isStarting) return;
  LobbyManager* manager = _boundManager.Get();
  NetworkManager* network = app().GetInstance<NetworkManager>();
  if (!manager || !network) return;
  _isStarting = true;
  manager->MasterScenePreLoad();
  network->SendNowForced();
  net::RoomService::Of(app()).Destroy(manager->gameObject());
  OnSceneLoading();
  network->MasterStartGame();
}

// Runs on the master directly and on the other clients through the manager's SceneLoading event.
// Setting the flag here stops those clients' status updates as well.
void LobbyPanel::OnSceneLoading() {
  App::CurrentScope scope(app());
  _isStarting = true;
  Hide();
  // Passes how far the lootbox count is below its maximum, so a full stock passes 0.
  if (AchievementManager* achievements = AchievementManager::Instance())
    achievements->ActivateAchievements(PlayerData::MaxLootboxCount - PlayerData::LootboxCount());
  if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->loadingPanel);
}

}  // namespace doz

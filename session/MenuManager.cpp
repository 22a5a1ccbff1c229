/*
 * Runs the menu scene: it opens the menu panel, retries a lost service connection and shows or
 * hides the model stands. Awake publishes the object both as the app's MenuManager and as the UI's
 * menu session, so panels can reach it through the port; OnDestroy withdraws both. Start then
 * opens the screens and may add the button for returning to a match. The stand methods share one
 * camera, which moves to the stand shown last, and showing one stand doesn't hide another.
 */
#include "session/MenuManager.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "progression/BoostOffers.h"
#include "progression/LootboxManager.h"
#include "session/MenuNotice.h"
#include "session/NetworkManager.h"
#include "session/RejoinOffer.h"
#include "ui/InterfaceModelSpot.h"
#include "ui/MenuPanel.h"
#include "ui/NoticePanel.h"
#include "ui/UiFactory.h"

namespace doz {

MenuManager* MenuManager::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<MenuManager>() : nullptr;
}

void MenuManager::Awake() {
  app().SetInstance<MenuManager>(this);
  UiPorts::Of(app()).menuSession = Ref<IMenuSession>(this);
}

void MenuManager::OnDestroy() {
  app().ClearInstance<MenuManager>(this);
  UiPorts& ports = UiPorts::Of(app());
  // The port is cleared only if it still points here, so a successor that has already registered
  // keeps its place.
  if (ports.menuSession == this) ports.menuSession.Reset();
}

// Without a network manager this reports not connected.
bool MenuManager::IsServiceConnected() const {
  NetworkManager* network = app().GetInstance<NetworkManager>();
  return network && network->IsServiceConnected();
}

InterfaceModelSpot* MenuManager::ShopModelSpot() const {
  InterfaceModelsManager* stand = _shopModels.Get();
  return stand ? stand->GetSpot() : nullptr;
}

void MenuManager::Start() {
  App::CurrentScope scope(app());
  // A new menu visit: the boost offer before play may come once more.
  ResetBoostOffer();
  // A full interval passes before the first retry from Update.
  _timer = _connectionCheckInterval;
  if (MenuPanel* menu = MenuPanel::Instance()) {
    menu->Show();
    MenuPanel::HidePanel(menu->loadingPanel);
    // What the last match left to say (it was lost while reconnecting).
    if (std::string due = MenuNotice::Of(app()).Take(); !due.empty())
      if (auto* notice = dynamic_cast<NoticePanel*>(menu->noticePanel.Get())) notice->ShowKey(due);
    OfferReturn(*menu);
  }
}

// Adds the button only when a return is pending and the start panel exists.
void MenuManager::OfferReturn(MenuPanel& menu) {
  // A game closed during a match, started again while its seat is held: the way back.
  if (!RejoinOffer::Pending(app())) return;
  Panel* start = menu.startPanel.Get();
  if (!start) return;
  App::BuildScope build(app());
  Button& button = UiFactory::AddButton(
      start->gameObject(), "ReturnToMatchButton", Layout::At({0.5f, 0}, {0, 300}, {640, 110}), "returnToMatch",
      [this] {
        App::CurrentScope scope(app());
        // Hidden before the attempt so it can't be pressed twice. It stays hidden if the return
        // fails, and the notice tells the player.
        if (GameObject* b = _returnButton.Get()) b->SetActive(false);
        if (!RejoinOffer::Return(app()))
          if (MenuPanel* m = MenuPanel::Instance())
            if (auto* notice = dynamic_cast<NoticePanel*>(m->noticePanel.Get())) notice->ShowKey(ReconnectFailedKey);
      },
      UiColors::Accent, 34);
  // The handler reads this reference when pressed, not when created, so setting it after AddButton
  // is early enough.
  _returnButton = &button.gameObject();
}

// The timer runs only while the client is neither connected nor connecting, and it is paused
// rather than reset in between. With an interval of 5, two seconds offline leave 3, and the next
// drop is retried after those 3.
void MenuManager::Update() {
  NetworkManager* network = app().GetInstance<NetworkManager>();
  if (!network || network->IsServiceConnected() || network->IsConnectingToMaster()) return;
  _timer -= app().Time().deltaTime();
  if (_timer <= 0) {
    network->ConnectToService();
    _timer = _connectionCheckInterval;
  }
}

// Copies the holder's position and rotation once; the camera doesn't follow it later. A missing
// stand, holder or camera leaves the view where it was.
void MenuManager::MoveCamera(InterfaceModelsManager* stand) {
  GameObject* cam = _mainCamTransform.Get();
  GameObject* holder = stand ? stand->CamPositionHolder() : nullptr;
  if (!cam || !holder) return;
  cam->transform().SetPositionAndRotation(holder->transform().position(), holder->transform().rotation());
}

void MenuManager::ShowStartModels() {
  InterfaceModelsManager* stand = _startModels.Get();
  if (!stand) return;
  stand->Enable(true);
  MoveCamera(stand);
  for (auto& spot : stand->spots)
    if (InterfaceModelSpot* s = spot.Get()) s->UpdateViewLocal();
}

void MenuManager::HideStartModels() {
  if (InterfaceModelsManager* stand = _startModels.Get()) stand->Enable(false);
}

void MenuManager::ShowShopModels() {
  InterfaceModelsManager* stand = _shopModels.Get();
  if (!stand) return;
  stand->Enable(true);
  MoveCamera(stand);
  if (InterfaceModelSpot* s = stand->GetSpot()) s->UpdateViewLocal();
}

void MenuManager::HideShopModels() {
  if (InterfaceModelsManager* stand = _shopModels.Get()) stand->Enable(false);
}

// Unlike the start and shop stands, the spots aren't refreshed here: the lobby's seats fill them
// through LobbyPlayerView.
void MenuManager::ShowLobbyModels() {
  InterfaceModelsManager* stand = _lobbyModels.Get();
  if (!stand) return;
  stand->Enable(true);
  MoveCamera(stand);
}

void MenuManager::HideLobbyModels() {
  if (InterfaceModelsManager* stand = _lobbyModels.Get()) stand->Enable(false);
}

// Spot and model share an index, 0 for the human and 1 for the monster. One spot is cleared as the
// other is filled, so the two don't stand there together.
void MenuManager::ShowHumanModel(bool human) {
  InterfaceModelsManager* stand = _startModels.Get();
  if (!stand) return;
  if (InterfaceModelSpot* h = stand->GetSpot(0)) human ? h->ShowModel(0) : h->Clear();
  if (InterfaceModelSpot* d = stand->GetSpot(1)) human ? d->Clear() : d->ShowModel(1);
}

// Must be paired with HideOpenLootboxHolder, which undoes the three steps; without it the menu
// camera stays inactive and the start panel hidden.
void MenuManager::ShowOpenLootboxHolder() {
  App::CurrentScope scope(app());
  if (GameObject* cam = _mainCamTransform.Get()) cam->SetActive(false);
  if (LootboxManager* lootboxes = LootboxManager::Instance()) lootboxes->ShowOpenLootboxHolder();
  if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::HidePanel(menu->startPanel);
}

void MenuManager::HideOpenLootboxHolder() {
  App::CurrentScope scope(app());
  if (GameObject* cam = _mainCamTransform.Get()) cam->SetActive(true);
  if (LootboxManager* lootboxes = LootboxManager::Instance()) lootboxes->HideOpenLootboxHolder();
  if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->startPanel);
}

}  // namespace doz

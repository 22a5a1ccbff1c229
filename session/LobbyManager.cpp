/*
 * Keeps this client's copy of the ready table and exchanges it, with the players' looks, by remote
 * calls. Awake registers the handlers and listens for players entering, players leaving and a
 * change of master; the Cmd methods send the local player's own state, which takes effect when the
 * handlers receive it. Changes from calls and room events end in NotifyPanel, which makes the
 * lobby screen read the table again.
 */
#include "session/LobbyManager.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "progression/BoostManager.h"
#include "progression/EquipmentPort.h"
#include "services/SoundAction.h"
#include "session/LobbyPanel.h"
#include "session/NetworkManager.h"

namespace doz {

void LobbyManager::RegisterTemplate(App& app) {
  app.Templates().Register(TemplateName, [](App& a) -> GameObject& {
    GameObject& go = a.CreateGameObject(TemplateName);
    // The view is added before the manager, whose Awake looks it up and registers nothing without
    // it.
    go.AddComponent<net::ReplicatedView>();
    go.AddComponent<LobbyManager>();
    return go;
  });
}

LobbyManager* LobbyManager::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<LobbyManager>() : nullptr;
}

net::ReplicatedView* LobbyManager::View() const { return GetComponent<net::ReplicatedView>(); }

void LobbyManager::Awake() {
  app().SetInstance<LobbyManager>(this);
  net::ReplicatedView* view = View();
  if (!view) {
    app().Log().Error("LobbyManager without a replicated view");
    return;
  }
  auto& service = net::RoomService::Of(app());
  using net::SenderRule;
  // Looks and ready states are each player's own to send.
  view->On<int32_t, std::vector<int32_t>, std::vector<int32_t>, std::vector<std::string>>(
      "RpcReceiveViewData", SenderRule::PlayerInArgument(0),
      [this](int32_t id, std::vector<int32_t> boosts, std::vector<int32_t> slots,
             std::vector<std::string> items) -> Result<void> {
        // Slots and items are paired by index, so lists of unequal length are refused before the
        // loop could read past the shorter one. If a slot number occurs twice, the later item
        // wins.
        if (slots.size() != items.size())
          return Failure(
              fmt::format("view data of player {} pairs {} slots with {} items", id, slots.size(), items.size()));
        std::map<int32_t, std::string> equipment;
        for (size_t i = 0; i < slots.size(); ++i) equipment[slots[i]] = items[i];
        PlayerViewUpdateEvent.Raise(id, boosts, equipment);
        if (LobbyPanel* panel = LobbyPanel::Instance()) panel->OnViewData(id, boosts, equipment);
        return Success();
      });
  view->On<int32_t, bool>("RpcUpdatePlayer", SenderRule::PlayerInArgument(0), [this](int32_t id, bool ready) {
    _playersStatus[id] = ready;
    NotifyPanel();
  });
  view->On<std::vector<int32_t>, std::vector<bool>>(
      "RpcSyncPlayersStatus", SenderRule::Master(),
      [this](const std::vector<int32_t>& ids, const std::vector<bool>& statuses) { SyncPlayersStatus(ids, statuses); });
  view->On<>("RpcScenePreLoad", SenderRule::Master(), [this] { SceneLoading.Raise(); });
  // The subscriptions are kept in a list that OnDestroy clears, so no room event calls into a
  // destroyed manager.
  _subscriptions.push_back(
      service.playerEntered.Subscribe([this](const rooms::PlayerRecord& p) { OnPlayerEntered(p.id); }));
  // The server says who left before who is master now: the new master checks
  // the start rule again once it is master.
  _subscriptions.push_back(service.masterSwitched.Subscribe([this](PlayerId) { NotifyPanel(); }));
  {
    App::CurrentScope scope(app());
    _subscriptions.push_back(
        NetworkManager::PlayerLeaveEvent().Subscribe([this](const NetPlayer& p) { OnPlayerLeft(p.ActorNumber); }));
  }
}

// Replaces the whole table instead of merging, so ids the master does not list disappear. Ids 3
// and 5 with true and false give 3 ready and 5 not ready. Lists of unequal length leave the old
// table as it was.
void LobbyManager::SyncPlayersStatus(const std::vector<int32_t>& ids, const std::vector<bool>& statuses) {
  if (ids.size() != statuses.size()) {
    app().Log().Error("Lobby: status table of {} ids and {} statuses; ignored", ids.size(), statuses.size());
    return;
  }
  _playersStatus.clear();
  for (size_t i = 0; i < ids.size(); ++i) _playersStatus[ids[i]] = statuses[i];
  NotifyPanel();
}

void LobbyManager::OnDestroy() {
  _subscriptions.clear();
  app().ClearInstance<LobbyManager>(this);
}

// Changes the local table only: nothing is sent and the screen is not told, so the caller has to
// refresh it.
void LobbyManager::SetStatus(PlayerId id, bool ready) { _playersStatus[id] = ready; }

// The newcomer is entered as not ready before the master copies the table, so the copy it receives
// includes itself. With player 1 ready and player 2 entering, the master sends ids 1, 2 and
// statuses true, false, to player 2 alone.
void LobbyManager::OnPlayerEntered(PlayerId id) {
  _playersStatus[id] = false;
  auto& service = net::RoomService::Of(app());
  if (service.Client().IsMaster())
    if (net::ReplicatedView* view = View()) {
      std::vector<int32_t> ids;
      std::vector<bool> statuses;
      for (auto& [pid, ready] : _playersStatus) {
        ids.push_back(pid);
        statuses.push_back(ready);
      }
      view->RPCTo(id, "RpcSyncPlayersStatus", ids, statuses);
    }
  if (auto* sound = GetComponent<SoundAction>()) sound->Play();
  NotifyPanel();
}

// Erasing the entry also lowers the count the start rule divides, so a departure can start the
// game: 3 ready of 5 is not enough, but 3 of 4 is.
void LobbyManager::OnPlayerLeft(PlayerId id) {
  _playersStatus.erase(id);
  NotifyPanel();
}

void LobbyManager::NotifyPanel() {
  App::CurrentScope scope(app());
  if (LobbyPanel* panel = LobbyPanel::Instance()) panel->OnPlayerStatusesUpdate();
}

void LobbyManager::CmdSendViewData() {
  net::ReplicatedView* view = View();
  if (!view) return;
  App::CurrentScope scope(app());
  std::vector<int32_t> boosts, slots;
  std::vector<std::string> items;
  for (BoostType b : BoostManager::GetActiveBoosts()) boosts.push_back(static_cast<int32_t>(b));
  if (IEquipment* equipment = IEquipment::Instance())
    for (int32_t s = 0; s < ShopItemTypeCount; ++s) {
      // Each slot is sent, worn or not, so both lists keep the same length, as the receiving
      // handler requires.
      const ShopItemData* item = equipment->GetSlotItem(static_cast<ShopItemType>(s));
      slots.push_back(s);
      items.push_back(item ? item->Id : "");
    }
  PlayerId self = net::RoomService::Of(app()).LocalPlayerId();
  view->Command("RpcReceiveViewData", net::RpcTarget::AllBuffered, self, boosts, slots, items);
}

void LobbyManager::CmdSetReady() {
  if (net::ReplicatedView* view = View())
    view->Command("RpcUpdatePlayer", net::RpcTarget::AllBuffered, net::RoomService::Of(app()).LocalPlayerId(), true);
}

// The master is left out of this call; its own panel runs the same loading step directly when it
// starts the game.
void LobbyManager::MasterScenePreLoad() {
  if (net::ReplicatedView* view = View()) view->RPC("RpcScenePreLoad", net::RpcTarget::Others);
}

}  // namespace doz

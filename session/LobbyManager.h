#pragma once
// The lobby's replicated object: the master creates it in the room, every
// client gets it. It carries the lobby's remote calls and the table of ready
// statuses by player id, and hands every change to the lobby screen.
#include <map>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "session/NetPlayer.h"

namespace doz {

class App;

namespace net {
class ReplicatedView;
}

class LobbyManager : public Component {
 public:
  static constexpr const char* TemplateName = "LobbyManager";
  // Builds the object's template: a replicated view and the manager.
  static void RegisterTemplate(App& app);

  static LobbyManager* Instance();

  // Raised on the non-master clients when the master announces the scene load.
  Event<> SceneLoading;
  // Declared for subscribers; changes reach the screen by direct calls.
  Event<> StatusUpdateEvent;
  Event<PlayerId, const std::vector<int32_t>&, const std::map<int32_t, std::string>&> PlayerViewUpdateEvent;

  void Awake() override;
  void OnDestroy() override;

  const std::map<PlayerId, bool>& PlayersStatus() const { return _playersStatus; }
  void SetStatus(PlayerId id, bool ready);

  // This client's looks (running boosts, worn items) to everybody, buffered.
  void CmdSendViewData();
  // This client's player is ready (there is no way back).
  void CmdSetReady();
  void MasterScenePreLoad();
  net::ReplicatedView* View() const;

 private:
  void OnPlayerEntered(PlayerId id);
  void OnPlayerLeft(PlayerId id);
  void NotifyPanel();
  void SyncPlayersStatus(const std::vector<int32_t>& ids, const std::vector<bool>& statuses);

  std::map<PlayerId, bool> _playersStatus;
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz

#include "match/MatchEnd.h"

#include "engine/App.h"
#include "engine/net/RoomService.h"
#include "session/NetworkManager.h"
#include "session/PlayerManager.h"

namespace doz {

MatchEnd* MatchEnd::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<MatchEnd>() : nullptr;
}

void MatchEnd::Awake() {
  app().SetInstance<MatchEnd>(this);
  _reward.onHidden = [this] {
    App::CurrentScope scope(app());
    if (NetworkManager* network = NetworkManager::Instance())
      network->LeaveRoom();
    else if (net::RoomService::Of(app()).InRoom())
      net::RoomService::Of(app()).Client().LeaveRoom();
  };
}

void MatchEnd::Start() {
  if (PlayerManager* roster = PlayerManager::Instance())
    _subscriptions.push_back(roster->MatchEnded.Subscribe([this] { OnMatchEnded(); }));
  // Lines that arrive after the boards opened are shown too.
  if (PlayerManager* roster = PlayerManager::Instance())
    _subscriptions.push_back(roster->ScoresChanged.Subscribe([this] {
      if (_shown)
        if (PlayerManager* r = PlayerManager::Instance()) _boards = r->GetLeaderboardInfo();
    }));
}

void MatchEnd::OnDestroy() {
  _subscriptions.clear();
  app().ClearInstance<MatchEnd>(this);
}

void MatchEnd::OnMatchEnded() {
  if (_shown) return;
  _shown = true;
  if (PlayerManager* roster = PlayerManager::Instance()) _boards = roster->GetLeaderboardInfo();
}

void MatchEnd::ShowReward() {
  if (_rewardOnScreen) {
    app().Log().Info("The reward is paid on the reward panel");
    return;
  }
  if (!_shown || _rewardOpened) return;
  _rewardOpened = true;
  App::CurrentScope scope(app());
  PlayerManager* roster = PlayerManager::Instance();
  if (!roster) return;
  _reward.Open(roster->MoneyReward(), roster->ExpReward(), roster->DoubleRewardMulti());
}

bool MatchEnd::ClaimRewardForScreen() {
  if (_rewardOpened) return false;
  _rewardOpened = true;
  return true;
}

}  // namespace doz

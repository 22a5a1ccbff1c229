/*
 * Fixes the leaderboard when the roster reports the match's end, and opens the reward at most
 * once. Start subscribes to the roster, OnMatchEnded copies the lines, and later score changes
 * refresh that copy. ShowReward goes through OpenReward and leaves the room when the reward is
 * hidden.
 */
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
  _reward = &gameObject().AddComponent<MatchReward>();
}

void MatchEnd::LeaveRoom() {
  App::CurrentScope scope(app());
  if (NetworkManager* network = NetworkManager::Instance())
    network->LeaveRoom();
  else if (net::RoomService::Of(app()).InRoom())
    net::RoomService::Of(app()).Client().LeaveRoom();
}

void MatchEnd::Start() {
  if (PlayerManager* roster = PlayerManager::Instance())
    _subscriptions.push_back(roster->MatchEnded.Subscribe([this] { OnMatchEnded(); }));
  // Lines that arrive after the boards opened are shown too.
  if (PlayerManager* roster = PlayerManager::Instance())
    _subscriptions.push_back(roster->ScoresChanged.Subscribe([this] {
      // Score changes during play are ignored; OnMatchEnded takes the first copy.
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

MatchReward* MatchEnd::OpenReward() {
  MatchReward* reward = _reward.Get();
  if (!reward || _rewardOpened) return nullptr;
  App::CurrentScope scope(app());
  PlayerManager* roster = PlayerManager::Instance();
  if (!roster) return nullptr;
  // Marked only once a roster was found, so a call made without one can be repeated later.
  _rewardOpened = true;
  reward->Open(roster->MoneyReward(), roster->ExpReward(), roster->DoubleRewardMulti());
  return reward;
}

void MatchEnd::ShowReward() {
  if (!_shown) return;
  // Null if the reward was already opened elsewhere; then no subscription is made here, and
  // leaving is up to whoever opened it.
  MatchReward* reward = OpenReward();
  if (!reward) return;
  _leaveOnPaid = reward->Hidden.Subscribe([this] { LeaveRoom(); });
}

}  // namespace doz

#pragma once
// The end of the match on this client: once the roster says the end boards
// are due, the boards' lines are fixed. The match reward (MatchReward, on this
// object) is the one reward of the match: it opens once per match with the
// roster's amounts, for whoever asks first (the reward panel after the
// boards' continue, through the match display's port, or ShowReward on a
// client without screens), and pays once through the plain or the doubled
// path.
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "progression/MatchReward.h"
#include "session/WireTypes.h"

namespace doz {

class MatchEnd : public Component {
 public:
  static MatchEnd* Instance();

  // The match's reward; null only before Awake.
  MatchReward* Reward() const { return _reward.Get(); }
  bool IsShown() const { return _shown; }
  const std::vector<PlayerLeaderboardInfo>& Boards() const { return _boards; }
  // Opens the reward with the roster's amounts: the reward, or null once it
  // was opened (the reward opens once per match) or without a roster.
  MatchReward* OpenReward();
  // A client without screens, once the boards are due: opens the reward, and
  // paying it leaves the room, which takes the client back to the menu.
  void ShowReward();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnMatchEnded();
  void LeaveRoom();
  Ref<MatchReward> _reward;
  bool _shown = false;
  bool _rewardOpened = false;
  Subscription _leaveOnPaid;
  std::vector<PlayerLeaderboardInfo> _boards;
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz

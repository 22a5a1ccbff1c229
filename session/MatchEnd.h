#pragma once
// The end of the match on this client: once the roster says the end boards
// are due, the boards' lines are fixed, the reward panel opens with the
// roster's amounts (MatchReward, paid through the plain or the doubled path),
// and closing it leaves the room, which takes the client back to the menu.
// The reward opens once per match, whatever raised the end.
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "progression/MatchReward.h"
#include "session/WireTypes.h"

namespace doz {

class MatchEnd : public Component {
 public:
  static MatchEnd* Instance();

  MatchReward& Reward() { return _reward; }
  bool IsShown() const { return _shown; }
  const std::vector<PlayerLeaderboardInfo>& Boards() const { return _boards; }
  // The game-over panel closed: the reward panel opens.
  void ShowReward();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnMatchEnded();
  MatchReward _reward;
  bool _shown = false;
  bool _rewardOpened = false;
  std::vector<PlayerLeaderboardInfo> _boards;
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz

#pragma once
// The end of the match on this client: once the roster says the end boards
// are due, the boards' lines are fixed, the reward panel opens with the
// roster's amounts (MatchReward, paid through the plain or the doubled path),
// and closing it leaves the room, which takes the client back to the menu.
// The reward opens once per match, whatever raised the end, and is paid by
// one path: on a client that shows its screens the reward panel pays (the
// boards' continue claims the reward for it), on any other client
// MatchReward here does (ShowReward).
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
  // A headless client's end: the reward opens here. Refused where the screens pay.
  void ShowReward();
  // This client pays through its reward panel (set by the screens when they start).
  void SetRewardOnScreen(bool onScreen) { _rewardOnScreen = onScreen; }
  bool IsRewardOnScreen() const { return _rewardOnScreen; }
  // The reward panel asks to open: true once per match, and never after ShowReward.
  bool ClaimRewardForScreen();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnMatchEnded();
  MatchReward _reward;
  bool _shown = false;
  bool _rewardOpened = false;
  bool _rewardOnScreen = false;
  std::vector<PlayerLeaderboardInfo> _boards;
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz

#pragma once
// The match reward on screen: the normal offer (with the boosts' bonus in
// green) and the doubled offer for a rewarded video, of the reward the match
// owns (MatchReward, opened by the match end). Either pays once, through the
// reward, and closes the panel, which tells the match display to leave the
// room.
#include "engine/Event.h"
#include "engine/Ref.h"
#include "progression/MatchReward.h"
#include "ui/Panel.h"

namespace doz {

class Button;
class Text;

class GameRewardPanel : public Panel {
 public:
  void Build();
  // Shows an open reward and pays through it.
  void ShowReward(MatchReward& reward);
  void Refresh() override;

  void OnNormalButton();
  void OnDoubleButton();
  // Raised once the panel has paid and closed.
  Event<> Closed;
  MatchReward* Reward() const { return _reward.Get(); }

 private:
  void OnPaid();
  Ref<MatchReward> _reward;
  Subscription _paid;
  Ref<Text> _normalMoneyText, _normalExpText, _doubleMoneyText, _doubleExpText;
  Ref<Button> _normalButton, _doubleButton;
  Ref<GameObject> _doubleOffer;
};

}  // namespace doz

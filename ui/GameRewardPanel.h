#pragma once
// The match reward: the normal offer (with the boosts' bonus in green) and
// the doubled offer for a rewarded video. Either pays once and closes the
// panel, which tells the match display to leave the room.
#include <functional>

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
  // Opens with the roster's amounts and multiplier.
  void ShowReward(int moneyReward, int expReward, float doubleRewardMulti);
  void Refresh() override;

  void OnNormalButton();
  void OnDoubleButton();
  // Raised once the panel has paid and closed.
  Event<> Closed;
  MatchReward* Reward() const { return _reward.Get(); }

 private:
  void OnPaid();
  Ref<MatchReward> _reward;
  Ref<Text> _normalMoneyText, _normalExpText, _doubleMoneyText, _doubleExpText;
  Ref<Button> _normalButton, _doubleButton;
  Ref<GameObject> _doubleOffer;
};

}  // namespace doz

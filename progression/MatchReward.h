#pragma once
// The match reward of the reward panel: the amounts fixed when it opens, the
// two offers' texts (the boost bonus in green markup) and both ways to pay.
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "services/IShowAd.h"

namespace doz {

class MatchReward : public Component, public IShowAd {
 public:
  // moneyReward/expReward come from the roster; boosts are looked at here only.
  void Open(int moneyReward, int expReward, float doubleRewardMulti);

  int MoneyReward() const { return _moneyReward; }
  int DoubleMoney() const;
  int DoubleExp() const;
  std::string NormalMoneyText() const { return WithBonus(_moneyReward, _boostMoney); }
  std::string NormalExpText() const { return WithBonus(_expReward, _boostExp); }
  std::string DoubleMoneyText() const { return std::to_string(DoubleMoney()); }
  std::string DoubleExpText() const { return std::to_string(DoubleExp()); }

  void OnNormalButton();
  // Asks for a rewarded video when the ads front exists; nothing otherwise.
  void OnDoubleButton();
  void OnAdShown() override;

  bool IsOpen() const { return _open; }
  // Raised once it paid and closed.
  Event<> Hidden;

 private:
  static std::string WithBonus(int amount, int bonus);
  void Pay(int money, int exp, int chance);

  int _moneyReward = 0;
  int _expReward = 0;
  int _boostMoney = 0;
  int _boostExp = 0;
  float _multi = 1.0f;
  bool _open = false;
};

}  // namespace doz

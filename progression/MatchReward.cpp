/*
 * Fixes the amounts of a match reward when the panel opens and pays them into the profile once.
 * Open stores the base amounts and boost bonuses, from which both offers are computed. The normal
 * button pays at once, while the double button only requests a video, and OnAdShown pays when it
 * is called back.
 */
#include "progression/MatchReward.h"

#include <fmt/format.h>

#include "progression/BoostManager.h"
#include "progression/PlayerData.h"
#include "services/AdsManager.h"

namespace doz {

void MatchReward::Open(int moneyReward, int expReward, float doubleRewardMulti) {
  _moneyReward = moneyReward;
  _expReward = expReward;
  _multi = doubleRewardMulti;
  // An active boost adds the base amount again, so 100 becomes 100 plus a bonus of 100.
  _boostMoney = BoostManager::HasBoost(BoostType::Money) ? _moneyReward : 0;
  _boostExp = BoostManager::HasBoost(BoostType::Exp) ? _expReward : 0;
  _open = true;
}

int MatchReward::DoubleMoney() const {
  // The multiplier covers the bonus too, and the cast drops the fraction: 1.5 times 101 gives 151.
  return static_cast<int>(_multi * static_cast<float>(_moneyReward + _boostMoney));
}
int MatchReward::DoubleExp() const { return static_cast<int>(_multi * static_cast<float>(_expReward + _boostExp)); }

std::string MatchReward::WithBonus(int amount, int bonus) {
  std::string text = std::to_string(amount);
  if (bonus > 0) text += fmt::format(" <color=green>+{}</color>", bonus);
  return text;
}

void MatchReward::Pay(int money, int exp, int chance) {
  // Each path pays once and closes the panel.
  if (!_open) return;
  // Cleared before the setters raise their events, so a listener calling back in cannot pay twice.
  _open = false;
  {
    // The money, the experience (with its levels) and the chance are one change.
    auto change = PlayerData::BeginChange();
    PlayerData::SetMoney(PlayerData::Money() + money);
    PlayerData::SetExperience(PlayerData::Experience() + exp);
    PlayerData::SetDovedozozChance(PlayerData::DovedozozChance() + chance);
  }
  Hidden.Raise();
}

void MatchReward::OnNormalButton() { Pay(_moneyReward + _boostMoney, _expReward + _boostExp, 1); }

void MatchReward::OnDoubleButton() {
  if (!_open) return;
  if (AdsManager* ads = AdsManager::Instance()) ads->ShowRewardedVideo(this);
}

void MatchReward::OnAdShown() { Pay(DoubleMoney(), DoubleExp(), 2); }

}  // namespace doz

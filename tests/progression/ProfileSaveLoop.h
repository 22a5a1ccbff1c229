#pragma once
// The loop of profile changes that profile_save_child runs until it is killed,
// and the states it passes through, for the kill test to check against.
// Round i pays a match reward (money, experience with its level-ups, chance
// +1); every odd round then buys the next item of a catalogue of its own.
#include <fmt/format.h>

#include <string>

#include "engine/App.h"
#include "progression/MatchReward.h"
#include "progression/PlayerData.h"
#include "progression/ShopRules.h"

namespace doz::test::save_loop {

constexpr int kStartMoney = 600;
constexpr int kRewardMoney = 120;
constexpr int kItems = 400;

// Grants of several sizes, so that some cross two levels at once.
inline int Grant(int round) {
  constexpr int kGrants[] = {700, 2500, 300, 4100, 999};
  return kGrants[round % 5];
}
inline std::string ItemId(int n) { return fmt::format("loopItem{:03}", n); }
inline int Price(int n) { return 50 + (n % 7) * 10; }
// Purchases made by the end of `rounds` whole rounds.
inline int PurchasesAfter(int rounds) { return std::min(rounds / 2, kItems); }

// The catalogue the child buys from: kItems hats, none owned at first.
inline std::string CatalogueJson() {
  std::string items;
  for (int n = 0; n < kItems; ++n)
    items += fmt::format("{}{{\"Id\":\"{}\",\"ItemType\":\"Hat\",\"Price\":{}}}", n ? "," : "", ItemId(n), Price(n));
  return "{\"Items\":[" + items + "]}";
}
inline const char* DefaultStatesJson() { return R"({"ItemStates":[]})"; }

// One round on the current App's profile.
inline void RunRound(int round) {
  GameObject& panel = App::Current().CreateGameObject("MatchReward");
  auto& reward = panel.AddComponent<MatchReward>();
  reward.Open(kRewardMoney, Grant(round), 2.0f);
  reward.OnNormalButton();
  App::Current().Destroy(panel);
  int item = round / 2;
  if (round % 2 == 1 && item < kItems) {
    ShopScreen shop;
    shop.OpenCategory(ShopItemType::Hat);
    shop.SelectOffer(ItemId(item));
    shop.Confirm();
  }
}

// A profile as the checks see it.
struct Profile {
  int money = kStartMoney;
  int level = 0;
  int experience = 0;
  int chance = 0;
  int purchases = 0;
  bool operator==(const Profile&) const = default;
};

// The level rule, independent of PlayerData: the threshold of the level held
// when a grant arrives is subtracted for each level it gives.
inline void SetExperience(Profile& p, int value) {
  p.experience = value;
  int need = 1000 * (p.level + 1);
  if (value - need >= 0) {
    SetExperience(p, value - need);
    p.level += 1;
  }
}

// The state after `rounds` whole rounds and `purchases` items bought.
inline Profile Expected(int rounds, int purchases) {
  Profile p;
  for (int r = 0; r < rounds; ++r) {
    p.money += kRewardMoney;
    SetExperience(p, p.experience + Grant(r));
    p.chance += 1;
  }
  for (int n = 0; n < purchases; ++n) p.money -= Price(n);
  p.purchases = purchases;
  return p;
}

inline std::string Describe(const Profile& p) {
  return fmt::format("money {} level {} experience {} chance {} purchases {}", p.money, p.level, p.experience, p.chance,
                     p.purchases);
}

}  // namespace doz::test::save_loop

// The progression assets read at start-up (chosen at build time): the
// achievement parameters "AchievementData" (FUZZ_ACHIEVEMENTS) and the
// lootbox prize list "LootboxRewards" (FUZZ_LOOTBOX).
#include "FuzzJson.h"
#include "progression/AchievementManager.h"
#include "progression/RewardItem.h"

namespace {
using fuzz::Check;
using nlohmann::json;

// Looks for the key first because operator[] on a const json must not be given a missing key.
// Callers have already made sure that `e` is an object.
bool SameIntMember(const json& e, const char* key, int64_t read) {
  return e.contains(key) && fuzz::SameInt(e[key], read);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  json j = fuzz::ParseLikeResources(data, size);
  if (j.is_discarded()) return 0;
  // Fetched before the read because the counts below are exact: an error captured for an earlier
  // input would break them.
  doz::Logger& log = fuzz::QuietLog();
#if defined(FUZZ_ACHIEVEMENTS)
  const char* listKey = "Achievements";
  auto read = doz::AchievementDataFromJson(j, log);
#elif defined(FUZZ_LOOTBOX)
  const char* listKey = "Rewards";
  auto read = doz::RewardsFromJson(j, log);
#endif
  bool hasList = j.is_object() && j.contains(listKey) && j[listKey].is_array();
  size_t entries = hasList ? j[listKey].size() : 0;
  if (!hasList) Check(read.empty() && fuzz::Errors(log) == 1);
  // Nothing is made up, and every entry left out says so.
  Check(read.size() <= entries);
  // A missing list accounts for one error itself, hence `!hasList`. With 5 entries of which 2 are
  // refused, 3 + 2 == 5 + 0; with no list, 0 + 1 == 0 + 1.
  Check(read.size() + fuzz::Errors(log) == entries + !hasList);

  // Entries are read in order: each result is the next entry that reads as it.
  size_t next = 0;
  // `next` only moves forward, so the results must be a subsequence of the entries. For good,
  // broken, good it takes entry 0, skips 1, takes 2 and ends at 3.
  for (const auto& r : read) {
    auto readsAs = [&](const json& e) {
      if (!e.is_object()) return false;
#if defined(FUZZ_ACHIEVEMENTS)
      return fuzz::Str(e, "Type") == std::string(doz::AchievementTypeName(r.achieveType)) &&
             SameIntMember(e, "BaseAmount", r.baseAmount) && SameIntMember(e, "MaxLevel", r.maxLevel) &&
             fuzz::Str(e, "Icon") == r.icon && fuzz::Str(e, "TaskLocKey") == r.taskLocalizationKey &&
             r.baseAmount >= 1 && r.maxLevel >= 1;
#elif defined(FUZZ_LOOTBOX)
      if (!SameIntMember(e, "Weight", r->weight) || fuzz::Str(e, "Sprite") != r->sprite || r->weight < 0) return false;
      std::string kind = fuzz::Str(e, "Kind");
      // The concrete class picks which members to compare. A reward of none of these classes
      // matches no entry, so the scan runs out and the check after it aborts.
      if (auto* money = dynamic_cast<const doz::RewardMoney*>(r.get()))
        return kind == "Money" && SameIntMember(e, "Amount", money->Amount()) && money->Amount() >= 0;
      if (auto* cloth = dynamic_cast<const doz::RewardCloth*>(r.get()))
        return kind == "Cloth" && !cloth->Id().empty() && fuzz::Str(e, "ShopItemId") == cloth->Id();
      if (auto* boost = dynamic_cast<const doz::RewardBoost*>(r.get()))
        return kind == "Boost" && fuzz::Str(e, "NameLocKey") == boost->NameLocalizationKey() &&
               doz::ParseBoostType(fuzz::Str(e, "Boost")) == boost->Boost();
      return false;
#endif
    };
    while (next < entries && !readsAs(j[listKey][next])) ++next;
    Check(next < entries);
    ++next;
  }
  return 0;
}

/*
 * Maps typed profile calls to keyed reads and writes in the current App's store, supplying a
 * default when a key is absent. Setters write and then flush; an open BeginChange() scope holds
 * the commits back until it ends. The money, experience and level setters also raise an event
 * after writing, so listeners that read the profile see the new value. Experience drives the
 * level: SetExperience and CheckLevelUp call each other until the remainder is below the
 * threshold. An App must be current for these calls, because the store, the events and the log are
 * all reached through it.
 */
#include "progression/PlayerData.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/KeyValueStore.h"
#include "engine/WallClock.h"

namespace doz {

namespace {
struct PlayerDataEvents {
  Event<> money;
  Event<> exp;
  Event<> level;
};
// Created on first use and held by the App, so each client has its own events and listeners of one
// do not hear another.
PlayerDataEvents& Events() { return App::Current().Services().GetOrEmplace<PlayerDataEvents>(); }

// These strings are the stored format: changing one makes existing profiles fall back to that
// getter's default. Some differ from the method names, such as "ExpLevel" for the level.
const std::string kPlayerName = "PlayerName";
const std::string kIsNameSet = "IsNameSet";
const std::string kIsLanguageSelected = "IsLanguageSelected";
const std::string kLanguage = "Language";
const std::string kLookSense = "LookSense";
const std::string kInvertLook = "InvertLook";
const std::string kIsRated = "IsRated";
const std::string kIsRegionSelected = "IsRegionSelected";
const std::string kRegionSelected = "RegionSelected";
const std::string kDovedozozChance = "DovedozozChance";
const std::string kShopOpened = "ShopOpened";
const std::string kIsDovedozozShown = "IsDovedozozShown";
const std::string kIsMaskHistory = "IsMaskHistory";
const std::string kIsLiftPartHistory = "IsLiftPartHistory";
const std::string kMoney = "Money";
const std::string kLevel = "ExpLevel";
const std::string kExperience = "Experience";
const std::string kLootboxOpenTime = "LootboxOpenTime";
const std::string kLootboxCount = "LootboxCount";

// The store logs a refused commit with its reason and keeps the writes pending
// for the next save; the profile's setters have no caller to tell.
void Flush(KeyValueStore& store) { (void)store.Save(); }
}  // namespace

KeyValueStore& PlayerData::Store() { return App::Current().Store(); }
KeyValueStore::Batch PlayerData::BeginChange() { return KeyValueStore::Batch(Store()); }

Event<>& PlayerData::MoneyChangedEvent() { return Events().money; }
Event<>& PlayerData::ExpChangedEvent() { return Events().exp; }
Event<>& PlayerData::LevelChangedEvent() { return Events().level; }

bool PlayerData::ReadFlag(const std::string& key) { return Store().GetInt(key, 0) == 1; }
void PlayerData::WriteFlag(const std::string& key, bool value) { WriteInt(key, value ? 1 : 0); }
void PlayerData::WriteInt(const std::string& key, int value) {
  Store().SetInt(key, value);
  Flush(Store());
}
void PlayerData::WriteString(const std::string& key, const std::string& value) {
  Store().SetString(key, value);
  Flush(Store());
}

// A missing key quietly gives the minimum date, the normal state of a new profile; only text that
// is present but unparsable is logged.
DateTime PlayerData::ReadDateTime(const std::string& key) {
  if (!Store().HasKey(key)) return DateTime::MinValue();
  std::string text = Store().GetString(key, "");
  if (auto moment = ParseDateTime(text)) return *moment;
  App::Current().Log().Error("Stored date-time \"{}\" under {} cannot be read; using the minimum date", text, key);
  return DateTime::MinValue();
}
void PlayerData::WriteDateTime(const std::string& key, DateTime moment) { WriteString(key, FormatDateTime(moment)); }

std::string PlayerData::PlayerName() { return Store().GetString(kPlayerName, "Anon"); }
void PlayerData::SetPlayerName(const std::string& value) { WriteString(kPlayerName, value); }
bool PlayerData::IsNameSet() { return ReadFlag(kIsNameSet); }
void PlayerData::SetIsNameSet(bool value) { WriteFlag(kIsNameSet, value); }
bool PlayerData::IsLanguageSelected() { return ReadFlag(kIsLanguageSelected); }
void PlayerData::SetIsLanguageSelected(bool value) { WriteFlag(kIsLanguageSelected, value); }
int PlayerData::Language() { return Store().GetInt(kLanguage, static_cast<int>(LanguageCode::English)); }
void PlayerData::SetLanguage(int code) { WriteInt(kLanguage, code); }
float PlayerData::LookSense() { return Store().GetFloat(kLookSense, 1.0f); }
void PlayerData::SetLookSense(float value) {
  Store().SetFloat(kLookSense, value);
  Flush(Store());
}

// Unlike ReadFlag, any non-zero stored value counts as true here, not just 1.
bool PlayerData::InvertLook() { return Store().GetInt(kInvertLook, 0) != 0; }
void PlayerData::SetInvertLook(bool value) {
  Store().SetInt(kInvertLook, value ? 1 : 0);
  Flush(Store());
}
void PlayerData::SetIsRated(bool value) { WriteFlag(kIsRated, value); }
void PlayerData::SetIsRegionSelected(bool value) { WriteFlag(kIsRegionSelected, value); }
void PlayerData::SetRegionSelected(const std::string& region) { WriteString(kRegionSelected, region); }
int PlayerData::DovedozozChance() { return Store().GetInt(kDovedozozChance, 0); }
void PlayerData::SetDovedozozChance(int value) { WriteInt(kDovedozozChance, value); }
void PlayerData::SetIsShopOpened(bool value) { WriteFlag(kShopOpened, value); }
bool PlayerData::IsDovedozozShown() { return ReadFlag(kIsDovedozozShown); }
void PlayerData::SetIsDovedozozShown(bool value) { WriteFlag(kIsDovedozozShown, value); }
bool PlayerData::IsMaskHistory() { return ReadFlag(kIsMaskHistory); }
void PlayerData::SetIsMaskHistory(bool value) { WriteFlag(kIsMaskHistory, value); }
bool PlayerData::IsLiftPartHistory() { return ReadFlag(kIsLiftPartHistory); }
void PlayerData::SetIsLiftPartHistory(bool value) { WriteFlag(kIsLiftPartHistory, value); }

// A profile with no stored money starts with 600; nothing is written until the first SetMoney.
int PlayerData::Money() { return Store().GetInt(kMoney, 600); }
void PlayerData::SetMoney(int value) {
  WriteInt(kMoney, value);
  MoneyChangedEvent().Raise();
}

int PlayerData::Level() { return Store().GetInt(kLevel, 0); }
// The scope commits the new level together with the cleared shop-opened flag, so each level change
// marks the shop as not opened.
void PlayerData::SetLevel(int value) {
  auto change = BeginChange();
  WriteInt(kLevel, value);
  LevelChangedEvent().Raise();
  SetIsShopOpened(false);
}

int PlayerData::Experience() { return Store().GetInt(kExperience, 0); }
void PlayerData::SetExperience(int value) {
  // The experience taken and the levels given for it are one change.
  auto change = BeginChange();
  // Must come before CheckLevelUp, whose nested SetExperience overwrites this value with the
  // remainder; written afterwards, it would bring back the experience already spent.
  WriteInt(kExperience, value);
  CheckLevelUp(value);
  // Raised once per nested call, innermost first, and still inside the change. The innermost one
  // fires before any level of this grant has been added.
  ExpChangedEvent().Raise();
}

// The threshold grows by 1000 a level: 1000 at level 0, 2000 at level 1.
int PlayerData::CurrentLevelExp() { return _levelsExpBase * (Level() + 1); }
float PlayerData::LevelProgress() { return static_cast<float>(Experience()) / static_cast<float>(CurrentLevelExp()); }

void PlayerData::CheckLevelUp(int exp) {
  // The level is raised only after the nested call returns, so every level of
  // one grant subtracts the threshold of the level held when it arrived.
  int need = CurrentLevelExp();
  // Reaching the threshold exactly is enough, and leaves 0 experience.
  if (exp - need >= 0) {
    // For 2500 at level 0, the nested calls take 1000 twice and leave 500; the returning calls
    // then set level 1 and level 2.
    SetExperience(exp - need);
    // Level() is read again because the nested call may already have raised it; a value read
    // before that call would lose those levels.
    SetLevel(Level() + 1);
  }
}

DateTime PlayerData::LastLootboxOpenTime() { return ReadDateTime(kLootboxOpenTime); }
void PlayerData::SetLastLootboxOpenTime(DateTime moment) { WriteDateTime(kLootboxOpenTime, moment); }
float PlayerData::LootboxOpenTimeLeft() {
  // Opened 150 seconds ago, 450 remain. With no stored time the minimum date makes the elapsed
  // time huge, so the result is 0 and no wait applies.
  double left = LootboxIntervalSeconds - SecondsBetween(LastLootboxOpenTime(), WallClock::Current().Now());
  return left > 0 ? static_cast<float>(left) : 0.0f;
}
int PlayerData::LootboxCount() { return Store().GetInt(kLootboxCount, 2); }
// Clamped to 0 through 3, so a box added to a full count is dropped and the count cannot go
// negative.
void PlayerData::SetLootboxCount(int value) { WriteInt(kLootboxCount, std::clamp(value, 0, MaxLootboxCount)); }

Achievement PlayerData::LoadAchievement(AchievementType type) {
  std::string name(AchievementTypeName(type));
  Achievement a;
  a.achieveType = type;
  // An achievement never saved starts at level 1 with amount 0 and inactive. The type's name is
  // part of each key, so renaming a type loses its progress.
  a.level = Store().GetInt(name + " level", 1);
  a.currentAmount = Store().GetInt(name + " amount", 0);
  a.isActive = Store().GetInt(name + " isActive", 0) > 0;
  return a;
}

void PlayerData::SaveAchievement(const Achievement& achievement) {
  std::string name(AchievementTypeName(achievement.achieveType));
  // Sets the three values directly and flushes once, where WriteInt would save after each.
  Store().SetInt(name + " level", achievement.level);
  Store().SetInt(name + " amount", achievement.currentAmount);
  Store().SetInt(name + " isActive", achievement.isActive ? 1 : 0);
  Flush(Store());
}

}  // namespace doz

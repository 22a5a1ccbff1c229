#pragma once
// The player's persistent profile: a static facade over the client's
// KeyValueStore. Every getter reads its key, every setter writes it and saves
// the store at once, so nothing is cached and nothing is lost to a crash.
// A change of several keys (a level-up, a reward with its experience, a
// purchase with its money) runs inside BeginChange(), which defers those saves
// to one commit at its end, so a crash leaves the old profile or the new one,
// never a mix. Resolves through App::Current(); the three events live in the
// App too.
#include <string>

#include "common/Types.h"
#include "engine/DateTime.h"
#include "engine/Event.h"
#include "engine/KeyValueStore.h"
#include "progression/Achievement.h"

namespace doz {

class App;

class PlayerData {
 public:
  static constexpr int MaxLootboxCount = 3;
  static constexpr float LootboxIntervalSeconds = 600.0f;

  static Event<>& MoneyChangedEvent();
  static Event<>& ExpChangedEvent();
  static Event<>& LevelChangedEvent();

  static std::string PlayerName();
  static void SetPlayerName(const std::string& value);
  static bool IsNameSet();
  static void SetIsNameSet(bool value);
  static bool IsLanguageSelected();
  static void SetIsLanguageSelected(bool value);
  static int Language();
  static void SetLanguage(int code);
  static float LookSense();
  static void SetLookSense(float value);
  // Up on the mouse or the stick looks down ("InvertLook").
  static bool InvertLook();
  static void SetInvertLook(bool value);
  static void SetIsRated(bool value);
  static void SetIsRegionSelected(bool value);
  static void SetRegionSelected(const std::string& region);
  static int DovedozozChance();
  static void SetDovedozozChance(int value);
  static void SetIsShopOpened(bool value);
  static bool IsDovedozozShown();
  static void SetIsDovedozozShown(bool value);
  static bool IsMaskHistory();
  static void SetIsMaskHistory(bool value);
  static bool IsLiftPartHistory();
  static void SetIsLiftPartHistory(bool value);

  static int Money();
  static void SetMoney(int value);
  static int Level();
  static void SetLevel(int value);
  static int Experience();
  static void SetExperience(int value);
  static float LevelProgress();
  static int CurrentLevelExp();
  static void CheckLevelUp(int exp);

  static DateTime LastLootboxOpenTime();
  static void SetLastLootboxOpenTime(DateTime moment);
  static float LootboxOpenTimeLeft();
  static int LootboxCount();
  static void SetLootboxCount(int value);

  // One logical change of the profile; the saves inside it commit together
  // when the returned scope ends. Scopes nest.
  static KeyValueStore::Batch BeginChange();

  static Achievement LoadAchievement(AchievementType type);
  static void SaveAchievement(const Achievement& achievement);

  // Shared with the other stores of date-time text (boosts): a stored text
  // that cannot be read back counts as the minimum date, with a log line.
  static DateTime ReadDateTime(const std::string& key);
  static void WriteDateTime(const std::string& key, DateTime moment);
  // A flag is true exactly when its stored int is 1.
  static bool ReadFlag(const std::string& key);
  static void WriteFlag(const std::string& key, bool value);
  static void WriteInt(const std::string& key, int value);
  static void WriteString(const std::string& key, const std::string& value);

 private:
  // The experience base of the level curve.
  static constexpr int _levelsExpBase = 1000;

  static KeyValueStore& Store();
};

}  // namespace doz

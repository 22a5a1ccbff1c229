/*
 * Checks that a change to the profile reaches the disk as a whole, and that a purchase cut off
 * half way is finished at the next start. PlayerData gathers related writes into one change and
 * raises its events before that change is saved; the tests use those events as points at which to
 * read the file. Shop ownership lives in a file of its own, so a note stored together with the
 * payment ties the two, and the next start acts on it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "engine/Logger.h"
#include "progression/MatchReward.h"
#include "progression/PlayerData.h"
#include "progression/ShopDataManager.h"
#include "progression/ShopRules.h"
#include "tests/support/TestClient.h"

namespace doz::test {
namespace {

// The profile as a crash would leave it: what another reader finds on disk.
struct Durable {
  int money, level, experience, chance;
  std::string noted;
  bool operator==(const Durable&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Durable& d) {
  return o << "money " << d.money << " level " << d.level << " experience " << d.experience << " chance " << d.chance
           << " noted \"" << d.noted << "\"";
}
// Opens a second store on the same file, so it sees only what was saved and none of the writes
// still pending in the client. The defaults match those of PlayerData, which lets a key that was
// never written compare equal to the value in memory.
Durable ReadDurable(App& app) {
  Logger log("reader", false);
  KeyValueStore disk(app.Store().File(), log);
  return {disk.GetInt("Money", 600), disk.GetInt("ExpLevel", 0), disk.GetInt("Experience", 0),
          disk.GetInt("DovedozozChance", 0), disk.GetString(ShopDataManager::PendingAcquisitionsKey, "")};
}
Durable InMemory(App& app) {
  return {PlayerData::Money(), PlayerData::Level(), PlayerData::Experience(), PlayerData::DovedozozChance(),
          app.Store().GetString(ShopDataManager::PendingAcquisitionsKey, "")};
}

// One kind of change to try, run while its client is current, and the level the profile is given
// beforehand.
struct ChangeCase {
  const char* what;
  std::function<void()> change;
  int level = 0;
};

TEST(ProfileChange, NothingOfAChangeIsOnDiskUntilAllOfItIs) {
  const ChangeCase cases[] = {
      {"a grant across two levels", [] { PlayerData::SetExperience(2500); }},
      {"a match reward with its experience",
       [] {
         auto& reward = App::Current().CreateGameObject("MatchReward").AddComponent<MatchReward>();
         reward.Open(120, 2500, 2.0f);
         reward.OnNormalButton();
       }},
      {"a purchase with its money",
       [] {
         ShopScreen shop;
         shop.OpenCategory(ShopItemType::Shoes);
         shop.SelectOffer("boots02");
         ASSERT_TRUE(shop.Confirm());
       },
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestClient client;
    PlayerData::SetMoney(1000);
    PlayerData::SetLevel(c.level);
    // Has the shop record loaded before the first reading, so that loading it cannot be taken for
    // part of the change.
    ShopDataManager::States();
    Durable before = ReadDurable(client.app());
    // Every notification comes in the middle of the change: what is on disk
    // then is what a crash there would leave.
    std::vector<Durable> seen;
    auto look = [&] { seen.push_back(ReadDurable(client.app())); };
    auto s1 = PlayerData::MoneyChangedEvent().Subscribe(look);
    auto s2 = PlayerData::ExpChangedEvent().Subscribe(look);
    auto s3 = PlayerData::LevelChangedEvent().Subscribe(look);
    c.change();
    // Without a single notification the loop below would pass without having checked anything.
    ASSERT_FALSE(seen.empty());
    for (auto& d : seen) EXPECT_EQ(d, before);
    Durable after = ReadDurable(client.app());
    EXPECT_EQ(after, InMemory(client.app()));
    // Guards against a change that did nothing, for which the earlier comparisons would hold as
    // well.
    EXPECT_NE(after, before);
    EXPECT_FALSE(client.app().Store().HasPendingWrites());
  }
}

TEST(ProfileChange, APurchasePaidButNotYetRecordedIsCompletedAtTheNextStart) {
  TestClient c;
  int rankBefore = ShopDataManager::GetMaxRank();
  {
    // A crash right after the payment's commit, before the record was written.
    auto change = PlayerData::BeginChange();
    // The payment and the note belong to one change, committed when it leaves the block, so the
    // disk holds both or neither. 600 - 300 leaves the 300 expected below.
    PlayerData::SetMoney(PlayerData::Money() - 300);
    ShopDataManager::NoteAcquisition("baseball01");
  }
  c.Restart();
  EXPECT_TRUE(ShopDataManager::IsItemBought("baseball01"));
  // The completed item gets the next rank, as a purchase that ran to its end would.
  EXPECT_EQ(ShopDataManager::ItemRank("baseball01"), rankBefore + 1);
  EXPECT_EQ(PlayerData::Money(), 300);
  EXPECT_FALSE(c.app().Store().HasKey(ShopDataManager::PendingAcquisitionsKey));
  EXPECT_TRUE(c.app().Log().Contains("baseball01 is recorded after an interrupted purchase"));
  // Reads the record's file directly, which shows that the item was written out and not merely
  // held in memory.
  std::ifstream in(c.app().DataDir() / "ShopStates.txt");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\"baseball01\""), std::string::npos);

  // A note that outlived a record already holding the item changes nothing.
  c.app().Store().SetString(ShopDataManager::PendingAcquisitionsKey, "baseball01\n");
  // The note was put straight into the store, so it is saved explicitly for the next start to
  // find.
  ASSERT_TRUE(c.app().Store().Save());
  c.Restart();
  EXPECT_EQ(ShopDataManager::ItemRank("baseball01"), rankBefore + 1);
  // The number of records is kept to show that one more start, now without a note, adds no
  // duplicate.
  size_t states = ShopDataManager::States().ItemStates.size();
  EXPECT_EQ(ShopDataManager::GetMaxRank(), rankBefore + 1);
  EXPECT_FALSE(c.app().Store().HasKey(ShopDataManager::PendingAcquisitionsKey));
  c.Restart();
  EXPECT_EQ(ShopDataManager::States().ItemStates.size(), states);
}

}  // namespace
}  // namespace doz::test

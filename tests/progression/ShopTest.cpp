/*
 * Checks the ownership record, the catalogue and the buying rules of the shop against real files
 * in temporary directories. Tests that touch the profile first create a ProfileClient, since the
 * ShopDataManager and PlayerData calls name no client themselves; the parsing tests for
 * ShopDataBase and ShopStates need none. Tests that depend on exact prices or ranks bring their
 * own catalogue through Assets, and the others use the client's default one. Several tests compare
 * ShopStates.txt with the record in memory to see when a change is written.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "player/EquipmentManager.h"
#include "progression/PlayerData.h"
#include "progression/ShopDataManager.h"
#include "progression/ShopRules.h"
#include "tests/support/ProfileClient.h"

namespace doz::test {
namespace {

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened reads as an
// empty string.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
// Replaces the whole content. The temporary stream closes at the end of the statement, so the text
// is on disk before the next call reads it.
void WriteFile(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Keeps the order of the items, so comparing the result checks the sorting as well as the members.
std::vector<std::string> Ids(const std::vector<ShopItemData>& items) {
  std::vector<std::string> out;
  for (auto& i : items) out.push_back(i.Id);
  return out;
}

// A small assets folder of the test's own making.
struct Assets {
  // The client reads from this directory, so tests declare Assets before their ProfileClient; the
  // client is then destroyed first.
  TempDirectory dir;
  explicit Assets(const std::string& shopData, std::optional<std::string> defaults) {
    WriteFile(dir.path() / "ShopData.json", shopData);
    // With nullopt the folder has no default record at all, which differs from a default with an
    // empty list.
    if (defaults) WriteFile(dir.path() / "DefaultShopStates.txt", *defaults);
  }
};

// Four hats at three prices and one pair of shoes: b alone has a required level, a and c share a
// price, and e must stay out of the hat category.
const char* kSmallCatalogue = R"({"Items":[
  {"Id":"a","ItemType":"Hat","Price":500},
  {"Id":"b","ItemType":"Hat","Price":100,"RequiredLevel":2},
  {"Id":"c","ItemType":"Hat","Price":500},
  {"Id":"d","ItemType":"Hat","Price":50},
  {"Id":"e","ItemType":"Shoes","Price":10}]})";

TEST(ShopDataManager, FirstRunWritesTheDefaultRecordAndTheNextRunReadsTheFile) {
  ProfileClient c;
  auto path = c.app().DataDir() / "ShopStates.txt";
  // This first question loads the record. With no file there yet, the default is taken and
  // written, which the next lines check.
  EXPECT_TRUE(ShopDataManager::IsItemBought("hair01_01"));
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(ReadFile(path), ShopDataManager::States().ToJson());
  // rfind with position 0 can match at the very start alone, so this is a "starts with" test.
  EXPECT_EQ(ReadFile(path).rfind("{\"ItemStates\":[{\"Id\":\"hair01_01\",\"IsBought\":true,\"BoughtRank\":1}", 0), 0u);
  // The file, not the resource, is what the next run reads.
  ShopStates mine;
  // The new record owns boots02 and leaves out hair01_01, so after the restart both answers differ
  // from those of the default record.
  mine.AddItemState({"boots02", true, 9});
  ASSERT_TRUE(ShopDataManager::SaveStates("ShopStates", mine));
  c.Restart();
  EXPECT_TRUE(ShopDataManager::IsItemBought("boots02"));
  EXPECT_FALSE(ShopDataManager::IsItemBought("hair01_01"));
  EXPECT_EQ(ShopDataManager::GetMaxRank(), 9);
}

TEST(ShopDataManager, AddStateRanksNewItemsAfterEverythingAndLeavesOwnedOnesAlone) {
  ProfileClient c;
  auto path = c.app().DataDir() / "ShopStates.txt";
  // The default record already has ranks, so the new items are checked relative to its highest
  // one.
  int before = ShopDataManager::GetMaxRank();
  ShopDataManager::AddState("boots02", true);
  ShopDataManager::AddState("tshirt02", true);
  EXPECT_EQ(ShopDataManager::ItemRank("boots02"), before + 1);
  EXPECT_EQ(ShopDataManager::ItemRank("tshirt02"), before + 2);
  EXPECT_EQ(ShopDataManager::ItemRank("nothing"), 0);

  // Already bought: nothing changes and the file is not written.
  WriteFile(path, "sentinel");
  // Any save would replace the sentinel text, so finding it afterwards proves that the record was
  // not written.
  ShopDataManager::AddState("boots02", true);
  EXPECT_EQ(ReadFile(path), "sentinel");

  // Known but not bought: it becomes bought and keeps its rank, whatever `bought` says.
  ShopDataManager::AddState("panama01", false);
  int rank = ShopDataManager::ItemRank("panama01");
  EXPECT_FALSE(ShopDataManager::IsItemBought("panama01"));
  // Raises the highest rank in between. If panama01 were ranked again when it becomes bought, its
  // number would now change.
  ShopDataManager::AddState("boots03", true);
  ShopDataManager::AddState("panama01", false);
  EXPECT_TRUE(ShopDataManager::IsItemBought("panama01"));
  EXPECT_EQ(ShopDataManager::ItemRank("panama01"), rank);
  EXPECT_EQ(ReadFile(path), ShopDataManager::States().ToJson());
}

TEST(ShopDataManager, AnEmptyRecordRanksItsFirstItemOne) {
  Assets assets(kSmallCatalogue, R"({"ItemStates":[]})");
  ProfileClient c(assets.dir.path());
  // The highest rank of an empty record is 0, so the first item gets 0 + 1.
  EXPECT_EQ(ShopDataManager::GetMaxRank(), 0);
  ShopDataManager::AddState("a", true);
  EXPECT_EQ(ShopDataManager::ItemRank("a"), 1);
}

TEST(ShopDataManager, AMalformedRecordIsKeptAsideAndReplacedByTheDefault) {
  ProfileClient c;
  auto path = c.app().DataDir() / "ShopStates.txt";
  // Cut off inside the second entry. The first entry is complete, so boots02 being not bought
  // below shows that nothing is salvaged from a damaged record.
  const std::string broken = R"({"ItemStates":[{"Id":"boots02","IsBought":true,"BoughtRank":6},{"Id":)";
  WriteFile(path, broken);
  EXPECT_TRUE(ShopDataManager::IsItemBought("hair01_01"));
  EXPECT_FALSE(ShopDataManager::IsItemBought("boots02"));
  EXPECT_TRUE(c.app().Log().Contains("ShopStates"));
  // The damaged bytes are kept unchanged beside the new record, under a numbered name.
  EXPECT_EQ(ReadFile(c.app().DataDir() / "ShopStates.txt.broken-1"), broken);
  EXPECT_EQ(ReadFile(path), ShopDataManager::States().ToJson());
  EXPECT_FALSE(std::filesystem::exists(c.app().DataDir() / "ShopStates.txt.tmp"));
}

TEST(ShopDataManager, MissingResourcesGiveAnEmptyShopAndWriteNothing) {
  TempDirectory emptyAssets;
  ProfileClient c(emptyAssets.path());
  EXPECT_TRUE(ShopDataManager::ShopData().Items().empty());
  EXPECT_TRUE(ShopDataManager::States().ItemStates.empty());
  // An empty record saved here would be read by the next run in place of the default one.
  EXPECT_FALSE(std::filesystem::exists(c.app().DataDir() / "ShopStates.txt"));
  EXPECT_TRUE(c.app().Log().Contains("DefaultShopStates"));
}

TEST(ShopDataManager, AFailingWriteKeepsThePreviousRecord) {
  ProfileClient c;
  // A save that works comes first, so that there is a previous record for the failing one to leave
  // intact.
  ShopDataManager::AddState("boots02", true);
  auto path = c.app().DataDir() / "ShopStates.txt";
  std::string before = ReadFile(path);
  // A directory where the temporary file should go makes the write fail.
  std::filesystem::create_directory(c.app().DataDir() / "ShopStates.txt.tmp");
  ShopDataManager::AddState("boots03", true);
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_TRUE(c.app().Log().Contains("cannot save"));
  EXPECT_TRUE(ShopDataManager::IsItemBought("boots03"));  // still owned for this run
}

TEST(ShopDataBase, LookupsAndUnreadableEntries) {
  Logger log("t", false);
  auto j = nlohmann::json::parse(R"({"Items":[{"Id":"x","ItemType":"Hat"},{"Id":"x","ItemType":"Pants"},
    {"Id":"y","ItemType":"Cape"},{"ItemType":"Hat"},{"Id":"z","ItemType":"Shoes","Price":-3}]})");
  ShopDataBase base = ShopDataBase::FromJson(j, log);
  // One of five entries survives: the second x repeats an Id, y has an unknown type, the fourth
  // has no Id and z has a negative price. The first x wins, so its type stays Hat.
  ASSERT_EQ(base.Items().size(), 1u);
  EXPECT_EQ(base.GetItem("x")->ItemType, ShopItemType::Hat);
  // The entry gave no key for its name, so one is made from the Id.
  EXPECT_EQ(base.GetItem("x")->NameLocKey, "shopItem_x");
  EXPECT_EQ(base.GetItem(""), nullptr);
  EXPECT_EQ(base.GetItem("y"), nullptr);
  EXPECT_EQ(log.Count("skipped"), 3u);
}

// A rank past INT64_MAX once wrapped to -1 and read as a valid record.
TEST(ShopStates, RanksOutsideIntAreRefusedAndNotWrapped) {
  struct Case {
    const char* rank;
    std::optional<int> read;
  };
  // 2147483647 and -2147483648 are the limits of a 32-bit int and must be read; one step beyond
  // either is refused. The first two values fit an unsigned 64-bit integer but not a signed one.
  const Case cases[] = {{"18446744073709551615", std::nullopt},
                        {"9223372036854775808", std::nullopt},
                        {"2147483648", std::nullopt},
                        {"-2147483649", std::nullopt},
                        {"2147483647", INT32_MAX},
                        {"-2147483648", INT32_MIN}};
  for (const Case& c : cases) {
    // The rank is pasted in as text, because four of these values do not fit the int the record
    // holds.
    std::string text = std::string(R"({"ItemStates":[{"Id":"a","IsBought":true,"BoughtRank":)") + c.rank + "}]}";
    auto states = ShopStates::FromJson(text);
    ASSERT_EQ(states.Ok(), c.read.has_value()) << c.rank;
    if (states)
      EXPECT_EQ(states->ItemStates.at(0).BoughtRank, *c.read) << c.rank;
    else
      EXPECT_EQ(states.Error(), "a BoughtRank is out of range") << c.rank;
  }
}

TEST(ShopCatalogue, ShipsEveryCategoryAndTheStartingItems) {
  ProfileClient c;
  const ShopDataBase& shop = ShopDataManager::ShopData();
  const std::pair<ShopItemType, size_t> minimum[] = {{ShopItemType::Hat, 4},       {ShopItemType::Hair, 4},
                                                     {ShopItemType::Outerwear, 4}, {ShopItemType::Pants, 4},
                                                     {ShopItemType::Shoes, 3},     {ShopItemType::Weapon, 3}};
  for (auto [type, n] : minimum) EXPECT_GE(shop.GetItemsOfType(type).size(), n) << ShopItemTypeName(type);
  for (int s = 0; s < ShopItemTypeCount; ++s) {
    std::string id = EquipmentManager::GetDefaultItemId(static_cast<ShopItemType>(s));
    // A slot may have no default item; its id is then empty and there is nothing to look up.
    if (id.empty()) continue;
    ASSERT_NE(shop.GetItem(id), nullptr) << id;
    EXPECT_TRUE(ShopDataManager::IsItemBought(id)) << id;
  }
  // Something to buy at every level up to ten, and the shorts cover only the pelvis.
  for (int level = 0; level <= 9; ++level) {
    bool any = false;
    // Free items do not count, so each level from 0 to 9 needs at least one item with a price.
    for (auto& item : shop.Items()) any |= item.RequiredLevel == level && item.Price > 0;
    EXPECT_TRUE(any) << "level " << level;
  }
  EXPECT_EQ(shop.GetItem("shorts01")->BodyParts, std::vector<BodyPart>{BodyPart::Pelvis});
}

TEST(ShopRules, CategoryListsOffersByPriceAndOwnedItemsNewestFirst) {
  Assets assets(kSmallCatalogue, R"({"ItemStates":[{"Id":"c","IsBought":true,"BoughtRank":1}]})");
  ProfileClient c(assets.dir.path());
  ShopCategory hats = BuildCategory(ShopItemType::Hat);
  // Cheapest first: d at 50, b at 100, a at 500. c also costs 500 but is owned, so it moves to the
  // other list.
  EXPECT_EQ(Ids(hats.offers), (std::vector<std::string>{"d", "b", "a"}));
  EXPECT_EQ(Ids(hats.owned), (std::vector<std::string>{"c"}));
  ShopDataManager::AddState("d", true);
  ShopDataManager::AddState("a", true);
  hats = BuildCategory(ShopItemType::Hat);
  EXPECT_EQ(Ids(hats.offers), (std::vector<std::string>{"b"}));
  // The ranks are c 1, d 2 and a 3, and the owned list runs from the highest down.
  EXPECT_EQ(Ids(hats.owned), (std::vector<std::string>{"a", "d", "c"}));
}

TEST(ShopRules, LocksAndTheBuyDecision) {
  Assets assets(kSmallCatalogue, R"({"ItemStates":[]})");
  ProfileClient c(assets.dir.path());
  const ShopDataBase& shop = ShopDataManager::ShopData();
  // 60 pays for d at 50 but not for b at 100, so b is locked by level and by price at once.
  PlayerData::SetMoney(60);
  OfferLocks d = GetOfferLocks(*shop.GetItem("d"));  // 50, no level
  EXPECT_FALSE(d.showsRequiredLevel);
  EXPECT_FALSE(d.levelLocked);
  EXPECT_FALSE(d.backgroundLocked);
  OfferLocks b = GetOfferLocks(*shop.GetItem("b"));  // 100, level 2
  EXPECT_TRUE(b.showsRequiredLevel);
  EXPECT_TRUE(b.levelLocked);
  EXPECT_TRUE(b.priceLocked);
  // With both locks on, the level is reported first; the missing money shows once the level is
  // reached.
  EXPECT_EQ(DecideBuy(*shop.GetItem("b")), BuyDecision::NotEnoughLevel);
  // Exactly the required level is enough to unlock.
  PlayerData::SetLevel(2);
  EXPECT_FALSE(GetOfferLocks(*shop.GetItem("b")).levelLocked);
  EXPECT_EQ(DecideBuy(*shop.GetItem("b")), BuyDecision::NotEnoughMoney);
  EXPECT_EQ(DecideBuy(*shop.GetItem("d")), BuyDecision::Confirm);
}

TEST(ShopRules, ConfirmPaysRecordsSelectsAndEquips) {
  ProfileClient c;
  GameObject& go = c.app().CreateGameObject("Equipment");
  // Confirm and Apply dress the player through this component, so the slot checks below read it.
  auto& eq = go.AddComponent<EquipmentManager>();
  ShopScreen shop;
  shop.Open();
  EXPECT_EQ(c.app().Store().GetInt("ShopOpened"), 1);
  EXPECT_EQ(shop.CategoryType(), ShopItemType::Hat);

  shop.OpenCategory(ShopItemType::Shoes);
  // No offer is selected yet, so there is no decision to give.
  EXPECT_EQ(shop.Buy(), std::nullopt);
  EXPECT_EQ(shop.SelectedOwned(), std::optional<std::string>("boots01"));  // the worn item starts selected
  EXPECT_FALSE(shop.IsApplyOffered());
  shop.SelectOffer("boots02");
  PlayerData::SetLevel(2);
  PlayerData::SetMoney(899);
  // boots02 costs 900, as the 1000 that becomes 100 below shows, so 899 is one short. The level
  // was raised first, or the answer would be about the level.
  EXPECT_EQ(shop.Buy(), BuyDecision::NotEnoughMoney);
  // Confirm decides again by itself and takes no money when the answer is no, so calling it
  // without a successful Buy does no harm to the balance.
  EXPECT_FALSE(shop.Confirm());
  EXPECT_EQ(PlayerData::Money(), 899);
  PlayerData::SetMoney(1000);
  ASSERT_EQ(shop.Buy(), BuyDecision::Confirm);
  EXPECT_TRUE(shop.Confirm());
  EXPECT_EQ(PlayerData::Money(), 100);
  EXPECT_TRUE(ShopDataManager::IsItemBought("boots02"));
  EXPECT_EQ(shop.SelectedOwned(), std::optional<std::string>("boots02"));
  EXPECT_EQ(Ids(shop.Category().owned).front(), "boots02");
  EXPECT_EQ(eq.GetSlotItem(ShopItemType::Shoes)->Id, "boots02");
  // The slot is also written to the key-value store, beside the component's own state.
  EXPECT_EQ(c.app().Store().GetString("EqSlotShoes"), "boots02");

  // Selecting the old pair offers apply; applying wears it.
  shop.SelectOwned("boots01");
  EXPECT_TRUE(shop.IsApplyOffered());
  shop.Apply();
  EXPECT_EQ(eq.GetSlotItem(ShopItemType::Shoes)->Id, "boots01");
  EXPECT_FALSE(shop.IsApplyOffered());
}

TEST(ShopRules, NotEnoughMoneyRewardIsAFifthCutToTensWithinBounds) {
  // 12345 / 5 is 2469, cut to 2460; 14999 / 5 is 2999, cut to 2990. 4000 gives 800, raised to the
  // lower bound of 1000, and 20000 gives 4000, lowered to 3000.
  const std::pair<int, int> cases[] = {{4000, 1000}, {12345, 2460}, {20000, 3000}, {0, 1000}, {14999, 2990}};
  for (auto [money, reward] : cases) EXPECT_EQ(NotEnoughMoneyOffer::RewardFor(money), reward) << money;

  ProfileClient c;
  PlayerData::SetMoney(12345);
  auto& offer = c.Add<NotEnoughMoneyOffer>();
  offer.Open();
  EXPECT_EQ(offer.Reward(), 2460);
  offer.Watch();  // no ads front: nothing happens
  EXPECT_EQ(PlayerData::Money(), 12345);
  // Calls the ad callback directly: 12345 + 2460 is 14805, and the offer closes.
  offer.OnAdShown();
  EXPECT_EQ(PlayerData::Money(), 14805);
  EXPECT_FALSE(offer.IsOpen());
  offer.OnAdShown();  // a late second callback pays nothing more
  EXPECT_EQ(PlayerData::Money(), 14805);
}

}  // namespace
}  // namespace doz::test

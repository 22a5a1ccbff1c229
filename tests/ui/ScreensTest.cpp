// The menu's screens on one client, driven through their widgets: the shop,
// the lootbox opening, the match reward, the name editor and the language.
#include <gtest/gtest.h>

#include "content/MenuPanels.h"
#include "engine/Scene.h"
#include "engine/WallClock.h"
#include "progression/BoostManager.h"
#include "progression/PlayerData.h"
#include "progression/PlayerDataLanguage.h"
#include "progression/ShopDataManager.h"
#include "services/AdsManager.h"
#include "services/LocalizationManager.h"
#include "services/TextLocalization.h"
#include "session/LobbyPanel.h"
#include "tests/support/TestClient.h"
#include "tests/ui/ScreenDriver.h"
#include "ui/GameRewardPanel.h"
#include "ui/InputRules.h"
#include "ui/MenuConfig.h"
#include "ui/SettingsPanel.h"
#include "ui/UiFactory.h"

namespace doz::test {
namespace {

// One client with the menu scene; a restart keeps its data directory.
class MenuClient {
 public:
  // The fixed seed and the 0.02 s frame make a run repeatable and let tests turn frames into time:
  // 50 frames are one second.
  MenuClient()
      : _client({.name = "menu",
                 .seed = 11,
                 .fixedFrameTime = 0.02f,
                 .setUp =
                     [](App& a) {
                       a.Scenes().Register("Menu", [](App& app, Scene& s) { BuildMenuScene(app, s); });
                       // The maze scene is registered by name with no builder, as these tests stay
                       // in the menu.
                       a.Scenes().Register("Maze", nullptr);
                     }}),
        _driver(std::make_unique<ScreenDriver>(_client.app())) {}
  // The app is asked of the client on each call and not cached, so that after Restart() the caller
  // gets the client's current one.
  App& app() { return _client.app(); }
  ScreenDriver& d() { return *_driver; }
  // The driver keeps a reference to the App it was built with, so it is dropped before the client
  // restarts and made anew afterwards. A reference taken from d() before this call dangles after
  // it.
  void Restart() {
    _driver.reset();
    _client.Restart();
    _driver = std::make_unique<ScreenDriver>(_client.app());
  }
  // Waits for the start panel for at most 600 frames, 12 s of game time. A failed ASSERT here
  // returns from Open() alone, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop the
  // test too.
  void Open() {
    app().Scenes().LoadScene("Menu");
    for (int i = 0; i < 600 && !d().IsVisible("StartPanel"); ++i) app().Tick();
    ASSERT_TRUE(d().IsVisible("StartPanel")) << d().Dump();
  }
  void Tick(int frames = 1) {
    for (int i = 0; i < frames; ++i) app().Tick();
  }
  // Makes this client's app the current one while f runs, for static calls such as
  // PlayerData::Money() that take no app. The plain auto return type hands the result back by
  // value, so it outlives the scope.
  template <class F>
  auto With(F f) {
    App::CurrentScope scope(app());
    return f();
  }

 private:
  TestClient _client;
  // Declared after _client because the constructor builds it from _client.app(); members are also
  // destroyed in reverse order, so the driver goes before the app it refers to.
  std::unique_ptr<ScreenDriver> _driver;
};

TEST(ShopScreen, BuyingChangesMoneyAndOwnershipOffersMoneyWhenShortAndSurvivesARestart) {
  MenuClient c;
  {
    // The profile is filled before the scene is loaded, so the first reading of the shop already
    // shows it. 500 pays for the 300 cap and leaves 200, too little for the 800 hat; level 1 is
    // too low for the item that needs 3.
    c.With([] {
      PlayerData::SetMoney(500);
      PlayerData::SetLevel(1);
    });
    ASSERT_NO_FATAL_FAILURE(c.Open());
    ASSERT_TRUE(c.d().Click("StartPanel/ShopButton"));
    ASSERT_TRUE(c.d().IsVisible("ShopPanel"));
    EXPECT_FALSE(c.d().IsVisible("StartPanel"));
    EXPECT_EQ(c.d().Read("ShopPanel/ValuesBlock/MoneyText"), "500");
    // Hats first, cheapest first; nothing owned yet, so no buy or apply button.
    EXPECT_EQ(c.d().Read("ShopPanel/OfferList/Offer0/Name"), "Red Baseball Cap");
    EXPECT_EQ(c.d().Read("ShopPanel/OfferList/Offer0/PriceText"), "300");
    EXPECT_FALSE(c.d().IsVisible("ShopPanel/OfferList/Offer0/LevelText"));  // no level needed
    EXPECT_EQ(c.d().Read("ShopPanel/OfferList/Offer1/LevelText"), "Level 1");
    EXPECT_FALSE(c.d().IsVisible("ShopPanel/OwnedList/Owned0"));
    EXPECT_FALSE(c.d().IsVisible("ShopPanel/BuyButton"));

    // Picking a row by its text keeps this independent of its place: ClickText finds the label and
    // climbs to the nearest parent with a Button. Rows do move, as the panama goes from Offer1 to
    // Offer0 once the cap is bought.
    ASSERT_TRUE(c.d().ClickText("Red Baseball Cap"));
    ASSERT_TRUE(c.d().Click("ShopPanel/BuyButton"));
    ASSERT_TRUE(c.d().IsVisible("ShopPanel/ConfirmPanel"));
    EXPECT_EQ(c.d().Read("ShopPanel/ConfirmPanel/PriceText"), "300");
    ASSERT_TRUE(c.d().Click("ShopPanel/ConfirmPanel/ConfirmButton"));
    EXPECT_FALSE(c.d().IsVisible("ShopPanel/ConfirmPanel"));
    EXPECT_EQ(c.d().Read("ShopPanel/ValuesBlock/MoneyText"), "200");
    EXPECT_EQ(c.d().Read("ShopPanel/OwnedList/Owned0/Name"), "Red Baseball Cap");
    // Nothing was clicked after the confirmation, so the mark shows that a purchase also puts the
    // item on.
    EXPECT_TRUE(c.d().IsVisible("ShopPanel/OwnedList/Owned0/EquippedMark"));
    EXPECT_EQ(c.d().Read("ShopPanel/OfferList/Offer0/Name"), "Straw Panama Hat");
    // Asks the stored state directly, so the purchase is checked apart from what the widgets show.
    EXPECT_TRUE(c.With([] { return ShopDataManager::IsItemBought("baseball01"); }));

    // 800 with 200 in the pocket: money for a video instead.
    ASSERT_TRUE(c.d().ClickText("Straw Panama Hat"));
    ASSERT_TRUE(c.d().Click("ShopPanel/BuyButton"));
    ASSERT_TRUE(c.d().IsVisible("ShopPanel/NotEnoughMoneyPanel"));
    EXPECT_FALSE(c.d().IsVisible("ShopPanel/ConfirmPanel"));
    EXPECT_EQ(c.d().Read("ShopPanel/NotEnoughMoneyPanel/RewardText"), "+1000");
    ASSERT_TRUE(c.d().Click("ShopPanel/NotEnoughMoneyPanel/WatchButton"));
    EXPECT_FALSE(c.d().IsVisible("ShopPanel/NotEnoughMoneyPanel"));
    // The video's money is there without a frame in between: 200 + 1000 = 1200. That now covers
    // the 800 hat, but the test leaves it unbought so that the restart below finds the same offer
    // first.
    EXPECT_EQ(c.d().Read("ShopPanel/ValuesBlock/MoneyText"), "1200");

    // Level 3 needed: the level panel, nothing paid.
    ASSERT_TRUE(c.d().ClickText("Black Baseball Cap"));
    ASSERT_TRUE(c.d().Click("ShopPanel/BuyButton"));
    EXPECT_TRUE(c.d().IsVisible("ShopPanel/NotEnoughLevelPanel"));
    EXPECT_EQ(c.d().Read("ShopPanel/NotEnoughLevelPanel/LevelText"), "Level 3");
    ASSERT_TRUE(c.d().Click("ShopPanel/NotEnoughLevelPanel/CloseButton"));
    EXPECT_EQ(c.With([] { return PlayerData::Money(); }), 1200);
  }
  c.Restart();
  // An alias for the same client, not a second one. Nothing is set again after the restart, so the
  // money, the owned cap and its mark can come just from the kept data directory.
  MenuClient& again = c;
  ASSERT_NO_FATAL_FAILURE(again.Open());
  ASSERT_TRUE(again.d().Click("StartPanel/ShopButton"));
  EXPECT_EQ(again.d().Read("ShopPanel/ValuesBlock/MoneyText"), "1200");
  EXPECT_EQ(again.d().Read("ShopPanel/OwnedList/Owned0/Name"), "Red Baseball Cap");
  EXPECT_TRUE(again.d().IsVisible("ShopPanel/OwnedList/Owned0/EquippedMark"));
  EXPECT_EQ(again.d().Read("ShopPanel/OfferList/Offer0/Name"), "Straw Panama Hat");
}

TEST(LootboxScreen, OpeningFromTheScreenRevealsAPrizeAndAVideoOpensTheNextAtOnce) {
  MenuClient c;
  ASSERT_NO_FATAL_FAILURE(c.Open());
  ASSERT_TRUE(c.d().IsVisible("StartPanel/LootboxesButton"));
  EXPECT_EQ(c.d().Read("StartPanel/LootboxesButton/CountText"), "Lootboxes: 2");
  // Folds each kind of prize into one number, so the test need not know which one is drawn. Items
  // and boosts get large weights: an item won with no change in money still raises the sum by
  // 100000, a newly active boost by 1000000.
  auto wealth = [&] {
    return c.With([] {
      int owned = 0;
      for (auto& s : ShopDataManager::States().ItemStates) owned += s.IsBought ? 1 : 0;
      return PlayerData::Money() + 100000 * owned + 1000000 * static_cast<int>(BoostManager::GetActiveBoosts().size());
    });
  };
  int before = wealth();

  ASSERT_TRUE(c.d().Click("StartPanel/LootboxesButton"));
  ASSERT_TRUE(c.d().IsVisible("OpenLootboxPanel"));
  EXPECT_FALSE(c.d().IsVisible("StartPanel"));
  EXPECT_EQ(c.d().Read("OpenLootboxPanel/AmountText"), "Lootboxes: 2");
  c.Tick();
  EXPECT_TRUE(c.d().IsVisible("OpenLootboxPanel/OpenLabel"));
  EXPECT_FALSE(c.d().IsVisible("OpenLootboxPanel/WatchButton"));
  ASSERT_TRUE(c.d().Click("OpenLootboxPanel/TapArea"));
  // The box is taken from the count at the tap, 2 to 1, while the prize is still hidden. Until the
  // reveal there is no back button either.
  EXPECT_EQ(c.d().Read("OpenLootboxPanel/AmountText"), "Lootboxes: 1");
  EXPECT_FALSE(c.d().IsVisible("OpenLootboxPanel/RewardBlock"));
  EXPECT_FALSE(c.d().IsVisible("OpenLootboxPanel/BackButton"));
  // 110 frames of 0.02 s are 2.2 s, which leaves 0.2 s to spare.
  c.Tick(110);  // the reveal comes two seconds later
  ASSERT_TRUE(c.d().IsVisible("OpenLootboxPanel/RewardBlock"));
  EXPECT_TRUE(c.d().IsVisible("OpenLootboxPanel/ContinueLabel"));
  EXPECT_GT(wealth(), before);  // the prize was paid on the reveal

  // The same area serves two steps: the first tap opened the box, this one leaves the shown prize.
  ASSERT_TRUE(c.d().Click("OpenLootboxPanel/TapArea"));
  c.Tick();
  // The next free opening is ten minutes away; a video opens it now.
  EXPECT_EQ(c.d().Read("OpenLootboxPanel/TimerText"), "10:00");
  ASSERT_TRUE(c.d().Click("OpenLootboxPanel/WatchButton"));
  // The video starts the opening by itself: the count falls from 1 to 0 at this click, with no tap
  // on the area.
  EXPECT_EQ(c.d().Read("OpenLootboxPanel/AmountText"), "Lootboxes: 0");
  c.Tick(110);
  ASSERT_TRUE(c.d().IsVisible("OpenLootboxPanel/RewardBlock"));
  ASSERT_TRUE(c.d().Click("OpenLootboxPanel/TapArea"));
  // The last box is gone: back to the start screen, without the button.
  EXPECT_FALSE(c.d().IsVisible("OpenLootboxPanel"));
  EXPECT_TRUE(c.d().IsVisible("StartPanel"));
  EXPECT_FALSE(c.d().IsVisible("StartPanel/LootboxesButton"));
}

// Every shown text that comes from the table, with its key.
std::vector<std::pair<std::string, std::string>> ShownLocalized(App& app) {
  std::vector<std::pair<std::string, std::string>> out;
  // The search without an argument skips inactive objects, so texts on hidden panels stay out of
  // the list. The pairs hold copies of the strings, so a list taken before a language switch keeps
  // the old texts.
  for (Text* t : app.FindObjectsOfType<Text>())
    if (auto* loc = t->GetComponent<TextLocalization>()) out.emplace_back(loc->ItemName(), t->PlainText());
  return out;
}

TEST(SettingsScreen, SwitchingTheLanguageChangesEveryShownTextAtOnceAndIsKept) {
  MenuClient c;
  {
    ASSERT_NO_FATAL_FAILURE(c.Open());
    EXPECT_EQ(c.d().Read("StartPanel/QuickJoinButton/Label"), "Quick play");
    ASSERT_TRUE(c.d().Click("StartPanel/SettingsButton"));
    ASSERT_TRUE(c.d().IsVisible("SettingsPanel"));
    EXPECT_TRUE(c.d().IsVisible("SettingsPanel/Language_10/Frame"));  // the device's English
    EXPECT_FALSE(c.d().IsVisible("SettingsPanel/Language_30/Frame"));
    // Taken before the switch, on the same panel as the later list, so that the two can be matched
    // by key.
    auto english = ShownLocalized(c.app());
    ASSERT_GT(english.size(), 5u);

    ASSERT_TRUE(c.d().Click("SettingsPanel/Language_30"));
    EXPECT_TRUE(c.d().IsVisible("SettingsPanel/Language_30/Frame"));
    EXPECT_FALSE(c.d().IsVisible("SettingsPanel/Language_10/Frame"));
    auto russian = ShownLocalized(c.app());
    size_t changed = 0, names = 0;
    for (auto& [key, text] : russian) {
      EXPECT_EQ(text, c.With([&] { return LocalizationManager::GetText(key); })) << key;
      // Every language button shows its language's own name, in any language.
      if (key.rfind("language_", 0) == 0) ++names;
      // Pairs the two lists by key. A key shown by two texts would be matched four times, not
      // twice, so the sum checked below relies on each key being shown once on this panel.
      for (auto& [k, en] : english)
        if (k == key && en != text) ++changed;
    }
    EXPECT_EQ(names, 8u);
    // Each shown text must either have changed or be a language's own name. A text left in
    // English, or one spelled the same in both languages, makes the sum fall short.
    EXPECT_EQ(changed + names, english.size());
    EXPECT_EQ(c.d().Read("SettingsPanel/Title"), "Настройки");

    // Screens not shown took the language too, composed texts included.
    ASSERT_TRUE(c.d().Click("SettingsPanel/BackButton"));
    EXPECT_EQ(c.d().Read("StartPanel/QuickJoinButton/Label"), "Быстрая игра");
    EXPECT_EQ(c.d().Read("StartPanel/LootboxesButton/CountText"), "Лутбоксы: 2");
    EXPECT_EQ(c.d().Read("StartPanel/RegionText"), "Европа");
  }
  c.Restart();
  MenuClient& again = c;
  ASSERT_NO_FATAL_FAILURE(again.Open());
  EXPECT_EQ(again.d().Read("StartPanel/QuickJoinButton/Label"), "Быстрая игра");
}

TEST(SettingsScreen, ThePictureQualityIsChosenOnceAndKeptInTheProfile) {
  MenuClient c;
  {
    ASSERT_NO_FATAL_FAILURE(c.Open());
    ASSERT_TRUE(c.d().Click("StartPanel/SettingsButton"));
    EXPECT_EQ(c.d().Read("SettingsPanel/Quality_medium/Label"), "Medium");  // a new profile
    // Showing the settings must not write the default: the key appears with the player's first
    // choice.
    EXPECT_FALSE(c.app().Store().HasKey("RenderQuality"));
    ASSERT_TRUE(c.d().Click("SettingsPanel/Quality_low"));
    // The fallback of -1 keeps a missing key apart from a stored 0, which is the value for low.
    EXPECT_EQ(c.app().Store().GetInt("RenderQuality", -1), 0);
    ASSERT_TRUE(c.d().Click("SettingsPanel/Quality_high"));
    EXPECT_EQ(c.app().Store().GetInt("RenderQuality", -1), 2);
  }
  c.Restart();
  ASSERT_NO_FATAL_FAILURE(c.Open());
  EXPECT_EQ(c.app().Store().GetInt("RenderQuality", -1), 2);
  ASSERT_TRUE(c.d().Click("StartPanel/SettingsButton"));
  // The stored number alone would not show that the screen took it up, so the panel's own
  // selection is checked after the restart as well.
  auto* panel = c.app().FindObjectOfType<SettingsPanel>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->SelectedQuality(), 2);
}

TEST(NameScreen, RefusedCharactersAndOverLongNamesAreCleanedAtTheFieldAndNeverStored) {
  MenuClient c;
  ASSERT_NO_FATAL_FAILURE(c.Open());
  // Kept to prove two things later: the editor opens with the current name, and a refused name
  // leaves it as it was.
  std::string first = c.d().Read("StartPanel/NickNameText");
  EXPECT_FALSE(first.empty());  // a new player gets a nickname
  // A first visit opens on the Dozivaduv's side; the name is on the human's.
  ASSERT_TRUE(c.d().Click("StartPanel/CharacterSwitchBlock/HumanButton"));
  ASSERT_TRUE(c.d().Click("StartPanel/NameButton"));
  ASSERT_TRUE(c.d().IsVisible("NamePanel"));
  EXPECT_EQ(c.d().Read("NamePanel/NameField"), first);

  // What is pasted, what the field must hold after cleaning, and the message; an empty message
  // means that none is shown.
  struct Case {
    std::string pasted, field, message;
  };
  // The second literal is split because a hex escape takes in all hex digits that follow, and the
  // "a" would become part of \xAE. The 26 letters are cut to 16. The last row needs no cleaning
  // and comes after refused ones, so it also checks that an old message goes away.
  const Case cases[] = {
      {"Bad\x01<b>Name", "BadbName", "Letters, digits, spaces and _ - . only"},
      {"Ann\xE2\x80\xAE"
       "a",
       "Anna", "Letters, digits, spaces and _ - . only"},                // a direction override
      {"\xFF\xFEZed", "Zed", "Letters, digits, spaces and _ - . only"},  // not UTF-8
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnop", "That is too long"},
      {"Ёжик_2", "Ёжик_2", ""},
  };
  for (const Case& k : cases) {
    c.d().Paste("NamePanel/NameField", k.pasted);
    EXPECT_EQ(c.d().Read("NamePanel/NameField"), k.field) << k.pasted;
    if (k.message.empty())
      EXPECT_FALSE(c.d().IsVisible("NamePanel/FieldMessage")) << k.pasted;
    else
      EXPECT_EQ(c.d().Read("NamePanel/FieldMessage"), k.message) << k.pasted;
  }

  // Spaces are allowed characters, so the field itself accepts them; it is Apply that refuses a
  // name made of nothing else. The panel stays open, so the next paste needs no new click on the
  // name button.
  c.d().Paste("NamePanel/NameField", "   ");
  ASSERT_TRUE(c.d().Click("NamePanel/ApplyButton"));
  EXPECT_TRUE(c.d().IsVisible("NamePanel"));
  EXPECT_EQ(c.d().Read("NamePanel/FieldMessage"), "A name needs at least one letter");
  EXPECT_EQ(c.With([] { return PlayerData::PlayerName(); }), first);

  // Spaces around a name are cut off when it is applied: "  Zoe " is stored and shown as "Zoe".
  c.d().Paste("NamePanel/NameField", "  Zoe ");
  ASSERT_TRUE(c.d().Click("NamePanel/ApplyButton"));
  EXPECT_FALSE(c.d().IsVisible("NamePanel"));
  EXPECT_EQ(c.d().Read("StartPanel/NickNameText"), "Zoe");
  EXPECT_EQ(c.With([] { return PlayerData::PlayerName(); }), "Zoe");
}

// The parameter says whether an AdsManager exists in the app; each test must give the same result
// either way.
class RewardScreen : public ::testing::TestWithParam<bool> {
 protected:
  // Builds just the panel and the reward, without the menu scene. The panel is built and then
  // hidden, so a test sees it when ShowReward() brings it up.
  void SetUp() override {
    App::BuildScope build(app);
    if (GetParam()) app.CreateGameObject("AdsManager").AddComponent<AdsManager>();
    GameObject& canvas = UiFactory::CreateCanvas(app, "GameCanvas");
    panel = &UiFactory::AddPanel<GameRewardPanel>(canvas, "GameRewardPanel");
    panel->Build();
    panel->gameObject().SetActive(false);
    reward = &app.CreateGameObject("MatchReward").AddComponent<MatchReward>();
  }
  // The match's reward, opened as the match end opens it, and shown.
  void ShowReward(int money, int exp, float multi) {
    // The reward gets its amounts first, as the panel is then shown from it.
    reward->Open(money, exp, multi);
    panel->ShowReward(*reward);
  }
  // The order of these members matters: app is bound to the client, and d is built from app.
  TestClient client{{.name = "reward", .seed = 3, .setUp = UsePlayerDataLanguage}};
  App& app = client.app();
  GameRewardPanel* panel = nullptr;
  MatchReward* reward = nullptr;
  ScreenDriver d{app};
};

TEST_P(RewardScreen, TheDoubledRewardPaysOnceAndClosesThePanelWithOrWithoutTheAdsFront) {
  app.Tick(0.02f);
  int closed = 0;
  Subscription sub = panel->Closed.Subscribe([&] { ++closed; });
  PlayerData::SetMoney(1000);
  // The multiplier applies to both amounts: 120 x 2 = 240 money and 50 x 2 = 100 experience. With
  // 1000 at hand the player ends at 1240.
  ShowReward(120, 50, 2.0f);
  EXPECT_EQ(d.Read("GameRewardPanel/NormalOffer/MoneyText"), "120");
  EXPECT_EQ(d.Read("GameRewardPanel/DoubleOffer/MoneyText"), "240");
  EXPECT_EQ(d.Read("GameRewardPanel/DoubleOffer/ExpText"), "100");
  ASSERT_TRUE(d.Click("GameRewardPanel/DoubleOffer/DoubleButton"));
  EXPECT_EQ(PlayerData::Money(), 1240);
  EXPECT_EQ(PlayerData::Experience(), 100);
  EXPECT_EQ(PlayerData::DovedozozChance(), 2);
  EXPECT_FALSE(d.IsVisible("GameRewardPanel"));
  EXPECT_EQ(closed, 1);
  // A late second answer of the ads service pays nothing more.
  panel->Reward()->OnAdShown();
  EXPECT_EQ(PlayerData::Money(), 1240);
  EXPECT_EQ(closed, 1);
}

TEST_P(RewardScreen, TheNormalRewardShowsTheMoneyBoostInGreenAndPaysIt) {
  PlayerData::SetMoney(0);
  // Starts the money boost at the present moment of the app's clock, before the reward is opened,
  // so that it counts for this match.
  BoostManager::SetBoostTime(BoostType::Money, WallClock::Current().Now());
  ShowReward(120, 0, 1.5f);
  GameObject* text = d.Find("GameRewardPanel/NormalOffer/MoneyText");
  ASSERT_NE(text, nullptr);
  // Read() returns the text without markup and would lose the colour, so the runs are checked one
  // by one. The space between the amounts belongs to the first run.
  auto runs = text->GetComponent<Text>()->Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "120 ");
  EXPECT_EQ(runs[1].text, "+120");
  EXPECT_EQ(UiDump::ColorHex(runs[1].color), "#008000FF");
  // The multiplier works on the boosted sum: 120 + 120 = 240, and 240 x 1.5 = 360. The normal
  // offer pays the 240.
  EXPECT_EQ(d.Read("GameRewardPanel/DoubleOffer/MoneyText"), "360");
  ASSERT_TRUE(d.Click("GameRewardPanel/NormalOffer/NormalButton"));
  EXPECT_EQ(PlayerData::Money(), 240);
  EXPECT_EQ(PlayerData::DovedozozChance(), 1);
  EXPECT_FALSE(d.IsVisible("GameRewardPanel"));
}

// Runs both reward tests with false and with true, four runs in all; the lambda gives each a
// readable suffix in place of an index.
INSTANTIATE_TEST_SUITE_P(AdsFront, RewardScreen, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithAdsFront" : "WithoutAdsFront"; });

TEST(LobbyRule, TheMasterStartsWithAtLeastTwoReadyAndMoreThanHalf) {
  struct Case {
    int ready, entries;
    bool start;
  };
  // The rows fit a half that is rounded up: for 5 entries it is 3, so 3 ready are not enough and 4
  // are; for 4 entries it is 2, so 3 are needed. A lone ready player fails, and so does an empty
  // lobby.
  const Case cases[] = {{1, 2, false}, {2, 2, true}, {2, 3, false}, {3, 3, true}, {2, 4, false}, {3, 4, true},
                        {3, 5, false}, {4, 5, true}, {3, 6, false}, {4, 6, true}, {1, 1, false}, {0, 0, false}};
  for (const Case& c : cases)
    EXPECT_EQ(LobbyPanel::ShouldStart(c.ready, c.entries), c.start) << c.ready << " of " << c.entries;
}

TEST(InputRules, KeysAreExactlyEightLettersOfTheKeyAlphabet) {
  EXPECT_TRUE(InputRules::CheckPrivateKey("abcdEFGH", 8));
  // Seven and nine letters fail on length. "abcdefgz", "abcd1234" and the one ending in a line
  // break have the right length, so they must fail on their characters.
  for (const char* bad : {"abcdefg", "abcdefghi", "        ", "abcdefgz", "abcd1234", "abcdefg\n", ""})
    EXPECT_FALSE(InputRules::CheckPrivateKey(bad, 8)) << bad;
  EXPECT_EQ(InputRules::CheckPrivateKey("abc", 8).Error(), InputRules::IncorrectKeyKey);
}

TEST(MenuConfigFile, FaultsNameTheFileAndTheValue) {
  auto ok = MenuConfig::Parse(R"({"roomListRows": 3, "regions": ["eu", "sa"],
      "boostPacks": {"packs": [["Money"]]}})");
  ASSERT_TRUE(ok) << ok.Error();
  EXPECT_EQ(ok->roomListRows, 3);
  EXPECT_EQ(ok->regions, (std::vector<std::string>{"eu", "sa"}));
  ASSERT_EQ(ok->boostPacks.packs.size(), 1u);
  // Three faults in one text, and the checks below look for all three names, so the parser has to
  // gather faults and not stop at the first. The file's path must come from Parse() itself, which
  // is given nothing but the text.
  auto bad = MenuConfig::Parse(R"({"roomListRows": 40, "regions": ["../x"], "boostPacks": {"packs": [["Speed"]]}})");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.Error().find("config/Menu.json"), std::string::npos);
  EXPECT_NE(bad.Error().find("roomListRows"), std::string::npos);
  EXPECT_NE(bad.Error().find("regions"), std::string::npos);
  EXPECT_NE(bad.Error().find("boostPacks"), std::string::npos);
  // Valid JSON whose top level is a list and not an object is refused too.
  EXPECT_FALSE(MenuConfig::Parse("[1,2]"));
}

}  // namespace
}  // namespace doz::test

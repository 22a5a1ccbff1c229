// Two clients in one process over the loopback, driven through their menu
// screens only: quick join, private rooms by key, the room list, the lobby's
// ready marks and the master's start of the match.
#include "content/MenuPanels.h"
#include "engine/Scene.h"
#include "engine/render/LightmapManager.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Widgets.h"
#include "platform/Clipboard.h"
#include "progression/PlayerData.h"
#include "session/NetworkManager.h"
#include "tests/rooms/NetFixture.h"
#include "tests/ui/ScreenDriver.h"
#include "ui/InterfaceModelSpot.h"
#include "ui/UiPorts.h"

namespace doz::test {
namespace {

// Runs two menu clients in one process on a shared rig and checks what each screen shows after
// clicks, typing and pasting. Each test creates both clients, waits for their start panels, then
// walks one of them into a room and lets the other follow. Nothing crosses between clients unless
// the rig ticks, so effects on the clicking client are often checked at once, while effects on the
// other are polled for.
class MenuFlow : public ::testing::Test {
 protected:
  LoopbackRig rig;

  // The real menu is built here, but "Maze" is a stub holding one empty object, so these tests
  // prove that the match scene loads, not that a match runs. The name is stored before the menu
  // scene loads, so the menu finds a named player from its first frame.
  App& Client(const std::string& name, const std::string& nickname) {
    App& app = rig.Add(name);
    app.Scenes().Register("Menu", [](App& a, Scene& s) { BuildMenuScene(a, s); });
    app.Scenes().Register("Maze", [](App& a, Scene&) { a.CreateGameObject("MazeRoot"); });
    {
      // The PlayerData setters take no app, so this scope decides whose data they write. Without
      // it the two clients' names could not be told apart.
      App::CurrentScope scope(app);
      PlayerData::SetPlayerName(nickname);
      PlayerData::SetIsNameSet(true);
    }
    app.Scenes().LoadScene("Menu");
    return app;
  }
  // Gives an empty string when no scene is active, so a poll during a scene change compares false
  // instead of dereferencing null.
  static std::string SceneOf(App& app) { return app.Scenes().ActiveScene() ? app.Scenes().ActiveScene()->name() : ""; }

  bool Until(const std::function<bool()>& done, int frames = 600) { return rig.TickUntil(done, frames); }

  // Past the initial screen to the start panel.
  void ToStart(ScreenDriver& d) {
    // A fatal assertion leaves only this helper, not the test that called it. That is why callers
    // wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(Until([&] { return d.IsVisible("StartPanel"); })) << d.Dump();
    EXPECT_FALSE(d.IsVisible("InitialPanel"));
  }
  // The first play press of a menu visit offers boosts; this closes the offer.
  void PassBoostOffer(ScreenDriver& d) {
    // The offer is looked for one frame after the click. If neither panel is up by then, the
    // helper does nothing and the play press stands as it was.
    rig.Tick();
    if (d.IsVisible("BoostPackPanel")) {
      ASSERT_TRUE(Until([&] { return d.IsVisible("BoostPackPanel/CloseButton"); }));
      d.Click("BoostPackPanel/CloseButton");
    } else if (d.IsVisible("BoostPanel")) {
      d.Click("BoostPanel/ContinueButton");
    }
  }
  // The names in the lobby's seats, in seat order, empty seats left out.
  static std::vector<std::string> Seated(ScreenDriver& d) {
    std::vector<std::string> out;
    // Skipping empty seats closes the gaps: names in seats 0 and 2 come back as entries 0 and 1.
    // The result gives order and head count, not seat numbers, so marks are checked by seat path
    // instead.
    for (int i = 0; i < 6; ++i) {
      std::string n = d.Read("LobbyPanel/Seat" + std::to_string(i) + "/NickNameText");
      if (!n.empty()) out.push_back(n);
    }
    return out;
  }
};

TEST_F(MenuFlow, QuickJoinTwoClientsBothReadyAndTheMastersStartLoadsTheMazeOnBoth) {
  App& a = Client("a", "Mira");
  App& b = Client("b", "Bora");
  ScreenDriver da(a), db(b);
  ASSERT_NO_FATAL_FAILURE(ToStart(da));
  ASSERT_NO_FATAL_FAILURE(ToStart(db));
  EXPECT_EQ(da.Read("StartPanel/NickNameText"), "Mira");
  EXPECT_EQ(da.Read("StartPanel/RegionText"), "Europe");

  ASSERT_TRUE(da.Click("StartPanel/QuickJoinButton"));
  ASSERT_NO_FATAL_FAILURE(PassBoostOffer(da));
  ASSERT_TRUE(Until([&] { return da.IsVisible("LobbyPanel"); })) << da.Dump();
  EXPECT_FALSE(da.IsVisible("StartPanel"));
  EXPECT_FALSE(da.IsVisible("ConnectionPanel"));
  EXPECT_FALSE(da.IsVisible("LobbyPanel/PrivateGameBlock"));  // a public room
  ASSERT_TRUE(Until([&] { return Seated(da) == std::vector<std::string>{"Mira"}; }));
  EXPECT_TRUE(da.IsVisible("LobbyPanel/MinPlayersText"));
  EXPECT_TRUE(da.IsVisible("LobbyPanel/Seat0/LocalMarker"));

  ASSERT_TRUE(db.Click("StartPanel/QuickJoinButton"));
  ASSERT_NO_FATAL_FAILURE(PassBoostOffer(db));
  ASSERT_TRUE(Until([&] { return db.IsVisible("LobbyPanel"); })) << db.Dump();
  // Wait for both lists to fill before comparing order, since the two screens may learn of the
  // second player on different frames.
  ASSERT_TRUE(Until([&] { return Seated(da).size() == 2 && Seated(db).size() == 2; })) << db.Dump();
  EXPECT_EQ(Seated(da), (std::vector<std::string>{"Mira", "Bora"}));
  EXPECT_EQ(Seated(db), (std::vector<std::string>{"Mira", "Bora"}));
  // The marker follows whoever is looking: seat 0 on Mira's screen, seat 1 on Bora's, though both
  // list the same order.
  EXPECT_TRUE(db.IsVisible("LobbyPanel/Seat1/LocalMarker"));
  EXPECT_FALSE(db.IsVisible("LobbyPanel/Seat0/LocalMarker"));
  EXPECT_TRUE(da.IsVisible("LobbyPanel/MostReadyText"));

  // One of two ready: no start; the other sees the mark.
  ASSERT_TRUE(da.Click("LobbyPanel/ReadyButton"));
  EXPECT_TRUE(da.IsVisible("LobbyPanel/WaitingIndicator"));
  EXPECT_FALSE(da.IsVisible("LobbyPanel/ReadyButton"));
  ASSERT_TRUE(Until([&] { return db.IsVisible("LobbyPanel/Seat0/ReadyMark"); }));
  EXPECT_FALSE(db.IsVisible("LobbyPanel/Seat1/ReadyMark"));
  // A start that must not happen can't be polled for, so 20 frames are run to give a wrong one
  // time to show.
  rig.Tick(20);
  EXPECT_EQ(SceneOf(a), "Menu");
  EXPECT_EQ(SceneOf(b), "Menu");

  ASSERT_TRUE(db.Click("LobbyPanel/ReadyButton"));
  ASSERT_TRUE(Until([&] { return SceneOf(a) == "Maze" && SceneOf(b) == "Maze"; })) << da.Dump();
  EXPECT_NE(a.Find("MazeRoot"), nullptr);
  EXPECT_NE(b.Find("MazeRoot"), nullptr);
  // Read from b, which is not the master, so this also shows that the closed and hidden state
  // reached the other client.
  auto& room = LoopbackRig::C(b).RoomOptionsNow();
  EXPECT_FALSE(room.isOpen);
  EXPECT_FALSE(room.isVisible);
}

// Three in a room, the two others ready: the master leaves and the new master
// finds the start rule met (two of two) and starts.
TEST_F(MenuFlow, TheMasterLeavingWhileTheOthersAreReadyLetsTheNewMasterStartTheMatch) {
  App& a = Client("a", "Mira");
  App& b = Client("b", "Bora");
  App& c = Client("c", "Cene");
  ScreenDriver da(a), db(b), dc(c);
  for (ScreenDriver* d : {&da, &db, &dc}) {
    ASSERT_NO_FATAL_FAILURE(ToStart(*d));
    ASSERT_TRUE(d->Click("StartPanel/QuickJoinButton"));
    ASSERT_NO_FATAL_FAILURE(PassBoostOffer(*d));
    ASSERT_TRUE(Until([&] { return d->IsVisible("LobbyPanel"); })) << d->Dump();
    rig.Tick(5);
  }
  ASSERT_TRUE(Until([&] { return Seated(da).size() == 3 && Seated(db).size() == 3 && Seated(dc).size() == 3; }));
  ASSERT_TRUE(db.Click("LobbyPanel/ReadyButton"));
  ASSERT_TRUE(dc.Click("LobbyPanel/ReadyButton"));
  rig.Tick(20);
  EXPECT_EQ(SceneOf(a), "Menu") << "two of three ready: no start";
  ASSERT_TRUE(da.Click("LobbyPanel/ExitButton"));
  EXPECT_TRUE(Until([&] { return SceneOf(b) == "Maze" && SceneOf(c) == "Maze"; })) << db.Dump();
  EXPECT_TRUE(b.GetInstance<NetworkManager>()->IsMaster());
}

TEST_F(MenuFlow, APrivateRoomsKeyReadFromTheScreenLetsASecondClientJoinByTypingIt) {
  App& a = Client("a", "Mira");
  App& b = Client("b", "Bora");
  ScreenDriver da(a), db(b);
  ASSERT_NO_FATAL_FAILURE(ToStart(da));
  ASSERT_NO_FATAL_FAILURE(ToStart(db));

  ASSERT_TRUE(da.Click("StartPanel/PrivateGameButton"));
  ASSERT_NO_FATAL_FAILURE(PassBoostOffer(da));
  ASSERT_TRUE(da.IsVisible("PrivateGamePanel"));
  // The master's choice: his room takes watchers once its match runs.
  EXPECT_EQ(da.Read("PrivateGamePanel/WatchersButton/Label"), "Watchers may join: no");
  ASSERT_TRUE(da.Click("PrivateGamePanel/WatchersButton"));
  EXPECT_EQ(da.Read("PrivateGamePanel/WatchersButton/Label"), "Watchers may join: yes");
  ASSERT_TRUE(da.Click("PrivateGamePanel/CreateButton"));
  ASSERT_TRUE(Until([&] { return da.IsVisible("LobbyPanel") && da.IsVisible("PrivateKeyPanel"); })) << da.Dump();
  EXPECT_TRUE(a.GetInstance<NetworkManager>()->RoomTakesWatchers());
  std::string key = da.Read("PrivateKeyPanel/KeyText");
  ASSERT_EQ(key.size(), 8u);
  for (char c : key) EXPECT_TRUE((c >= 'a' && c <= 'y') || (c >= 'A' && c <= 'Y')) << key;
  EXPECT_EQ(da.Read("LobbyPanel/PrivateKeyText"), key);
  EXPECT_TRUE(da.IsVisible("LobbyPanel/PublicButton"));  // the master may open it
  ASSERT_TRUE(da.Click("PrivateKeyPanel/OkButton"));
  EXPECT_FALSE(da.IsVisible("PrivateKeyPanel"));

  ASSERT_TRUE(db.Click("StartPanel/PrivateGameButton"));
  ASSERT_NO_FATAL_FAILURE(PassBoostOffer(db));
  ASSERT_TRUE(db.IsVisible("PrivateGamePanel"));
  NetworkManager& nmB = *b.GetInstance<NetworkManager>();

  // Bad input is cleaned at the field with a message and never sent.
  db.Paste("PrivateGamePanel/KeyField",
           "ab1\x07"
           "cd");
  EXPECT_EQ(db.Read("PrivateGamePanel/KeyField"), "abcd");
  EXPECT_EQ(db.Read("PrivateGamePanel/FieldMessage"), "Letters, digits, spaces and _ - . only");
  ASSERT_TRUE(db.Click("PrivateGamePanel/ConnectButton"));
  EXPECT_TRUE(db.IsVisible("PrivateGamePanel/IncorrectKeyPanel"));
  EXPECT_FALSE(nmB.IsConnectingToRoom());
  ASSERT_TRUE(db.Click("PrivateGamePanel/IncorrectKeyPanel/BackButton"));
  db.Paste("PrivateGamePanel/KeyField", key + "QQQQ");
  EXPECT_EQ(db.Read("PrivateGamePanel/KeyField"), key);
  EXPECT_EQ(db.Read("PrivateGamePanel/FieldMessage"), "That is too long");

  db.Paste("PrivateGamePanel/KeyField", "");
  db.Type("PrivateGamePanel/KeyField", key);
  EXPECT_FALSE(db.IsVisible("PrivateGamePanel/FieldMessage"));
  ASSERT_TRUE(db.Click("PrivateGamePanel/ConnectButton"));
  ASSERT_TRUE(Until([&] { return db.IsVisible("LobbyPanel"); })) << db.Dump();
  EXPECT_FALSE(db.IsVisible("PrivateGamePanel"));
  EXPECT_EQ(db.Read("LobbyPanel/PrivateKeyText"), key);
  EXPECT_FALSE(db.IsVisible("LobbyPanel/PublicButton"));  // only the master's
  ASSERT_TRUE(Until([&] { return Seated(da).size() == 2 && Seated(db).size() == 2; }));
  EXPECT_EQ(Seated(da), (std::vector<std::string>{"Mira", "Bora"}));

  // Making it public hides the button and lists the room.
  ASSERT_TRUE(da.Click("LobbyPanel/PublicButton"));
  EXPECT_FALSE(da.IsVisible("LobbyPanel/PublicButton"));
  EXPECT_TRUE(Until([&] { return LoopbackRig::C(a).RoomOptionsNow().isVisible; }));
}

// One system clipboard that both clients' windows share, as two programs on one desktop do.
struct SharedClipboard : Clipboard {
  std::shared_ptr<std::string> text;
  explicit SharedClipboard(std::shared_ptr<std::string> t) : text(std::move(t)) {}
  std::string GetText() const override { return *text; }
  void SetText(const std::string& t) override { *text = t; }
};

// The private key's Copy reaches the system clipboard, and the other player's
// private game panel takes the key from it when his window regains focus.
TEST_F(MenuFlow, TheCopiedKeyGoesToTheSystemClipboardAndFillsTheKeyFieldWhenTheWindowRegainsFocus) {
  App& a = Client("a", "Mira");
  App& b = Client("b", "Bora");
  auto desktop = std::make_shared<std::string>("not a key at all");
  ClipboardService::Of(a).Install(std::make_unique<SharedClipboard>(desktop));
  ClipboardService::Of(b).Install(std::make_unique<SharedClipboard>(desktop));
  ScreenDriver da(a), db(b);
  ASSERT_NO_FATAL_FAILURE(ToStart(da));
  ASSERT_NO_FATAL_FAILURE(ToStart(db));
  // b waits on the private game panel: nothing of 8 characters to take yet.
  ASSERT_TRUE(db.Click("StartPanel/PrivateGameButton"));
  ASSERT_NO_FATAL_FAILURE(PassBoostOffer(db));
  ASSERT_TRUE(db.IsVisible("PrivateGamePanel"));
  EXPECT_EQ(db.Read("PrivateGamePanel/KeyField"), "");

  ASSERT_TRUE(da.Click("StartPanel/PrivateGameButton"));
  ASSERT_NO_FATAL_FAILURE(PassBoostOffer(da));
  ASSERT_TRUE(da.Click("PrivateGamePanel/CreateButton"));
  ASSERT_TRUE(Until([&] { return da.IsVisible("PrivateKeyPanel"); })) << da.Dump();
  std::string key = da.Read("PrivateKeyPanel/KeyText");
  ASSERT_TRUE(da.Click("PrivateKeyPanel/CopyButton"));
  EXPECT_EQ(*desktop, key) << "the Copy button puts the key on the system clipboard";
  EXPECT_NE(a.Device().clipboard, key) << "not on an in-process string";

  // b's window comes back to the front: the key is in his field, and he joins with it.
  {
    App::CurrentScope scope(b);
    ClipboardService::Of(b).FocusRegained.Raise();
  }
  EXPECT_EQ(db.Read("PrivateGamePanel/KeyField"), key);
  ASSERT_TRUE(db.Click("PrivateGamePanel/ConnectButton"));
  EXPECT_TRUE(Until([&] { return db.IsVisible("LobbyPanel"); })) << db.Dump();
}

// The start screen's character switch: the first visit introduces the
// Dozivaduv (with the chance to be it: 3 of 6 fills half the bar), the human
// button brings the human back, and every later visit opens on the human.
TEST_F(MenuFlow, TheCharacterSwitchOpensOnTheDozivaduvOnceAndOnTheHumanAfterwards) {
  App& a = Client("a", "Mira");
  {
    App::CurrentScope scope(a);
    PlayerData::SetDovedozozChance(3);
  }
  ScreenDriver da(a);
  ASSERT_NO_FATAL_FAILURE(ToStart(da));
  auto modelShown = [&](int spot) {
    for (InterfaceModelsManager* stand : a.FindObjectsOfType<InterfaceModelsManager>(true))
      if (stand->gameObject().name() == "StartModels")
        return stand->GetSpot(spot) && stand->GetSpot(spot)->IsModelShown();
    return false;
  };
  const std::string block = "StartPanel/CharacterSwitchBlock/";
  EXPECT_TRUE(da.IsVisible(block + "DovedozozBlock"));
  EXPECT_FALSE(da.IsVisible(block + "HumanBlock"));
  EXPECT_FALSE(da.IsVisible("StartPanel/NameBlock")) << "the name panel is the human's";
  EXPECT_FLOAT_EQ(da.Find(block + "DovedozozBlock/ChanceBar/Fill")->GetComponent<Image>()->fillAmount(), 0.5f);
  EXPECT_TRUE(modelShown(1));
  EXPECT_FALSE(modelShown(0));
  {
    App::CurrentScope scope(a);
    EXPECT_TRUE(PlayerData::IsDovedozozShown());
  }
  EXPECT_FALSE(da.Find(block + "DovedozozButton")->GetComponent<Button>()->interactable())
      << "the side shown is not pressable";
  // The Dozivaduv's presentation is at night: the stage's floor and backdrop moonlit.
  auto stageShader = [&] {
    Transform* floor = nullptr;
    for (InterfaceModelsManager* stand : a.FindObjectsOfType<InterfaceModelsManager>(true))
      if (stand->gameObject().name() == "StartModels") floor = stand->transform().Find("Floor");
    return floor ? floor->gameObject().GetComponent<MeshRenderer>()->shader() : std::string("no floor");
  };
  ASSERT_NE(a.GetInstance<LightmapManager>(), nullptr);
  EXPECT_TRUE(a.GetInstance<LightmapManager>()->IsNight());
  EXPECT_EQ(stageShader(), "Night");

  ASSERT_TRUE(da.Click(block + "HumanButton"));
  EXPECT_TRUE(da.IsVisible(block + "HumanBlock"));
  EXPECT_FALSE(da.IsVisible(block + "DovedozozBlock"));
  EXPECT_TRUE(da.IsVisible("StartPanel/NameBlock"));
  EXPECT_TRUE(modelShown(0));
  EXPECT_FALSE(modelShown(1));
  EXPECT_FALSE(a.GetInstance<LightmapManager>()->IsNight());
  EXPECT_EQ(stageShader(), "");

  // The next visit of the menu opens on the human.
  a.Scenes().LoadScene("Menu");
  ASSERT_NO_FATAL_FAILURE(ToStart(da));
  EXPECT_TRUE(da.IsVisible(block + "HumanBlock"));
  EXPECT_FALSE(da.IsVisible(block + "DovedozozBlock"));
  EXPECT_TRUE(modelShown(0));
}

TEST_F(MenuFlow, TheRoomListShowsAnOpenRoomAndJoinsIt) {
  App& a = Client("a", "Mira");
  App& b = Client("b", "Bora");
  ScreenDriver da(a), db(b);
  ASSERT_NO_FATAL_FAILURE(ToStart(da));
  ASSERT_NO_FATAL_FAILURE(ToStart(db));

  ASSERT_TRUE(db.Click("StartPanel/RoomListButton"));
  ASSERT_NO_FATAL_FAILURE(PassBoostOffer(db));
  ASSERT_TRUE(db.IsVisible("RoomListPanel"));
  EXPECT_TRUE(db.IsVisible("RoomListPanel/NoRoomsText"));
  EXPECT_TRUE(db.IsVisible("RoomListPanel/CreateButton"));
  EXPECT_FALSE(db.IsVisible("RoomListPanel/Room0"));

  ASSERT_TRUE(da.Click("StartPanel/QuickJoinButton"));
  ASSERT_NO_FATAL_FAILURE(PassBoostOffer(da));
  ASSERT_TRUE(Until([&] { return da.IsVisible("LobbyPanel"); }));

  // The list follows the lobby's changes while it is shown.
  ASSERT_TRUE(Until([&] { return db.IsVisible("RoomListPanel/Room0"); })) << db.Dump();
  EXPECT_EQ(db.Read("RoomListPanel/Room0/RoomNameText"), "Mira's public game");
  EXPECT_EQ(db.Read("RoomListPanel/Room0/PlayersCountText"), "1/6");
  EXPECT_FALSE(db.IsVisible("RoomListPanel/NoRoomsText"));
  // The same pointer is read before and after the pick, so the test relies on the panel keeping
  // this button object while its rows change.
  GameObject* connect = db.Find("RoomListPanel/ConnectButton");
  ASSERT_NE(connect, nullptr);
  EXPECT_FALSE(connect->GetComponent<Button>()->interactable());  // nothing picked yet

  ASSERT_TRUE(db.ClickText("Mira's public game"));
  EXPECT_TRUE(connect->GetComponent<Button>()->interactable());
  ASSERT_TRUE(db.Click("RoomListPanel/ConnectButton"));
  ASSERT_TRUE(Until([&] { return db.IsVisible("LobbyPanel"); })) << db.Dump();
  EXPECT_FALSE(db.IsVisible("RoomListPanel"));
  // Bora's lobby can open before Mira's client hears of the join, so Mira's list is polled
  // separately.
  ASSERT_TRUE(Until([&] { return Seated(da).size() == 2; }));
  EXPECT_EQ(Seated(da), (std::vector<std::string>{"Mira", "Bora"}));
}

}  // namespace
}  // namespace doz::test

namespace doz::test {
namespace {

// A join that fails says why and what to do, over the screen it came from.
TEST_F(MenuFlow, AKeyThatFindsNoRoomAndAFullRoomAreSaidWithWhatToDo) {
  App& a = Client("a", "Mira");
  ScreenDriver da(a);
  ASSERT_NO_FATAL_FAILURE(ToStart(da));
  ASSERT_TRUE(da.Click("StartPanel/PrivateGameButton"));
  ASSERT_NO_FATAL_FAILURE(PassBoostOffer(da));
  da.Type("PrivateGamePanel/KeyField", "ABCDEFGH");
  ASSERT_TRUE(da.Click("PrivateGamePanel/ConnectButton"));
  ASSERT_TRUE(Until([&] { return da.IsVisible("NoticePanel"); })) << da.Dump();
  EXPECT_TRUE(da.IsVisible("PrivateGamePanel"));
  EXPECT_EQ(da.Read("NoticePanel/Message"),
            "No room has this key. Check the 8 letters with the player who made the room (the key is in his lobby).");
  ASSERT_TRUE(da.Click("NoticePanel/OkButton"));
  EXPECT_FALSE(da.IsVisible("NoticePanel"));

  // Every refusal of the room service has its own words.
  const std::pair<int16_t, const char*> refusals[] = {{rooms::kGameFull, "failureRoomFull"},
                                                      {rooms::kGameClosed, "failureRoomClosed"},
                                                      {rooms::kServerFull, "failureServerFull"},
                                                      {-77, "failureRefused"}};
  for (auto [code, key] : refusals) EXPECT_EQ(NetworkManager::FailureKey(code), key);
}

}  // namespace
}  // namespace doz::test

namespace doz::test {
namespace {

// A program's bots as the lobby sees them: what it was asked for.
struct RecordingBotHost : IBotHost {
  std::vector<std::string> calls;
  Result<void> StartPractice(int seats, const std::string& skill, bool dozivaduv) override {
    calls.push_back("practice " + std::to_string(seats) + " " + skill + (dozivaduv ? " dozivaduv" : " human"));
    return {};
  }
  Result<int> FillEmptySeats(const std::string& skill) override {
    calls.push_back("fill " + skill);
    if (skill == "hard") return Failure("fillBotsRefused");
    return 3;
  }
};

// The master of a private room may fill its empty seats with bots, at the
// skill last chosen; a guest never sees the button, and a refusal is said.
TEST_F(MenuFlow, TheMasterOfAPrivateRoomFillsItsEmptySeatsWithBots) {
  App& a = Client("a", "Mira");
  App& b = Client("b", "Bora");
  RecordingBotHost host;
  UiPorts::Of(a).botHost = &host;
  UiPorts::Of(b).botHost = &host;
  ScreenDriver da(a), db(b);
  ASSERT_NO_FATAL_FAILURE(ToStart(da));
  ASSERT_NO_FATAL_FAILURE(ToStart(db));
  EXPECT_FALSE(da.IsVisible("LobbyPanel/FillBotsButton"));
  ASSERT_TRUE(da.Click("StartPanel/PrivateGameButton"));
  ASSERT_NO_FATAL_FAILURE(PassBoostOffer(da));
  ASSERT_TRUE(da.Click("PrivateGamePanel/CreateButton"));
  ASSERT_TRUE(Until([&] { return da.IsVisible("LobbyPanel/FillBotsButton"); })) << da.Dump();
  std::string key = da.Read("PrivateKeyPanel/KeyText");
  ASSERT_TRUE(da.Click("PrivateKeyPanel/OkButton"));

  ASSERT_TRUE(db.Click("StartPanel/PrivateGameButton"));
  ASSERT_NO_FATAL_FAILURE(PassBoostOffer(db));
  db.Type("PrivateGamePanel/KeyField", key);
  ASSERT_TRUE(db.Click("PrivateGamePanel/ConnectButton"));
  ASSERT_TRUE(Until([&] { return db.IsVisible("LobbyPanel"); })) << db.Dump();
  rig.Tick(5);
  EXPECT_FALSE(db.IsVisible("LobbyPanel/FillBotsButton")) << "only the master brings bots";

  a.Store().SetString(BotSkillKey, "easy");
  ASSERT_TRUE(da.Click("LobbyPanel/FillBotsButton"));
  EXPECT_FALSE(da.IsVisible("LobbyPanel/FillBotsMessage"));
  a.Store().SetString(BotSkillKey, "hard");
  ASSERT_TRUE(da.Click("LobbyPanel/FillBotsButton"));
  EXPECT_TRUE(da.IsVisible("LobbyPanel/FillBotsMessage"));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"fill easy", "fill hard"}));
  UiPorts::Of(a).botHost = nullptr;
  UiPorts::Of(b).botHost = nullptr;
}

// Practice: a first match is a human's; the seats, the skill and the role
// go to the program's bots as picked, and the next visit keeps them.
TEST_F(MenuFlow, PracticeAsksForTheSeatsSkillAndRoleAndKeepsThem) {
  App& a = Client("a", "Mira");
  RecordingBotHost host;
  UiPorts::Of(a).botHost = &host;
  ScreenDriver da(a);
  ASSERT_NO_FATAL_FAILURE(ToStart(da));
  ASSERT_TRUE(da.Click("StartPanel/PracticeButton"));
  ASSERT_NO_FATAL_FAILURE(PassBoostOffer(da));
  ASSERT_TRUE(Until([&] { return da.IsVisible("PracticePanel"); })) << da.Dump();
  ASSERT_TRUE(da.Click("PracticePanel/StartButton"));
  ASSERT_TRUE(da.Click("PracticePanel/BackButton"));
  ASSERT_TRUE(da.Click("StartPanel/PracticeButton"));
  ASSERT_NO_FATAL_FAILURE(PassBoostOffer(da));
  ASSERT_TRUE(Until([&] { return da.IsVisible("PracticePanel"); })) << da.Dump();
  ASSERT_TRUE(da.Click("PracticePanel/FewerButton"));
  ASSERT_TRUE(da.Click("PracticePanel/Skill_hard"));
  ASSERT_TRUE(da.Click("PracticePanel/Role_Dozivaduv"));
  ASSERT_TRUE(da.Click("PracticePanel/StartButton"));
  ASSERT_TRUE(da.Click("PracticePanel/BackButton"));
  ASSERT_TRUE(da.Click("StartPanel/PracticeButton"));
  ASSERT_NO_FATAL_FAILURE(PassBoostOffer(da));
  ASSERT_TRUE(Until([&] { return da.IsVisible("PracticePanel"); })) << da.Dump();
  EXPECT_EQ(da.Read("PracticePanel/SeatsText"), "3");
  ASSERT_TRUE(da.Click("PracticePanel/StartButton"));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"practice 4 easy human", "practice 3 hard dozivaduv",
                                                  "practice 3 hard dozivaduv"}));
  UiPorts::Of(a).botHost = nullptr;
}

}  // namespace
}  // namespace doz::test

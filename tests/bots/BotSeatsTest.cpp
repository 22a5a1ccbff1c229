// Bots fill the empty seats of a lone player's room: they reach his embedded
// room service, join his room and play the match he starts; they leave when
// he does.
#include <gtest/gtest.h>

#include "bots/BotSeats.h"
#include "content/Content.h"
#include "engine/App.h"
#include "maze/Generator2D.h"
#include "progression/PlayerData.h"
#include "session/NetworkManager.h"
#include "tests/ui/ScreenDriver.h"

namespace doz::bots {
namespace {

// Base configuration for the person and the guest. The fixed frame time matches the 1/30 passed to
// seats.Tick, so both sides advance at the same rate.
BotClientConfig Lone() {
  BotClientConfig c;
  c.name = "person";
  c.seed = 5;
  c.fixedFrameTime = 1.0f / 30;
  c.prepare = RegisterContent;  // no server, no loopback: the client's own embedded service
  return c;
}

// The generator can be absent while no maze scene is up, which counts as not built.
bool Built(App& app) {
  Generator2D* g = app.GetInstance<Generator2D>();
  return g && g->IsMazeBuilt();
}

TEST(BotSeats, ALonePlayersRoomFillsWithBotsWhoPlayTheMatchHeStartsAndLeaveWithHim) {
  BotClient person(Lone());
  BotSeats seats(person.app(), {.matchSize = 4, .seed = 3, .logLevel = LogLevel::Off, .prepare = RegisterContent});
  // Steps the person and then the bots until done holds or the frames run out. The final call to
  // done also catches a condition met in the very last frame.
  auto tick = [&](int frames, auto done) {
    for (int f = 0; f < frames && !done(); ++f) {
      person.Tick();
      seats.Tick(1.0f / 30);
    }
    return done();
  };
  // Here the Result itself is a failure, unlike the full room further down, which succeeds with
  // zero.
  EXPECT_FALSE(seats.FillEmptySeats()) << "no room yet";
  person.Tick();
  ASSERT_TRUE(person.Connect());
  ASSERT_TRUE(tick(200, [&] { return person.Network()->IsServiceConnected(); }));
  {
    // The call comes from the test and not from a tick, so the person's app is made current for
    // it.
    App::CurrentScope scope(person.app());
    person.Network()->CreatePrivateRoom("ALONEKEY");
  }
  ASSERT_TRUE(tick(200, [&] { return person.Network()->InRoom(); }));

  ASSERT_TRUE(seats.StartWithBots());
  // A match size of 4 less the person leaves three seats.
  EXPECT_EQ(seats.Count(), 3u);
  ASSERT_TRUE(tick(600, [&] { return !seats.StartPending(); })) << "the bots never took their seats";
  // Counted from the person's own client, so the bots must really have joined and not just exist
  // locally.
  EXPECT_EQ(person.Rooms().Client().Players().size(), 4u);
  std::vector<std::string> names;
  for (const auto& p : person.Rooms().Client().Players()) names.push_back(p.nickname);
  EXPECT_NE(std::find(names.begin(), names.end(), "Bot 3"), names.end());
  EXPECT_FALSE(seats.FillEmptySeats().Value()) << "a full room has no seat left";

  // The match: everyone builds the same maze.
  auto allBuilt = [&] {
    // The person and the bots are separate clients, so their generators are checked one by one.
    if (!Built(person.app())) return false;
    for (size_t i = 0; i < seats.Count(); ++i)
      if (!Built(seats.Bot(i).app())) return false;
    return true;
  };
  ASSERT_TRUE(tick(900, allBuilt));
  for (size_t i = 0; i < seats.Count(); ++i) EXPECT_EQ(seats.Bot(i).app().Scenes().ActiveScene()->name(), "Maze");
  // The condition never holds, so this plainly plays 150 frames.
  tick(150, [] { return false; });
  // Strictly more than the 150 frames just played, so frames from before them must count too.
  EXPECT_GT(seats.Bot(0).Bot().Frames(), 150u);

  {
    App::CurrentScope scope(person.app());
    person.Network()->LeaveRoom();
  }
  // The result is dropped because the check below reports the failure with its message.
  tick(30, [&] { return seats.Count() == 0; });
  EXPECT_EQ(seats.Count(), 0u) << "the bots go with the host";
}

// The desktop's way: a person alone on his screens quick-joins (a room of
// his own), presses ready, and the empty seats fill with bots who press ready
// too; the lobby's own rule starts the match.
TEST(BotSeats, ThePersonsReadyInHisLobbyFillsTheSeatsAndTheLobbyStartsTheMatch) {
  BotClientConfig c = Lone();
  // Replaces the prepare step from Lone: this client also gets screens, and a stored name.
  c.prepare = [](App& app) {
    RegisterContent(app);
    UseScreens(app);
    App::CurrentScope scope(app);
    PlayerData::SetPlayerName("Mira");
    PlayerData::SetIsNameSet(true);
  };
  BotClient person(std::move(c));
  person.Bot().SetActive(false);  // a person plays this one
  BotSeats seats(person.app(), {.matchSize = 3, .seed = 4, .logLevel = LogLevel::Off, .prepare = RegisterContent});
  test::ScreenDriver screen(person.app());
  auto tick = [&](int frames, auto done) {
    for (int f = 0; f < frames && !done(); ++f) {
      person.Tick();
      seats.Tick(1.0f / 30);
    }
    return done();
  };
  ASSERT_TRUE(tick(300, [&] { return screen.IsVisible("StartPanel"); })) << screen.Dump();
  ASSERT_TRUE(screen.Click("StartPanel/QuickJoinButton"));
  // Gives the click two frames to bring up a panel before the test looks which one it is.
  tick(2, [] { return false; });
  // Either boost panel may stand between the start panel and the lobby, or neither, so the test
  // closes what it finds.
  if (screen.IsVisible("BoostPackPanel")) {
    // The close button may show later than its panel, hence the separate wait.
    ASSERT_TRUE(tick(300, [&] { return screen.IsVisible("BoostPackPanel/CloseButton"); }));
    screen.Click("BoostPackPanel/CloseButton");
  } else if (screen.IsVisible("BoostPanel")) {
    screen.Click("BoostPanel/ContinueButton");
  }
  ASSERT_TRUE(tick(300, [&] { return screen.IsVisible("LobbyPanel/ReadyButton"); })) << screen.Dump();
  // Idle frames give the seats a chance to fill too early; without them the zero below would prove
  // little.
  tick(10, [] { return false; });
  EXPECT_EQ(seats.Count(), 0u) << "no bots before the person is ready";

  ASSERT_TRUE(screen.Click("LobbyPanel/ReadyButton"));
  // Nothing here calls StartWithBots: the ready press alone must bring two bots for a match size
  // of 3.
  ASSERT_TRUE(tick(30, [&] { return seats.Count() == 2; }));
  ASSERT_TRUE(tick(900, [&] { return person.app().Scenes().ActiveScene()->name() == "Maze"; })) << screen.Dump();
  EXPECT_EQ(person.Rooms().Client().Players().size(), 3u);
  ASSERT_TRUE(tick(900, [&] { return Built(person.app()) && Built(seats.Bot(0).app()) && Built(seats.Bot(1).app()); }));
}

// Three refusals, told apart by a word in the error: no room, no prepare function, not the master.
TEST(BotSeats, OnlyTheMasterOfAnOpenRoomFillsSeats) {
  BotClient person(Lone());
  BotSeats seats(person.app(), {.matchSize = 3, .prepare = RegisterContent});
  Result<int> outside = seats.FillEmptySeats();
  ASSERT_FALSE(outside);
  EXPECT_NE(outside.Error().find("no room"), std::string::npos);
  // Left without a prepare function on purpose, to be refused once the person is in a room.
  BotSeats empty(person.app(), {.matchSize = 3});
  person.Tick();
  person.Connect();
  for (int f = 0; f < 200 && !person.Network()->InRoom(); ++f) {
    person.Tick();
    // Asks for the room only while no request is under way, so a frame spent connecting does not
    // send a second one.
    if (person.Network()->IsServiceConnected() && !person.Network()->IsConnectingToRoom() &&
        !person.Network()->InRoom()) {
      App::CurrentScope scope(person.app());
      person.Network()->CreatePrivateRoom("SOLOROOM");
    }
  }
  ASSERT_TRUE(person.Network()->InRoom());
  Result<int> noContent = empty.FillEmptySeats();
  ASSERT_FALSE(noContent);
  EXPECT_NE(noContent.Error().find("prepare"), std::string::npos);

  BotClientConfig g = Lone();
  g.name = "guest";
  // Points the guest at the person's embedded service; with one of its own it would never find the
  // room.
  g.rooms = person.Rooms().SameServiceConfig();
  BotClient guest(std::move(g));
  guest.Tick();
  guest.Connect();
  bool asked = false;
  for (int f = 0; f < 200 && !guest.Network()->InRoom(); ++f) {
    // The person must keep ticking as well, since the service the guest talks to runs inside that
    // client.
    person.Tick();
    guest.Tick();
    if (!asked && guest.Network()->IsServiceConnected()) {
      App::CurrentScope scope(guest.app());
      guest.Network()->JoinPrivateRoom("SOLOROOM");
      asked = true;
    }
  }
  ASSERT_TRUE(guest.Network()->InRoom());
  // This one has a prepare function, so the refusal can only come from the guest not being the
  // master.
  Result<int> notMaster = BotSeats(guest.app(), {.prepare = RegisterContent}).FillEmptySeats();
  ASSERT_FALSE(notMaster);
  EXPECT_NE(notMaster.Error().find("master"), std::string::npos);
}

}  // namespace
}  // namespace doz::bots

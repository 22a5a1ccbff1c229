// Two clients of the production game over the loopback (the content's own
// "Menu" and "Maze" scenes, the screens asked for as the desktop game does),
// driven through their screens only: past the initial screen, quick join,
// both ready, and the master's start brings both into the match, where each
// screen shows its role's controls.
#include "content/Content.h"
#include "dovedozoz/DovedozozController.h"
#include "engine/Scene.h"
#include "maze/Generator2D.h"
#include "player/PlayerController.h"
#include "progression/PlayerData.h"
#include "session/NetworkManager.h"
#include "tests/rooms/NetFixture.h"
#include "tests/ui/ScreenDriver.h"

namespace doz::test {
namespace {

std::string SceneOf(App& app) { return app.Scenes().ActiveScene() ? app.Scenes().ActiveScene()->name() : ""; }

struct Player {
  App* app;
  ScreenDriver screen;
};

class MenuToMatch : public ::testing::Test {
 protected:
  LoopbackRig rig;

  Player Client(const std::string& name, const std::string& nickname) {
    App& app = rig.Add(name);
    RegisterContent(app);
    UseScreens(app);
    {
      App::CurrentScope scope(app);
      PlayerData::SetPlayerName(nickname);
      PlayerData::SetIsNameSet(true);
    }
    app.Scenes().LoadScene("Menu");
    return {&app, ScreenDriver(app)};
  }
  bool Until(const std::function<bool()>& done, int frames = 600) { return rig.TickUntil(done, frames); }
  // The first play press of a menu visit offers boosts; this closes the offer.
  void PassBoostOffer(ScreenDriver& d) {
    rig.Tick();
    if (d.IsVisible("BoostPackPanel")) {
      ASSERT_TRUE(Until([&] { return d.IsVisible("BoostPackPanel/CloseButton"); }));
      d.Click("BoostPackPanel/CloseButton");
    } else if (d.IsVisible("BoostPanel")) {
      d.Click("BoostPanel/ContinueButton");
    }
  }
};

TEST_F(MenuToMatch, TwoClientsClickFromTheStartScreenIntoTheMatchOfTheProductionScenes) {
  Player a = Client("a", "Mira");
  Player b = Client("b", "Bora");
  ScreenDriver &da = a.screen, &db = b.screen;
  // The initial screen connects, then gives way to the start screen.
  ASSERT_TRUE(Until([&] { return da.IsVisible("InitialPanel") || da.IsVisible("StartPanel"); }, 5)) << da.Dump();
  EXPECT_EQ(SceneOf(*a.app), "Menu");
  ASSERT_TRUE(Until([&] { return da.IsVisible("StartPanel") && db.IsVisible("StartPanel"); })) << da.Dump();
  EXPECT_FALSE(da.IsVisible("InitialPanel"));
  EXPECT_EQ(da.Read("StartPanel/NickNameText"), "Mira");

  ASSERT_TRUE(da.Click("StartPanel/QuickJoinButton"));
  ASSERT_NO_FATAL_FAILURE(PassBoostOffer(da));
  ASSERT_TRUE(Until([&] { return da.IsVisible("LobbyPanel"); })) << da.Dump();
  ASSERT_TRUE(db.Click("StartPanel/QuickJoinButton"));
  ASSERT_NO_FATAL_FAILURE(PassBoostOffer(db));
  ASSERT_TRUE(Until([&] {
    return db.IsVisible("LobbyPanel") && da.Read("LobbyPanel/Seat1/NickNameText") == "Bora" &&
           db.Read("LobbyPanel/Seat0/NickNameText") == "Mira";
  })) << db.Dump();

  ASSERT_TRUE(da.Click("LobbyPanel/ReadyButton"));
  ASSERT_TRUE(Until([&] { return db.IsVisible("LobbyPanel/Seat0/ReadyMark"); }));
  EXPECT_EQ(SceneOf(*b.app), "Menu");
  ASSERT_TRUE(db.Click("LobbyPanel/ReadyButton"));
  ASSERT_TRUE(Until([&] { return SceneOf(*a.app) == "Maze" && SceneOf(*b.app) == "Maze"; })) << da.Dump();

  // The match: the maze built on both, each client's character, each screen with its role's controls.
  ASSERT_TRUE(Until(
      [&] {
        for (App* app : {a.app, b.app}) {
          Generator2D* gen = app->GetInstance<Generator2D>();
          if (!gen || !gen->IsMazeBuilt() || app->FindObjectsOfType<DovedozozController>().empty() ||
              app->FindObjectsOfType<PlayerController>().empty())
            return false;
        }
        return true;
      },
      900));
  rig.Tick(3);
  for (Player* p : {&a, &b}) {
    SCOPED_TRACE(p->app->Name());
    EXPECT_TRUE(p->screen.IsVisible("GamePanel")) << p->screen.Dump();
    EXPECT_TRUE(p->screen.IsVisible("GamePanel/MiniMap"));
    EXPECT_FALSE(p->screen.IsVisible("StartPanel"));
  }
  // Both chances are nought: the master plays the Dozivaduv, a ghost waiting for the first door.
  EXPECT_TRUE(da.IsVisible("GamePanel/DovedozozRespawnBlock")) << da.Dump();
  EXPECT_TRUE(da.IsVisible("GamePanel/GhostVision"));
  EXPECT_FALSE(da.IsVisible("GamePanel/AxeButton"));
  EXPECT_TRUE(db.IsVisible("GamePanel/AxeButton")) << db.Dump();
  EXPECT_TRUE(db.IsVisible("GamePanel/PlayersPanel"));
  EXPECT_FALSE(db.IsVisible("GamePanel/DovedozozRespawnBlock"));
}

}  // namespace
}  // namespace doz::test

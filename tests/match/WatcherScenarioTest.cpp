// Watching a match: a player who joins a private room's running match (the
// room takes watchers) only watches. Every client knows him for a watcher; he
// has no character and does not count as a human of the match; his client
// builds the maze, sees the whole map and follows the living players' cameras
// or flies the free camera; and whatever he sends (every call of the game, in
// bounds or not, and creations) changes nothing on the players' clients.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dovedozoz/DovedozozController.h"
#include "engine/input/Input.h"
#include "engine/net/RoomService.h"
#include "engine/net/Watchers.h"
#include "match/GameController.h"
#include "match/PickableObject.h"
#include "match/Spectator.h"
#include "maze/RespawnCage.h"
#include "maze/RoomObject.h"
#include "player/CameraController.h"
#include "player/Health.h"
#include "player/PlayerController.h"
#include "session/MatchWatchers.h"
#include "session/PlayerManager.h"
#include "tests/match/HostileSeat.h"
#include "tests/maze/MatchRig.h"

namespace doz::test {
namespace {

using namespace hostile;

struct WatchedMatch {
  MatchRig m;
  App* master = nullptr;
  App* monster = nullptr;

  // p1 the master and a human, p2 the Dozivaduv; the room takes watchers when `watchers`.
  void Start(bool watchers) {
    m.productionCharacters = true;
    master = &m.AddClient("p1", 0);
    ASSERT_TRUE(m.Lobby(*master));
    {
      App::CurrentScope scope(*master);
      NetworkManager::SetAllowWatchers(watchers);
      MatchRig::NM(*master).CreatePrivateRoom("WATCHKEY");
    }
    ASSERT_TRUE(m.rig.TickUntil([&] { return MatchRig::NM(*master).InRoom(); }));
    monster = &m.AddClient("p2", 5);
    ASSERT_TRUE(m.Lobby(*monster));
    MatchRig::NM(*monster).JoinPrivateRoom("WATCHKEY");
    ASSERT_TRUE(m.rig.TickUntil([&] { return MatchRig::NM(*monster).InRoom(); }));
    {
      App::CurrentScope scope(*master);
      MatchRig::NM(*master).MasterStartGame();
    }
    ASSERT_TRUE(m.AllBuilt({master, monster}));
    ASSERT_TRUE(m.rig.TickUntil(
        [&] {
          for (App* app : {master, monster})
            if (app->FindObjectsOfType<PlayerController>().size() != 1 || !app->FindObjectOfType<DovedozozController>())
              return false;
          return true;
        },
        300));
  }
  // A third client joins the running match by the room's key.
  App& Join() {
    App& app = m.AddClient("p3", 100);
    EXPECT_TRUE(m.Lobby(app));
    MatchRig::NM(app).JoinPrivateRoom("WATCHKEY");
    return app;
  }
};

TEST(WatcherScenario, AJoinerOfTheRunningMatchWatchesItThroughThePlayersCamerasAndTheFreeCamera) {
  WatchedMatch w;
  ASSERT_NO_FATAL_FAILURE(w.Start(true));
  App& watcher = w.Join();
  ASSERT_TRUE(w.m.rig.TickUntil([&] { return MatchRig::NM(watcher).InRoom(); }));
  ASSERT_TRUE(w.m.AllBuilt({&watcher}));
  w.m.rig.Tick(30);
  PlayerId me = net::RoomService::Of(watcher).LocalPlayerId();
  PlayerId human = net::RoomService::Of(*w.master).LocalPlayerId();
  PlayerId dozivaduv = net::RoomService::Of(*w.monster).LocalPlayerId();
  for (App* app : {w.master, w.monster, &watcher}) {
    App::CurrentScope scope(*app);
    EXPECT_TRUE(net::IsWatcher(*app, me)) << app->Name();
    EXPECT_FALSE(net::IsWatcher(*app, human)) << app->Name();
    // Nobody has a character of his, and the match's humans are the one human.
    for (PlayerController* pc : app->FindObjectsOfType<PlayerController>()) EXPECT_NE(pc->OwnerId(), me);
    EXPECT_EQ(PlayerManager::Instance()->AlivePlayers().size(), 1u) << app->Name();
  }
  App::CurrentScope scope(watcher);
  EXPECT_TRUE(MatchWatchers::IsLocalWatcher(watcher));
  EXPECT_EQ(PlayerManager::DovedozozPlayerId(), dozivaduv) << "the watcher takes the Dozivaduv from its character";
  Spectator* spectator = Spectator::Instance();
  ASSERT_NE(spectator, nullptr);
  EXPECT_TRUE(spectator->MayWatch());
  EXPECT_EQ(spectator->Candidates(), (std::vector<PlayerId>{human, dozivaduv}));
  // He starts on the first living player; next and previous go round.
  EXPECT_EQ(spectator->Followed(), human);
  CameraController* rig = CameraController::Instance();
  ASSERT_NE(rig, nullptr);
  ASSERT_NE(rig->targetTransform.Get(), nullptr);
  EXPECT_NE(rig->targetTransform->gameObject().GetComponent<PlayerController>(), nullptr);
  spectator->Next();
  w.m.rig.Tick(2);
  EXPECT_EQ(spectator->Followed(), dozivaduv);
  EXPECT_NE(rig->targetTransform->gameObject().GetComponent<DovedozozController>(), nullptr);
  spectator->Next();
  EXPECT_EQ(spectator->Followed(), human);
  spectator->Previous();
  EXPECT_EQ(spectator->Followed(), dozivaduv);
  // The keys: B back to the human.
  Input::Of(watcher).SetKey(KeyCode::B, true);
  w.m.rig.Tick(1);
  Input::Of(watcher).SetKey(KeyCode::B, false);
  w.m.rig.Tick(1);
  EXPECT_EQ(spectator->Followed(), human);
  // The free camera: above the maze, and the move axis flies it.
  Input::Of(watcher).SetKey(KeyCode::F, true);
  w.m.rig.Tick(1);
  Input::Of(watcher).SetKey(KeyCode::F, false);
  w.m.rig.Tick(1);
  ASSERT_EQ(spectator->CurrentMode(), Spectator::Mode::Free);
  EXPECT_EQ(rig->targetTransform.Get(), nullptr);
  Vec3 from = spectator->FreePosition();
  EXPECT_GE(from.y, spectator->freeMinHeight);
  Input::Of(watcher).SetKey(KeyCode::W, true);
  w.m.rig.Tick(30);
  Input::Of(watcher).SetKey(KeyCode::W, false);
  EXPECT_GT(glm::distance(spectator->FreePosition(), from), 2.0f);
  EXPECT_NEAR(glm::distance(rig->transform().position(), spectator->FreePosition()), 0.0f, 1e-3f);
}

TEST(WatcherScenario, NothingAWatcherSendsChangesTheMatch) {
  WatchedMatch w;
  ASSERT_NO_FATAL_FAILURE(w.Start(true));
  App& watcher = w.Join();
  ASSERT_TRUE(w.m.rig.TickUntil([&] { return MatchRig::NM(watcher).InRoom(); }));
  ASSERT_TRUE(w.m.AllBuilt({&watcher}));
  w.m.rig.Tick(30);
  PlayerId me = net::RoomService::Of(watcher).LocalPlayerId();
  PlayerId human = net::RoomService::Of(*w.master).LocalPlayerId();
  PlayerId dozivaduv = net::RoomService::Of(*w.monster).LocalPlayerId();
  std::map<App*, std::vector<std::string>> before;
  for (App* app : {w.master, w.monster}) before[app] = Picture(*app);

  // Every call of the game, from the rules' point of view in bounds or not; what
  // any player may send besides (a hit, a hit on the Dozivaduv, the notices);
  // and creations, his own human among them.
  Report r = Attack(watcher, human, dozivaduv);
  net::RoomService& out = net::RoomService::Of(watcher);
  size_t plain = 0;
  for (net::ReplicatedView* v : out.Views()) {
    Aim aim{watcher, *v, me, human, dozivaduv};
    auto send = [&](const std::string& method, const Args& args) {
      out.Client().Rpc(v->Id(), method, rooms::Target::Others, kNoPlayer, args);
      ++plain;
    };
    if (v->GetComponent<Health>()) send("RpcDamage", aim.Of(10.0f, me));
    if (v->HasHandler("RpcNotifyOnSceneLoad")) send("RpcNotifyOnSceneLoad", aim.Of());
    if (v->HasHandler("RpcItemSetNotification")) send("RpcItemSetNotification", aim.Of());
  }
  ForbiddenCreations(watcher);
  w.m.rig.Tick(5);
  EXPECT_GT(r.registrations, 50u);
  EXPECT_GE(plain, 3u);
  for (App* app : {w.master, w.monster}) {
    std::vector<std::string> after = Picture(*app);
    ASSERT_EQ(after.size(), before[app].size()) << app->Name();
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[app][i]) << app->Name();
    EXPECT_TRUE(app->Log().Contains("a watcher changes nothing")) << app->Name();
  }
}

TEST(WatcherScenario, ADeadHumanWatchesTheOthersUntilHeRespawns) {
  WatchedMatch w;
  ASSERT_NO_FATAL_FAILURE(w.Start(false));
  App& human = *w.master;
  PlayerId dozivaduv = net::RoomService::Of(*w.monster).LocalPlayerId();
  App::CurrentScope scope(human);
  Spectator* spectator = Spectator::Instance();
  ASSERT_NE(spectator, nullptr);
  EXPECT_FALSE(spectator->MayWatch()) << "a living human plays";
  spectator->Next();
  EXPECT_EQ(spectator->CurrentMode(), Spectator::Mode::Off);
  PlayerController* own = GameController::Instance()->playerController.Get();
  ASSERT_NE(own, nullptr);
  own->GetComponent<Health>()->CmdDamage(1000, kNoPlayer);  // a trap's
  w.m.rig.Tick(5);
  ASSERT_TRUE(own->IsDead());
  EXPECT_TRUE(spectator->MayWatch());
  // Until he asks, the camera stays on his fall.
  EXPECT_EQ(spectator->CurrentMode(), Spectator::Mode::Off);
  spectator->Next();
  w.m.rig.Tick(2);
  EXPECT_EQ(spectator->Followed(), dozivaduv);
  CameraController* rig = CameraController::Instance();
  ASSERT_NE(rig->targetTransform.Get(), nullptr);
  EXPECT_NE(rig->targetTransform->gameObject().GetComponent<DovedozozController>(), nullptr);
  // Back in his cage, he plays again with his own camera.
  GameController::Instance()->RespawnPlayer(false);
  w.m.rig.Tick(5);
  ASSERT_FALSE(own->IsDead());
  EXPECT_FALSE(spectator->MayWatch());
  EXPECT_EQ(spectator->CurrentMode(), Spectator::Mode::Off);
  EXPECT_EQ(rig->targetTransform.Get(), &own->transform());
}

TEST(WatcherScenario, ARoomThatTakesNoWatchersIsClosedOnceItsMatchRuns) {
  WatchedMatch w;
  ASSERT_NO_FATAL_FAILURE(w.Start(false));
  App& late = w.Join();
  w.m.rig.Tick(60);
  EXPECT_FALSE(MatchRig::NM(late).InRoom());
  EXPECT_EQ(net::RoomService::Of(*w.master).Client().Players().size(), 2u);
}

}  // namespace
}  // namespace doz::test

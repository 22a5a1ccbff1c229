// A modified client in a real match over the loopback: one seat sends every
// remote call the game registers, from a sender its rule forbids and with
// arguments out of bounds, and tries to create what it may not. On every
// honest client nothing changes (health, positions, cages, freezes, items,
// scores, the outcome), each holds the flood back to one summary line, and
// the match still ends with the clients agreeing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include "content/ZombieTemplate.h"
#include "dovedozoz/DovedozozController.h"
#include "enemies/Zombie.h"
#include "enemies/ZombieStateController.h"
#include "engine/anim/Animator.h"
#include "engine/net/RoomService.h"
#include "engine/net/ViewStateBatch.h"
#include "maze/RespawnCage.h"
#include "maze/RoomObject.h"
#include "player/Health.h"
#include "player/PlayerController.h"
#include "session/BoostItem.h"
#include "session/GameController.h"
#include "session/Lift.h"
#include "session/PickableObject.h"
#include "session/PlayerManager.h"
#include "session/WireTypes.h"
#include "tests/maze/MatchRig.h"

namespace doz::test {
namespace {

using Args = std::vector<rooms::Value>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// What the hostile seat knows when it aims a call.
struct Aim {
  App& app;
  net::ReplicatedView& view;
  PlayerId hostile, honestHuman, dozivaduv;
  template <class... A>
  Args Of(A&&... a) const {
    return net::ToValues(net::RoomService::Of(app).Types(), std::forward<A>(a)...);
  }
  template <class T>
  T* Is() const {
    return view.GetComponent<T>();
  }
  bool Own() const { return view.OwnerId() == hostile; }
};

// Per call: what it would carry from an honest sender, aimed where only
// somebody else may send it, and what is out of bounds whoever sends it.
struct CallCase {
  std::function<std::vector<Args>(const Aim&)> plausible;
  std::function<std::vector<Args>(const Aim&)> outOfBounds = [](const Aim&) { return std::vector<Args>{}; };
};

PlayerLeaderboardInfo Line(PlayerId id, int32_t score) { return {.PlayerId = id, .ItemsSet = 1, .Score = score}; }

// One entry per remote call the game registers in a match.
const std::map<std::string, CallCase>& Cases() {
  static const std::map<std::string, CallCase> cases = [] {
    std::map<std::string, CallCase> c;
    auto none = [](const Aim& a) { return std::vector<Args>{a.Of()}; };
    // On: nobody is caged, marked, casting or talking at the start (a pair would cancel out).
    auto flag = [](const Aim& a) { return std::vector<Args>{a.Of(true)}; };
    // --- a character's own calls (players and the Dozivaduv) ---
    c["RpcReceiveViewData"] = {
        [](const Aim& a) {
          return std::vector<Args>{a.Of(std::vector<int32_t>{}, std::vector<int32_t>{}, std::vector<std::string>{})};
        },
        [](const Aim& a) {
          return std::vector<Args>{
              a.Of(std::vector<int32_t>{99}, std::vector<int32_t>{1}, std::vector<std::string>{"no_such_item"})};
        }};
    c["RpcShowSpeakerIcon"] = {flag};
    c["RpcDie"] = {[](const Aim& a) {
      return a.Is<Zombie>() ? std::vector<Args>{a.Of()} : std::vector<Args>{a.Of(std::string("Boss"))};
    }};
    c["RpcRespawn"] = {[](const Aim& a) {
                         if (a.Is<DovedozozController>()) return std::vector<Args>{a.Of()};
                         return std::vector<Args>{a.Of(a.view.transform().position() + Vec3(1, 0, 0), Vec3(0))};
                       },
                       [](const Aim& a) {
                         if (!a.Is<PlayerController>()) return std::vector<Args>{};
                         // Not a number, far outside the maze, and in an ally's cage.
                         std::vector<Args> out{a.Of(Vec3(kNaN, 0, 0), Vec3(0)), a.Of(Vec3(1e5f, 0, 1e5f), Vec3(0))};
                         App::CurrentScope scope(a.app);
                         if (Generator2D* g = Generator2D::Instance())
                           for (RoomObject* room : g->GetRoomObjects())
                             for (RespawnCage* cage : room->Cages())
                               if (cage->IsOccupied && cage->PrisonerId() != a.hostile && cage->RespawnPoint())
                                 out.push_back(a.Of(cage->RespawnPoint()->position(), Vec3(0)));
                         return out;
                       }};
    c["RpcDropObject"] = {none};
    c["RpcSetMarked"] = {flag};
    c["RpcSetPrisoner"] = {flag};
    c["RpcPlayChaseMusic"] = {flag};
    // A free ally far from any prisoner, and no prisoner at all.
    c["RpcGetFreedom"] = {none, none};
    c["RpcFreeze"] = {none};
    c["RpcUnfreeze"] = {none};
    c["RpcDisableArmorView"] = {none};
    c["RpcDamage"] = {
        [](const Aim&) { return std::vector<Args>{}; },  // anyone may hit
        [](const Aim& a) {
          std::vector<Args> out{a.Of(kNaN, a.hostile), a.Of(-1e6f, kNoPlayer), a.Of(30.0f, a.honestHuman)};
          // Its own character it may hurt as a trap does; anybody else's only within the cap.
          if (!a.Own()) {
            out.push_back(a.Of(1e6f, a.hostile));
            out.push_back(a.Of(50.0f, kNoPlayer));
          }
          return out;
        }};
    c["RpcHeal"] = {[](const Aim& a) { return std::vector<Args>{a.Of(10.0f)}; },
                    [](const Aim& a) {
                      return std::vector<Args>{a.Of(1e6f), a.Of(-50.0f), a.Of(kNaN)};
                    }};
    c["RpcRestoreHealth"] = {none};
    c["RpcSetArmor"] = {[](const Aim& a) { return std::vector<Args>{a.Of(30.0f)}; },
                        [](const Aim& a) {
                          return std::vector<Args>{a.Of(1e9f), a.Of(-1.0f), a.Of(kNaN)};
                        }};
    c["RpcSetWeapon"] = {none};
    c["RpcHideWeapon"] = {none};
    c["RpcToGhostForm"] = {[](const Aim& a) {
      auto* d = a.Is<DovedozozController>();
      return std::vector<Args>{a.Of(!(d && d->IsGhost))};
    }};
    c["RpcCastAOE"] = {flag};
    c["RpcAttackAOE"] = {none};
    c["RpcOnHealthChanged"] = {[](const Aim& a) { return std::vector<Args>{a.Of(a.hostile, 1.0f, -299.0f)}; }};
    c["RpcOnArmorChanged"] = {[](const Aim& a) { return std::vector<Args>{a.Of(a.hostile, 0.0f)}; }};
    c["RpcDisableHeadAnim"] = {flag};
    c["RpcOnDeath"] = {none};
    c["RpcOnRespawn"] = {none};
    c["RpcOnDeathSound"] = {none};
    c["RpcOnCast"] = {flag};
    c["RpcOnAoeAttack"] = {none};
    // --- items, doors, the lift ---
    c["RpcPickUp"] = {[](const Aim& a) {
                        // The master hands out parts; a key or a kit is anybody's, at arm's length.
                        return a.Is<PickableObject>() ? std::vector<Args>{a.Of(a.hostile)} : std::vector<Args>{};
                      },
                      [](const Aim& a) {
                        if (!a.Is<BoostItem>()) return std::vector<Args>{};
                        NetworkManager* nm = a.app.GetInstance<NetworkManager>();
                        Component* me = nm ? nm->GetPlayerTag(a.hostile) : nullptr;
                        bool far = me && glm::distance(me->transform().position(), a.view.transform().position()) > 10;
                        return far ? std::vector<Args>{a.Of()} : std::vector<Args>{};
                      }};
    c["RpcCarryRequest"] = {[](const Aim& a) { return std::vector<Args>{a.Of(a.honestHuman)}; }};
    c["RpcCarryRefused"] = {[](const Aim& a) { return std::vector<Args>{a.Of(a.hostile)}; }};
    c["RpcDrop"] = {[](const Aim& a) { return std::vector<Args>{a.Of(Vec3(0, 0, 0))}; },
                    [](const Aim& a) { return std::vector<Args>{a.Of(Vec3(kNaN, 0, 0))}; }};
    c["RpcOpen"] = {[](const Aim&) { return std::vector<Args>{}; },  // whoever walks up opens
                    [](const Aim& a) {
                      if (a.Is<RoomObject>())
                        return std::vector<Args>{a.Of(int32_t{999}, Vec3(0)), a.Of(int32_t{0}, Vec3(kNaN, 0, 0)),
                                                 a.Of(int32_t{0}, Vec3(1e6f, 0, 0))};
                      return std::vector<Args>{a.Of(Vec3(kNaN, 0, 0)), a.Of(Vec3(0, 1e6f, 0))};
                    }};
    c["RpcButtonPressed"] = {[](const Aim&) { return std::vector<Args>{}; },
                             none};  // the lift is shut: nobody presses yet
    c["RpcSetItemInSocket"] = {[](const Aim& a) { return std::vector<Args>{a.Of(a.honestHuman)}; },
                               [](const Aim& a) { return std::vector<Args>{a.Of(a.hostile)}; }};  // carries nothing
    c["RpcStartCountdown"] = {none};
    c["RpcEndGame"] = {none};
    c["RpcItemEvent"] = {[](const Aim& a) { return std::vector<Args>{a.Of(a.honestHuman, std::string("x"), 0)}; },
                         [](const Aim& a) { return std::vector<Args>{a.Of(a.hostile, std::string("x"), 99)}; }};
    // --- the roster ---
    c["RpcSetDovedozoz"] = {[](const Aim& a) { return std::vector<Args>{a.Of(a.hostile)}; }};
    c["RpcPlayerKilled"] = {[](const Aim& a) { return std::vector<Args>{a.Of(a.honestHuman)}; },
                            [](const Aim& a) { return std::vector<Args>{a.Of(a.hostile)}; }};  // alive
    c["RpcReceiveFinalScore"] = {[](const Aim& a) { return std::vector<Args>{a.Of(Line(a.honestHuman, 100))}; },
                                 [](const Aim& a) { return std::vector<Args>{a.Of(Line(a.hostile, 99999))}; }};
    c["RpcItemSetNotification"] = {[](const Aim&) { return std::vector<Args>{}; }, none};  // set nothing
    c["RpcOnZombieKilled"] = {none};
    c["RpcOnDovedozozHit"] = {none};
    // --- the maze ---
    c["RpcNotifyOnSceneLoad"] = {[](const Aim&) { return std::vector<Args>{}; }, none};  // said so already
    c["RpcBuildMaze"] = {
        [](const Aim& a) { return std::vector<Args>{a.Of(std::vector<int32_t>(4, 0), std::vector<RoomInfo>{})}; }};
    c["RpcSyncPasses"] = {[](const Aim& a) { return std::vector<Args>{a.Of(std::vector<bool>(16, true))}; }};
    c["RpcEnableTraps"] = {[](const Aim& a) { return std::vector<Args>{a.Of(std::vector<int32_t>{0, 1, 2})}; }};
    c["RpcSyncPlayersCount"] = {[](const Aim& a) { return std::vector<Args>{a.Of(int32_t{5})}; }};
    c["RpcSetOccupied"] = {[](const Aim& a) { return std::vector<Args>{a.Of(int32_t{0}, a.honestHuman, true)}; },
                           [](const Aim& a) { return std::vector<Args>{a.Of(int32_t{999}, a.hostile, true)}; }};
    c["RpcUnlock"] = {[](const Aim& a) {
      std::vector<Args> out;
      for (int32_t i = 0; i < 6; ++i) out.push_back(a.Of(i));
      return out;
    }};
    c["RpcOnPlayerLeave"] = {c["RpcUnlock"].plausible};
    return c;
  }();
  return cases;
}

// What one client shows of everything that matters, view by view.
std::vector<std::string> Picture(App& app) {
  App::CurrentScope scope(app);
  std::vector<std::string> out;
  auto at = [](Vec3 p) { return fmt::format("({:.1f},{:.1f},{:.1f})", p.x, p.y, p.z); };
  std::vector<net::ReplicatedView*> views = net::RoomService::Of(app).Views();
  std::sort(views.begin(), views.end(), [](auto* a, auto* b) { return a->Id() < b->Id(); });
  for (net::ReplicatedView* v : views) {
    std::string line = fmt::format("{} {} owner {}", v->Id(), v->gameObject().name(), v->OwnerId());
    if (Health* h = v->GetComponent<Health>())
      line += fmt::format(" hp {} armor {} dead {}", h->Hp(), h->Armor(), h->IsDead());
    if (auto* p = v->GetComponent<PlayerController>())
      line += fmt::format(" at {} dead {} prisoner {} marked {} frozen {}", at(p->Position()), p->IsDead(),
                          p->IsPrisoner(), p->IsMarked(), p->GetComponent<Animator>()->speed() == 0);
    if (auto* d = v->GetComponent<DovedozozController>())
      line += fmt::format(" at {} ghost {}", at(d->transform().position()), d->IsGhost);
    if (auto* z = v->GetComponent<Zombie>()) line += fmt::format(" zombie dead {}", z->IsDead());
    if (auto* part = v->GetComponent<PickableObject>())
      line += fmt::format(" carried by {} at {}", part->CarryId(), at(part->transform().position()));
    if (auto* item = v->GetComponent<BoostItem>()) line += fmt::format(" active {}", item->IsActive);
    if (auto* room = v->GetComponent<RoomObject>()) {
      line += fmt::format(" count {} passes {}", room->PlayersCount, room->PassCount);
      for (RespawnCage* c : room->Cages())
        line += fmt::format(" cage {}{}{}", c->IsOccupied ? 'o' : '-', c->IsLocked() ? 'l' : '-', c->PrisonerId());
    }
    out.push_back(line);
  }
  if (PlayerManager* roster = PlayerManager::Instance()) {
    std::string line =
        fmt::format("roster dozivaduv {} kills {} win {} score {} lines", PlayerManager::DovedozozPlayerId(),
                    roster->DovedozozKills, roster->IsDovedozozWin, roster->Score());
    for (const PlayerLeaderboardInfo& l : roster->GetLeaderboardInfo())
      line += fmt::format(" {}:{}", l.PlayerId, l.Score);
    out.push_back(line);
  }
  if (GameController* gc = GameController::Instance())
    out.push_back(fmt::format("match keys {} players win {}", gc->KeysAmount(), gc->IsPlayersWin()));
  return out;
}

size_t HeldBackSummaries(App& app) { return app.Log().Count("more line(s) held back"); }

TEST(HostileSeatScenario, EveryCallFromAForbiddenSenderOrOutOfBoundsChangesNothingOnTheHonestClients) {
  MatchRig m;
  m.productionCharacters = true;
  // p1 the master and a human, p2 the Dozivaduv, p3 the hostile seat (a human).
  std::vector<App*> apps = m.Room({0, 5, 0});
  for (App* app : apps) RegisterZombieTemplates(*app);  // a real zombie, not the still fixture
  App &master = *apps[0], &monster = *apps[1], &hostile = *apps[2];
  const std::vector<App*> honest = {&master, &monster};
  MatchRig::NM(master).MasterStartGame();
  ASSERT_TRUE(m.AllBuilt(apps));
  ASSERT_TRUE(m.rig.TickUntil(
      [&] {
        for (App* app : apps)
          if (app->FindObjectsOfType<PlayerController>().size() != 2 || !app->FindObjectOfType<DovedozozController>())
            return false;
        return true;
      },
      300));
  PlayerId hostileId = net::RoomService::Of(hostile).LocalPlayerId();
  PlayerId honestHuman = net::RoomService::Of(master).LocalPlayerId();
  PlayerId dozivaduv = net::RoomService::Of(monster).LocalPlayerId();
  {
    // One zombie far off in the last room, its brain still: it too only hears its master.
    App::CurrentScope scope(master);
    RoomObject* far = Generator2D::Instance()->GetRoomObjects().back();
    Vec3 where = far->GetZombieSpawnPoint(0) ? far->GetZombieSpawnPoint(0)->position() : far->transform().position();
    GameObject* z = net::RoomService::Of(master).InstantiateRoomObject(
        ZombieTemplateName, where, Quat(1, 0, 0, 0), {rooms::Value(far->ViewId()), rooms::Value(int32_t{0})});
    ASSERT_NE(z, nullptr);
    z->GetComponent<Zombie>()->StateController()->SetEnabled(false);
  }
  m.rig.Tick(30);
  std::map<App*, std::vector<std::string>> before;
  std::map<App*, uint64_t> linesBefore;
  for (App* app : honest) {
    before[app] = Picture(*app);
    linesBefore[app] = app->Log().Written();
    EXPECT_EQ(HeldBackSummaries(*app), 0u);
  }

  // The attack, all within one second.
  net::RoomService& out = net::RoomService::Of(hostile);
  auto send = [&](net::ReplicatedView& v, const std::string& method, const Args& args) {
    out.Client().Rpc(v.Id(), method, rooms::Target::Others, kNoPlayer, args);
  };
  std::set<std::string> names;
  std::map<net::SenderRule::Kind, int> byKind;
  size_t forbidden = 0, bounded = 0, registrations = 0;
  for (net::ReplicatedView* v : out.Views()) {
    Aim aim{hostile, *v, hostileId, honestHuman, dozivaduv};
    for (const std::string& method : v->Methods()) {
      ++registrations;
      names.insert(method);
      const net::SenderRule& rule = *v->RuleOf(method);
      ++byKind[rule.kind()];
      auto it = Cases().find(method);
      ASSERT_NE(it, Cases().end()) << "no hostile case for \"" << method << "\": add one to the table";
      // Sent whatever the rule says, unless the rule names the hostile seat
      // itself (its own character, its own cage): a rule too loose shows as a change.
      for (const Args& args : it->second.plausible(aim)) {
        bool allowed = rule.Allows(hostileId, v->ControllerId(), out.Client().MasterId(), args);
        if (allowed && rule.kind() != net::SenderRule::Kind::Anyone) continue;
        send(*v, method, args);
        forbidden += !allowed;
      }
      for (const Args& args : it->second.outOfBounds(aim)) {
        send(*v, method, args);
        ++bounded;
      }
    }
  }
  // What the hostile seat may not create: a second character, the monster, the master's objects, a NaN.
  auto create = [&](const std::string& name, Vec3 at, bool roomObject = false) {
    ViewId id = out.Client().AllocateViewId();
    out.Client().Instantiate(id, name, {at.x, at.y, at.z}, {1, 0, 0, 0}, {}, roomObject);
  };
  create("Player", Vec3(0));
  create("Dovedozoz", Vec3(0));
  for (const char* name : {"LiftPart_0", "boost_Key", "boost_FirstAidKit", ZombieTemplateName, "Hunter"})
    create(name, Vec3(0));
  create("Player", Vec3(kNaN, 0, 0));
  // Its own character's state stream: a jump of thirty metres in a tenth of a second.
  for (PlayerController* pc : hostile.FindObjectsOfType<PlayerController>()) {
    if (!pc->View()->IsMine()) continue;
    rooms::Bytes state, forged, piece;
    pc->View()->WriteState(state);
    Vec3 to = pc->Position() + Vec3(30, 0, 0);
    {
      rooms::ByteWriter w(forged);
      for (float f : {to.x, to.y, to.z}) w.F32(f);
    }
    forged.insert(forged.end(), state.begin() + 12, state.end());
    net::AppendViewState(piece, pc->View()->Id(), forged);
    out.Client().SendState(pc->View()->Id(), piece);
  }
  m.rig.Tick(3);
  std::cout << "hostile seat: " << registrations << " registrations of " << names.size() << " calls ("
            << byKind[net::SenderRule::Kind::Controller] << " controller, " << byKind[net::SenderRule::Kind::Master]
            << " master, " << byKind[net::SenderRule::Kind::OwnerOf] << " owner of a named view, "
            << byKind[net::SenderRule::Kind::Anyone] << " anyone); " << forbidden << " forbidden and " << bounded
            << " out-of-bounds calls sent\n";
  EXPECT_GE(names.size(), 50u) << "the match registers every call of the game";
  EXPECT_GT(forbidden, 100u);
  EXPECT_GT(bounded, 20u);

  for (App* app : honest) {
    std::vector<std::string> after = Picture(*app);
    EXPECT_EQ(after.size(), before[app].size());
    for (size_t i = 0; i < std::min(after.size(), before[app].size()); ++i) EXPECT_EQ(after[i], before[app][i]);
    EXPECT_LE(app->Log().Written() - linesBefore[app], 10u) << "the flood is held back";
  }
  // The window passes: one summary of what was held back, on each honest client.
  m.rig.Tick(11 * 60);
  for (App* app : honest) {
    EXPECT_EQ(HeldBackSummaries(*app), 1u) << LogOf(*app);
    EXPECT_TRUE(app->Log().Contains(fmt::format("Player {}: ", hostileId)));
    std::cout << app->Log().Written() - linesBefore[app] << " log lines on an honest client during the attack\n";
  }

  // The match ends on the master's word; every client agrees on the outcome and the boards.
  {
    App::CurrentScope scope(master);
    Lift::Instance()->GetComponent<net::ReplicatedView>()->RPC("RpcEndGame", net::RpcTarget::All);
  }
  ASSERT_TRUE(m.rig.TickUntil(
      [&] {
        for (App* app : apps)
          if (app->GetInstance<PlayerManager>()->GetLeaderboardInfo().size() != 2) return false;
        return true;
      },
      300));
  // A forged line after the end is held to the tally as well.
  for (net::ReplicatedView* v : out.Views())
    if (v->GetComponent<PlayerManager>())
      send(*v, "RpcReceiveFinalScore", Aim{hostile, *v, hostileId, honestHuman, dozivaduv}.Of(Line(hostileId, 99999)));
  m.rig.Tick(5);
  auto board = [](App& app) {
    std::map<PlayerId, int32_t> lines;
    for (const PlayerLeaderboardInfo& l : app.GetInstance<PlayerManager>()->GetLeaderboardInfo())
      lines[l.PlayerId] = l.Score;
    std::string s;
    for (auto [id, score] : lines) s += fmt::format("{}:{} ", id, score);
    return s;
  };
  for (App* app : apps) {
    EXPECT_TRUE(app->GetInstance<GameController>()->IsPlayersWin());
    EXPECT_EQ(board(*app), board(master));
    EXPECT_EQ(board(*app).find("99999"), std::string::npos);
  }
}

}  // namespace
}  // namespace doz::test

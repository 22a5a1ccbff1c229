#pragma once
// The hostile seat: a modified client that sends every remote call the game
// registers, aimed where only somebody else may send it, and with arguments
// out of bounds; that creates what it may not; and that forges its own pose.
// One table of cases, one entry per call; a call without an entry fails the
// attack, so a new call comes with its case. What it aims is chosen so that
// the game's rules refuse all of it on an honest client: a call the hostile
// seat may send in bounds (its own character's, anybody's hit) is not sent.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dovedozoz/DovedozozController.h"
#include "enemies/Zombie.h"
#include "engine/App.h"
#include "engine/anim/Animator.h"
#include "engine/net/RoomService.h"
#include "engine/net/ViewStateBatch.h"
#include "match/BoostItem.h"
#include "match/GameController.h"
#include "match/Lift.h"
#include "match/PickableObject.h"
#include "maze/Generator2D.h"
#include "maze/RespawnCage.h"
#include "maze/RoomObject.h"
#include "player/Health.h"
#include "player/PlayerController.h"
#include "session/LobbyManager.h"
#include "session/NetworkManager.h"
#include "session/PlayerManager.h"
#include "session/WireTypes.h"

namespace doz::test::hostile {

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
  // The hostile seat's own character as this client has it.
  PlayerController* Me() const {
    NetworkManager* nm = app.GetInstance<NetworkManager>();
    return nm ? dynamic_cast<PlayerController*>(nm->GetPlayerTag(hostile)) : nullptr;
  }
  float MyDistance(Vec3 to) const {
    PlayerController* me = Me();
    return me ? glm::distance(me->Position(), to) : 1e9f;
  }
};

// Per call: what it would carry from an honest sender, aimed where only
// somebody else may send it, and what is out of bounds whoever sends it.
struct CallCase {
  std::function<std::vector<Args>(const Aim&)> plausible;
  std::function<std::vector<Args>(const Aim&)> outOfBounds = [](const Aim&) { return std::vector<Args>{}; };
};

inline PlayerLeaderboardInfo Line(PlayerId id, int32_t score) {
  return {.PlayerId = id, .ItemsSet = 1, .Score = score};
}

// One entry per remote call the game registers in a match.
inline const std::map<std::string, CallCase>& Cases() {
  static const std::map<std::string, CallCase> cases = [] {
    std::map<std::string, CallCase> c;
    auto none = [](const Aim& a) { return std::vector<Args>{a.Of()}; };
    // On: nobody is caged, marked, casting or talking at the start (a pair would cancel out).
    auto flag = [](const Aim& a) { return std::vector<Args>{a.Of(true)}; };
    // --- a character's own calls (players and the Dozivaduv) ---
    // --- the lobby ---
    c["RpcUpdatePlayer"] = {[](const Aim& a) { return std::vector<Args>{a.Of(a.honestHuman, true)}; }};
    c["RpcSyncPlayersStatus"] = {[](const Aim& a) {
      return std::vector<Args>{a.Of(std::vector<int32_t>{a.honestHuman}, std::vector<bool>{true})};
    }};
    c["RpcScenePreLoad"] = {none};
    // The lobby's look carries the player's id first; the character's does not.
    c["RpcReceiveViewData"] = {
        [](const Aim& a) {
          if (a.Is<LobbyManager>())
            return std::vector<Args>{
                a.Of(a.honestHuman, std::vector<int32_t>{}, std::vector<int32_t>{}, std::vector<std::string>{})};
          return std::vector<Args>{a.Of(std::vector<int32_t>{}, std::vector<int32_t>{}, std::vector<std::string>{})};
        },
        [](const Aim& a) {
          if (a.Is<LobbyManager>())  // slots and items that do not pair
            return std::vector<Args>{
                a.Of(a.hostile, std::vector<int32_t>{}, std::vector<int32_t>{1, 2}, std::vector<std::string>{"x"})};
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
                           for (RoomObject* room : g->GetRoomObjects()) {
                             std::vector<RespawnCage*> cages = room->Cages();
                             // A room whose every cage is taken gives its first one twice.
                             if (std::all_of(cages.begin(), cages.end(), [](RespawnCage* c) { return c->IsOccupied; }))
                               continue;
                             for (RespawnCage* cage : cages)
                               if (cage->IsOccupied && cage->PrisonerId() != a.hostile && cage->RespawnPoint())
                                 out.push_back(a.Of(cage->RespawnPoint()->position(), Vec3(0)));
                           }
                         return out;
                       }};
    c["RpcDropObject"] = {none};
    c["RpcSetMarked"] = {flag};
    c["RpcSetPrisoner"] = {flag};
    c["RpcPlayChaseMusic"] = {flag};
    // No prisoner, or one far from the hostile seat: a rescuer stands by the cage.
    c["RpcGetFreedom"] = {[](const Aim& a) {
      return a.MyDistance(a.view.transform().position()) > 20 ? std::vector<Args>{a.Of()} : std::vector<Args>{};
    }};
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
      return std::vector<Args>{a.Of(!(d && d->IsGhost()))};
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
                        bool far = a.MyDistance(a.view.transform().position()) > 20;
                        return far ? std::vector<Args>{a.Of()} : std::vector<Args>{};
                      }};
    // A returner's catch-up is the master's word: a forged one would make him believe any line.
    c["RpcCatchUp"] = {[](const Aim& a) {
                         using V = std::vector<int32_t>;
                         return std::vector<Args>{a.Of(V{a.hostile}, V{9}, V{9}, V{9}, int32_t{99}, int32_t{5}, true)};
                       },
                       [](const Aim& a) {
                         using V = std::vector<int32_t>;
                         return std::vector<Args>{a.Of(V{1, 2}, V{1}, V{}, V{}, int32_t{0}, int32_t{0}, false)};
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
    // Nobody presses the button of a shut lift.
    c["RpcButtonPressed"] = {[](const Aim&) { return std::vector<Args>{}; },
                             [](const Aim& a) {
                               App::CurrentScope scope(a.app);
                               Lift* lift = Lift::Instance();
                               return lift && !lift->IsOpen() ? std::vector<Args>{a.Of()} : std::vector<Args>{};
                             }};
    c["RpcSetItemInSocket"] = {[](const Aim& a) { return std::vector<Args>{a.Of(a.honestHuman)}; },
                               [](const Aim& a) {  // while it carries nothing
                                 PlayerController* me = a.Me();
                                 return me && !me->Carried() ? std::vector<Args>{a.Of(a.hostile)} : std::vector<Args>{};
                               }};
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
    c["RpcDovedozozWin"] = {none};
    c["RpcFreedomAnswer"] = {flag};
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

// What one attack sent.
struct Report {
  size_t registrations = 0, forbidden = 0, bounded = 0;
  std::set<std::string> names;
  std::map<net::SenderRule::Kind, int> byKind;
};

// Every registered call on every view the hostile client has, from its seat.
inline Report Attack(App& hostile, PlayerId honestHuman, PlayerId dozivaduv) {
  net::RoomService& out = net::RoomService::Of(hostile);
  PlayerId self = out.LocalPlayerId();
  Report r;
  for (net::ReplicatedView* v : out.Views()) {
    Aim aim{hostile, *v, self, honestHuman, dozivaduv};
    for (const std::string& method : v->Methods()) {
      ++r.registrations;
      r.names.insert(method);
      const net::SenderRule& rule = *v->RuleOf(method);
      ++r.byKind[rule.kind()];
      auto it = Cases().find(method);
      EXPECT_NE(it, Cases().end()) << "no hostile case for \"" << method << "\": add one to the table";
      if (it == Cases().end()) continue;
      auto send = [&](const Args& args) { out.Client().Rpc(v->Id(), method, rooms::Target::Others, kNoPlayer, args); };
      // Sent whatever the rule says, unless the rule names the hostile seat
      // itself (its own character, its own cage): a rule too loose shows as a change.
      for (const Args& args : it->second.plausible(aim)) {
        bool allowed = rule.Allows(self, v->ControllerId(), out.Client().MasterId(), args);
        if (allowed && rule.kind() != net::SenderRule::Kind::Anyone) continue;
        send(args);
        r.forbidden += !allowed;
      }
      for (const Args& args : it->second.outOfBounds(aim)) {
        send(args);
        ++r.bounded;
      }
    }
  }
  return r;
}

// What the hostile seat may not create: a second character, the monster, the
// master's objects, anything at a NaN.
inline void ForbiddenCreations(App& hostile) {
  net::RoomService& out = net::RoomService::Of(hostile);
  auto create = [&](const std::string& name, Vec3 at) {
    ViewId id = out.Client().AllocateViewId();
    out.Client().Instantiate(id, name, {at.x, at.y, at.z}, {1, 0, 0, 0}, {}, false);
  };
  for (const char* name :
       {"Player", "Dovedozoz", "LiftPart_0", "boost_Key", "boost_FirstAidKit", "Zombie", "Hunter", "Lift"})
    create(name, Vec3(0));
  create("Player", Vec3(kNaN, 0, 0));
}

// Its own character's state: a jump of thirty metres in one send.
inline void ForgedPose(App& hostile) {
  net::RoomService& out = net::RoomService::Of(hostile);
  for (PlayerController* pc : hostile.FindObjectsOfType<PlayerController>()) {
    if (!pc->View() || !pc->View()->IsMine()) continue;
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
}

// What one client shows of everything that matters, view by view.
inline std::vector<std::string> Picture(App& app) {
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
      line += fmt::format(" at {} ghost {}", at(d->transform().position()), d->IsGhost());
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
    std::string line = fmt::format("roster dozivaduv {} kills {} win {} humans {} list {} score {} lines",
                                   PlayerManager::DovedozozPlayerId(), roster->DovedozozKills, roster->IsDovedozozWin,
                                   roster->AlivePlayers().size(), roster->PlayerList().size(), roster->Score());
    for (const PlayerLeaderboardInfo& l : roster->GetLeaderboardInfo())
      line += fmt::format(" {}:{}", l.PlayerId, l.Score);
    out.push_back(line);
  }
  if (GameController* gc = GameController::Instance())
    out.push_back(fmt::format("match keys {} players win {}", gc->KeysAmount(), gc->IsPlayersWin()));
  return out;
}

}  // namespace doz::test::hostile

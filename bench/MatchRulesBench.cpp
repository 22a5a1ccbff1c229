// The match rules in a production maze: six clients over the loopback (five
// humans and the Dozivaduv's client), three lift parts, the real content.
//
// MatchRules_MasterFrame: the master's whole frame, once with the match rules
// at rest (every trap disarmed) and once with every trap of every room armed
// and the lift's countdown running; the difference is what the rules cost
// the master each frame.
//
// MatchRules_BusyMinute: one scripted minute of play — the humans go from room
// to room opening doors, take and drop the lift parts, get hurt, die and come
// back locked in a cage and get out, the lift opens, its button starts the
// countdown and the lift leaves — counting the remote calls the room service
// delivers. Counters: deliveries per second to the clients, and calls sent
// per second (a call to the others counts once, not once per receiver).
//
// The frame's match runs without zombies (they are the enemies' cost, not the
// rules'); the busy minute has them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/Content.h"
#include "enemies/ZombieManager.h"
#include "engine/App.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "match/Door.h"
#include "match/GameController.h"
#include "match/Lift.h"
#include "match/LiftControl.h"
#include "match/PickableObject.h"
#include "maze/Generator2D.h"
#include "maze/RoomInteriorSet.h"
#include "maze/RoomObject.h"
#include "player/Health.h"
#include "player/PlayerCarrying.h"
#include "player/PlayerController.h"
#include "rooms/Loopback.h"
#include "rooms/Protocol.h"
#include "session/NetworkManager.h"
#include "session/PlayerManager.h"
#include "session/SessionInterfaces.h"

namespace {
using namespace doz;

// The loopback that counts what the room service sends its clients.
class CountingNetwork : public rooms::LoopbackNetwork {
 public:
  bool counting = false;
  double deliveries = 0;
  double calls = 0;
  std::map<std::string, double> byMethod;
  size_t roomSize = 6;

  void Send(rooms::ConnId conn, const rooms::SharedBytes& bytes, rooms::Channel channel) override {
    if (counting && bytes && !bytes->empty() && (*bytes)[0] == static_cast<uint8_t>(rooms::Kind::Rpc) &&
        rooms::Decode(*bytes, rooms::Limits{}, _message)) {
      deliveries += 1;
      bool fanOut = _message.target != rooms::Target::Master && _message.target != rooms::Target::Player;
      double share = fanOut && roomSize > 1 ? 1.0 / static_cast<double>(roomSize - 1) : 1.0;
      calls += share;
      byMethod[_message.name] += share;
    }
    LoopbackNetwork::Send(conn, bytes, channel);
  }

 private:
  rooms::Message _message;
};

struct Profile : IPlayerProfileAccess {
  int32_t chance;
  std::string name;
  Profile(int32_t c, std::string n) : chance(c), name(std::move(n)) {}
  int32_t DovedozozChance(App&) const override { return chance; }
  std::string PlayerName(App&) const override { return name; }
};

struct BusyMatch {
  CountingNetwork network;
  std::vector<std::unique_ptr<App>> apps;
  bool ok = false;

  BusyMatch(uint64_t seed, bool zombies) {
    for (int i = 0; i < 6; ++i) {
      auto app = std::make_unique<App>(AppConfig{.name = "p" + std::to_string(i + 1), .seed = 7u + uint32_t(i)});
      app->SetFixedFrameTime(0.02f);
      app->Log().SetLevel(LogLevel::Off);
      net::RoomServiceConfig config;
      config.loopback = &network;
      app->Services().Emplace<net::RoomService>(*app, config);
      RegisterContent(*app);
      // The last one has the highest chance: it plays the Dozivaduv, the master is a human.
      SetPlayerProfileAccess(*app, std::make_unique<Profile>(i == 5 ? 9 : 0, app->Name()));
      app->Scenes().LoadScene("Menu");
      app->Tick();
      apps.push_back(std::move(app));
    }
    for (size_t i = 0; i < apps.size(); ++i) {
      App& a = *apps[i];
      NM(a).ConnectToService();
      if (!Until([&] { return net::RoomService::Of(a).Client().InLobby(); }, 200)) return;
      if (i == 0)
        NM(a).CreatePrivateRoom("BENCHKEY");
      else
        NM(a).JoinPrivateRoom("BENCHKEY");
      if (!Until([&] { return NM(a).InRoom(); }, 200)) return;
    }
    Tick(2);
    NM(Master()).MasterStartGame();
    if (!Until([&] { return Master().GetInstance<Generator2D>() != nullptr; }, 50)) return;
    Master().GetInstance<Generator2D>()->mazeSeed = seed;
    if (!zombies)
      for (auto& a : apps)
        if (ZombieManager* z = a->GetInstance<ZombieManager>()) {
          ZombieSpawnSettings none = z->Settings();
          none.zombieSpawnChance = 0;
          z->Configure(none);
        }
    ok = Until(
        [&] {
          return std::all_of(apps.begin(), apps.end(), [](const std::unique_ptr<App>& a) {
            auto* g = a->GetInstance<Generator2D>();
            auto* gc = a->GetInstance<GameController>();
            return g && g->IsMazeBuilt() && gc && (gc->playerController || gc->_dovedozoz);
          });
        },
        600);
    Tick(60);
  }
  static NetworkManager& NM(App& a) { return *a.GetInstance<NetworkManager>(); }
  App& Master() { return *apps[0]; }
  void Tick(int frames = 1) {
    for (int f = 0; f < frames; ++f)
      for (auto& a : apps) a->Tick();
  }
  template <class F>
  bool Until(F done, int frames) {
    for (int f = 0; f < frames; ++f) {
      if (done()) return true;
      Tick();
    }
    return done();
  }
  // Every trap slot of every room's furnishing switched on (or off), on every client.
  void ArmAllTraps(bool armed) {
    for (auto& a : apps)
      for (RoomObject* room : a->GetInstance<Generator2D>()->GetRoomObjects())
        if (RoomInteriorSet* set = room->ActiveSet())
          for (GameObject* trap : set->Traps()) trap->SetActive(armed);
  }
  size_t TrapCount() {
    size_t n = 0;
    for (RoomObject* room : Master().GetInstance<Generator2D>()->GetRoomObjects())
      if (RoomInteriorSet* set = room->ActiveSet()) n += set->Traps().size();
    return n;
  }
  // The lift opens and its button is pressed: the master counts down.
  void StartCountdown() {
    for (auto& a : apps) {
      App::CurrentScope scope(*a);
      a->GetInstance<Lift>()->Activate();
    }
    App& presser = *apps[1];
    App::CurrentScope scope(presser);
    presser.GetInstance<Lift>()->_liftControl->Interact(net::RoomService::Of(presser).LocalPlayerId());
  }
};

BusyMatch& SharedMatch() {
  static BusyMatch match(3, false);
  return match;
}

double Ms(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

void MatchRules_MasterFrame(benchmark::State& state) {
  BusyMatch& m = SharedMatch();
  if (!m.ok) {
    state.SkipWithError("the match did not start");
    return;
  }
  bool rules = state.range(0) == 1;
  m.ArmAllTraps(rules);
  // The countdown (30 s, 1500 frames) runs through the whole measurement.
  if (rules && !m.Master().GetInstance<Lift>()->IsButtonPressed()) m.StartCountdown();
  m.Tick(5);
  std::vector<double> frames;
  for (auto _ : state) {
    // The others' frames first, untimed; then the master's.
    for (size_t i = 1; i < m.apps.size(); ++i) m.apps[i]->Tick();
    auto start = std::chrono::steady_clock::now();
    m.Master().Tick();
    double ms = Ms(start);
    state.SetIterationTime(ms / 1000.0);
    frames.push_back(ms * 1000.0);
  }
  std::sort(frames.begin(), frames.end());
  state.counters["medianUs"] = frames.empty() ? 0 : frames[frames.size() / 2];
  state.counters["traps"] = rules ? static_cast<double>(m.TrapCount()) : 0;
  state.counters["players"] = static_cast<double>(m.apps.size());
  state.counters["liftParts"] = static_cast<double>(m.Master().GetInstance<GameController>()->LiftParts().size());
  state.counters["countdown"] = m.Master().GetInstance<Lift>()->IsButtonPressed() ? 1 : 0;
}
BENCHMARK(MatchRules_MasterFrame)
    ->ArgName("rules")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1200);

// A scripted minute: each second every human does something that goes over the network.
void MatchRules_BusyMinute(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    BusyMatch m(5, true);
    if (!m.ok) {
      state.SkipWithError("the match did not start");
      return;
    }
    std::vector<size_t> humans;
    for (size_t i = 0; i < m.apps.size(); ++i)
      if (m.apps[i]->GetInstance<GameController>()->playerController) humans.push_back(i);
    std::vector<RoomObject*> rooms = m.Master().GetInstance<Generator2D>()->GetRoomObjects();
    m.network.counting = true;
    state.ResumeTiming();
    const int second = 50;
    for (int frame = 0; frame < 60 * second; ++frame) {
      int t = frame / second;
      if (frame % second == 0)
        for (size_t k = 0; k < humans.size(); ++k) {
          App& a = *m.apps[humans[k]];
          App::CurrentScope scope(a);
          GameController& gc = *a.GetInstance<GameController>();
          PlayerController* pc = gc.playerController.Get();
          if (!pc) continue;
          auto view = [&](RoomObject* r) { return net::RoomService::Of(a).FindView(r->ViewId()); };
          // On to another room, where a door is opened.
          RoomObject* room = rooms[(k * 3 + static_cast<size_t>(t)) % rooms.size()];
          if (auto* here = view(room); here && !pc->IsPrisoner() && !pc->IsDead()) {
            pc->transform().SetPosition(here->GetComponent<RoomObject>()->WorldCenter());
            for (Door* door : here->gameObject().GetComponentsInChildren<Door>())
              if (!door->isOpen) {
                door->CmdOpenDoor(pc->Position());
                break;
              }
          }
          // A lift part taken one second, dropped the next.
          const auto& parts = gc.LiftParts();
          if (!parts.empty() && t % 3 == 0) {
            if (PickableObject* part = parts[k % parts.size()].Get(); part && part->CarryId() == kNoPlayer)
              part->Interact(net::RoomService::Of(a).LocalPlayerId());
          } else if (t % 3 == 1) {
            pc->Carrying()->CmdDropObject();
          }
          if (t % 5 == 2) pc->HealthComponent()->CmdDamage(20, kNoPlayer);
          // Killed now and then: back in a cage, and out again a few seconds later.
          if (t % 15 == 7 + static_cast<int>(k % 3)) pc->HealthComponent()->CmdDamage(999, kNoPlayer);
          if (pc->IsDead() && t % 15 == 8 + static_cast<int>(k % 3)) gc.RespawnPlayer(true);
          if (pc->IsPrisoner() && t % 15 == 12 + static_cast<int>(k % 3)) gc.UnlockCage();
        }
      if (frame == 20 * second) m.StartCountdown();
      m.Tick();
    }
    state.PauseTiming();
    m.network.counting = false;
    state.counters["deliveriesPerSecond"] = m.network.deliveries / 60.0;
    state.counters["callsPerSecond"] = m.network.calls / 60.0;
    state.counters["liftLeft"] = m.Master().GetInstance<Lift>()->IsMoving() || m.Master().GetInstance<Lift>()->IsEnd();
    std::vector<std::pair<double, std::string>> top;
    for (auto& [name, n] : m.network.byMethod) top.push_back({n, name});
    std::sort(top.rbegin(), top.rend());
    for (size_t i = 0; i < std::min<size_t>(6, top.size()); ++i)
      state.counters[top[i].second + "PerSecond"] = top[i].first / 60.0;
    state.ResumeTiming();
  }
}
BENCHMARK(MatchRules_BusyMinute)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

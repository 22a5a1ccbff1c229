#include "apps/sim/SimMatch.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <glm/geometric.hpp>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "apps/sim/FramePool.h"
#include "bots/BotClient.h"
#include "content/Content.h"
#include "engine/App.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/net/RoomService.h"
#include "engine/ui/Widgets.h"
#include "match/LiftSocket.h"
#include "match/LiftSocketsHolder.h"
#include "match/MatchEnd.h"
#include "maze/Generator2D.h"
#include "progression/PlayerData.h"
#include "rooms/Loopback.h"
#include "session/LobbyManager.h"
#include "session/LobbyPanel.h"
#include "session/MatchPorts.h"
#include "session/NetworkManager.h"
#include "session/PlayerManager.h"
#include "session/PrivateGamePanel.h"
#include "ui/GameOverDovedozozPanel.h"
#include "ui/GameOverPanel.h"
#include "ui/GameRewardPanel.h"
#include "ui/NoPlayersLeftPanel.h"

namespace doz::sim {

namespace {

NetworkManager* NM(App& app) { return app.GetInstance<NetworkManager>(); }

uint64_t Mix(uint64_t a, uint64_t b) {
  uint64_t z = a * 0x9E3779B97F4A7C15ull + b + 0x632BE59BD9B4E019ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::string RoomKey(Random& random) {
  std::string key;
  for (int i = 0; i < 8; ++i) key += static_cast<char>('A' + random.Range(0, 26));
  return key;
}

// Scores as one client sees them: player id -> "score" property.
std::map<int32_t, int32_t> ScoresSeenBy(App& app) {
  std::map<int32_t, int32_t> scores;
  for (const rooms::PlayerRecord& p : net::RoomService::Of(app).Client().Players()) {
    auto it = p.properties.find("score");
    const int32_t* v = it == p.properties.end() ? nullptr : it->second.As<int32_t>();
    scores[p.id] = v ? *v : 0;
  }
  return scores;
}

std::string ScoresText(const std::map<int32_t, int32_t>& scores) {
  std::string out;
  for (auto [id, s] : scores) out += fmt::format("{}{}:{}", out.empty() ? "" : " ", id, s);
  return out;
}

// The end of the match as this client's match components show it: the
// roster's Dozivaduv victory, or the lift's departure (the match controller's
// players-win flag) with or without an escapee among the final score lines.
Outcome OutcomeSeenBy(App& app) {
  App::CurrentScope scope(app);
  PlayerManager* roster = app.GetInstance<PlayerManager>();
  if (!roster) return Outcome::Unfinished;
  if (roster->IsDovedozozWin) return Outcome::Dozivaduv;
  IMatchController* match = MatchController::Find(app);
  if (!match || !match->IsPlayersWin()) return Outcome::Unfinished;
  for (const PlayerLeaderboardInfo& line : roster->GetLeaderboardInfo())
    if (line.IsGetLift) return Outcome::Escaped;
  return Outcome::Left;
}

// The end boards this client shows (the roster's lines until they are fixed), by player id:
// lines with equal scores stand in arrival order, which differs between clients.
std::vector<PlayerLeaderboardInfo> BoardsSeenBy(App& app) {
  App::CurrentScope scope(app);
  std::vector<PlayerLeaderboardInfo> lines;
  if (MatchEnd* end = app.GetInstance<MatchEnd>(); end && end->IsShown())
    lines = end->Boards();
  else if (PlayerManager* roster = app.GetInstance<PlayerManager>())
    lines = roster->GetLeaderboardInfo();
  std::sort(lines.begin(), lines.end(),
            [](const PlayerLeaderboardInfo& a, const PlayerLeaderboardInfo& b) { return a.PlayerId < b.PlayerId; });
  return lines;
}

// A click on the named button of a shown panel of that kind, as a player's tap.
template <class PanelT>
bool PressButton(App& app, std::string_view name) {
  for (PanelT* panel : app.FindObjectsOfType<PanelT>())
    for (Button* button : panel->gameObject().template GetComponentsInChildren<Button>())
      if (button->gameObject().name() == name && button->gameObject().activeInHierarchy() && button->Click())
        return true;
  return false;
}

bool BoardsShown(App& app) {
  MatchEnd* end = app.GetInstance<MatchEnd>();
  return end && end->IsShown();
}

std::string BoardsText(const std::vector<PlayerLeaderboardInfo>& lines) {
  std::string out;
  for (const PlayerLeaderboardInfo& l : lines)
    out += fmt::format("{}{}:{}{}", out.empty() ? "" : " ", l.PlayerId, l.Score, l.IsGetLift ? "+lift" : "");
  return out;
}

// What one player's own roster counted.
struct OwnCount {
  int32_t zombieKills = 0, partsSet = 0, dozivaduvKills = 0;
  bool escaped = false;
};

OwnCount CountOf(App& app) {
  OwnCount c;
  PlayerManager* roster = app.GetInstance<PlayerManager>();
  if (!roster) return c;
  c.zombieKills = roster->ZombieKilled();
  c.partsSet = roster->ItemsSet();
  c.escaped = roster->IsGetLift();
  c.dozivaduvKills = roster->DovedozozKills;
  return c;
}

// Lift parts set, as the lift's sockets show on this client.
int PartsSetSeenBy(App& app) {
  LiftSocketsHolder* holder = app.GetInstance<LiftSocketsHolder>();
  if (!holder) return -1;
  int set = 0;
  for (const Ref<LiftSocket>& s : holder->Sockets())
    if (s && s->IsSet()) ++set;
  return set;
}

struct SimClient {
  std::string name;
  std::unique_ptr<bots::BotClient> client;
  App* app = nullptr;  // the client's
  bots::BotDriver* bot = nullptr;
  bool joining = false;  // asked to join the room
  bool ready = false;    // pressed ready in the lobby
  bool gone = false;     // left the room (churn); kept out of the agreement
  // Churn's drop: its network cut (over the loopback) or its game suspended (over a server).
  bool dropped = false, suspended = false;
  double connectedAt = 0;
  net::TrafficStats trafficAtLeave;
  double leftAt = -1;
  double walked = 0;
  std::optional<Vec3> lastPosition;
  // What a leaver was and had counted when he went.
  PlayerId idAtLeave = kNoPlayer;
  OwnCount countAtLeave;
  std::string leftAs;
  int32_t chanceBefore = 0;
  // The still watch: where the bot stood since when, and the spell reported for it (-1: none).
  Vec3 stillAt{0};
  double stillSince = -1;
  std::string stillGoal;
  int stillSpell = -1;
};

// Who leaves in a churn match, by its seed: every seat's kind is covered.
enum class ChurnKind { Master, Dozivaduv, Carrier, Caged };
ChurnKind KindOf(uint64_t seed) { return static_cast<ChurnKind>(Mix(seed, 0xC4u) % 4); }

const char* ChurnKindName(ChurnKind k) {
  switch (k) {
    case ChurnKind::Master: return "the master";
    case ChurnKind::Dozivaduv: return "the Dozivaduv";
    case ChurnKind::Carrier: return "a human carrying a lift part";
    case ChurnKind::Caged: break;
  }
  return "a caged human";
}

int ThreadsFor(const SimSettings& s) {
  int clients = std::clamp(s.players, 2, 6);
  int threads = s.threads > 0 ? s.threads : static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(threads, 1, clients);
}

class Match {
 public:
  Match(const SimSettings& settings, uint64_t seed, const SimNote& note)
      : _settings(settings), _seed(seed), _note(note), _random(Mix(seed, 0x51A)), _pool(ThreadsFor(settings)) {
    rooms::ServerConfig server;
    server.region = "eu";
    // The service keeps the clients' time: its rates are per second of match time.
    server.clock = [this] { return _now; };
    if (_settings.server.empty()) {
      _network = std::make_unique<rooms::LoopbackNetwork>(server);
      _network->SetOwnerPumps(true);
    }
    _key = RoomKey(_random);
    int n = std::clamp(_settings.players, 2, 6);
    for (int i = 0; i < n; ++i) _clients.push_back(MakeClient(fmt::format("bot{}", i + 1), i));
    // Churn: the last seat joins late, in the lobby; in the match one seat
    // leaves, of the kind the seed gives (the master, the Dozivaduv, a carrier,
    // a caged human).
    if (_settings.churn) {
      _lateJoinAfter = 1.0 + _random.Range(0.0f, 2.0f);
      // Early enough that a match of a few minutes sees it; a short limit squeezes it in.
      double limit = _settings.maxMinutes * 60;
      _churnKind = KindOf(_seed);
      _leaveAt = std::min(limit * 0.3, double(_random.Range(20.0f, 50.0f)));
      // A carrier or a prisoner who never shows: a human leaves by then instead.
      _leaveBy = std::min(limit * 0.6, _leaveAt + 90);
      PlanDrops(n, limit);
    }
  }

  MatchResult Run() {
    MatchResult r;
    r.seed = _seed;
    r.players = static_cast<int>(_clients.size());
    r.humansOnly = _settings.humansOnly;
    r.churn = _settings.churn;
    r.skill = _settings.skill.name;
    r.reached = "connecting";
    auto wallStart = std::chrono::steady_clock::now();
    auto playStart = wallStart;
    auto wallSince = [](auto start) {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double limit = _settings.maxMinutes * 60;
    double lobbyLimit = 60;  // seconds to meet in the room before giving up
    bool started = false;
    for (auto& c : _clients) Connect(*c);
    // Over a real network the messages take real time: a virtual clock running
    // ahead of the wall would time the lobby out before a round trip is back.
    // Once the match plays each frame leaves the network a moment to settle
    // instead (see Step).
    const bool paced = !_settings.server.empty();
    for (;;) {
      Step();
      ++r.frames;
      _now += _settings.frameTime;
      if (paced && _matchStart < 0) std::this_thread::sleep_until(wallStart + std::chrono::duration<double>(_now));
      if (!started) {
        if (Lobby()) {
          started = true;
          r.reached = "loading";
        } else if (_now > lobbyLimit) {
          Note("the room did not fill within {} s", lobbyLimit);
          break;
        } else {
          r.reached = "lobby";
        }
        continue;
      }
      if (_matchStart < 0 && AllBuilt()) {
        _matchStart = _now;
        playStart = std::chrono::steady_clock::now();
        r.reached = "playing";
        Note("maze built on every client after {:.1f} s", _now);
      }
      if (_matchStart >= 0) {
        Churn();
        Drops();
        if (_note && r.frames % static_cast<uint64_t>(10.0f / _settings.frameTime) == 0) Whereabouts();
        bool over = false;
        for (auto& c : _clients)
          if (!c->gone && OutcomeSeenBy(*c->app) != Outcome::Unfinished) over = true;
        if (over) {
          r.reached = "ended";
          r.matchSeconds = _now - _matchStart;
          r.playWallSeconds = wallSince(playStart);
          Note("the match ends after {:.1f} s", r.matchSeconds);
          AwaitBoards(r);
          break;
        }
      }
      if (_now - (_matchStart >= 0 ? _matchStart : 0) > limit) break;
    }
    if (r.reached != "ended") {
      r.matchSeconds = _matchStart >= 0 ? _now - _matchStart : 0;
      r.playWallSeconds = _matchStart >= 0 ? wallSince(playStart) : 0;
    }
    Collect(r);
    PayRewards(r);
    r.wallSeconds = wallSince(wallStart);
    return r;
  }

 private:
  template <class... A>
  void Note(fmt::format_string<A...> f, A&&... a) {
    if (_note) _note(fmt::format(f, std::forward<A>(a)...));
  }

  std::unique_ptr<SimClient> MakeClient(const std::string& name, int index) {
    auto c = std::make_unique<SimClient>();
    c->name = name;
    bots::BotClientConfig config;
    config.name = name;
    config.seed = Mix(_seed, static_cast<uint64_t>(index) + 1);
    config.logLevel = _settings.logLevel;
    config.fixedFrameTime = _settings.frameTime;
    config.rooms.loopback = _network.get();
    config.rooms.server = _settings.server;
    // The client core's back-off runs on the match's clock, as the service's does.
    config.rooms.clock = [this] { return _now; };
    config.playsDozivaduv = !_settings.humansOnly;
    config.skill = _settings.skill;
    if (static_cast<size_t>(index) < _settings.seatChances.size())
      config.dozivaduvChance = _settings.seatChances[static_cast<size_t>(index)];
    c->chanceBefore = config.dozivaduvChance;
    // The master shows the game's screens, as a player's client does: the
    // lobby, the in-match display and the end boards are his; the others need none.
    if (index == 0 && _settings.masterScreens)
      config.prepare = [](App& app) {
        RegisterContent(app);
        UseScreens(app);
        App::CurrentScope scope(app);
        PlayerData::SetIsNameSet(true);
      };
    else
      config.prepare = RegisterContent;
    c->client = std::make_unique<bots::BotClient>(std::move(config));
    c->app = &c->client->app();
    c->bot = &c->client->Bot();
    return c;
  }

  void Connect(SimClient& c) {
    App::CurrentScope scope(*c.app);
    c.app->Tick();  // the menu scene and its managers come up
    if (NetworkManager* nm = NM(*c.app)) nm->ConnectToService();
    c.connectedAt = _now;
  }

  // Meets in the room; true once the master has started the match.
  bool Lobby() {
    SimClient& master = *_clients.front();
    NetworkManager* mnm = NM(*master.app);
    if (!mnm) return false;
    if (!master.joining && mnm->IsServiceConnected()) {
      App::CurrentScope scope(*master.app);
      // With screens the private-game screen makes the room (and its key) and opens the lobby.
      if (!_settings.masterScreens) {
        mnm->CreatePrivateRoom(_key);
        master.joining = true;
      } else if (auto* panel = master.app->FindObjectOfType<PrivateGamePanel>(true)) {
        panel->OnCreateClicked();
        master.joining = true;
      }
    }
    if (!mnm->InRoom()) return false;
    if (_settings.masterScreens && _roomSince < 0) {
      App::CurrentScope scope(*master.app);
      _key = NetworkManager::PrivateKey();
    }
    if (_roomSince < 0) _roomSince = _now;
    size_t seats = _clients.size();
    for (size_t i = 1; i < seats; ++i) {
      SimClient& c = *_clients[i];
      bool late = _settings.churn && i + 1 == seats;
      if (late && _now - _roomSince < _lateJoinAfter) continue;
      NetworkManager* nm = NM(*c.app);
      if (!c.joining && nm && nm->IsServiceConnected()) {
        App::CurrentScope scope(*c.app);
        nm->JoinPrivateRoom(_key);
        c.joining = true;
        if (late) Note("{} joins the lobby late", c.name);
      }
    }
    bool allIn = std::all_of(_clients.begin(), _clients.end(), [](auto& c) { return NM(*c->app)->InRoom(); });
    if (!allIn || net::RoomService::Of(*master.app).Client().Players().size() != seats) {
      _allInSince = -1;
      return false;
    }
    if (_allInSince < 0) _allInSince = _now;
    // A moment in the full room for everyone's notices, then everybody is ready.
    if (_now - _allInSince < 0.5) return false;
    if (master.app->GetInstance<LobbyManager>()) _lobbySeen = true;
    if (!_lobbySeen) {
      // A master without the lobby's screen starts the match himself.
      App::CurrentScope scope(*master.app);
      mnm->MasterStartGame();
      Note("the master starts the match with {} players", seats);
      return true;
    }
    // The lobby: each presses ready (the master its screen's button, the others
    // the button's call); the lobby's rule starts the match.
    for (auto& c : _clients)
      if (!c->ready)
        if (LobbyManager* lobby = c->app->GetInstance<LobbyManager>()) {
          App::CurrentScope scope(*c->app);
          if (auto* panel = c->app->FindObjectOfType<LobbyPanel>(); panel && panel->IsBound())
            panel->OnReadyClicked();
          else
            lobby->CmdSetReady();
          c->ready = true;
        }
    Scene* scene = master.app->Scenes().ActiveScene();
    bool started = master.app->Scenes().IsLoading() || (scene && scene->name() == "Maze");
    if (started) Note("everybody is ready: the lobby starts the match with {} players", seats);
    return started;
  }

  // Where each bot is and what it is after (the verbose trace).
  void Whereabouts() {
    std::string line = fmt::format("t={:.0f}s", _now - _matchStart);
    for (auto& c : _clients) {
      if (c->gone) continue;
      const bots::BotWorld& w = c->bot->World();
      line += fmt::format(
          " | {} {}{}{}{} ({:.1f},{:.1f}) {}", c->name, w.dead ? "dead " : "", w.prisoner ? "caged " : "",
          w.frozen ? "frozen " : "",
          w.role == bots::BotRole::Human       ? "human"
          : w.role == bots::BotRole::Dozivaduv ? "dozivaduv"
                                               : "-",
          w.position.x, w.position.z,
          c->bot->Goal().empty() ? "idle" : c->bot->Goal() + (c->bot->Route().Partial() ? " (way blocked)" : ""));
    }
    _note(line);
  }

  bool AllBuilt() {
    for (auto& c : _clients) {
      if (c->gone) continue;
      Generator2D* g = c->app->GetInstance<Generator2D>();
      if (!g || !g->IsMazeBuilt()) return false;
    }
    return true;
  }

  // What a seat is now: its player id, its role, the master, carrying, caged.
  std::string Describe(SimClient& c) {
    App::CurrentScope scope(*c.app);
    PlayerId id = net::RoomService::Of(*c.app).LocalPlayerId();
    const bots::BotWorld& w = c.bot->World();
    bool monster = id != kNoPlayer && id == PlayerManager::DovedozozPlayerId();
    return fmt::format("player {}, {}{}{}{}", id, monster ? "the Dozivaduv" : "a human",
                       net::RoomService::Of(*c.app).Client().IsMaster() ? ", the master" : "",
                       !monster && w.carrying ? ", carrying a lift part" : "", !monster && w.prisoner ? ", caged" : "");
  }

  void Leave(SimClient& c, const char* why) {
    if (c.gone) return;
    App::CurrentScope scope(*c.app);
    // Who he was is read before he goes: out of the room he is nobody.
    c.idAtLeave = net::RoomService::Of(*c.app).LocalPlayerId();
    c.countAtLeave = CountOf(*c.app);
    c.leftAs = Describe(c);
    c.bot->SetActive(false);
    if (NetworkManager* nm = NM(*c.app)) nm->LeaveRoom();
    c.gone = true;
    c.leftAt = _now;
    c.trafficAtLeave = net::RoomService::Of(*c.app).Traffic();
    Note("{} ({}; {}) leaves at {:.1f} s of the match", c.name, c.leftAs, why, _now - _matchStart);
  }

  bool IsMonster(SimClient& c, PlayerId monster) { return net::RoomService::Of(*c.app).LocalPlayerId() == monster; }

  void Churn() {
    if (!_settings.churn || _churnDone) return;
    double t = _now - _matchStart;
    if (t < _leaveAt) return;
    PlayerId monster = kNoPlayer;
    for (auto& c : _clients)
      if (!c->gone) {
        App::CurrentScope scope(*c->app);
        monster = PlayerManager::DovedozozPlayerId();
        break;
      }
    ChurnKind kind = _churnKind;
    // Two players: the human goes (the Dozivaduv then wins with nobody left), so the match still has an end.
    bool twoPlayers = _clients.size() == 2;
    SimClient* who = nullptr;
    for (size_t i = _clients.size(); i-- > 0 && !who;) {
      SimClient& c = *_clients[i];
      if (c.gone || c.dropped) continue;  // one cut off goes when he is back, if he is still the one
      bool human = !IsMonster(c, monster);
      const bots::BotWorld& w = c.bot->World();
      switch (twoPlayers && (kind == ChurnKind::Master || kind == ChurnKind::Dozivaduv) ? ChurnKind::Carrier : kind) {
        case ChurnKind::Master:
          if (net::RoomService::Of(*c.app).Client().IsMaster()) who = &c;
          break;
        case ChurnKind::Dozivaduv:
          if (!human) who = &c;
          break;
        case ChurnKind::Carrier:
          if (human && (w.carrying || twoPlayers)) who = &c;
          break;
        case ChurnKind::Caged:
          if (human && w.prisoner) who = &c;
          break;
      }
    }
    std::string why = fmt::format("churn: {}", ChurnKindName(kind));
    if (!who && t >= _leaveBy) {
      // Nobody of the kind came along in time: a human goes instead.
      for (size_t i = _clients.size(); i-- > 0 && !who;)
        if (!_clients[i]->gone && !_clients[i]->dropped && !IsMonster(*_clients[i], monster)) who = _clients[i].get();
      why += ", none came: a human";
    }
    if (!who) return;
    _churnDone = true;
    Leave(*who, why.c_str());
  }

  // Churn's drops: in a match of five or six, two seats lose their connection
  // for 5 to 20 s at seeded moments and come back to their held seats. Over
  // the loopback the seat's link is cut; over a server the seat's game is
  // suspended (no frames: nothing polled or sent), and the server's time-out
  // drops it. Its own random source: the other churn draws stay as they were.
  struct DropPlan {
    size_t seat = 0;
    double at = 0, seconds = 0;
    bool started = false, restored = false, back = false;
    rooms::ConnId conn = 0;
    double until = 0;
    std::chrono::steady_clock::time_point wallUntil, restoredAt;
  };
  void PlanDrops(int seats, double limit) {
    // Matches of five and six: smaller ones keep their churn as it was (a leaver and a late joiner).
    if (seats < 5) return;
    Random draw(Mix(_seed, 0xD209u));
    std::vector<size_t> pool;
    for (size_t i = 0; i + 1 < static_cast<size_t>(seats); ++i) pool.push_back(i);  // the late joiner never drops
    const int count = 2;
    for (int k = 0; k < count && !pool.empty(); ++k) {
      size_t pick = static_cast<size_t>(draw.Range(0, static_cast<int>(pool.size())));
      DropPlan d;
      d.seat = pool[pick];
      pool.erase(pool.begin() + static_cast<ptrdiff_t>(pick));
      d.at = std::min(limit * 0.4, double(draw.Range(8.0f, 45.0f)));
      d.seconds = draw.Range(5.0f, 20.0f);
      _drops.push_back(d);
    }
  }
  void Drops() {
    double t = _now - _matchStart;
    auto wallNow = std::chrono::steady_clock::now();
    for (DropPlan& d : _drops) {
      SimClient& c = *_clients[d.seat];
      if (c.gone) continue;
      auto& service = net::RoomService::Of(*c.app);
      if (!d.started && t >= d.at) {
        if (!service.InRoom()) continue;
        d.started = true;
        c.dropped = true;
        ++_dropCount;
        PlayerId id = service.LocalPlayerId();
        if (_network) {
          d.conn = _network->Server().ConnectionOf(service.Client().RoomName(), id);
          _network->Cut(d.conn);
        } else {
          c.suspended = true;
        }
        d.until = _now + d.seconds;
        // A suspended game must outlast the server's time-out, whatever the frames' pace.
        d.wallUntil = wallNow + std::chrono::seconds(_network ? 0 : 3);
        Note("{} ({}) drops for {:.0f} s at {:.1f} s of the match", c.name, Describe(c), d.seconds, t);
      } else if (d.started && !d.restored && _now >= d.until && wallNow >= d.wallUntil) {
        d.restored = true;
        d.restoredAt = wallNow;
        if (_network)
          _network->Restore(d.conn);
        else
          c.suspended = false;
        Note("{}'s line is back at {:.1f} s of the match", c.name, t);
      } else if (d.restored && !d.back) {
        if (service.InRoom()) {
          d.back = true;
          c.dropped = false;
          ++_rejoinCount;
          _rejoinSeconds.push_back(std::chrono::duration<double>(wallNow - d.restoredAt).count());
          Note("{} is back in the match as player {} at {:.1f} s", c.name, service.LocalPlayerId(), t);
        } else if (!service.Reconnecting()) {
          // The seat was not held long enough: a leaver after all.
          d.back = true;
          c.dropped = false;
          c.gone = true;
          c.leftAt = _now;
          c.leftAs = "dropped, not back in time";
          c.trafficAtLeave = service.Traffic();
          Note("{} did not get back to its seat: it counts as a leaver", c.name);
        }
      }
    }
  }

  // A free bot with a goal that moves less than a metre in the still time is
  // noted, with its seat, goal, place and time, until it moves again.
  void WatchStill(SimClient& c) {
    if (_matchStart < 0 || c.gone) return;
    const bots::BotDriver& bot = *c.bot;
    const bots::BotWorld& w = bot.World();
    bool watched = bot.Free() && !bot.Goal().empty() && !bot.Waiting();
    float moved = glm::length(glm::vec2(w.position.x - c.stillAt.x, w.position.z - c.stillAt.z));
    if (!watched || c.stillSince < 0 || moved >= 1.0f) {
      c.stillAt = w.position;
      c.stillSince = watched ? _now : -1;
      c.stillGoal = bot.Goal();
      c.stillSpell = -1;
      return;
    }
    if (_now - c.stillSince < _settings.stillAfter) return;
    if (c.stillSpell < 0) {
      StillBot b;
      b.nickname = c.name;
      {
        App::CurrentScope scope(*c.app);
        b.playerId = net::RoomService::Of(*c.app).LocalPlayerId();
      }
      b.role = w.role == bots::BotRole::Human ? "human" : w.role == bots::BotRole::Dozivaduv ? "dozivaduv" : "";
      b.goal = c.stillGoal;
      b.x = w.position.x;
      b.z = w.position.z;
      b.since = c.stillSince - _matchStart;
      c.stillSpell = static_cast<int>(_stills.size());
      _stills.push_back(b);
      Note("{} (player {}) has stood still since {:.0f} s at ({:.1f}, {:.1f}) with the goal \"{}\"", c.name, b.playerId,
           b.since, b.x, b.z, b.goal);
    }
    _stills[static_cast<size_t>(c.stillSpell)].seconds = _now - c.stillSince;
  }

  // One frame of every client: their frames side by side on the pool's
  // threads, then the loopback takes what they sent, in seat order, so the
  // match is the same on one thread or six.
  void Step() {
    // A suspended game makes no frames: nothing polled, nothing sent, as an app in the background.
    _pool.Run(_clients.size(), [this](size_t i) {
      if (!_clients[i]->suspended) _clients[i]->app->Tick();
    });
    if (_network) _network->Pump();
    if (!_network && _matchStart >= 0 && _settings.networkSettle > 0)
      std::this_thread::sleep_for(std::chrono::duration<double>(_settings.networkSettle));
    for (auto& c : _clients) {
      if (_settings.afterFrame) {
        App::CurrentScope scope(*c->app);
        _settings.afterFrame(*c->app);
      }
      WatchStill(*c);
      const bots::BotWorld& w = c->bot->World();
      if (!w.inPlay) continue;
      if (c->lastPosition) c->walked += glm::length(w.position - *c->lastPosition);
      c->lastPosition = w.position;
    }
  }

  void Frame(MatchResult& r) {
    Step();
    ++r.frames;
    _now += _settings.frameTime;
  }

  // The end reaches every client a little apart: the lift's ride or the
  // loser's pause come before the boards, and the score lines follow them.
  // Played on until every client that stayed shows its boards (bounded), then
  // a moment longer for the last lines.
  void AwaitBoards(MatchResult& r) {
    const double deadline = _now + kBoardsWait;
    auto allShown = [&] {
      for (auto& c : _clients)
        if (!c->gone && !BoardsShown(*c->app)) return false;
      return true;
    };
    while (_now < deadline && !allShown()) Frame(r);
    for (double settle = _now + kLinesSettle; _now < settle;) Frame(r);
    if (!allShown()) Note("not every client shows its end boards {:.0f} s after the end", kBoardsWait);
  }

  // Each client that stayed takes its reward as a player closing the panel
  // does: the plain way, or at the seeded share the doubled way (the
  // advertisement's); closing it leaves the room, back to the menu.
  void PayRewards(MatchResult& r) {
    std::vector<int> moneyBefore(_clients.size(), 0);
    bool any = false;
    for (size_t i = 0; i < _clients.size(); ++i) {
      SimClient& c = *_clients[i];
      if (c.gone || !BoardsShown(*c.app)) continue;
      App::CurrentScope scope(*c.app);
      MatchEnd* end = c.app->GetInstance<MatchEnd>();
      PlayerManager* roster = PlayerManager::Instance();
      moneyBefore[i] = PlayerData::Money();
      Random draw(Mix(_seed, 0xD0B1Eu + i));
      bool doubled = draw.Value() < _settings.doubleRewardRate;
      // A bot's profile has no boosts: the plain reward is the roster's, the doubled its multiple.
      int plain = roster ? roster->MoneyReward() : 0;
      int due = doubled && roster ? static_cast<int>(roster->DoubleRewardMulti() * static_cast<float>(plain)) : plain;
      if (c.app->FindObjectOfType<GameRewardPanel>(true)) {
        // The screens pay: continue on the end board (after the no-players-left
        // notice the Dozivaduv's client shows first), then take the reward.
        PressButton<NoPlayersLeftPanel>(*c.app, "ContinueButton");
        bool continued = PressButton<GameOverPanel>(*c.app, "ContinueButton") ||
                         PressButton<GameOverDovedozozPanel>(*c.app, "ContinueButton");
        r.results[i].rewardDue = due;
        if (!continued || !PressButton<GameRewardPanel>(*c.app, doubled ? "DoubleButton" : "NormalButton")) {
          Note("{}: the end board or the reward panel has no button to press", c.name);
          continue;
        }
      } else {
        end->ShowReward();
        MatchReward* reward = end->Reward();
        if (!reward || !reward->IsOpen()) continue;
        r.results[i].rewardDue = due;
        if (doubled) {
          reward->OnDoubleButton();
          // A client without an ads front to show the video: it counts as watched, as the front reports.
          if (reward->IsOpen()) reward->OnAdShown();
        } else
          reward->OnNormalButton();
      }
      r.results[i].doubled = doubled;
      r.results[i].rewardPaid = PlayerData::Money() - moneyBefore[i];
      r.results[i].rewarded = true;
      any = true;
    }
    ChancesAfter(r);
    if (!any) return;
    for (double until = _now + kBackToMenu; _now < until;) Frame(r);
    for (size_t i = 0; i < _clients.size(); ++i)
      if (r.results[i].rewarded) {
        Scene* scene = _clients[i]->app->Scenes().ActiveScene();
        r.results[i].backInMenu = scene && scene->name() == "Menu" && !NM(*_clients[i]->app)->InRoom();
      }
  }

  // Each seat's Dozivaduv chance in its profile now (a leaver's as he left it).
  void ChancesAfter(MatchResult& r) {
    for (size_t i = 0; i < _clients.size() && i < r.results.size(); ++i)
      r.results[i].chanceAfter = _clients[i]->client->DozivaduvChance();
  }

  void Collect(MatchResult& r) {
    r.stills = _stills;
    r.drops = _dropCount;
    r.rejoins = _rejoinCount;
    if (!_rejoinSeconds.empty()) {
      std::vector<double> s = _rejoinSeconds;
      std::sort(s.begin(), s.end());
      r.medianRejoinSeconds = s[s.size() / 2];
    }
    // The first client that stayed is the reference the others must agree with.
    SimClient* reference = nullptr;
    std::map<int32_t, int32_t> referenceScores;
    std::vector<PlayerLeaderboardInfo> referenceBoards;
    PlayerId monster = kNoPlayer;
    for (auto& c : _clients) {
      App& app = *c->app;
      App::CurrentScope scope(app);
      net::RoomService& rooms = net::RoomService::Of(app);
      ClientTraffic t;
      t.client = c->name;
      net::TrafficStats s = c->gone ? c->trafficAtLeave : rooms.Traffic();
      t.seconds = (c->gone ? c->leftAt : _now) - c->connectedAt;
      t.messagesIn = s.messagesIn;
      t.bytesIn = s.bytesIn;
      t.messagesOut = s.messagesOut;
      t.bytesOut = s.bytesOut;
      r.traffic.push_back(t);
      if (c->gone) continue;
      if (monster == kNoPlayer) monster = PlayerManager::DovedozozPlayerId();
      auto scores = ScoresSeenBy(app);
      Outcome o = OutcomeSeenBy(app);
      auto boards = BoardsSeenBy(app);
      if (!reference) {
        reference = c.get();
        referenceScores = scores;
        referenceBoards = boards;
        r.outcome = o;
        r.boardsShown = BoardsShown(app);
        r.boardLines = static_cast<int>(boards.size());
        if (PlayerManager* roster = PlayerManager::Instance()) r.kills = roster->DovedozozKills;
        r.partsSet = PartsSetSeenBy(app);
      } else if (o != r.outcome || scores != referenceScores || boards != referenceBoards) {
        if (r.agreed)
          r.disagreement =
              fmt::format("{} saw {} [scores {}] [boards {}], {} saw {} [scores {}] [boards {}]", reference->name,
                          OutcomeName(r.outcome), ScoresText(referenceScores), BoardsText(referenceBoards), c->name,
                          OutcomeName(o), ScoresText(scores), BoardsText(boards));
        r.agreed = false;
      }
      r.boardsShown = r.boardsShown && BoardsShown(app);
    }
    // Every player, as his own client counted him (a leaver as he left).
    int partsCounted = 0;
    for (auto& c : _clients) {
      PlayerResult p;
      p.nickname = c->name;
      p.stayed = !c->gone;
      p.walked = c->walked;
      App::CurrentScope scope(*c->app);
      p.playerId = c->gone ? c->idAtLeave : net::RoomService::Of(*c->app).LocalPlayerId();
      OwnCount own = c->gone ? c->countAtLeave : CountOf(*c->app);
      if (p.playerId != kNoPlayer && monster != kNoPlayer) {
        p.role = p.playerId == monster ? "dozivaduv" : "human";
        auto it = referenceScores.find(p.playerId);
        if (it != referenceScores.end()) p.score = it->second;
      }
      p.zombieKills = own.zombieKills;
      p.chanceBefore = c->chanceBefore;
      p.leftAs = c->leftAs;
      p.leftAt = c->gone ? c->leftAt - std::max(_matchStart, 0.0) : -1;
      p.partsSet = own.partsSet;
      p.escaped = p.stayed && own.escaped;
      if (p.role == "dozivaduv") p.kills = own.dozivaduvKills;
      r.escapes += p.escaped;
      r.zombiesKilled += p.zombieKills;
      partsCounted += p.partsSet;
      r.results.push_back(p);
    }
    // Without a lift in the scene the players' own counts are all there is.
    if (r.partsSet < 0) r.partsSet = partsCounted;
  }

  const SimSettings& _settings;
  uint64_t _seed;
  SimNote _note;
  Random _random;
  std::unique_ptr<rooms::LoopbackNetwork> _network;
  FramePool _pool;
  std::vector<std::unique_ptr<SimClient>> _clients;
  std::string _key;
  double _now = 0;
  double _roomSince = -1, _allInSince = -1, _matchStart = -1;
  double _lateJoinAfter = 0, _leaveAt = 0, _leaveBy = 0;
  ChurnKind _churnKind = ChurnKind::Master;
  std::vector<StillBot> _stills;
  // Match seconds: the end boards' wait, the last lines' settling, the way back to the menu.
  static constexpr double kBoardsWait = 20, kLinesSettle = 1.5, kBackToMenu = 3;
  bool _churnDone = false;
  bool _lobbySeen = false;  // the master's lobby screen runs the start
  std::vector<DropPlan> _drops;
  int _dropCount = 0, _rejoinCount = 0;
  std::vector<double> _rejoinSeconds;
};

}  // namespace

MatchResult RunMatch(const SimSettings& settings, uint64_t matchSeed, const SimNote& note) {
  Match match(settings, matchSeed, note);
  return match.Run();
}

std::vector<MatchResult> RunChain(SimSettings settings, const std::vector<uint64_t>& seeds,
                                  const std::function<void(uint64_t, const std::string&)>& note,
                                  const std::function<void(const MatchResult&)>& finished) {
  std::vector<MatchResult> results;
  for (uint64_t seed : seeds) {
    SimNote matchNote;
    if (note) matchNote = [&note, seed](const std::string& line) { note(seed, line); };
    MatchResult m = RunMatch(settings, seed, matchNote);
    m.seatChancesIn = settings.seatChances;
    settings.seatChances.clear();
    for (const PlayerResult& p : m.results) settings.seatChances.push_back(p.chanceAfter);
    if (finished) finished(m);
    results.push_back(std::move(m));
  }
  return results;
}

const char* ChurnKindOf(uint64_t matchSeed) { return ChurnKindName(KindOf(matchSeed)); }

}  // namespace doz::sim

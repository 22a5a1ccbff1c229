#include "apps/dozivaduv/BotSeats.h"

#include <fmt/format.h>

#include <algorithm>

#include "bots/BotDriver.h"
#include "bots/BotSkill.h"
#include "bots/GameSenses.h"
#include "content/Content.h"
#include "engine/App.h"
#include "engine/Random.h"
#include "engine/net/RoomService.h"
#include "maze/Generator2D.h"
#include "rooms/Loopback.h"
#include "session/NetworkManager.h"
#include "session/SessionInterfaces.h"
#include "ui/MenuPanel.h"

namespace doz::app {

namespace {

// A bot's profile: its seat name, and a Dozivaduv chance that settles who
// plays the monster (the highest chance; a tie goes to the master, the player).
struct BotProfile : IPlayerProfileAccess {
  std::string name;
  int32_t chance;
  BotProfile(std::string n, int32_t c) : name(std::move(n)), chance(c) {}
  int32_t DovedozozChance(App&) const override { return chance; }
  std::string PlayerName(App&) const override { return name; }
};

NetworkManager* NM(App& app) { return app.GetInstance<NetworkManager>(); }

bool AtStartScreen() {
  MenuPanel* menu = MenuPanel::Instance();
  if (!menu) return true;
  Panel* start = menu->startPanel.Get();
  return start && start->gameObject().activeInHierarchy();
}

constexpr double kFillLimit = 30;  // seconds for the bots to come in
constexpr double kSettle = 3;      // seconds in the full lobby before the start: who plays is seen

}  // namespace

struct BotSeats::Seat {
  std::string name;
  std::unique_ptr<App> app;
  std::unique_ptr<bots::BotDriver> bot;
  bool connecting = false, joining = false;
  Subscription callout;
};

BotSeats::BotSeats(BotSeatsConfig config) : _config(std::move(config)) {
  _config.bots = std::clamp(_config.bots, 1, 5);
  if (_config.server.empty()) {
    rooms::ServerConfig server;
    server.region = "eu";
    _network = std::make_unique<rooms::LoopbackNetwork>(server);
  }
  Random random(_config.seed ^ 0xB075EA75ull);
  for (int i = 0; i < 8; ++i) _key += static_cast<char>('A' + random.Range(0, 26));
}

BotSeats::~BotSeats() {
  // The bots go before the network they are connected through.
  _seats.clear();
}

Result<void> BotSeats::Start(App& player) {
  Result<bots::BotSkill> skill = bots::LoadBotSkill(player.Resources(), _config.skill);
  if (!skill) return Failure(skill.Error());
  _player = &player;
  for (int i = 0; i < _config.bots; ++i) {
    auto seat = std::make_unique<Seat>();
    seat->name = fmt::format("Bot {}", i + 1);
    AppConfig config;
    config.name = fmt::format("bot{}", i + 1);
    config.seed = _config.seed * 31 + static_cast<uint64_t>(i) + 1;
    config.logLevel = _config.logLevel;
    config.logToStderr = true;
    seat->app = std::make_unique<App>(config);
    App& app = *seat->app;
    App::CurrentScope scope(app);
    if (_config.frameTime > 0) app.SetFixedFrameTime(_config.frameTime);
    net::RoomServiceConfig rooms;
    rooms.loopback = _network.get();
    rooms.server = _config.server;
    app.Services().Emplace<net::RoomService>(app, rooms);
    RegisterContent(app);  // no screens: a bot needs none
    int32_t chance = _config.botPlaysDozivaduv ? (i == 0 ? 1 << 20 : 0) : -1;
    SetPlayerProfileAccess(app, std::make_unique<BotProfile>(seat->name, chance));
    app.Scenes().LoadScene("Menu");
    bots::BotDriverConfig driver;
    driver.seed = config.seed.value_or(1) ^ 0xB07;
    driver.skill = *skill;
    seat->bot = std::make_unique<bots::BotDriver>(app, std::make_unique<bots::GameSenses>(), driver);
    seat->callout = seat->bot->Callout.Subscribe(
        [this, name = seat->name](const std::string& key) { _callout.Show(*_player, name, key); });
    _seats.push_back(std::move(seat));
  }
  player.Log().Info("Bots: {} bot player(s) at {} skill; the match starts when they are in the room.", _seats.size(),
                    skill->name);
  return Success();
}

void BotSeats::Step() {
  if (!_player) return;
  _now += _player->Time().deltaTime();
  for (auto& s : _seats) {
    App::CurrentScope scope(*s->app);
    s->app->Tick();
  }
  if (!_started && !_gaveUp) _config.watch ? MeetToWatch() : Meet();
  // The player is the person the bots play with, once he has his id in the room.
  if (!_peopleSet && !_config.watch && net::RoomService::Of(*_player).Client().InRoom()) {
    int32_t me = net::RoomService::Of(*_player).LocalPlayerId();
    for (auto& s : _seats) s->bot->SetPeople({me});
    _peopleSet = true;
  }
}

// The way into the match, a step each frame: connect, the player's private
// room, the bots in it, a moment in the full lobby, then the start. Each call
// goes to a client inside its own scope, as its frame would make it.
void BotSeats::Meet() {
  auto as = [](App& app, auto call) {
    App::CurrentScope scope(app);
    call();
  };
  NetworkManager* mine = NM(*_player);
  if (!mine) return;
  if (!mine->IsServiceConnected()) {
    // The menu may be connecting already; ask only when nobody is.
    if (!_playerConnecting && !mine->IsConnectingToMaster()) {
      as(*_player, [&] { mine->ConnectToService(); });
      _playerConnecting = true;
    }
    return;
  }
  for (auto& s : _seats) {
    NetworkManager* nm = NM(*s->app);
    if (nm && !s->connecting && !nm->IsServiceConnected() && !nm->IsConnectingToMaster()) {
      as(*s->app, [&] { nm->ConnectToService(); });
      s->connecting = true;
    }
  }
  // The room once the player's menu shows its start screen, as a player would
  // (a new player gets his name there); a build without the screens goes at once.
  if (!_roomAsked && !mine->InRoom()) {
    as(*_player, [&] {
      if (!AtStartScreen()) return;
      mine->CreatePrivateRoom(_key);
      _roomAsked = true;
    });
  }
  if (!mine->InRoom()) return;
  if (!_lobbyShown) {
    // The player's menu goes to the lobby, as after its own "Private game".
    as(*_player, [] {
      if (MenuPanel* menu = MenuPanel::Instance()) {
        MenuPanel::HidePanel(menu->startPanel);
        MenuPanel::ShowPanel(menu->lobbyPanel);
      }
    });
    _lobbyShown = true;
  }
  size_t seated = 1;
  for (auto& s : _seats) {
    NetworkManager* nm = NM(*s->app);
    if (!nm) continue;
    if (!s->joining && nm->IsServiceConnected()) {
      as(*s->app, [&] { nm->JoinPrivateRoom(_key); });
      s->joining = true;
    }
    if (nm->InRoom()) ++seated;
  }
  bool full =
      seated == _seats.size() + 1 && net::RoomService::Of(*_player).Client().Players().size() == _seats.size() + 1;
  if (!full) {
    _allInSince = -1;
    if (_now > kFillLimit) {
      _player->Log().Error("Bots: only {} of {} players reached the room in {:.0f} s; no match.", seated,
                           _seats.size() + 1, kFillLimit);
      _gaveUp = true;
    }
    return;
  }
  if (_allInSince < 0) _allInSince = _now;
  if (_now - _allInSince < kSettle) return;
  _player->Log().Info("Bots: the match starts with {} players.", seated);
  as(*_player, [&] { mine->MasterStartGame(); });
  _started = true;
}

void BotSeats::MeetToWatch() {
  auto as = [](App& app, auto call) {
    App::CurrentScope scope(app);
    call();
  };
  NetworkManager* mine = NM(*_player);
  if (!mine || _seats.empty()) return;
  if (!mine->IsServiceConnected() && !_playerConnecting && !mine->IsConnectingToMaster()) {
    as(*_player, [&] { mine->ConnectToService(); });
    _playerConnecting = true;
  }
  for (auto& s : _seats) {
    NetworkManager* nm = NM(*s->app);
    if (nm && !s->connecting && !nm->IsServiceConnected() && !nm->IsConnectingToMaster()) {
      as(*s->app, [&] { nm->ConnectToService(); });
      s->connecting = true;
    }
  }
  Seat& host = *_seats.front();
  NetworkManager* hostNm = NM(*host.app);
  if (!hostNm) return;
  if (!_roomAsked && hostNm->IsServiceConnected()) {
    as(*host.app, [&] {
      NetworkManager::SetAllowWatchers(true);
      hostNm->CreatePrivateRoom(_key);
    });
    _roomAsked = true;
  }
  if (!hostNm->InRoom()) return;
  size_t seated = 0;
  for (auto& s : _seats) {
    NetworkManager* nm = NM(*s->app);
    if (!nm) continue;
    if (!s->joining && s.get() != &host && nm->IsServiceConnected()) {
      as(*s->app, [&] { nm->JoinPrivateRoom(_key); });
      s->joining = true;
    }
    if (nm->InRoom()) ++seated;
  }
  if (!_lobbyShown) {
    // The bots are all in: a moment for the notices, then the host bot starts.
    if (seated < _seats.size() || net::RoomService::Of(*host.app).Client().Players().size() != _seats.size()) {
      _allInSince = -1;
      if (_now > kFillLimit) {
        _player->Log().Error("Bots: only {} of {} bots reached their room in {:.0f} s; nothing to watch.", seated,
                             _seats.size(), kFillLimit);
        _gaveUp = true;
      }
      return;
    }
    if (_allInSince < 0) _allInSince = _now;
    if (_now - _allInSince < kSettle) return;
    _player->Log().Info("Bots: the bots' match starts with {} players; the player will watch it.", seated);
    as(*host.app, [&] { hostNm->MasterStartGame(); });
    _lobbyShown = true;
    return;
  }
  // Once the host's maze stands, the player joins the running match.
  Generator2D* maze = host.app->GetInstance<Generator2D>();
  if (!maze || !maze->IsMazeBuilt() || !mine->IsServiceConnected()) return;
  as(*_player, [&] {
    if (!AtStartScreen()) return;
    mine->JoinPrivateRoom(_key);
    _player->Log().Info("Bots: the player joins the running match to watch it.");
    _started = true;
  });
}

}  // namespace doz::app

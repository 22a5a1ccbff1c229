/*
 * Fills the free places of the host's room with bot clients and runs them from the host's frame.
 * FillEmptySeats creates the clients; after that Tick runs each one's frame and lets Advance take
 * it a step further: connect, join, press ready. The name in _room ties the bots to the room they
 * were made for, and once the host is no longer there they are dropped together. Joining, pressing
 * ready and closing rewards happen under a CurrentScope of the bot's own App, while the start of
 * the match runs under the host's.
 */
#include "bots/BotSeats.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/App.h"
#include "engine/net/RoomService.h"
#include "match/MatchEnd.h"
#include "session/LobbyManager.h"
#include "session/NetworkManager.h"

namespace doz::bots {

namespace {
// Hashes the configured seed and a bot's number into that bot's seed. Every step can be undone for
// a fixed a, so two different values of b never give the same result, and the same pair gives the
// same seed again. Unsigned overflow simply wraps.
uint64_t Mix(uint64_t a, uint64_t b) {
  uint64_t z = a * 0x9E3779B97F4A7C15ull + b + 0x632BE59BD9B4E019ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

BotSeats::BotSeats(App& host, BotSeatsConfig config) : _host(host), _config(std::move(config)) {
  _config.matchSize = std::clamp(_config.matchSize, 2, 6);
  _seatChances = _config.seatChances;
  // On failure _skill keeps the values BotSkill initialises itself with, not those of the
  // resource.
  if (Result<void> set = SetSkill(_config.skill); !set)
    _host.Log().Error("Bots: {}; they play at normal skill", set.Error());
}

Result<void> BotSeats::SetSkill(const std::string& level) {
  Result<BotSkill> skill = LoadBotSkill(_host.Resources(), level);
  if (!skill) return Failure(skill.Error());
  // Assigned only after the load has succeeded, so a refused level leaves the old skill in force.
  // Bots already made keep the copy they were given.
  _skill = *skill;
  _config.skill = level;
  return Success();
}

void BotSeats::DropBots() {
  for (Seat& seat : _bots) {
    App& app = seat.client->app();
    App::CurrentScope scope(app);
    // The bot closes its reward panel the plain way, as a player does.
    if (MatchEnd* end = app.GetInstance<MatchEnd>(); end && end->IsShown()) {
      // The reward comes before the chance is read below, because taking it can raise that chance;
      // clearing the bots first would lose both.
      end->ShowReward();
      if (MatchReward* reward = end->Reward(); reward && reward->IsOpen()) reward->OnNormalButton();
    }
    // Seat 2 with a list of one entry grows the list to three, the new ones at 0.
    if (_seatChances.size() <= seat.index) _seatChances.resize(seat.index + 1, 0);
    _seatChances[seat.index] = seat.client->DozivaduvChance();
  }
  _bots.clear();
}

BotSeats::~BotSeats() = default;

Result<int> BotSeats::FillEmptySeats() {
  net::RoomService& service = net::RoomService::Of(_host);
  rooms::Client& client = service.Client();
  if (!client.InRoom()) return Failure("the host is in no room: there are no seats to fill");
  if (!client.IsMaster()) return Failure("only the room's master fills its empty seats");
  if (!_config.prepare) return Failure("the bots have no content to play (BotSeatsConfig::prepare is empty)");
  if (_room != client.RoomName()) {
    // A new room: the bots of the last one are gone with it.
    DropBots();
    _room = client.RoomName();
    App::CurrentScope scope(_host);
    // Asked once per room and kept for Advance, which picks the kind of join by it.
    _privateRoom = NetworkManager::IsPrivateRoom();
  }
  // Bots still on their way are not among the room's players, so they are counted apart; otherwise
  // a second call would fill their seats twice. With a match size of 6, the host and two bots
  // inside and one bot connecting, 6 - 3 - 1 leaves 2.
  int taken = static_cast<int>(client.Players().size());
  int waiting = 0;
  for (const Seat& s : _bots)
    if (!s.client->Rooms().InRoom()) ++waiting;
  int empty = _config.matchSize - taken - waiting;
  for (int i = 0; i < empty; ++i) {
    // Not reset for a new room, so names and seeds go on from the last bot made.
    ++_made;
    BotClientConfig bot;
    bot.name = fmt::format("{} {}", _config.namePrefix, _made);
    bot.seed = Mix(_config.seed, static_cast<uint64_t>(_made));
    bot.rooms = service.SameServiceConfig();
    bot.logLevel = _config.logLevel;
    bot.prepare = _config.prepare;
    bot.skill = _skill;
    size_t index = _bots.size();
    bot.dozivaduvChance = index < _seatChances.size() ? _seatChances[index] : 0;
    Seat seat{std::make_unique<BotClient>(std::move(bot))};
    seat.index = index;
    // The host is the person they play with.
    seat.client->Bot().SetPeople({client.LocalPlayerId()});
    std::string name = seat.client->Config().name;
    seat.callout =
        seat.client->Bot().Callout.Subscribe([this, name](const std::string& key) { Callout.Raise(name, key); });
    _bots.push_back(std::move(seat));
  }
  if (empty > 0) _host.Log().Info("{} bots take the empty seats of room {}", empty, _room);
  // The difference is negative when the room holds more players than the match size.
  return std::max(empty, 0);
}

Result<void> BotSeats::StartWithBots() {
  Result<int> filled = FillEmptySeats();
  if (!filled) return Failure(filled.Error());
  _startPending = true;
  return Success();
}

// Looks from both sides: the bot must be in the host's room, and the host's client must already
// list it as a player. With no bots it is true.
bool BotSeats::Seated() const {
  const rooms::Client& host = net::RoomService::Of(_host).Client();
  if (!host.InRoom()) return false;
  for (const Seat& s : _bots) {
    const rooms::Client& c = s.client->Rooms().Client();
    if (!c.InRoom() || c.RoomName() != host.RoomName() || !host.FindPlayer(c.LocalPlayerId())) return false;
  }
  return true;
}

// Takes at most one step per call, since connecting and joining finish in later frames; the two
// flags in the seat keep a request from being repeated.
void BotSeats::Advance(Seat& seat) {
  BotClient& bot = *seat.client;
  NetworkManager* network = bot.Network();
  if (!network) return;
  if (!network->IsServiceConnected()) {
    if (!network->IsConnectingToMaster()) bot.Connect();
    return;
  }
  App::CurrentScope scope(bot.app());
  if (!seat.joinAsked) {
    seat.joinAsked = true;
    if (_privateRoom)
      network->JoinPrivateRoom(_room);
    else
      network->JoinListedRoom(_room);
    return;
  }
  // Seated in a room with a lobby: the bot's ready press.
  if (!seat.ready && network->InRoom())
    if (LobbyManager* lobby = bot.app().GetInstance<LobbyManager>()) {
      lobby->CmdSetReady();
      // Set only after a lobby took the press; until one exists, each Tick tries again.
      seat.ready = true;
    }
}

bool BotSeats::HostReadyInLobby() const {
  const rooms::Client& host = net::RoomService::Of(_host).Client();
  if (!host.InRoom() || !host.IsMaster()) return false;
  LobbyManager* lobby = _host.GetInstance<LobbyManager>();
  if (!lobby) return false;
  auto it = lobby->PlayersStatus().find(host.LocalPlayerId());
  return it != lobby->PlayersStatus().end() && it->second;
}

void BotSeats::Tick(float dt) {
  rooms::Client& host = net::RoomService::Of(_host).Client();
  if (_config.fillWhenHostReady && host.InRoom() && host.RoomName() != _filledRoom && HostReadyInLobby()) {
    // Noted before the fill, so a failure is logged once and not every frame, and pressing ready
    // again in the same room adds no bots.
    _filledRoom = host.RoomName();
    if (Result<int> filled = FillEmptySeats(); !filled) _host.Log().Error("Bots: {}", filled.Error());
  }
  if (_bots.empty()) return;
  // The host left its room (the match is over, or he quit): so do his bots.
  if (!host.InRoom() || host.RoomName() != _room) {
    _host.Log().Info("The host left room {}: its {} bots leave too", _room, _bots.size());
    DropBots();
    _startPending = false;
    return;
  }
  for (Seat& seat : _bots) {
    seat.client->Tick(dt);
    Advance(seat);
  }
  // A bot that could not get in (the room closed or filled meanwhile) gives its seat up.
  std::erase_if(_bots, [](const Seat& s) {
    // A bot that has not asked to join yet is kept, as it may still be connecting to the service.
    NetworkManager* n = s.client->Network();
    return s.joinAsked && n && !n->IsConnectingToRoom() && !n->InRoom();
  });
  // Without a lobby the host starts the match himself once everybody sits; with one, its rule does.
  if (_startPending && Seated()) {
    _startPending = false;
    App::CurrentScope scope(_host);
    NetworkManager* network = _host.GetInstance<NetworkManager>();
    if (network && !_host.GetInstance<LobbyManager>()) network->MasterStartGame();
  }
}

}  // namespace doz::bots

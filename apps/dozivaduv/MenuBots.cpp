#include "apps/dozivaduv/MenuBots.h"

#include <algorithm>

#include "content/Content.h"
#include "engine/App.h"
#include "engine/net/RoomService.h"
#include "progression/PlayerData.h"
#include "session/LobbyPanel.h"
#include "session/MyUtility.h"
#include "session/NetworkManager.h"

namespace doz::app {

MenuBots::MenuBots(App& player, uint64_t seed) : _player(player), _seed(seed) { UiPorts::Of(_player).botHost = this; }

MenuBots::~MenuBots() {
  if (UiPorts::BotHost(_player) == this) UiPorts::Of(_player).botHost = nullptr;
  // The bots go before the player's room service they are connected through.
  _seats.reset();
}

Result<void> MenuBots::CheckSkill(const std::string& skill) {
  if (std::find(std::begin(BotSkills), std::end(BotSkills), skill) == std::end(BotSkills)) {
    _player.Log().Error("Bots: unknown skill \"{}\" (easy, normal or hard)", skill);
    return Failure("practiceUnknownSkill");
  }
  _skill = skill;
  return {};
}

void MenuBots::NewSeats(int matchSize, std::vector<int32_t> chances) {
  bots::BotSeatsConfig config;
  config.matchSize = std::clamp(matchSize, 2, 6);
  config.seed = _seed * 131 + static_cast<uint64_t>(++_round);
  config.prepare = RegisterContent;
  // Bots come on the master's choice only: Practice or the lobby's button.
  config.fillWhenHostReady = false;
  config.skill = _skill;
  config.seatChances = std::move(chances);
  _callouts.Reset();
  _seats = std::make_unique<bots::BotSeats>(_player, config);
  // The bots' callouts on the player's display, as with --bots.
  _callouts = _seats->Callout.Subscribe(
      [this](const std::string& name, const std::string& key) { _callout.Show(_player, name, key); });
}

Result<void> MenuBots::StartPractice(int seats, const std::string& skill, bool playDozivaduv) {
  if (auto ok = CheckSkill(skill); !ok) return ok;
  App::CurrentScope scope(_player);
  NetworkManager* network = _player.GetInstance<NetworkManager>();
  if (!network) return Failure("practiceUnavailable");
  if (network->InRoom()) return Failure("practiceInRoom");
  if (network->IsConnectingToRoom()) return Failure("practiceBusy");
  if (seats < 2 || seats > 6) return Failure("practiceSeatsRange");
  // The master plays the Dozivaduv unless a seat's chance is higher than
  // every other: the first bot's then, or none of them below the player's.
  std::vector<int32_t> chances(static_cast<size_t>(seats - 1), playDozivaduv ? -1 : 0);
  if (!playDozivaduv) chances[0] = std::max(PlayerData::DovedozozChance(), 0) + 1000;
  NewSeats(seats, std::move(chances));
  _practicePending = true;
  _roomAsked = false;
  _player.Log().Info("Bots: practice for {} players, {} bots ({}); the player is {}.", seats, seats - 1, _skill,
                     playDozivaduv ? "the Dozivaduv" : "a human");
  if (!network->IsServiceConnected() && !network->IsConnectingToMaster()) network->ConnectToService();
  return {};
}

Result<int> MenuBots::FillEmptySeats(const std::string& skill) {
  if (auto ok = CheckSkill(skill); !ok) return Failure(ok.Error());
  App::CurrentScope scope(_player);
  NetworkManager* network = _player.GetInstance<NetworkManager>();
  if (!network || !network->InRoom()) return Failure("fillBotsNoRoom");
  if (!network->IsMaster()) return Failure("fillBotsNotMaster");
  // Bots already in this room keep their seats; new ones take the rest, at the skill chosen now.
  if (!_seats || _seats->Count() == 0) NewSeats(6);
  if (Result<void> set = _seats->SetSkill(_skill); !set) return Failure("practiceUnknownSkill");
  Result<int> added = _seats->FillEmptySeats();
  if (!added) {
    _player.Log().Warning("Bots: no bots in the empty seats: {}", added.Error());
    return Failure("fillBotsRefused");
  }
  _player.Log().Info("Bots: {} bot(s) ({}) take the empty seats.", *added, _skill);
  return *added;
}

void MenuBots::Tick(float dt) {
  if (_practicePending) {
    App::CurrentScope scope(_player);
    NetworkManager* network = _player.GetInstance<NetworkManager>();
    if (!network) {
      _practicePending = false;
    } else if (network->InRoom()) {
      _practicePending = false;
      if (Result<void> started = _seats->StartWithBots(); !started)
        _player.Log().Error("Bots: the practice match cannot start: {}", started.Error());
      else
        _readyPending = true;
    } else if (!_roomAsked && network->IsServiceConnected() && !network->IsConnectingToRoom()) {
      network->CreatePrivateRoom(MyUtility::GetRandomString(_player, network->PrivateKeyLenght()));
      _roomAsked = true;
    }
  }
  // Practice is the player's own start: his ready in the lobby (the bots
  // press theirs as they sit), so the lobby's rule starts it at any size.
  if (_readyPending) {
    App::CurrentScope scope(_player);
    NetworkManager* network = _player.GetInstance<NetworkManager>();
    LobbyPanel* lobby = LobbyPanel::Instance();
    if (!network || !network->InRoom()) {
      _readyPending = false;
    } else if (lobby && lobby->IsShown() && lobby->IsBound()) {
      lobby->OnReadyClicked();
      _readyPending = false;
    }
  }
  if (_seats) _seats->Tick(dt);
}

}  // namespace doz::app

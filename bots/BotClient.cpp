#include "bots/BotClient.h"

#include "bots/GameSenses.h"
#include "engine/App.h"
#include "progression/PlayerData.h"
#include "session/NetworkManager.h"
#include "session/SessionInterfaces.h"

namespace doz::bots {

namespace {

// A bot's profile: its name, and the Dozivaduv chance its own profile store
// keeps, as a player's does (the choice sets it to 0, the reward raises it).
struct BotProfile : PlayerDataProfileAccess {
  std::string name;
  explicit BotProfile(std::string n) : name(std::move(n)) {}
  std::string PlayerName(App&) const override { return name; }
};

}  // namespace

BotClient::BotClient(BotClientConfig config) : _config(std::move(config)) {
  AppConfig app;
  app.name = _config.name;
  app.seed = _config.seed;
  app.logLevel = _config.logLevel;
  app.logToStderr = _config.logLevel != LogLevel::Off;
  _app = std::make_unique<App>(app);
  App::CurrentScope scope(*_app);
  _app->SetFixedFrameTime(_config.fixedFrameTime);
  _app->Services().Emplace<net::RoomService>(*_app, _config.rooms);
  if (_config.prepare) _config.prepare(*_app);
  SetPlayerProfileAccess(*_app, std::make_unique<BotProfile>(_config.name));
  PlayerData::SetDovedozozChance(_config.dozivaduvChance);
  _app->Scenes().LoadScene("Menu");
  BotDriverConfig bot;
  // The decisions draw from a source apart from the client's own.
  bot.seed = _config.seed ^ 0xB07B07B07ull;
  bot.playsDozivaduv = _config.playsDozivaduv;
  bot.skill = _config.skill;
  _bot = std::make_unique<BotDriver>(*_app, std::make_unique<GameSenses>(), bot);
}

// The driver goes first: the input it lets go of is the App's.
BotClient::~BotClient() {
  _bot.reset();
  _app.reset();
}

NetworkManager* BotClient::Network() { return _app->GetInstance<NetworkManager>(); }
net::RoomService& BotClient::Rooms() { return net::RoomService::Of(*_app); }

void BotClient::Tick(float dt) {
  if (_config.fixedFrameTime)
    _app->Tick();
  else
    _app->Tick(dt);
}

int32_t BotClient::DozivaduvChance() {
  App::CurrentScope scope(*_app);
  return PlayerData::DovedozozChance();
}

bool BotClient::Connect() {
  NetworkManager* network = Network();
  if (!network) return false;
  App::CurrentScope scope(*_app);
  network->ConnectToService();
  return true;
}

}  // namespace doz::bots

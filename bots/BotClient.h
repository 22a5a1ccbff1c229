#pragma once
// A whole client played by a bot: its own App (objects, scenes, input, store,
// room-service connection) with the game's content, a profile of its own and
// a BotDriver at its controls. The simulator's seats and the bots that fill a
// lone player's room are these. Nothing of it is shared with other clients
// but the room service it reaches.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bots/BotDriver.h"
#include "bots/BotSkill.h"
#include "engine/Logger.h"
#include "engine/net/RoomService.h"

namespace doz {
class App;
class NetworkManager;
}  // namespace doz

namespace doz::bots {

struct BotClientConfig {
  std::string name = "bot";  // the App's name and the player's nickname
  uint64_t seed = 1;         // the client's sources and the bot's decisions
  net::RoomServiceConfig rooms;
  LogLevel logLevel = LogLevel::Off;
  // Every frame lasts this long (a virtual clock); none: the frame time Tick() is given.
  std::optional<float> fixedFrameTime;
  bool playsDozivaduv = true;
  // The seat's Dozivaduv chance, written into the client's profile before it
  // meets anyone; the rules then change it there (the choice, the reward).
  int32_t dozivaduvChance = 0;
  BotSkill skill;
  // Registers the game's templates and scenes on the new App (the content layer's RegisterContent).
  std::function<void(App&)> prepare;
};

class BotClient {
 public:
  // Builds the App and loads the menu scene; the client connects on its first frames.
  explicit BotClient(BotClientConfig config);
  ~BotClient();
  BotClient(const BotClient&) = delete;
  BotClient& operator=(const BotClient&) = delete;

  App& app() { return *_app; }
  BotDriver& Bot() { return *_bot; }
  const BotClientConfig& Config() const { return _config; }
  // The client's session manager (null before the menu scene is up).
  NetworkManager* Network();
  net::RoomService& Rooms();

  // One frame (of the fixed frame time, else of `dt`).
  void Tick(float dt = 0);
  // Starts connecting to the room service (once the menu's managers are up).
  bool Connect();
  // The Dozivaduv chance in the client's profile now.
  int32_t DozivaduvChance();

 private:
  BotClientConfig _config;
  std::unique_ptr<App> _app;
  std::unique_ptr<BotDriver> _bot;
};

}  // namespace doz::bots

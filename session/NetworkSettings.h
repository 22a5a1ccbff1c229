#pragma once
// The room service settings of a client: read from the resource
// "config/Network" when it exists, else these defaults.
#include <string>

namespace doz {

class App;

struct NetworkSettings {
  std::string appId = "dozivaduv";
  std::string fixedRegion = "eu";
  // "HOST:PORT" of a dozivaduv-roomd; empty: the embedded service.
  std::string server;
  // Seconds allowed for a connection or a room operation.
  float connectionTimeout = 15.0f;
  // State sends per second, and the seconds after which an unchanged state goes again.
  float sendRate = 10.0f;
  float stateRefreshSeconds = 1.0f;

  static NetworkSettings Load(App& app);
};

}  // namespace doz

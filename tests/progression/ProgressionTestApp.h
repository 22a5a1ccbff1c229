#pragma once
// A client of its own for a test: a fresh data directory (removed afterwards
// unless kept for a restart), the App selected as current, and its wall clock
// pinned so "now" moves only when the test says so.
#include <filesystem>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "engine/App.h"
#include "engine/KeyValueStore.h"
#include "engine/TempDirectory.h"
#include "engine/WallClock.h"
#include "progression/PlayerDataLanguage.h"

namespace doz::test {

// A moment well inside the representable range, for pinned clocks.
inline DateTime TestEpoch() { return DateTime::FromCivil(2026, 3, 14, 12, 0, 0); }

class ClientFixture {
 public:
  explicit ClientFixture(const std::filesystem::path& dataDir, std::filesystem::path assetsDir = {}, uint64_t seed = 1)
      : app(AppConfig{.name = "client", .dataDir = dataDir, .assetsDir = std::move(assetsDir), .seed = seed}),
        scope(app) {
    WallClock::Of(app).Set(TestEpoch());
    UsePlayerDataLanguage(app);
  }
  WallClock& Clock() { return WallClock::Of(app); }

  App app;
  App::CurrentScope scope;
};

// A fresh client on its own data directory.
class TestClient {
 public:
  explicit TestClient(std::filesystem::path assetsDir = {}, uint64_t seed = 1)
      : assets(std::move(assetsDir)), client(std::make_unique<ClientFixture>(dir.path(), assets, seed)) {}
  App& app() { return client->app; }
  WallClock& Clock() { return client->Clock(); }
  // A component on an object of its own, as the screens that ask for ads are.
  template <class T, class... A>
  T& Add(A&&... args) {
    return app().CreateGameObject(typeid(T).name()).template AddComponent<T>(std::forward<A>(args)...);
  }
  // Ends the client and starts a new one on the same data directory.
  void Restart() {
    client.reset();
    client = std::make_unique<ClientFixture>(dir.path(), assets);
  }

  TempDirectory dir;
  std::filesystem::path assets;
  std::unique_ptr<ClientFixture> client;
};

}  // namespace doz::test

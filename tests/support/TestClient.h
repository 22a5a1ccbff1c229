#pragma once
// A client of its own for a test: an App on a fresh data directory (removed
// afterwards, kept across Restart()), selected as the current client, its
// wall clock pinned so "now" moves only when the test says so.
//
//   TestClient client({.name = "physics", .fixedFrameTime = 0.02f});
//   App& app = client.app();
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>

#include "engine/App.h"
#include "engine/DateTime.h"
#include "engine/GameObject.h"
#include "engine/KeyValueStore.h"
#include "engine/TempDirectory.h"
#include "engine/WallClock.h"

namespace doz::test {

// A moment well inside the representable range, for pinned clocks.
inline DateTime TestEpoch() { return DateTime::FromCivil(2026, 3, 14, 12, 0, 0); }

struct TestClientConfig {
  std::string name = "client";
  // Empty: the repository's assets.
  std::filesystem::path assetsDir;
  uint64_t seed = 1;
  // Every Tick() lasts this long when set.
  std::optional<float> fixedFrameTime;
  // Runs on every start (restarts too): what a test's layer adds to a client.
  std::function<void(App&)> setUp;
};

class TestClient {
 public:
  explicit TestClient(TestClientConfig config = {}) : _config(std::move(config)) { Start(); }
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  App& app() { return _running->app; }
  WallClock& Clock() { return WallClock::Of(app()); }

  // Ends the client and starts a new one on the same data directory.
  void Restart() {
    _running.reset();
    Start();
  }

  // A component on an object of its own.
  template <class T, class... A>
  T& Add(A&&... args) {
    return app().CreateGameObject(typeid(T).name()).template AddComponent<T>(std::forward<A>(args)...);
  }

 private:
  struct Running {
    explicit Running(AppConfig config) : app(std::move(config)), scope(app) {}
    App app;
    App::CurrentScope scope;
  };

  void Start() {
    _running = std::make_unique<Running>(
        AppConfig{.name = _config.name, .dataDir = _dir.path(), .assetsDir = _config.assetsDir, .seed = _config.seed});
    App& a = app();
    a.SetFixedFrameTime(_config.fixedFrameTime);
    WallClock::Of(a).Set(TestEpoch());
    if (_config.setUp) _config.setUp(a);
  }

  TempDirectory _dir;
  TestClientConfig _config;
  std::unique_ptr<Running> _running;
};

}  // namespace doz::test

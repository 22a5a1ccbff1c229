/*
 * Runs several engine apps, each with its own room service, against one loopback network, and logs
 * what their networked objects go through. The rig builds an app, wires its service to the shared
 * network and registers the "Probe" template. A probe spawned from that template writes its
 * creation, calls and destruction to the log in its app's services, where tests read them back.
 * Nothing advances by itself: connecting, creating and joining send a request and then tick all
 * the apps until the client's state shows the outcome or the frames run out.
 */
#pragma once
// Several clients and one server core in one process over the loopback,
// ticked frame by frame with fixed steps.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "rooms/Loopback.h"

namespace doz::test {

// What a client saw, in order: "create:<view>", "<method>:<view>:<sender>:<text>", "destroy:<view>".
struct Seen {
  std::vector<std::string> events;
  std::vector<std::string> Only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (auto& e : events)
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }
};

// The component of the "Probe" template: records its creations and calls.
class Probe : public Component, public net::NetworkInstantiateHandler {
 public:
  // Fetches the view once and keeps it for the later callbacks. The three text calls share one
  // handler, and each copy holds its method name as its own string, so it does not depend on the
  // loop variable.
  void Awake() override {
    auto* view = _view = GetComponent<net::ReplicatedView>();
    for (const char* method : {"RpcNote", "RpcDoor", "RpcFinal"})
      view->On<std::string>(
          method, net::SenderRule::Anyone("the probe records whatever arrives"),
          [this, view, m = std::string(method)](std::string text) {
            Record(fmt::format("{}:{}:{}:{}", m, view->Id(), net::RoomService::Of(app()).CurrentSender(), text));
          });
    view->On<int32_t, float>(
        "RpcTyped", net::SenderRule::Anyone("the probe records whatever arrives"),
        [this, view](int32_t i, float f) { Record(fmt::format("RpcTyped:{}:{}:{}", view->Id(), i, f)); });
  }
  void OnNetworkInstantiate(const net::InstantiateInfo& info) override {
    Record(fmt::format("create:{}:{}", _view->Id(), info.sender));
  }
  // The view is a companion on the same object: it goes when this does.
  void OnDestroy() override { Record(fmt::format("destroy:{}", _view->Id())); }

 private:
  net::ReplicatedView* _view = nullptr;
  // The log belongs to the app's services and not to the component, so a probe's "destroy" entry
  // can still be read once the probe is gone. It is made on first use by whichever side asks
  // first, probe or test.
  void Record(std::string e) { app().Services().GetOrEmplace<Seen>().events.push_back(std::move(e)); }
};

inline void RegisterProbe(App& app) {
  app.Templates().Register(
      "Probe",
      [](App& a) -> GameObject& {
        GameObject& go = a.CreateGameObject("Probe");
        // The view goes on before the probe, whose Awake looks it up on the same object.
        go.AddComponent<net::ReplicatedView>();
        go.AddComponent<Probe>();
        return go;
      },
      SpawnRule::Anyone());
}

struct LoopbackRig {
  // Declared before the apps because their services hold a pointer to it: members are destroyed in
  // reverse order, so the apps go first.
  rooms::LoopbackNetwork network;
  std::vector<std::unique_ptr<App>> apps;

  explicit LoopbackRig(rooms::ServerConfig config = {}) : network(std::move(config)) {}

  App& Add(const std::string& name) {
    // Seeds follow the order of adding, 7, 8, 9 and so on, so a run repeats while the apps still
    // differ from each other.
    auto app = std::make_unique<App>(AppConfig{.name = name, .seed = 7u + apps.size()});
    app->SetFixedFrameTime(0.02f);
    net::RoomServiceConfig config;
    config.loopback = &network;
    app->Services().Emplace<net::RoomService>(*app, config);
    RegisterProbe(*app);
    apps.push_back(std::move(app));
    // The app lives on the heap, so this reference stays good when later calls grow the vector.
    return *apps.back();
  }
  void Tick(int frames = 1) {
    for (int f = 0; f < frames; ++f)
      for (auto& a : apps) a->Tick();
  }
  // Ticks until the condition holds; false after `frames`.
  bool TickUntil(const std::function<bool()>& done, int frames = 200) {
    for (int f = 0; f < frames; ++f) {
      if (done()) return true;
      Tick();
    }
    // Checks once more, since the last tick may have been the one that fulfilled the condition.
    return done();
  }
  static net::RoomService& S(App& app) { return net::RoomService::Of(app); }
  static rooms::Client& C(App& app) { return S(app).Client(); }
  static Seen& SeenBy(App& app) { return app.Services().GetOrEmplace<Seen>(); }

  bool Connect(App& app) {
    if (C(app).IsConnectedAndReady()) return true;
    if (!S(app).Connect()) return false;
    return TickUntil([&] { return C(app).IsConnectedAndReady(); });
  }
  bool Create(App& app, const std::string& room, rooms::RoomOptions options = {}) {
    if (!Connect(app) || !C(app).CreateRoom(room, options)) return false;
    return TickUntil([&] { return C(app).InRoom(); });
  }
  // New clients named `names` in one room, the first its creator and master.
  std::vector<App*> FillRoom(const std::string& room, std::initializer_list<const char*> names) {
    std::vector<App*> out;
    for (const char* n : names) {
      App& app = Add(n);
      bool ok = out.empty() ? Create(app, room) : Join(app, room);
      EXPECT_TRUE(ok) << n << " did not get into " << room;
      out.push_back(&app);
    }
    return out;
  }
  bool Join(App& app, const std::string& room) {
    if (!Connect(app) || !C(app).JoinRoom(room)) return false;
    // Waiting also ends when the client leaves the Joining state, so a refused join returns at
    // once instead of using up 200 frames. InRoom then tells success from refusal.
    return TickUntil([&] { return C(app).InRoom() || C(app).State() != rooms::ClientState::Joining; }) &&
           C(app).InRoom();
  }
};

}  // namespace doz::test

#pragma once
// Clients with the human character on a small flat test scene (a floor and a
// few walls) over the loopback, and recording stand-ins for the match rules and
// the in-match display.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/HumanTemplate.h"
#include "content/WorldConventions.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/input/Input.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "player/CameraController.h"
#include "player/Health.h"
#include "player/PlayerController.h"
#include "player/PlayerPorts.h"
#include "player/PlayerStates.h"
#include "tests/rooms/NetFixture.h"

namespace doz::test {

// What the character asked of the match rules, and answers a test sets.
struct FakeMatch : IPlayerMatchRules {
  std::vector<std::string> calls;
  PlayerId dovedozozId = 99;
  bool dovedozoz = false, finalCutscene = false;
  // The respawn the rules grant: back to this point, in a cage when asked.
  Ref<PlayerController> player;
  Vec3 respawnAt{0};
  void RespawnPlayer(bool lockCage) override {
    calls.push_back(fmt::format("RespawnPlayer:{}", lockCage));
    if (PlayerController* p = player.Get()) {
      p->States()->CmdRespawn(respawnAt, Vec3(0));
      if (lockCage) p->States()->CmdSetPrisoner(true);
    }
  }
  void UnlockCage() override { calls.push_back("UnlockCage"); }
  void AddKey() override { calls.push_back("AddKey"); }
  void OnAllyReleaseAccepted() override { calls.push_back("OnAllyReleaseAccepted"); }
  bool IsFinalCutscene() const override { return finalCutscene; }
  PlayerId DovedozozPlayerId() const override { return dovedozozId; }
  bool IsDovedozoz() const override { return dovedozoz; }
  bool IsDovedozozWin() const override { return false; }
  bool DovedozozHasArmor() const override { return false; }
  void OnKilledByDovedozoz() override { calls.push_back("OnKilledByDovedozoz"); }
  void OnItemSet() override { calls.push_back("OnItemSet"); }
  void BlinkSocket(const std::string& item, bool blink) override {
    calls.push_back(fmt::format("BlinkSocket:{}:{}", item, blink));
  }
  Result<void> CheckRespawnPoint(PlayerId, Vec3) const override { return Success(); }
  Result<void> AcceptRescuer(PlayerId, Vec3, bool) override { return Success(); }
};

struct FakeDisplay : IPlayerDisplay {
  std::vector<std::string> calls;
  float health = -1, armor = -1;
  void UpdatePlayerHealth(float part) override { health = part; }
  void UpdatePlayerArmor(float part) override { armor = part; }
  void ShowButton(PlayerButton b, bool show) override { calls.push_back(fmt::format("Button{}:{}", int(b), show)); }
  void ShowPanel(PlayerPanel p, bool show) override { calls.push_back(fmt::format("Panel{}:{}", int(p), show)); }
  void ShowHealthRestored() override { calls.push_back("HealthRestored"); }
  void ShowDovedozozBars(bool h, bool a) override { calls.push_back(fmt::format("Bars:{}:{}", h, a)); }
  void UpdatePlayerPosition(Vec3, Quat) override {}
  void UpdateOtherPlayerPosition(PlayerId, Vec3) override {}
  void RemoveOtherPlayerView(PlayerId p) override { calls.push_back(fmt::format("Gone:{}", p)); }
  void UpdateItemPosition(int32_t, Vec3) override {}
  void RemoveItemView(int32_t id) override { calls.push_back(fmt::format("ItemGone:{}", id)); }
  void ShowPrisonerView(PlayerId p, Vec3) override { calls.push_back(fmt::format("Prisoner:{}", p)); }
  void RemovePrisonerView(PlayerId p) override { calls.push_back(fmt::format("Freed:{}", p)); }
  void SetLiftGuide(bool on) override { calls.push_back(fmt::format("LiftGuide:{}", on)); }
  void ShowMarker(Collider&) override { calls.push_back("Marker"); }
  void HideMarker(Collider&) override { calls.push_back("Unmarker"); }
};

// A target for weapons: an enemy-tagged capsule with Health on the zombies' layer, owned by whoever made it.
inline void RegisterDummy(App& app) {
  app.Templates().Register(
      "Dummy",
      [](App& a) -> GameObject& {
        GameObject& go = a.CreateGameObject("Dummy");
        go.SetTag(world::EnemyTag);
        go.SetLayer(world::EnemyLayer);
        go.AddComponent<net::ReplicatedView>();
        auto& c = go.AddComponent<CapsuleCollider>();
        c.SetCenter(Vec3(0, 1, 0));
        go.AddComponent<Health>().SetMaxHp(100);
        return go;
      },
      SpawnRule::Anyone());
}

// The flat test scene: a 40 x 40 floor at y = 0 and the given walls.
struct WallSpec {
  Vec3 center, size;
};
inline void BuildTestScene(App& app, const std::vector<WallSpec>& walls) {
  GameObject& floor = app.CreateGameObject("Floor");
  floor.transform().SetPosition(Vec3(0, -0.5f, 0));
  floor.AddComponent<BoxCollider>().SetSize(Vec3(40, 1, 40));
  for (const WallSpec& w : walls) {
    GameObject& go = app.CreateGameObject("Wall");
    go.transform().SetPosition(w.center);
    go.AddComponent<BoxCollider>().SetSize(w.size);
  }
}

struct Client {
  App* app = nullptr;
  FakeMatch* match = nullptr;
  FakeDisplay* display = nullptr;
  Ref<PlayerController> own;
};

// Players in one room over the loopback, each with its camera rig and its own character.
struct PlayerRig {
  LoopbackRig net;
  std::vector<Client> clients;

  Client& Setup(App& app, const std::vector<WallSpec>& walls) {
    RegisterHumanTemplates(app);
    RegisterDummy(app);
    auto match = std::make_unique<FakeMatch>();
    auto display = std::make_unique<FakeDisplay>();
    Client c{&app, match.get(), display.get(), {}};
    PlayerPorts::Of(app).match = std::move(match);
    PlayerPorts::Of(app).display = std::move(display);
    App::CurrentScope scope(app);
    BuildTestScene(app, walls);
    app.Instantiate(CameraRigTemplateName);
    clients.push_back(c);
    return clients.back();
  }
  // Three (or more) clients in a room, each with its character at x = 3 * index.
  void Fill(std::initializer_list<const char*> names, const std::vector<WallSpec>& walls = {}) {
    auto apps = net.FillRoom("match", names);
    for (App* a : apps) Setup(*a, walls);
    for (size_t i = 0; i < clients.size(); ++i) {
      App& a = *clients[i].app;
      App::CurrentScope scope(a);
      GameObject* go = net::RoomService::Of(a).Instantiate(HumanTemplateName, Vec3(3.0f * i, 0, 0), Quat(1, 0, 0, 0));
      EXPECT_NE(go, nullptr);
      clients[i].own = go->GetComponent<PlayerController>();
      clients[i].match->player = clients[i].own;
      clients[i].match->respawnAt = Vec3(3.0f * i, 0, 0);
    }
    net.Tick(10);
  }
  void Tick(int frames = 1) { net.Tick(frames); }
  // The copy of `owner`'s character on `viewer`'s client.
  PlayerController* CopyOf(size_t owner, size_t viewer) {
    ViewId id = clients[owner].own->View()->Id();
    auto* v = net::RoomService::Of(*clients[viewer].app).FindView(id);
    return v ? v->GetComponent<PlayerController>() : nullptr;
  }
  Input& In(size_t i) { return Input::Of(*clients[i].app); }
};

}  // namespace doz::test

#pragma once
// The Dozivaduv in a room: client 0 owns it (and is the master), the others
// play humans.
#include "dovedozoz/DovedozozAttackController.h"
#include "dovedozoz/DovedozozController.h"
#include "dovedozoz/DovedozozGhostStatusController.h"
#include "dovedozoz/DovedozozVisibilityController.h"
#include "enemies/HunterHeadController.h"
#include "engine/anim/Animator.h"
#include "tests/enemies/EnemyFixture.h"

namespace doz::test {

struct DovedozozRig : EnemyRig {
  DovedozozController* monster = nullptr;

  // Client 0's Dozivaduv at `at`, facing +z.
  DovedozozController& Spawn(Vec3 at = Vec3(0)) {
    App::CurrentScope scope(A(0));
    // The head's flight reports on the debug log.
    A(0).Log().SetLevel(LogLevel::Debug);
    GameObject* go = net::RoomService::Of(A(0)).Instantiate(DovedozozTemplateName, at, Quat(1, 0, 0, 0));
    EXPECT_NE(go, nullptr);
    monster = go->GetComponent<DovedozozController>();
    players.clients[0].match->dovedozoz = true;
    for (auto& c : players.clients) c.match->dovedozozId = net::RoomService::Of(A(0)).LocalPlayerId();
    // Started everywhere: it begins as a ghost.
    Tick(3);
    return *monster;
  }
  DovedozozController* Copy(size_t viewer) { return On<DovedozozController>(viewer, *monster); }
  // A human's freeze as every client shows it: the animation stands still.
  bool FrozenOn(size_t viewer, PlayerController& human) {
    PlayerController* p = viewer == OwnerIndex(human) ? &human : On<PlayerController>(viewer, human);
    return p && p->GetComponent<Animator>()->speed() == 0;
  }
  size_t OwnerIndex(PlayerController& human) {
    for (size_t i = 0; i < clients.size(); ++i)
      if (&human.app() == clients[i].app) return i;
    return 0;
  }
  void Press(size_t i, KeyCode key) {
    In(i).Touch().PressButton(key);
    Tick();
    In(i).Touch().ReleaseButton(key);
    Tick();
  }
};

}  // namespace doz::test

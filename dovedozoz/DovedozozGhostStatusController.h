#pragma once
// When a ghost Dozivaduv may take solid form again: not before the match's
// first door is open, not before the respawn cooldown has passed, and never
// with a human close by or in sight.
#include <cstdint>

#include "dovedozoz/DovedozozTuning.h"
#include "engine/Component.h"

namespace doz {

class DovedozozController;

enum class GhostStatus : int32_t {
  None = 0,
  GameNotStarted = 1,
  RespawnCooldown = 2,
  PlayersClose = 3,
  PlayerSeeYou = 4,
  CanRespawn = 5
};

class DovedozozGhostStatusController : public Component {
 public:
  // The Dozivaduv's tuning (config/dovedozoz): how far humans must be for a
  // solid form, the respawn cooldown.
  const DovedozozTuning& Tuning() const { return _tuning; }
  void SetTuning(DovedozozTuning tuning) { _tuning = std::move(tuning); }

  DovedozozController* Main();
  GhostStatus Status() const { return _status; }
  bool IsCooldown() const { return _respawnTimer > 0; }
  float RespawnCooldownTime() const { return _respawnTimer; }
  float RespawnCooldown() const { return _tuning.respawnCooldown; }
  float CooldownProgress() const { return _respawnTimer > 0 ? 1 - _respawnTimer / _tuning.respawnCooldown : 1.0f; }

  GhostStatus GetStatus();
  void ToStartState();
  void OnBecameGhost();
  void OnRespawn();
  // The count-down of one frame (Update calls it on the Dozivaduv's own client).
  void Advance(float dt);

  void Update() override;

 private:
  DovedozozTuning _tuning;
  Ref<DovedozozController> _controller;
  GhostStatus _status = GhostStatus::None;
  float _respawnTimer = 0;
};

}  // namespace doz

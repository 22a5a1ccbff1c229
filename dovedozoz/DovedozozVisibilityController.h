#pragma once
// When a solid Dozivaduv may turn into a ghost: not before the hide cooldown
// has passed, and only once no human has seen it for the visibility delay.
#include <cstdint>

#include "dovedozoz/DovedozozTuning.h"
#include "engine/Component.h"

namespace doz {

class DovedozozController;

enum class DovedozozVisibilityStatus : int32_t {
  None = 0,
  HideCooldown = 1,
  Visible = 2,
  VisibilityDelay = 3,
  CanHide = 4
};

class DovedozozVisibilityController : public Component {
 public:
  // The Dozivaduv's tuning (config/dovedozoz): the hide cooldown and the
  // delay before being seen counts.
  const DovedozozTuning& Tuning() const { return _tuning; }
  void SetTuning(DovedozozTuning tuning) { _tuning = std::move(tuning); }

  DovedozozController* Main();
  DovedozozVisibilityStatus Status() const { return _status; }
  bool IsCooldown() const { return _hideTimer > 0; }
  float CooldownProgress() const { return _hideTimer > 0 ? 1 - _hideTimer / _tuning.hideCooldown : 1.0f; }
  bool IsVisibilityDelay() const { return _visibilityTimer > 0; }
  float VisibilityDelayProgress() const {
    return _visibilityTimer > 0 ? _visibilityTimer / _tuning.visibilityDelay : 0.0f;
  }
  float HideTimer() const { return _hideTimer; }
  float VisibilityTimer() const { return _visibilityTimer; }

  DovedozozVisibilityStatus GetStatus();
  void OnBecameGhost();
  void OnRespawn();
  // One frame of the status machine (Update calls it on the Dozivaduv's own client).
  void Advance(float dt);

  void Update() override;

 private:
  DovedozozTuning _tuning;
  bool HumanInSight();

  Ref<DovedozozController> _controller;
  DovedozozVisibilityStatus _status = DovedozozVisibilityStatus::None;
  float _hideTimer = 0;
  float _visibilityTimer = 0;
};

}  // namespace doz

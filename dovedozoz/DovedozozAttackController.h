#pragma once
// The Dozivaduv's head attack: the crosshair a little above the screen
// centre that locks onto a human's aim targets, the cooldown, and the flight
// of the head toward the human it was aimed at (following him) or the point
// aimed at, until it reaches him, strikes a wall or stretches to its limit.
#include <cstdint>
#include <glm/vec2.hpp>
#include <string>

#include "common/Types.h"
#include "dovedozoz/DovedozozTuning.h"
#include "engine/Component.h"
#include "engine/Mathf.h"

namespace doz {

class DovedozozController;
class Prey;
class Transform;

enum class HeadAttackType : int32_t { None = 0, TargetPlayer = 1, NoTarget = 2 };

class DovedozozAttackController : public Component {
 public:
  static constexpr float AimCenterHeightOffsetPart = 0.1f;

  // The Dozivaduv's tuning (config/dovedozoz): the head attack's cooldown,
  // damage, reach and aim tag; the field of view until a camera lens gives its own.
  const DovedozozTuning& Tuning() const { return _tuning; }
  void SetTuning(DovedozozTuning tuning) {
    _tuning = std::move(tuning);
    _fieldOfView = _tuning.fieldOfView;
  }
  // The gameplay camera's picture: its size in pixels and vertical field of view
  // (the camera's own when it has a Camera component).
  glm::vec2 _camPixelSize{1920, 1080};
  // The main canvas the crosshair lives on.
  glm::vec2 _canvasSize{1920, 1080};

  bool IsCooldown() const { return _cooldownTimer > 0; }
  float CooldownProgress() const { return _cooldownTimer > 0 ? 1 - _cooldownTimer / _tuning.attackCooldown : 1.0f; }
  float CooldownTimer() const { return _cooldownTimer; }
  HeadAttackType AttackType() const { return _attackType; }
  Prey* AttackTarget() const;
  Vec3 AttackDestination() const { return _attackDestination; }
  bool IsAimActive() const { return _isAimActive; }
  // The human locked on by the crosshair in the last frame, if any.
  Prey* AimedPrey() const;
  glm::vec2 CrosshairCanvasPosition() const { return _crosshair; }
  // The crosshair's resting pixel: a little above the picture's centre.
  glm::vec2 CrosshairPixel() const { return _camCenterPixelPosition; }
  DovedozozController* Main();

  void Attack();
  void SetAimActive(bool active);
  void OnAttackEnd();
  // The aim ray's answer: the human it locks onto (or null) and the destination.
  Prey* Aim(Vec3& destination);

  // The camera's picture: the ray through a pixel, and a world point's pixel (false when behind).
  bool ScreenPointToRay(glm::vec2 pixel, Vec3& origin, Vec3& direction) const;
  bool WorldToScreenPoint(Vec3 world, glm::vec2& pixel) const;

  void Start() override;
  void Update() override;

 private:
  DovedozozTuning _tuning;
  float _fieldOfView = DovedozozTuning{}.fieldOfView;
  Transform* Camera() const;
  void HeadFlight();
  void Hit(Prey& prey);
  void ResetCrosshair();
  // The camera's pixel size and field of view, the canvas size, as they are now.
  void RefreshView();

  Ref<DovedozozController> _controller;
  bool _isAimActive = false;
  float _cooldownTimer = 0;
  HeadAttackType _attackType = HeadAttackType::None;
  Ref<Prey> _attackTarget;
  Ref<Prey> _aimedPrey;
  Vec3 _attackDestination{0};
  glm::vec2 _camCenterPixelPosition{0};
  glm::vec2 _canvasToCamRatio{1};
  glm::vec2 _crosshair{0};
  bool _setUp = false;
};

}  // namespace doz

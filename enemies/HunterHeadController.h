#pragma once
// The launchable head on its spring, shared by the AI hunter and the
// Dozivaduv. At rest the head sways on the spring (CurveSwingAnimation) and
// stays upright along it (DirectRotation). Launched, it flies toward a point
// at its own speed; it has failed when the spring is at full stretch or its
// sphere meets an obstacle of the head collision layers (a sphere cast along
// each frame's flight, so a fast head cannot pass through a thin wall, and an
// overlap test where it ends). The looks of launch, return, death and revival
// are remote calls, so every client shows them; the flight itself is the
// controller's and reaches the others through the head's state stream.
#include <cstdint>

#include "common/Types.h"
#include "enemies/EnemyTuning.h"
#include "engine/Component.h"

namespace doz {

class Animator;
class CurveSwingAnimation;
class DirectRotation;
class Prey;
class SoundAction;
class SphereCollider;
class SpringLine;
namespace net {
class ReplicatedView;
}

class HunterHeadController : public Component {
 public:
  // Configuration.
  Ref<Transform> _headRoot;
  Ref<Transform> _headBonesRoot;
  Ref<Transform> _neckRoot;
  Ref<Transform> _headCenterPosition;
  Ref<SpringLine> _springLineRend;
  Ref<CurveSwingAnimation> _headSwingAnimation;
  Ref<DirectRotation> _headRotator;
  Ref<Animator> _headAnimator;
  uint32_t _headCollisionLayers = 0;
  Ref<Transform> _headBoneTop;
  // The head's tuning (config/enemies): catch distance, attack speed, the
  // collision detector's size against the head's, the mouth's open angle.
  const HeadTuning& Tuning() const { return _tuning; }
  void SetTuning(HeadTuning tuning) { _tuning = std::move(tuning); }
  Ref<SoundAction> _attackSound;
  Ref<SoundAction> _hitSound;

  uint32_t HeadCollisionLayers() const { return _headCollisionLayers; }
  SphereCollider* HeadCollider();
  net::ReplicatedView* View();
  bool IsHeadChasing() const { return _isHeadChasing; }
  bool IsMouthOpen() const { return _isMouthOpen; }
  Vec3 HeadPosition() const;

  void StartAttack();
  void ReturnHead();
  void HandleHeadMove(Vec3 targetPosition);
  bool IsTargetReached(Vec3 targetPosition) const;
  bool IsHeadFailed(float maxDistance);
  // Always false: a hit is the head reaching the prey it was aimed at.
  bool IsHeadHitPlayer(Prey*& prey) const;
  void OpenMouth(bool open);
  void CmdOnDeath();
  void CmdOnRespawn();

  void RpcDisableHeadAnim(bool disable);
  void RpcOnDeath();
  void RpcOnRespawn();

  void Awake() override;
  void Start() override;
  void LateUpdate() override;

 private:
  void RegisterCalls();
  void SetIdleLook(bool on);

  Ref<SphereCollider> _headCollider;
  Ref<net::ReplicatedView> _view;
  HeadTuning _tuning;
  bool _isHeadChasing = false;
  bool _isMouthOpen = false;
  float _headCloseAngle = 0;
  bool _callsRegistered = false;
  // Where the head was before this frame's move (the start of the frame's sphere cast).
  Vec3 _lastHeadPosition{0};
  bool _hasLastHeadPosition = false;
  // The flight as the controller streams it to the other clients.
  bool _streamChasing = false;
  Vec3 _streamHeadPosition{0};
};

}  // namespace doz

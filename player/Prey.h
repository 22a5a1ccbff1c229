#pragma once
// The character as a target for enemies: the collider they test for sight, the
// head they aim at, and whether it can be hunted at all.
#include "common/Types.h"
#include "engine/Component.h"

namespace doz {

class Collider;
class PlayerController;
class Transform;

class Prey : public Component {
 public:
  // Configuration.
  Ref<Collider> _visionCollider;
  Ref<Transform> _head;

  Collider* VisionCollider() const { return _visionCollider.Get(); }
  Transform* Head() const { return _head.Get(); }
  PlayerController* Player();
  // Dead, marked or imprisoned: enemies pass it by.
  bool IsUnavailable();
  Vec3 GetPosition();
  // The Dozivaduv's head reached this human.
  void OnHitByDovedozoz(float damage, PlayerId dovedozozPlayerId);

 private:
  Ref<PlayerController> _controller;
};

}  // namespace doz

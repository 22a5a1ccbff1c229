#pragma once
// A timed damage volume: the swing of a weapon, a zombie's bite, a trap.
// Enable(duration) opens it for that long; every suitable collider that enters
// while it is open takes the damage once per entry (the window does not
// remember whom it hit). Under a switched-off holder no window opens.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/physics/Collider.h"

namespace doz {

class Health;
namespace net {
class ReplicatedView;
}

class AttackTrigger : public Component, public TriggerListener {
 public:
  // Configuration.
  bool _onlyLocalAttacks = false;
  bool _onlyLocalTargets = false;
  bool _ignoreTriggers = true;
  Ref<net::ReplicatedView> _linkedView;
  std::vector<std::string> _targetTags;

  Event<Health&> HitEvent;

  void Init(float damage);
  void Enable(float duration);
  void Disable();
  float Damage() const { return _damage; }
  bool IsInit() const { return _isInit; }
  bool IsOpen() const;

  void OnTriggerEnter(Collider& other) override;

 private:
  Routine CloseAfter(float duration);

  float _damage = 0;
  bool _isInit = false;
  RoutineId _wait = 0;
};

}  // namespace doz

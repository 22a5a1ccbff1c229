#pragma once
// The player-controlled monster. One per match, on every client; the owner's
// instance reads the input layer each frame (revival, push-to-talk, the area
// attack's key, the axes, the form switch and the head attack) and hands the
// walk to its motor. Its companions on the same object do the rest:
// - DovedozozMotor: the walk, the fall, the turn, the animator's "Run";
// - DovedozozStates: the solid and ghost forms, the area attack, health and
//   armor, death and revival, and the remote calls that carry them.
// It reuses the hunter's look, head and sound controllers.
#include "common/Types.h"
#include "dovedozoz/DovedozozMotor.h"
#include "dovedozoz/DovedozozStates.h"
#include "dovedozoz/DovedozozTuning.h"
#include "engine/Component.h"
#include "engine/net/ReplicatedView.h"

namespace doz {

class AnimatorController;
class CharacterController;
class DovedozozAttackController;
class DovedozozGhostStatusController;
class DovedozozVisibilityController;
class Health;
class HunterHeadController;
class HunterLookController;
class HunterSoundController;

class DovedozozController : public Component, public net::NetworkInstantiateHandler {
 public:
  // --- configuration (set by the template) ---
  // The Dozivaduv's tuning (config/dovedozoz): its speeds, the Armor boost's
  // armor and the area attack's timings. Its motor and states read it from here.
  const DovedozozTuning& Tuning() const { return _tuning; }
  void SetTuning(DovedozozTuning tuning) { _tuning = std::move(tuning); }

  // --- the companions ---
  DovedozozMotor* Motor() { return Cached(_motor); }
  DovedozozStates* States() { return Cached(_states); }
  AnimatorController* Anim();
  HunterLookController* LookController();
  HunterHeadController* HeadController();
  Health* HealthComponent();
  HunterSoundController* Sound();
  CharacterController* Mover();
  net::ReplicatedView* View();
  DovedozozGhostStatusController* GhostStatus();
  DovedozozVisibilityController* Visibility();
  DovedozozAttackController* AttackController();

  // --- what other parts of the game ask most ---
  bool IsDead();
  bool HasArmor();
  bool IsGhost();
  bool IsOwner() const;
  PlayerId OwnerId() const;

  void Start() override;
  void Update() override;
  void OnNetworkInstantiate(const net::InstantiateInfo& info) override;

 private:
  template <class T>
  T* Cached(Ref<T>& slot) {
    if (!slot) slot = GetComponent<T>();
    return slot.Get();
  }
  void Display();
  void AoeInput();
  void Regeneration(float dt);

  DovedozozTuning _tuning;
  Ref<DovedozozMotor> _motor;
  Ref<DovedozozStates> _states;
  Ref<AnimatorController> _anim;
  Ref<HunterLookController> _look;
  Ref<HunterHeadController> _head;
  Ref<Health> _health;
  Ref<HunterSoundController> _sound;
  Ref<CharacterController> _mover;
  Ref<net::ReplicatedView> _view;
  Ref<DovedozozGhostStatusController> _ghostStatus;
  Ref<DovedozozVisibilityController> _visibility;
  Ref<DovedozozAttackController> _attack;
  float _regenTickTimer = 0;
};

}  // namespace doz

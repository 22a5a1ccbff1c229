#pragma once
// The human player's character. One per player on every client: the owner's
// instance reads the input layer each frame (the utility keys, the axes and
// the action keys) and hands the walk to its motor; every other instance only
// puts its player on the mini-map and mirrors what the network replicates.
// Its companions on the same object do the rest:
// - PlayerMotor: the walk, the turn, the fall, the animator's locomotion;
// - PlayerStates: dead, prisoner, marked, frozen, slowed, and the remote calls
//   that carry each change to every client;
// - PlayerCarrying: the carried item, what is in reach, the drop.
#include "common/Types.h"
#include "engine/Component.h"
#include "engine/net/ReplicatedView.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "player/BoostViewController.h"
#include "player/EquipmentViewController.h"
#include "player/Health.h"
#include "player/PlayerAttacker.h"
#include "player/PlayerCarrying.h"
#include "player/PlayerMotor.h"
#include "player/PlayerStates.h"
#include "player/PlayerTuning.h"
#include "player/Prey.h"

namespace doz {

class BoostViewController;
class CharacterController;
class EquipmentViewController;
class GameObject;
class Health;
class ICarriable;
class PlayerAttacker;
class PlayerCarrying;
class PlayerMotor;
class PlayerStates;
class Prey;

class PlayerController : public Component, public TriggerListener, public net::NetworkInstantiateHandler {
 public:
  // --- configuration (set by the template) ---
  // The character's tuning (config/player): speeds, jump, freeze and mark
  // timings, the Armor boost's armor, the push that throws the body over when
  // it dies. Its motor and states read it from here. Set before the character wakes.
  const PlayerTuning& Tuning() const { return _tuning; }
  void SetTuning(PlayerTuning tuning) { _tuning = std::move(tuning); }

  // --- the companions ---
  PlayerMotor* Motor() const { return _motor.Get(); }
  PlayerStates* States() const { return _states.Get(); }
  PlayerCarrying* Carrying() const { return _carrying.Get(); }

  // --- what other parts of the game ask most (the states' and the carrying's) ---
  bool IsDead() const;
  bool IsPrisoner() const;
  bool IsMarked() const;
  bool IsFrozen() const;
  bool CanMove() const;
  // The carried item's component (it implements ICarriable), or null.
  Component* CarryingObject() const;
  ICarriable* Carried() const;
  bool IsHealthFull() const;
  // The owner's client, or a client alone.
  bool IsOwner() const;
  PlayerId OwnerId() const;
  // In a match room; connected to the multiplayer service.
  bool InRoom() const;
  bool IsConnected() const;

  Vec3 Position() const;
  Health* HealthComponent() const { return _health.Get(); }
  Prey* PreyComponent() const { return _prey.Get(); }
  net::ReplicatedView* View() const { return _view.Get(); }
  BoostViewController* BoostViews() const { return _boostViews.Get(); }
  EquipmentViewController* Equip() const { return _equip.Get(); }
  PlayerAttacker* Attacker() const { return _attacker.Get(); }
  CharacterController* Mover() const { return _controller.Get(); }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void OnNetworkInstantiate(const net::InstantiateInfo& info) override;

 private:
  void UtilityInput();
  // The axes and the action keys of the frame; the actions run at once.
  void MovementInput();
  void Regeneration(float dt);
  void PushToTalk(bool pressed);

  PlayerTuning _tuning;
  Ref<PlayerMotor> _motor;
  Ref<PlayerStates> _states;
  Ref<PlayerCarrying> _carrying;
  Ref<CharacterController> _controller;
  Ref<net::ReplicatedView> _view;
  Ref<PlayerAttacker> _attacker;
  Ref<Health> _health;
  Ref<Prey> _prey;
  Ref<BoostViewController> _boostViews;
  Ref<EquipmentViewController> _equip;

  // This frame's stick and sprint key, read by MovementInput.
  float _h = 0, _v = 0;
  bool _sprint = false;
  float _regenTickTimer = 0;
};

}  // namespace doz

#pragma once
// The human's melee: the weapon in the hand or on the back, attack mode, and
// the animation events of the swing (the whoosh, and the damage window).
// With the Vampirism boost every hit returns 30 percent of its damage as health.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/anim/Animator.h"
#include "engine/net/ReplicatedView.h"
#include "player/Weapon.h"

namespace doz {

class Health;
class PlayerController;

class PlayerAttacker : public Component, public AnimationEventListener {
 public:
  // Configuration.
  Ref<Weapon> currentWeapon;
  // Every weapon the hand can hold, one per catalogue weapon (under _handHolder).
  std::vector<Ref<Weapon>> _weapons;
  Ref<GameObject> _handHolder;
  Ref<GameObject> _onBackHolder;
  uint32_t zombieLayer = 0;

  Weapon* Axe() const { return currentWeapon.Get(); }
  float AttackRange() const;
  uint32_t ZombieLayer() const { return zombieLayer; }
  Animator* Anim() const { return _anim.Get(); }
  net::ReplicatedView* View() const { return _view.Get(); }

  void Awake() override;
  void Start() override;

  void SetWeapon(Weapon* weapon);
  void RpcSetWeapon();
  void HideWeapon();
  void RpcHideWeapon();
  void ToAttackMode(bool attack);
  void PlayWhooshSound();
  void EnableAttackTrigger();
  void OnHit(Health& otherHealth);
  // The equipped weapon of the look (view data or the local slots): that weapon is the one in the hand.
  void SelectWeapon(std::string_view weaponId);
  bool IsWeaponShown() const { return _weaponShown; }

  void OnAnimationEvent(std::string_view functionName) override;

 private:
  bool IsOwner() const;
  void HookVampirism();

  Ref<PlayerController> _controller;
  Ref<Animator> _anim;
  Ref<net::ReplicatedView> _view;
  Ref<Health> _health;
  bool _vampirism = false;
  bool _weaponShown = false;
  Subscription _hitSubscription;
};

}  // namespace doz

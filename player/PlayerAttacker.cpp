/*
 * Keeps one current weapon and plays its state out on the character: which holder is visible,
 * which animator bools are set, and when its damage trigger opens. The owner's SetWeapon and
 * HideWeapon send remote calls whose bodies, RpcSetWeapon and RpcHideWeapon, change the holders
 * and the pose. SelectWeapon swaps the current weapon locally, without a remote call. Hits come
 * back from the weapon's trigger through one subscription, which HookVampirism sets up.
 */
#include "player/PlayerAttacker.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/ReplicatedView.h"
#include "player/AttackTrigger.h"
#include "player/Health.h"
#include "player/PlayerController.h"
#include "player/Weapon.h"
#include "progression/BoostManager.h"

namespace doz {

void PlayerAttacker::Awake() {
  _controller = GetComponent<PlayerController>();
  _anim = GetComponent<Animator>();
  _view = GetComponent<net::ReplicatedView>();
  _health = GetComponent<Health>();
  if (net::ReplicatedView* view = _view.Get()) {
    view->On<>("RpcSetWeapon", net::SenderRule::Controller(), [this] { RpcSetWeapon(); });
    view->On<>("RpcHideWeapon", net::SenderRule::Controller(), [this] { RpcHideWeapon(); });
  }
}

void PlayerAttacker::Start() {
  App::CurrentScope scope(app());
  // Read once, before the hook: HookVampirism subscribes nothing while this is false, so a weapon
  // selected before Start gets its subscription here.
  _vampirism = BoostManager::HasBoost(BoostType::Vampirism);
  HookVampirism();
}

void PlayerAttacker::HookVampirism() {
  // Dropped first, even when nothing replaces it, so that hits of the previous weapon stop
  // healing.
  _hitSubscription.Reset();
  Weapon* weapon = currentWeapon.Get();
  if (!_vampirism || !weapon || !weapon->AtkTrigger()) return;
  _hitSubscription = weapon->AtkTrigger()->HitEvent.Subscribe([this](Health& h) { OnHit(h); });
}

bool PlayerAttacker::IsOwner() const {
  net::ReplicatedView* view = _view.Get();
  return !view || view->IsMine();
}

float PlayerAttacker::AttackRange() const {
  Weapon* w = currentWeapon.Get();
  return w ? w->GetWeaponData().range : 0.0f;
}

void PlayerAttacker::SetWeapon(Weapon* weapon) {
  if (!IsOwner()) return;
  currentWeapon = weapon;
  // The call carries no weapon: each client that runs it shows its own currentWeapon.
  if (net::ReplicatedView* view = _view.Get())
    view->Command("RpcSetWeapon", net::RpcTarget::All);
  else
    RpcSetWeapon();
}

void PlayerAttacker::RpcSetWeapon() {
  _weaponShown = true;
  Weapon* weapon = currentWeapon.Get();
  if (weapon && _anim) _anim->SetBool(weapon->GetWeaponData().idleAnimName, true);
  if (GameObject* back = _onBackHolder.Get()) back->SetActive(false);
  if (GameObject* hand = _handHolder.Get()) hand->SetActive(true);
}

void PlayerAttacker::HideWeapon() {
  if (!IsOwner()) return;
  if (net::ReplicatedView* view = _view.Get())
    view->Command("RpcHideWeapon", net::RpcTarget::All);
  else
    RpcHideWeapon();
}

void PlayerAttacker::RpcHideWeapon() {
  _weaponShown = false;
  if (GameObject* hand = _handHolder.Get()) hand->SetActive(false);
  if (Weapon* weapon = currentWeapon.Get(); weapon && _anim) {
    _anim->SetBool(weapon->GetWeaponData().idleAnimName, false);
    // The attack bool is cleared too; otherwise it would stay set from a swing in progress with
    // the weapon already on the back.
    _anim->SetBool(weapon->GetWeaponData().attackAnimName, false);
  }
  if (GameObject* back = _onBackHolder.Get()) back->SetActive(true);
}

void PlayerAttacker::ToAttackMode(bool attack) {
  Weapon* weapon = currentWeapon.Get();
  if (!weapon) {
    app().Log().Error("Trying to attack, but no current weapon set.");
    return;
  }
  if (_anim) _anim->SetBool(weapon->GetWeaponData().attackAnimName, attack);
}

void PlayerAttacker::PlayWhooshSound() {
  if (Weapon* w = currentWeapon.Get()) w->PlayWhooshSound();
}

void PlayerAttacker::EnableAttackTrigger() {
  if (Weapon* w = currentWeapon.Get()) w->EnableAtttackTrigger();
}

void PlayerAttacker::OnHit(Health&) {
  App::CurrentScope scope(app());
  Weapon* w = currentWeapon.Get();
  // The boost is asked again on each hit, so healing stops once it is gone, though the
  // subscription is still there.
  if (!w || !w->AtkTrigger() || !BoostManager::HasBoost(BoostType::Vampirism)) return;
  // Based on the trigger's damage, not on the health the target lost: 40 damage heals 12.
  if (Health* own = _health.Get()) own->CmdHeal(w->AtkTrigger()->Damage() * 0.3f);
}

void PlayerAttacker::SelectWeapon(std::string_view weaponId) {
  for (auto& ref : _weapons) {
    Weapon* w = ref.Get();
    // An unknown name, or the weapon already in the hand, runs through the loop and changes
    // nothing.
    if (!w || w->gameObject().name() != weaponId || w == currentWeapon.Get()) continue;
    Weapon* old = currentWeapon.Get();
    // The new weapon takes over the pose bools of the old one.
    if (old && _anim && old->GetWeaponData().idleAnimName != w->GetWeaponData().idleAnimName) {
      // Both bools are read before any is cleared: should the two weapons share the attack bool,
      // clearing it first would lose a running attack.
      bool idle = _anim->GetBool(old->GetWeaponData().idleAnimName);
      bool attack = _anim->GetBool(old->GetWeaponData().attackAnimName);
      _anim->SetBool(old->GetWeaponData().idleAnimName, false);
      _anim->SetBool(old->GetWeaponData().attackAnimName, false);
      _anim->SetBool(w->GetWeaponData().idleAnimName, idle);
      _anim->SetBool(w->GetWeaponData().attackAnimName, attack);
    }
    currentWeapon = w;
    HookVampirism();
    return;
  }
}

void PlayerAttacker::OnAnimationEvent(std::string_view functionName) {
  if (functionName == "PlayWhooshSound")
    PlayWhooshSound();
  else if (functionName == "EnableAttackTrigger")
    EnableAttackTrigger();
}

}  // namespace doz

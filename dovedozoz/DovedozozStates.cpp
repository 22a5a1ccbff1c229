/*
 * Runs the monster's forms, area attack, health, death and revival, largely as pairs of methods: a
 * Cmd method does the acting client's share and sends a call to all, and the Rpc method of the
 * same name applies the result on each client that receives it. Health events enter through the
 * OnOwn handlers, which only the owner subscribes, and leave again as Cmd calls. Timers carries a
 * finished cast over into the attack. The calls can be answered only once RegisterCalls has found
 * a view, so both Awake and Start try it.
 */
#include "dovedozoz/DovedozozStates.h"

#include <cmath>

#include "dovedozoz/DovedozozAttackController.h"
#include "dovedozoz/DovedozozController.h"
#include "dovedozoz/DovedozozFreezeZone.h"
#include "dovedozoz/DovedozozGhostStatusController.h"
#include "dovedozoz/DovedozozPorts.h"
#include "dovedozoz/DovedozozRespawnBlock.h"
#include "dovedozoz/DovedozozVisibilityController.h"
#include "enemies/EnemyPorts.h"
#include "enemies/HunterHeadController.h"
#include "enemies/HunterSoundController.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Layers.h"
#include "engine/ui/Widgets.h"
#include "player/AnimatorController.h"
#include "player/CameraController.h"
#include "player/Health.h"
#include "player/MaterialSwitch.h"
#include "player/OnScreenHitIndicator.h"
#include "player/PlayerController.h"
#include "player/PlayerPorts.h"
#include "player/Prey.h"
#include "progression/BoostManager.h"
#include "services/SoundAction.h"

namespace doz {

// ---------------------------------------------------------------- companions and queries

DovedozozController* DovedozozStates::Main() const { return _main.Get(); }

// Falls back to the default tuning when there is no controller, so callers never have to deal with
// a null.
const DovedozozTuning& DovedozozStates::Tuning() const {
  DovedozozController* main = Main();
  return main ? main->Tuning() : _alone;
}

// These accessors go through the controller, which caches the companions, so one lookup serves
// both classes. Each gives null without a controller.
AnimatorController* DovedozozStates::Anim() const { return _main ? _main->Anim() : nullptr; }
HunterHeadController* DovedozozStates::HeadController() const { return _main ? _main->HeadController() : nullptr; }
Health* DovedozozStates::HealthComponent() { return _main ? _main->HealthComponent() : nullptr; }
HunterSoundController* DovedozozStates::Sound() const { return _main ? _main->Sound() : nullptr; }
CharacterController* DovedozozStates::Mover() const { return _main ? _main->Mover() : nullptr; }
net::ReplicatedView* DovedozozStates::View() const { return _main ? _main->View() : nullptr; }
DovedozozGhostStatusController* DovedozozStates::GhostStatus() const { return _main ? _main->GhostStatus() : nullptr; }
DovedozozVisibilityController* DovedozozStates::Visibility() const { return _main ? _main->Visibility() : nullptr; }
DovedozozAttackController* DovedozozStates::AttackController() const {
  return _main ? _main->AttackController() : nullptr;
}

// Without a controller the object counts as owned here, while OwnerId still answers kNoPlayer.
bool DovedozozStates::IsOwner() const {
  DovedozozController* main = Main();
  return !main || main->IsOwner();
}

PlayerId DovedozozStates::OwnerId() const {
  DovedozozController* main = Main();
  return main ? main->OwnerId() : kNoPlayer;
}

// Rises from 0 at the start of the cooldown to 1 when the attack is ready: with a cooldown of 10
// and 2.5 left it gives 1 - 0.25 = 0.75. A timer at or below zero skips the division.
float DovedozozStates::AoeCooldownProgress() const {
  return _aoeCooldownTimer > 0 ? 1 - _aoeCooldownTimer / Tuning().aoeCooldown : 1.0f;
}

// With a cast time of 2 and 0.5 left this gives 0.75. A cast time of zero would divide by zero, so
// it counts as complete.
float DovedozozStates::CastProgress() const {
  return Tuning().aoeCastTime > 0 ? 1 - _castTimer / Tuning().aoeCastTime : 1.0f;
}

DovedozozRespawnBlock* DovedozozStates::RespawnBlock() {
  // A client without screens has no block: looking over every object for it each frame is
  // what its frame would cost, so the search waits a second after a miss.
  if (!_respawnBlock && app().Time().time() >= _respawnBlockSearchAt) {
    _respawnBlock = app().FindObjectOfType<DovedozozRespawnBlock>(true);
    if (!_respawnBlock) _respawnBlockSearchAt = app().Time().time() + 1.0;
  }
  return _respawnBlock.Get();
}

bool DovedozozStates::IsFreezeZoneActive() const {
  DovedozozFreezeZone* zone = _parts.aoeFreezeTrigger.Get();
  // activeInHierarchy also turns false when a parent is inactive, whereas the icon's test below
  // asks only about the icon's own switch.
  return zone && zone->gameObject().activeInHierarchy();
}

bool DovedozozStates::IsSpeakerIconShown() const {
  GameObject* icon = _parts.speakerIcon.Get();
  return icon && icon->activeSelf();
}

// The trigger collider itself holds this state: RpcToGhostForm disables it for a ghost and enables
// it for the solid form.
bool DovedozozStates::CanOpenDoors() const {
  Collider* door = _parts.doorTrigger.Get();
  return door && door->isActiveAndEnabled();
}

// ---------------------------------------------------------------- lifecycle

void DovedozozStates::Awake() {
  _main = GetComponent<DovedozozController>();
  RegisterCalls();
  if (DovedozozFreezeZone* zone = _parts.aoeFreezeTrigger.Get()) zone->Hide();
  if (GameObject* fx = _parts.castFx.Get()) fx->SetActive(false);
  if (GameObject* fx = _parts.aoeAttackFx.Get()) fx->SetActive(false);
}

void DovedozozStates::RegisterCalls() {
  net::ReplicatedView* view = View();
  // The view may not be found yet when Awake calls, so Start calls again; the flag keeps a second
  // run from registering each handler twice.
  if (_callsRegistered || !view) return;
  _callsRegistered = true;
  // Everything the monster does is its own player's word.
  const net::SenderRule owner = net::SenderRule::Controller();
  view->On<bool>("RpcToGhostForm", owner, [this](bool ghost) { RpcToGhostForm(ghost); });
  view->On<bool>("RpcCastAOE", owner, [this](bool start) { RpcCastAOE(start); });
  view->On<>("RpcAttackAOE", owner, [this] { RpcAttackAOE(); });
  view->On<int32_t, float, float>("RpcOnHealthChanged", owner,
                                  [this](int32_t source, float health, float delta) -> Result<void> {
                                    // A NaN or an infinity would pass through the division by the
                                    // maximum into the health bar, so the call is refused before
                                    // it credits or draws anything.
                                    if (!std::isfinite(health) || !std::isfinite(delta))
                                      return Failure("a value is not a number");
                                    RpcOnHealthChanged(source, health, delta);
                                    return Success();
                                  });
  view->On<int32_t, float>("RpcOnArmorChanged", owner, [this](int32_t source, float armor) -> Result<void> {
    if (!std::isfinite(armor)) return Failure("the armor is not a number");
    RpcOnArmorChanged(source, armor);
    return Success();
  });
  view->On<std::string>("RpcDie", owner, [this](std::string source) { RpcDie(source); });
  view->On<>("RpcRespawn", owner, [this] { RpcRespawn(); });
  view->On<bool>("RpcShowSpeakerIcon", owner, [this](bool show) { RpcShowSpeakerIcon(show); });
}

void DovedozozStates::Start() {
  App::CurrentScope scope(app());
  RegisterCalls();
  _hitIndicator = app().FindObjectOfType<OnScreenHitIndicator>(true);
  net::RoomService* s = net::RoomService::Find(app());
  if (s && s->InRoom())
    if (Text* nick = _parts.nickNameText.Get())
      if (const rooms::PlayerRecord* p = s->Client().FindPlayer(OwnerId())) nick->SetText(p->nickname);
  if (GameObject* icon = _parts.speakerIcon.Get()) icon->SetActive(false);

  Health* health = HealthComponent();
  if (IsOwner()) {
    if (CameraController* rig = app().GetInstance<CameraController>()) rig->targetTransform = &transform();
    if (GameObject* plate = _parts.nickNamePanel.Get()) plate->SetActive(false);
    if (health) {
      // Only the owner turns these events into calls; the other clients learn the new values from
      // the Rpc methods.
      _subscriptions.push_back(health->ArmorChangeEvent.Subscribe(
          [this](int32_t source, float armor) { OnOwnArmorChanged(source, armor); }));
      _subscriptions.push_back(health->HealthChangedEvent.Subscribe(
          [this](int32_t source, float hp, float delta) { OnOwnHealthChanged(source, hp, delta); }));
      _subscriptions.push_back(health->DeathEvent.Subscribe([this](int32_t attacker) { OnOwnDeath(attacker); }));
    }
    // The monster begins as a ghost. CmdToGhostForm starts the respawn cooldown, so ToStartState
    // has to come after it to clear that timer; in the other order the first solid form would have
    // to wait for the cooldown as well as for the door.
    CmdToGhostForm(true);
    if (DovedozozGhostStatusController* g = GhostStatus()) g->ToStartState();
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->UpdatePlayerHealth(1.0f);
    CmdSetArmor();
  } else {
    // A copy never moves itself (the owner's stream moves it), but its capsule
    // stays in the world: it is what blows and bodies meet on this client.
    if (GameObject* plate = _parts.nickNamePanel.Get()) plate->SetActive(true);
  }
  // Unlike the owner's handlers above, this one is subscribed on each copy. A delta of zero or
  // more, such as healing, stays silent.
  if (health)
    _subscriptions.push_back(health->HealthChangedEvent.Subscribe([this](int32_t, float, float delta) {
      if (delta < 0)
        if (SoundAction* sound = _parts.bodyHitSound.Get()) sound->Play();
    }));
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) {
    d->UpdateDovedozozHealth(1.0f);
    d->UpdateDovedozozArmor(health ? health->ArmorPart() : 0.0f);
  }
}

// The handlers capture this, so their subscriptions must not outlive the object.
void DovedozozStates::OnDestroy() { _subscriptions.clear(); }

void DovedozozStates::Timers(float dt) {
  if (_isAoeCast) {
    _castTimer -= dt;
    // The flag is cleared before the attack is sent, so one cast fires once. CmdAttackAOE sets the
    // attack and cooldown timers, and the blocks below already take this frame's dt from both.
    if (_castTimer <= 0) {
      _isAoeCast = false;
      CmdAttackAOE();
    }
  }
  if (_isAoeAttack) {
    _aoeAttackTimer -= dt;
    if (_aoeAttackTimer <= 0) {
      _isAoeAttack = false;
      if (GameObject* fx = _parts.aoeAttackFx.Get()) fx->SetActive(false);
    }
  }
  if (_aoeCooldownTimer > 0) _aoeCooldownTimer -= dt;
}

// ---------------------------------------------------------------- area attack

void DovedozozStates::CmdCastAOE(bool start) {
  // A ghost cannot start a cast, but it can still cancel one. A running cooldown refuses both,
  // which also drops a cancel that arrives after the attack has fired, since firing starts the
  // cooldown.
  if ((start && _isGhost) || _aoeCooldownTimer > 0) return;
  _isAoeCast = start;
  // A repeated start fills the timer again, so the cast begins anew.
  if (start) _castTimer = Tuning().aoeCastTime;
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) d->ShowCastSlider(start);
  if (HunterSoundController* s = Sound()) s->CmdOnCast(start);
  if (net::ReplicatedView* view = View()) view->Command("RpcCastAOE", net::RpcTarget::All, start);
}

void DovedozozStates::RpcCastAOE(bool start) {
  if (AnimatorController* anim = Anim()) anim->SetBool("CastAOE", start);
  if (GameObject* fx = _parts.castFx.Get()) fx->SetActive(start);
}

void DovedozozStates::CmdAttackAOE() {
  _isAoeAttack = true;
  _aoeAttackTimer = Tuning().aoeAttackDurationSec;
  if (net::ReplicatedView* view = View()) view->Command("RpcAttackAOE", net::RpcTarget::All);
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) d->ShowCastSlider(false);
  // The cooldown counts from the moment the attack fires and not from the start of the cast, so a
  // cancelled cast costs none.
  _aoeCooldownTimer = Tuning().aoeCooldown;
  if (HunterSoundController* s = Sound()) {
    s->CmdOnAoeAttack();
    s->CmdOnCast(false);
  }
}

void DovedozozStates::RpcAttackAOE() {
  if (AnimatorController* anim = Anim()) {
    // A cast that runs to its end sends no RpcCastAOE(false), so this call has to clear the cast's
    // flag and effect itself.
    anim->SetBool("CastAOE", false);
    anim->SetBool("AttackAOE", true);
  }
  if (GameObject* fx = _parts.castFx.Get()) fx->SetActive(false);
  if (GameObject* fx = _parts.aoeAttackFx.Get()) fx->SetActive(true);
  if (DovedozozFreezeZone* zone = _parts.aoeFreezeTrigger.Get()) zone->Show();
  // A hide still waiting from an earlier attack would close this attack's freeze zone too soon, so
  // it is stopped and the delay starts afresh.
  if (_freezeHide) StopRoutine(_freezeHide);
  _freezeHide = StartRoutine(HideFreezeZoneAfter(Tuning().freezeTriggerHideDelay));
}

Routine DovedozozStates::HideFreezeZoneAfter(float seconds) {
  co_await Wait(seconds);
  // The routine is past its wait, so the handle is zeroed to tell RpcAttackAOE that there is
  // nothing left to stop.
  _freezeHide = 0;
  if (DovedozozFreezeZone* zone = _parts.aoeFreezeTrigger.Get()) zone->Hide();
  if (AnimatorController* anim = Anim()) anim->SetBool("AttackAOE", false);
}

// ---------------------------------------------------------------- forms

void DovedozozStates::ShowControls(bool solid) {
  // The respawn block and the action buttons exclude each other: a ghost's player gets the block,
  // a solid monster's player gets the buttons.
  if (DovedozozRespawnBlock* block = RespawnBlock()) block->Show(!solid);
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) {
    for (DovedozozButton b : {DovedozozButton::Aoe, DovedozozButton::Attack, DovedozozButton::Hide})
      d->ShowButton(b, solid);
    d->ShowCastSlider(false);
  }
}

void DovedozozStates::CmdToGhostForm(bool ghost) {
  // _isGhost changes in RpcToGhostForm and not here, so the rest of this method goes by the
  // argument and does not depend on when the call runs on this client.
  if (net::ReplicatedView* view = View()) view->Command("RpcToGhostForm", net::RpcTarget::All, ghost);
  DovedozozGhostStatusController* status = GhostStatus();
  DovedozozVisibilityController* vis = Visibility();
  if (ghost) {
    if (status) status->OnBecameGhost();
    if (vis) vis->OnBecameGhost();
  } else {
    if (status) status->OnRespawn();
    if (vis) vis->OnRespawn();
    // A fresh solid form must wait out a full cooldown before its first area attack.
    _aoeCooldownTimer = Tuning().aoeCooldown;
  }
  ShowControls(!ghost);
  if (DovedozozAttackController* a = AttackController()) a->SetAimActive(!ghost);
  SetGhostVision(ghost);
}

void DovedozozStates::SetGhostVision(bool ghost) {
  // CmdToGhostForm calls this, not the Rpc method, so the other clients' displays are not switched
  // by it. Null entries and prey without a player are passed over.
  for (Prey* prey : EnemyPorts::Roster(app()).GetPreyList())
    if (PlayerController* pc = prey ? prey->Player() : nullptr) pc->States()->SetOutline(ghost);
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) d->SetGhostVision(ghost);
}

void DovedozozStates::RpcToGhostForm(bool ghost) {
  _isGhost = ghost;
  for (auto& ref : _parts.materialSwitches)
    if (MaterialSwitch* m = ref.Get()) {
      if (ghost)
        m->SwitchMaterial();
      else
        m->ResetMaterial();
    }
  EnableHunterAreaTrigger(!ghost);
  if (Collider* door = _parts.doorTrigger.Get()) door->SetEnabled(!ghost);
  // The body stays the mover: in ghost form it no longer meets bodies or their blows.
  if (Collider* body = _parts.capsuleCollider.Get(); body && body != static_cast<Collider*>(Mover()))
    body->SetEnabled(!ghost);
  if (CharacterController* cc = Mover()) cc->SetDetectCollisions(!ghost);
  int layer = PhysicsLayers::Of(app()).NameToLayer(ghost ? _parts.ghostLayerName : _parts.dovedozozDefaultLayerName);
  // A negative index means the layer name was not found; the object then keeps the layer it has.
  if (layer >= 0) {
    gameObject().SetLayer(layer);
    // The capsule registered under its old layer: register it again under the new one.
    if (CharacterController* cc = Mover(); cc && cc->enabled()) {
      // A mover that is already off, as after RpcDie, does not get here, so this toggle cannot
      // switch a dead body back on.
      cc->SetEnabled(false);
      cc->SetEnabled(true);
    }
  }
  // The owner keeps its own model in view as a ghost, with the switched material; on the other
  // clients the model and the parts listed with it vanish.
  if (!IsOwner()) {
    if (GameObject* model = _parts.modelView.Get()) model->SetActive(!ghost);
    for (auto& part : _parts.hiddenWithModel)
      if (GameObject* go = part.Get()) go->SetActive(!ghost);
  }
  // Done for either form, so that neither begins with a freeze zone or a cast effect left over
  // from the one before.
  if (DovedozozFreezeZone* zone = _parts.aoeFreezeTrigger.Get()) zone->Hide();
  if (GameObject* fx = _parts.castFx.Get()) fx->SetActive(false);
  if (GameObject* canvas = _parts.canvas.Get()) canvas->SetActive(!ghost);
}

void DovedozozStates::EnableHunterAreaTrigger(bool enable) {
  if (GameObject* area = _parts.hunterAreaTrigger.Get()) area->SetActive(enable);
}

void DovedozozStates::SetHealthBar(float part) {
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) d->UpdateDovedozozHealth(part);
}

void DovedozozStates::HideHealthBar() {
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) d->ShowDovedozozHealthBar(false);
}

// ---------------------------------------------------------------- health

void DovedozozStates::CmdSetArmor() {
  if (!IsOwner()) return;
  App::CurrentScope scope(app());
  IPlayerDisplay* display = PlayerPorts::Display(app());
  if (BoostManager::HasBoost(BoostType::Armor)) {
    // The bar is set here directly, because OnOwnArmorChanged drops armor events while the monster
    // is a ghost, and both Start and CmdRespawn call this after asking for ghost form.
    if (display) display->UpdatePlayerArmor(1.0f);
    if (Health* h = HealthComponent()) h->CmdSetArmor(Tuning().armorBoost);
  } else if (display) {
    // Without the boost only the bar is emptied; the armor held by Health is not touched.
    display->UpdatePlayerArmor(0.0f);
  }
}

void DovedozozStates::OnOwnHealthChanged(int32_t source, float hp, float delta) {
  // In ghost form a change reaches neither this player's bar nor the other clients.
  if (_isGhost) return;
  Health* h = HealthComponent();
  // hp is in points and the bar takes a part: 60 of 120 gives 0.5. A missing Health or a maximum
  // of zero gives 0 and avoids the division.
  if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->UpdatePlayerHealth(h && h->MaxHp() > 0 ? hp / h->MaxHp() : 0);
  if (delta < 0)
    if (OnScreenHitIndicator* hit = _hitIndicator.Get()) hit->Show();
  CmdOnHealthChanged(source, hp, delta);
}

void DovedozozStates::OnOwnArmorChanged(int32_t source, float armor) {
  if (_isGhost) return;
  app().Log().Info("Armor part {0}", armor);
  // The armor arrives as a part already, so it needs no division by a maximum.
  if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->UpdatePlayerArmor(armor);
  if (OnScreenHitIndicator* hit = _hitIndicator.Get()) hit->Show();
  CmdOnArmorChanged(source, armor);
}

void DovedozozStates::OnOwnDeath(int32_t) {
  if (_isGhost) return;
  // RpcDie does not read this text, and the attacker's id goes no further than this handler.
  CmdDie("Player");
}

void DovedozozStates::CmdOnHealthChanged(int32_t sourceViewId, float health, float delta) {
  if (net::ReplicatedView* view = View())
    view->Command("RpcOnHealthChanged", net::RpcTarget::All, sourceViewId, health, delta);
}

void DovedozozStates::CmdOnArmorChanged(int32_t sourceViewId, float armorPart) {
  if (net::ReplicatedView* view = View())
    view->Command("RpcOnArmorChanged", net::RpcTarget::All, sourceViewId, armorPart);
}

namespace {
// On the master, a hit by a player of the room is credited to him.
void CreditHit(App& app, int32_t source) {
  net::RoomService* s = net::RoomService::Find(app);
  // The source is looked up as a player's id, although the callers name it a view id. A source
  // that matches no player, or a change outside a room, is credited to nobody.
  if (!s || !s->InRoom() || !s->Client().FindPlayer(source)) return;
  EnemyPorts::Roster(app).OnDovedozozHitSeen(source);
  // Each client reports the hit as seen, but only the master reports it as the master's, so one
  // hit does not arrive there once per client.
  if (s->Client().IsMaster()) EnemyPorts::Roster(app).OnMasterDovedozozHit(source);
}
}  // namespace

void DovedozozStates::RpcOnHealthChanged(int32_t sourceViewId, float health, float) {
  CreditHit(app(), sourceViewId);
  Health* h = HealthComponent();
  // The owner sends points, and each client divides them by the maximum of its own copy of Health.
  SetHealthBar(h && h->MaxHp() > 0 ? health / h->MaxHp() : 0.0f);
}

void DovedozozStates::RpcOnArmorChanged(int32_t sourceViewId, float armorPart) {
  CreditHit(app(), sourceViewId);
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) d->UpdateDovedozozArmor(armorPart);
}

// ---------------------------------------------------------------- death and revival

void DovedozozStates::CmdDie(const std::string& source) {
  IPlayerMatchRules* match = PlayerPorts::Match(app());
  // During the final cut-scene the whole death is dropped: no call goes out and the controls stay
  // as they are.
  if (match && match->IsFinalCutscene()) return;
  // With these flags cleared, Timers cannot fire the attack of a monster that died in the middle
  // of its cast.
  _isAoeCast = false;
  _isAoeAttack = false;
  if (net::ReplicatedView* view = View()) view->Command("RpcDie", net::RpcTarget::All, source);
  if (DovedozozAttackController* a = AttackController()) a->SetAimActive(false);
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) {
    for (DovedozozButton b : {DovedozozButton::Aoe, DovedozozButton::Hide, DovedozozButton::Attack})
      d->ShowButton(b, false);
    d->ShowCastSlider(false);
    // Revive takes the place of the action buttons until CmdRespawn hides it.
    d->ShowButton(DovedozozButton::Revive, true);
  }
}

void DovedozozStates::RpcDie(const std::string&) {
  EnableHunterAreaTrigger(false);
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) d->ShowDovedozozHealthBar(false);
  if (AnimatorController* anim = Anim()) {
    // Death can interrupt a walk, a cast or an attack. In the last case "AttackAOE" is still set,
    // because the hide routine clears it only after its delay.
    for (const char* b : {"Walk", "Run", "CastAOE", "AttackAOE"}) anim->SetBool(b, false);
    anim->SetBool("KnockOut", true);
  }
  if (HunterHeadController* head = HeadController()) head->CmdOnDeath();
  if (HunterSoundController* s = Sound()) s->CmdOnDeath();
  if (CharacterController* cc = Mover()) cc->SetEnabled(false);
  if (DovedozozFreezeZone* zone = _parts.aoeFreezeTrigger.Get()) zone->Hide();
  if (GameObject* fx = _parts.castFx.Get()) fx->SetActive(false);
  if (GameObject* fx = _parts.aoeAttackFx.Get()) fx->SetActive(false);
}

void DovedozozStates::CmdRespawn() {
  // The mover has to be on before the switch to ghost form below, since RpcToGhostForm registers
  // only an enabled mover under the new layer.
  if (CharacterController* cc = Mover()) cc->SetEnabled(true);
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) d->ShowButton(DovedozozButton::Revive, false);
  if (DovedozozRespawnBlock* block = RespawnBlock()) block->Show(true);
  // This has to go out before the ghost form's call: RpcRespawn switches the hunter area trigger
  // on and RpcToGhostForm(true) switches it off again. In the other order the ghost would keep an
  // active trigger.
  if (net::ReplicatedView* view = View()) view->Command("RpcRespawn", net::RpcTarget::All);
  // Revival leads to ghost form and not straight to a solid body, and it starts the respawn
  // cooldown, so the player has to wait before turning solid.
  CmdToGhostForm(true);
  // The boost is looked up again, so each new life gets its armor afresh.
  CmdSetArmor();
}

void DovedozozStates::RpcRespawn() {
  if (CharacterController* cc = Mover()) cc->SetEnabled(true);
  if (Health* h = HealthComponent()) h->CmdRestoreHealth();
  EnableHunterAreaTrigger(true);
  if (AnimatorController* anim = Anim()) anim->SetBool("KnockOut", false);
  if (HunterHeadController* head = HeadController()) head->CmdOnRespawn();
}

// The speaker icon over the name plate, while the owner holds push-to-talk.
void DovedozozStates::CmdShowSpeakerIcon(bool show) {
  // Receivers accept this call from the view's controller alone, so a copy on another client has
  // no reason to send it.
  if (!IsOwner()) return;
  if (net::ReplicatedView* view = View()) view->Command("RpcShowSpeakerIcon", net::RpcTarget::All, show);
}

void DovedozozStates::RpcShowSpeakerIcon(bool show) {
  if (GameObject* icon = _parts.speakerIcon.Get()) icon->SetActive(show);
}

}  // namespace doz

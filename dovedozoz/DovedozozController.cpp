#include "dovedozoz/DovedozozController.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "dovedozoz/DovedozozAttackController.h"
#include "dovedozoz/DovedozozFreezeZone.h"
#include "dovedozoz/DovedozozGhostStatusController.h"
#include "dovedozoz/DovedozozPorts.h"
#include "dovedozoz/DovedozozRespawnBlock.h"
#include "dovedozoz/DovedozozVisibilityController.h"
#include "enemies/EnemyPorts.h"
#include "enemies/HunterHeadController.h"
#include "enemies/HunterLookController.h"
#include "enemies/HunterSoundController.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/input/Input.h"
#include "engine/net/RoomService.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Layers.h"
#include "engine/ui/Widgets.h"
#include "platform/VoiceRecorder.h"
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

template <class T>
T* DovedozozController::Cached(Ref<T>& slot) {
  if (!slot) slot = GetComponent<T>();
  return slot.Get();
}

AnimatorController* DovedozozController::Anim() { return Cached(_anim); }
HunterLookController* DovedozozController::LookController() { return Cached(_look); }
HunterHeadController* DovedozozController::HeadController() { return Cached(_head); }
Health* DovedozozController::HealthComponent() { return Cached(_health); }
HunterSoundController* DovedozozController::Sound() { return Cached(_sound); }
CharacterController* DovedozozController::Mover() { return Cached(_mover); }
net::ReplicatedView* DovedozozController::View() { return Cached(_view); }
DovedozozGhostStatusController* DovedozozController::GhostStatus() { return Cached(_ghostStatus); }
DovedozozVisibilityController* DovedozozController::Visibility() { return Cached(_visibility); }
DovedozozAttackController* DovedozozController::AttackController() { return Cached(_attack); }

DovedozozRespawnBlock* DovedozozController::RespawnBlock() {
  // A client without screens has no block: looking over every object for it each frame is
  // what its frame would cost, so the search waits a second after a miss.
  if (!_respawnBlock && app().Time().time() >= _respawnBlockSearchAt) {
    _respawnBlock = app().FindObjectOfType<DovedozozRespawnBlock>(true);
    if (!_respawnBlock) _respawnBlockSearchAt = app().Time().time() + 1.0;
  }
  return _respawnBlock.Get();
}

bool DovedozozController::IsDead() {
  Health* h = HealthComponent();
  return h && h->IsDead();
}

bool DovedozozController::HasArmor() {
  Health* h = HealthComponent();
  return h && h->ArmorPart() > 0;
}

bool DovedozozController::IsOwner() const {
  auto* view = GetComponent<net::ReplicatedView>();
  return !view || view->IsMine();
}

PlayerId DovedozozController::OwnerId() const {
  auto* view = GetComponent<net::ReplicatedView>();
  return view ? view->OwnerId() : kNoPlayer;
}

bool DovedozozController::IsFreezeZoneActive() const {
  DovedozozFreezeZone* zone = _aoeFreezeTrigger.Get();
  return zone && zone->gameObject().activeInHierarchy();
}

bool DovedozozController::IsSpeakerIconShown() const {
  GameObject* icon = _speakerIcon.Get();
  return icon && icon->activeSelf();
}

bool DovedozozController::CanOpenDoors() const {
  Collider* door = _doorTrigger.Get();
  return door && door->isActiveAndEnabled();
}

// ---------------------------------------------------------------- lifecycle

void DovedozozController::Awake() {
  RegisterCalls();
  if (DovedozozFreezeZone* zone = _aoeFreezeTrigger.Get()) zone->Hide();
  if (GameObject* fx = _castFx.Get()) fx->SetActive(false);
  if (GameObject* fx = _aoeAttackFx.Get()) fx->SetActive(false);
}

void DovedozozController::RegisterCalls() {
  net::ReplicatedView* view = View();
  if (_callsRegistered || !view) return;
  _callsRegistered = true;
  // Everything the monster does is its own player's word.
  const net::SenderRule owner = net::SenderRule::Controller();
  view->On<bool>("RpcToGhostForm", owner, [this](bool ghost) { RpcToGhostForm(ghost); });
  view->On<bool>("RpcCastAOE", owner, [this](bool start) { RpcCastAOE(start); });
  view->On<>("RpcAttackAOE", owner, [this] { RpcAttackAOE(); });
  view->On<int32_t, float, float>("RpcOnHealthChanged", owner,
                                  [this](int32_t source, float health, float delta) -> Result<void> {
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

void DovedozozController::OnNetworkInstantiate(const net::InstantiateInfo&) {
  net::RoomService* s = net::RoomService::Find(app());
  if (s && s->InRoom() && !s->Client().IsMaster())
    if (IDovedozozMatchRules* match = DovedozozPorts::Match(app())) match->SetDovedozoz(*this);
}

void DovedozozController::Start() {
  App::CurrentScope scope(app());
  RegisterCalls();
  if (CameraController* rig = app().GetInstance<CameraController>()) camTform = rig->cameraTransform;
  _hitIndicator = app().FindObjectOfType<OnScreenHitIndicator>(true);
  net::RoomService* s = net::RoomService::Find(app());
  if (s && s->InRoom())
    if (Text* nick = _nickNameText.Get())
      if (const rooms::PlayerRecord* p = s->Client().FindPlayer(OwnerId())) nick->SetText(p->nickname);
  if (GameObject* icon = _speakerIcon.Get()) icon->SetActive(false);

  Health* health = HealthComponent();
  if (IsOwner()) {
    if (CameraController* rig = app().GetInstance<CameraController>()) rig->targetTransform = &transform();
    if (GameObject* plate = _nickNamePanel.Get()) plate->SetActive(false);
    if (health) {
      _subscriptions.push_back(health->ArmorChangeEvent.Subscribe(
          [this](int32_t source, float armor) { OnOwnArmorChanged(source, armor); }));
      _subscriptions.push_back(health->HealthChangedEvent.Subscribe(
          [this](int32_t source, float hp, float delta) { OnOwnHealthChanged(source, hp, delta); }));
      _subscriptions.push_back(health->DeathEvent.Subscribe([this](int32_t attacker) { OnOwnDeath(attacker); }));
    }
    CmdToGhostForm(true);
    if (DovedozozGhostStatusController* g = GhostStatus()) g->ToStartState();
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->UpdatePlayerHealth(1.0f);
    CmdSetArmor();
  } else {
    // A copy never moves itself (the owner's stream moves it), but its capsule
    // stays in the world: it is what blows and bodies meet on this client.
    if (GameObject* plate = _nickNamePanel.Get()) plate->SetActive(true);
  }
  if (health)
    _subscriptions.push_back(health->HealthChangedEvent.Subscribe([this](int32_t, float, float delta) {
      if (delta < 0)
        if (SoundAction* sound = _bodyHitSound.Get()) sound->Play();
    }));
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) {
    d->UpdateDovedozozHealth(1.0f);
    d->UpdateDovedozozArmor(health ? health->ArmorPart() : 0.0f);
  }
}

void DovedozozController::OnDestroy() { _subscriptions.clear(); }

// ---------------------------------------------------------------- the owner's loop

void DovedozozController::Update() {
  if (!IsOwner()) return;
  App::CurrentScope scope(app());
  float dt = app().Time().deltaTime();
  Input& input = Input::Of(app());
  if (input.GetKeyDown(KeyCode::R) && IsDead()) CmdRespawn();
  // Push-to-talk, as the humans have it: also while dead.
  if (input.GetKeyDown(KeyCode::T)) {
    PushToTalk(app(), true);
    CmdShowSpeakerIcon(true);
  } else if (input.GetKeyUp(KeyCode::T)) {
    PushToTalk(app(), false);
    CmdShowSpeakerIcon(false);
  }
  CharacterController* cc = Mover();
  if (!cc || !cc->enabled()) return;
  Display();
  if (IsDead()) return;

  AoeInput();
  if (_isAoeCast || _isAoeAttack) {
    h = v = 0;
  } else {
    h = input.GetAxisRaw("Horizontal");
    v = input.GetAxisRaw("Vertical");
    if (input.GetKeyDown(KeyCode::G)) {
      if (IsGhost) {
        if (DovedozozGhostStatusController* g = GhostStatus(); g && g->GetStatus() == doz::GhostStatus::CanRespawn)
          CmdToGhostForm(false);
      } else if (DovedozozVisibilityController* vis = Visibility();
                 vis && vis->GetStatus() == DovedozozVisibilityStatus::CanHide) {
        CmdToGhostForm(true);
      }
    }
    if (input.GetKeyDown(KeyCode::E))
      if (DovedozozAttackController* a = AttackController()) a->Attack();
  }
  Movement(dt);
  directionHorizontal = 0;
  directionVertical = inputAmount;
  Gravity(dt);
  Rotation(dt);
  if (AnimatorController* anim = Anim()) anim->SetBool("Run", directionVertical != 0);
  Timers(dt);
  Regeneration(dt);
}

void DovedozozController::AoeInput() {
  Input& input = Input::Of(app());
  if (input.GetKeyDown(KeyCode::Q) && !_isAoeCast)
    CmdCastAOE(true);
  else if (input.GetKeyUp(KeyCode::Q) && _isAoeCast)
    CmdCastAOE(false);
}

void DovedozozController::Movement(float dt) {
  moveSpeed = IsGhost ? _tuning.ghostSpeed : _tuning.runSpeed;
  Transform* cam = camTform.Get();
  Vec3 camForward = cam ? cam->forward() : transform().forward();
  Vec3 camRight = cam ? cam->right() : transform().right();
  Vec3 forward(camForward.x, 0, camForward.z);
  combinedInput = h * camRight + v * forward;
  inputAmount = Mathf::Clamp01(std::abs(h) + std::abs(v));
  float len = glm::length(combinedInput);
  Vec3 n = len > 1e-6f ? combinedInput / len : Vec3(0);
  moveDirection = Vec3(n.x, moveGravity, n.z);
  if (CharacterController* cc = Mover()) cc->Move(moveDirection * moveSpeed * dt);
}

void DovedozozController::Gravity(float dt) {
  CharacterController* cc = Mover();
  if (cc && cc->isGrounded())
    moveGravity = groundedGravity;
  else
    moveGravity = (moveGravity + (moveGravity + gravity * dt)) * 0.5f;
}

void DovedozozController::Rotation(float dt) {
  Vec3 flat(moveDirection.x, 0, moveDirection.z);
  if (glm::length(flat) < 1e-6f) return;
  Quat look = Rotation::LookRotation(glm::normalize(flat), Mathf::Up);
  transform().SetRotation(Rotation::Slerp(transform().rotation(), look, inputAmount * _tuning.rotSpeed * dt));
}

void DovedozozController::Timers(float dt) {
  if (_isAoeCast) {
    _castTimer -= dt;
    if (_castTimer <= 0) {
      _isAoeCast = false;
      CmdAttackAOE();
    }
  }
  if (_isAoeAttack) {
    _aoeAttackTimer -= dt;
    if (_aoeAttackTimer <= 0) {
      _isAoeAttack = false;
      if (GameObject* fx = _aoeAttackFx.Get()) fx->SetActive(false);
    }
  }
  if (_aoeCooldownTimer > 0) _aoeCooldownTimer -= dt;
}

void DovedozozController::Regeneration(float dt) {
  Health* health = HealthComponent();
  if (!health || health->IsHealthFull() || !BoostManager::HasBoost(BoostType::Regeneration)) return;
  _regenTickTimer -= dt;
  if (_regenTickTimer <= 0) {
    _regenTickTimer = 1;
    health->CmdHeal(1);
  }
}

void DovedozozController::Display() {
  if (IPlayerDisplay* d = PlayerPorts::Display(app()))
    d->UpdatePlayerPosition(transform().position(), transform().rotation());
  IDovedozozDisplay* d = DovedozozPorts::Display(app());
  DovedozozVisibilityController* vis = Visibility();
  DovedozozGhostStatusController* ghost = GhostStatus();
  // The status machines move on when asked: the hide button and the respawn block ask every frame.
  if (vis && !IsGhost) vis->GetStatus();
  if (d) {
    if (_isAoeCast) d->SetCastProgress(_tuning.aoeCastTime > 0 ? 1 - _castTimer / _tuning.aoeCastTime : 1.0f);
    if (DovedozozAttackController* a = AttackController())
      d->SetButtonCooldown(DovedozozButton::Attack, a->CooldownProgress());
    d->SetButtonCooldown(DovedozozButton::Aoe, AoeCooldownProgress());
    if (vis) {
      d->SetButtonCooldown(DovedozozButton::Hide, vis->CooldownProgress());
      bool delay = vis->Status() == DovedozozVisibilityStatus::VisibilityDelay && vis->IsVisibilityDelay();
      d->SetHideDelayFill(delay ? vis->VisibilityDelayProgress() : 0.0f);
    }
  }
  if (IsGhost && ghost)
    if (DovedozozRespawnBlock* block = RespawnBlock()) {
      doz::GhostStatus status = ghost->GetStatus();
      if (status == doz::GhostStatus::RespawnCooldown)
        block->SetStatus(status, ghost->RespawnCooldownTime(), ghost->CooldownProgress());
      else
        block->SetStatus(status, 0, 1);
    }
}

// ---------------------------------------------------------------- area attack

void DovedozozController::CmdCastAOE(bool start) {
  if ((start && IsGhost) || _aoeCooldownTimer > 0) return;
  _isAoeCast = start;
  if (start) _castTimer = _tuning.aoeCastTime;
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) d->ShowCastSlider(start);
  if (HunterSoundController* s = Sound()) s->CmdOnCast(start);
  if (net::ReplicatedView* view = View()) view->Command("RpcCastAOE", net::RpcTarget::All, start);
}

void DovedozozController::RpcCastAOE(bool start) {
  if (AnimatorController* anim = Anim()) anim->SetBool("CastAOE", start);
  if (GameObject* fx = _castFx.Get()) fx->SetActive(start);
}

void DovedozozController::CmdAttackAOE() {
  _isAoeAttack = true;
  _aoeAttackTimer = _tuning.aoeAttackDurationSec;
  if (net::ReplicatedView* view = View()) view->Command("RpcAttackAOE", net::RpcTarget::All);
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) d->ShowCastSlider(false);
  _aoeCooldownTimer = _tuning.aoeCooldown;
  if (HunterSoundController* s = Sound()) {
    s->CmdOnAoeAttack();
    s->CmdOnCast(false);
  }
}

void DovedozozController::RpcAttackAOE() {
  if (AnimatorController* anim = Anim()) {
    anim->SetBool("CastAOE", false);
    anim->SetBool("AttackAOE", true);
  }
  if (GameObject* fx = _castFx.Get()) fx->SetActive(false);
  if (GameObject* fx = _aoeAttackFx.Get()) fx->SetActive(true);
  if (DovedozozFreezeZone* zone = _aoeFreezeTrigger.Get()) zone->Show();
  if (_freezeHide) StopRoutine(_freezeHide);
  _freezeHide = StartRoutine(HideFreezeZoneAfter(_tuning.freezeTriggerHideDelay));
}

Routine DovedozozController::HideFreezeZoneAfter(float seconds) {
  co_await Wait(seconds);
  _freezeHide = 0;
  if (DovedozozFreezeZone* zone = _aoeFreezeTrigger.Get()) zone->Hide();
  if (AnimatorController* anim = Anim()) anim->SetBool("AttackAOE", false);
}

// ---------------------------------------------------------------- forms

void DovedozozController::ShowControls(bool solid) {
  if (DovedozozRespawnBlock* block = RespawnBlock()) block->Show(!solid);
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) {
    for (DovedozozButton b : {DovedozozButton::Aoe, DovedozozButton::Attack, DovedozozButton::Hide})
      d->ShowButton(b, solid);
    d->ShowCastSlider(false);
  }
}

void DovedozozController::CmdToGhostForm(bool ghost) {
  if (net::ReplicatedView* view = View()) view->Command("RpcToGhostForm", net::RpcTarget::All, ghost);
  DovedozozGhostStatusController* status = GhostStatus();
  DovedozozVisibilityController* vis = Visibility();
  if (ghost) {
    if (status) status->OnBecameGhost();
    if (vis) vis->OnBecameGhost();
  } else {
    if (status) status->OnRespawn();
    if (vis) vis->OnRespawn();
    _aoeCooldownTimer = _tuning.aoeCooldown;
  }
  ShowControls(!ghost);
  if (DovedozozAttackController* a = AttackController()) a->SetAimActive(!ghost);
  SetGhostVision(ghost);
}

void DovedozozController::SetGhostVision(bool ghost) {
  for (Prey* prey : EnemyPorts::Roster(app()).GetPreyList())
    if (PlayerController* pc = prey ? prey->Player() : nullptr) pc->States()->SetOutline(ghost);
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) d->SetGhostVision(ghost);
}

void DovedozozController::RpcToGhostForm(bool ghost) {
  IsGhost = ghost;
  for (auto& ref : _materialSwitches)
    if (MaterialSwitch* m = ref.Get()) {
      if (ghost)
        m->SwitchMaterial();
      else
        m->ResetMaterial();
    }
  EnableHunterAreaTrigger(!ghost);
  if (Collider* door = _doorTrigger.Get()) door->SetEnabled(!ghost);
  // The body stays the mover: in ghost form it no longer meets bodies or their blows.
  if (Collider* body = _capsuleCollider.Get(); body && body != static_cast<Collider*>(Mover()))
    body->SetEnabled(!ghost);
  if (CharacterController* cc = Mover()) cc->SetDetectCollisions(!ghost);
  int layer = PhysicsLayers::Of(app()).NameToLayer(ghost ? _ghostLayerName : _dovedozozDefaultLayerName);
  if (layer >= 0) {
    gameObject().SetLayer(layer);
    // The capsule registered under its old layer: register it again under the new one.
    if (CharacterController* cc = Mover(); cc && cc->enabled()) {
      cc->SetEnabled(false);
      cc->SetEnabled(true);
    }
  }
  if (!IsOwner()) {
    if (GameObject* model = _modelView.Get()) model->SetActive(!ghost);
    for (auto& part : _hiddenWithModel)
      if (GameObject* go = part.Get()) go->SetActive(!ghost);
  }
  if (DovedozozFreezeZone* zone = _aoeFreezeTrigger.Get()) zone->Hide();
  if (GameObject* fx = _castFx.Get()) fx->SetActive(false);
  if (GameObject* canvas = _canvas.Get()) canvas->SetActive(!ghost);
}

void DovedozozController::EnableHunterAreaTrigger(bool enable) {
  if (GameObject* area = _hunterAreaTrigger.Get()) area->SetActive(enable);
}

void DovedozozController::SetHealthBar(float part) {
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) d->UpdateDovedozozHealth(part);
}

void DovedozozController::HideHealthBar() {
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) d->ShowDovedozozHealthBar(false);
}

// ---------------------------------------------------------------- health

void DovedozozController::CmdSetArmor() {
  if (!IsOwner()) return;
  App::CurrentScope scope(app());
  IPlayerDisplay* display = PlayerPorts::Display(app());
  if (BoostManager::HasBoost(BoostType::Armor)) {
    if (display) display->UpdatePlayerArmor(1.0f);
    if (Health* h = HealthComponent()) h->CmdSetArmor(_tuning.armorBoost);
  } else if (display) {
    display->UpdatePlayerArmor(0.0f);
  }
}

void DovedozozController::OnOwnHealthChanged(int32_t source, float hp, float delta) {
  if (IsGhost) return;
  Health* h = HealthComponent();
  if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->UpdatePlayerHealth(h && h->MaxHp() > 0 ? hp / h->MaxHp() : 0);
  if (delta < 0)
    if (OnScreenHitIndicator* hit = _hitIndicator.Get()) hit->Show();
  CmdOnHealthChanged(source, hp, delta);
}

void DovedozozController::OnOwnArmorChanged(int32_t source, float armor) {
  if (IsGhost) return;
  app().Log().Info("Armor part {0}", armor);
  if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->UpdatePlayerArmor(armor);
  if (OnScreenHitIndicator* hit = _hitIndicator.Get()) hit->Show();
  CmdOnArmorChanged(source, armor);
}

void DovedozozController::OnOwnDeath(int32_t) {
  if (IsGhost) return;
  CmdDie("Player");
}

void DovedozozController::CmdOnHealthChanged(int32_t sourceViewId, float health, float delta) {
  if (net::ReplicatedView* view = View())
    view->Command("RpcOnHealthChanged", net::RpcTarget::All, sourceViewId, health, delta);
}

void DovedozozController::CmdOnArmorChanged(int32_t sourceViewId, float armorPart) {
  if (net::ReplicatedView* view = View())
    view->Command("RpcOnArmorChanged", net::RpcTarget::All, sourceViewId, armorPart);
}

namespace {
// On the master, a hit by a player of the room is credited to him.
void CreditHit(App& app, int32_t source) {
  net::RoomService* s = net::RoomService::Find(app);
  if (!s || !s->InRoom() || !s->Client().FindPlayer(source)) return;
  EnemyPorts::Roster(app).OnDovedozozHitSeen(source);
  if (s->Client().IsMaster()) EnemyPorts::Roster(app).OnMasterDovedozozHit(source);
}
}  // namespace

void DovedozozController::RpcOnHealthChanged(int32_t sourceViewId, float health, float) {
  CreditHit(app(), sourceViewId);
  Health* h = HealthComponent();
  SetHealthBar(h && h->MaxHp() > 0 ? health / h->MaxHp() : 0.0f);
}

void DovedozozController::RpcOnArmorChanged(int32_t sourceViewId, float armorPart) {
  CreditHit(app(), sourceViewId);
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) d->UpdateDovedozozArmor(armorPart);
}

// ---------------------------------------------------------------- death and revival

void DovedozozController::CmdDie(const std::string& source) {
  IPlayerMatchRules* match = PlayerPorts::Match(app());
  if (match && match->IsFinalCutscene()) return;
  _isAoeCast = false;
  _isAoeAttack = false;
  if (net::ReplicatedView* view = View()) view->Command("RpcDie", net::RpcTarget::All, source);
  if (DovedozozAttackController* a = AttackController()) a->SetAimActive(false);
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) {
    for (DovedozozButton b : {DovedozozButton::Aoe, DovedozozButton::Hide, DovedozozButton::Attack})
      d->ShowButton(b, false);
    d->ShowCastSlider(false);
    d->ShowButton(DovedozozButton::Revive, true);
  }
}

void DovedozozController::RpcDie(const std::string&) {
  EnableHunterAreaTrigger(false);
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) d->ShowDovedozozHealthBar(false);
  if (AnimatorController* anim = Anim()) {
    for (const char* b : {"Walk", "Run", "CastAOE", "AttackAOE"}) anim->SetBool(b, false);
    anim->SetBool("KnockOut", true);
  }
  if (HunterHeadController* head = HeadController()) head->CmdOnDeath();
  if (HunterSoundController* s = Sound()) s->CmdOnDeath();
  if (CharacterController* cc = Mover()) cc->SetEnabled(false);
  if (DovedozozFreezeZone* zone = _aoeFreezeTrigger.Get()) zone->Hide();
  if (GameObject* fx = _castFx.Get()) fx->SetActive(false);
  if (GameObject* fx = _aoeAttackFx.Get()) fx->SetActive(false);
}

void DovedozozController::CmdRespawn() {
  if (CharacterController* cc = Mover()) cc->SetEnabled(true);
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) d->ShowButton(DovedozozButton::Revive, false);
  if (DovedozozRespawnBlock* block = RespawnBlock()) block->Show(true);
  if (net::ReplicatedView* view = View()) view->Command("RpcRespawn", net::RpcTarget::All);
  CmdToGhostForm(true);
  CmdSetArmor();
}

void DovedozozController::RpcRespawn() {
  if (CharacterController* cc = Mover()) cc->SetEnabled(true);
  if (Health* h = HealthComponent()) h->CmdRestoreHealth();
  EnableHunterAreaTrigger(true);
  if (AnimatorController* anim = Anim()) anim->SetBool("KnockOut", false);
  if (HunterHeadController* head = HeadController()) head->CmdOnRespawn();
}

// The speaker icon over the name plate, while the owner holds push-to-talk.
void DovedozozController::CmdShowSpeakerIcon(bool show) {
  if (!IsOwner()) return;
  if (net::ReplicatedView* view = View()) view->Command("RpcShowSpeakerIcon", net::RpcTarget::All, show);
}

void DovedozozController::RpcShowSpeakerIcon(bool show) {
  if (GameObject* icon = _speakerIcon.Get()) icon->SetActive(show);
}

}  // namespace doz

#include "player/PlayerController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/anim/Animator.h"
#include "engine/input/Input.h"
#include "engine/net/CallBounds.h"
#include "engine/net/RoomService.h"
#include "engine/net/VectorWireTypes.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Widgets.h"
#include "platform/VoiceRecorder.h"
#include "player/BoostViewController.h"
#include "player/CameraController.h"
#include "player/EquipmentManager.h"
#include "player/EquipmentView.h"
#include "player/EquipmentViewController.h"
#include "player/Health.h"
#include "player/OnScreenHitIndicator.h"
#include "player/PlayerAttacker.h"
#include "player/PlayerPorts.h"
#include "player/Prey.h"
#include "player/RagdollController.h"
#include "player/Weapon.h"
#include "progression/BoostManager.h"
#include "progression/PlayerData.h"
#include "progression/ShopDataManager.h"
#include "services/AmbienceController.h"
#include "services/AnalyticManager.h"
#include "services/SoundAction.h"

namespace doz {

// ---------------------------------------------------------------- queries

ICarriable* PlayerController::Carried() const { return dynamic_cast<ICarriable*>(_carryingObject.Get()); }

bool PlayerController::IsSpeakerIconShown() const {
  GameObject* icon = _speakerIcon.Get();
  return icon && icon->activeSelf();
}

bool PlayerController::IsOutlined() const {
  GameObject* outline = _outline.Get();
  return outline && outline->activeSelf();
}

bool PlayerController::IsHealthFull() const {
  Health* h = _health.Get();
  return !h || h->IsHealthFull();
}

bool PlayerController::IsOwner() const {
  net::ReplicatedView* view = _view.Get();
  return !view || view->IsMine();
}

PlayerId PlayerController::OwnerId() const {
  net::ReplicatedView* view = _view.Get();
  return view ? view->OwnerId() : kNoPlayer;
}

Vec3 PlayerController::Position() const { return transform().position(); }

bool PlayerController::InRoom() const {
  net::RoomService* s = net::RoomService::Find(app());
  return s && s->InRoom();
}

bool PlayerController::IsConnected() const {
  net::RoomService* s = net::RoomService::Find(app());
  return s && s->Client().IsConnectedAndReady();
}

// ---------------------------------------------------------------- lifecycle

void PlayerController::Awake() {
  _controller = GetComponent<CharacterController>();
  _anim = GetComponent<Animator>();
  _view = GetComponent<net::ReplicatedView>();
  _attacker = GetComponent<PlayerAttacker>();
  _health = GetComponent<Health>();
  _prey = GetComponent<Prey>();
  _ragdoll = GetComponentInChildren<RagdollController>(true);
  _boostViews = GetComponentInChildren<BoostViewController>(true);
  _equip = GetComponentInChildren<EquipmentViewController>(true);
  float half = _tuning.jumpTime * 0.5f;
  gravity = -2 * _tuning.jumpHeight / (half * half);
  _markedDisplacementTimer = _tuning.markedDisplacementPeriod;
  // The ragdoll lies still and follows the animated body until death.
  if (RagdollController* r = _ragdoll.Get()) r->EnableRagdoll(false);
  for (auto& look : _ragdollLooks)
    if (GameObject* go = look.Get()) go->SetActive(false);
  RegisterCalls();
}

void PlayerController::RegisterCalls() {
  net::ReplicatedView* view = _view.Get();
  if (!view || _callsRegistered) return;
  _callsRegistered = true;
  // Respawn positions travel as the Vec3 wire type.
  RegisterVectorWireTypes(net::RoomService::Of(app()).Types());
  using net::SenderRule;
  view->On<std::vector<int32_t>, std::vector<int32_t>, std::vector<std::string>>(
      "RpcReceiveViewData", SenderRule::Controller(),
      [this](std::vector<int32_t> boosts, std::vector<int32_t> slots, std::vector<std::string> items) {
        RpcReceiveViewData(boosts, slots, items);
      });
  // Only the character's own player speaks through it.
  view->On<bool>("RpcShowSpeakerIcon", SenderRule::Controller(), [this](bool show) { RpcShowSpeakerIcon(show); });
  view->On<std::string>("RpcDie", SenderRule::Controller(), [this](std::string source) { RpcDie(source); });
  view->On<Vec3, Vec3>("RpcRespawn", SenderRule::Controller(), [this](Vec3 position, Vec3 euler) -> Result<void> {
    if (!Mathf::IsFinite(euler)) return Failure("the rotation is not a number");
    if (Result<void> at = net::CallBounds::Of(app()).Position("the respawn position", position); !at) return at;
    if (IPlayerMatchRules* match = PlayerPorts::Match(app()))
      if (Result<void> cage = match->CheckRespawnPoint(OwnerId(), position); !cage) return cage;
    RpcRespawn(position, euler);
    return Success();
  });
  view->On<>("RpcDropObject", SenderRule::Controller(), [this] { RpcDropObject(); });
  view->On<bool>("RpcSetMarked", SenderRule::Controller(), [this](bool marked) { RpcSetMarked(marked); });
  view->On<bool>("RpcSetPrisoner", SenderRule::Controller(), [this](bool prisoner) { RpcSetPrisoner(prisoner); });
  // The hunters' chase runs on the Dozivaduv's client.
  view->On<bool>("RpcPlayChaseMusic",
                 SenderRule::OwnerOf("the Dozivaduv's player",
                                     [this](auto) {
                                       IPlayerMatchRules* match = PlayerPorts::Match(app());
                                       return match ? match->DovedozozPlayerId() : kNoPlayer;
                                     })
                     .OrMaster(),
                 [this](bool play) { RpcPlayChaseMusic(play); });
  view->On<>("RpcGetFreedom",
             SenderRule::Anyone("the ally who opens the cage with a key frees the prisoner, or the prisoner himself"),
             [this]() -> Result<void> {
               PlayerId sender = net::RoomService::Of(app()).CurrentSender();
               if (sender != OwnerId())
                 if (IPlayerMatchRules* match = PlayerPorts::Match(app())) {
                   bool firstTry = _isPrisoner && _rescuersSeen.insert(sender).second;
                   if (Result<void> rescuer = match->AcceptRescuer(sender, Position(), firstTry); !rescuer)
                     return rescuer;
                 }
               RpcGetFreedom();
               return Success();
             });
  // Only the prisoner's own client answers for him.
  view->On<bool>("RpcFreedomAnswer", SenderRule::Controller(), [this](bool accepted) { RpcFreedomAnswer(accepted); });
  // The freeze zone and its wait run on the frozen player's client.
  view->On<>("RpcFreeze", SenderRule::Controller(), [this] { RpcFreeze(); });
  view->On<>("RpcUnfreeze", SenderRule::Controller(), [this] { RpcUnfreeze(); });
  view->On<>("RpcDisableArmorView", SenderRule::Controller(), [this] { RpcDisableArmorView(); });
}

void PlayerController::OnNetworkInstantiate(const net::InstantiateInfo& info) {
  // The roster finds a player's character through the player's tag.
  if (IPlayerRoster* roster = PlayerPorts::Roster(app())) roster->SetPlayerTag(info.sender, *this);
}

void PlayerController::Start() {
  App::CurrentScope scope(app());
  CameraController* rig = app().GetInstance<CameraController>();
  if (rig) camTform = rig->cameraTransform;
  _hitIndicator = app().FindObjectOfType<OnScreenHitIndicator>(true);
  if (InRoom())
    if (Text* nick = _nicknameText.Get())
      if (const rooms::PlayerRecord* p = net::RoomService::Of(app()).Client().FindPlayer(OwnerId()))
        nick->SetText(p->nickname);
  if (GameObject* icon = _speakerIcon.Get()) icon->SetActive(false);

  Health* health = _health.Get();
  IPlayerMatchRules* match = PlayerPorts::Match(app());
  if (IsOwner()) {
    if (rig) rig->targetTransform = &transform();
    if (GameObject* panel = _nicknamePanel.Get()) panel->SetActive(false);
    CmdSetArmor();
    if (health)
      _healthSubscriptions.push_back(health->DeathEvent.Subscribe([this](int32_t attacker) { OnDeath(attacker); }));
    CmdSendViewData();
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->UpdatePlayerHealth(1.0f);
  } else {
    canMove = false;
    if (GameObject* panel = _nicknamePanel.Get()) panel->SetActive(true);
    if (match && match->IsDovedozoz()) SetOutline(true);
  }
  if (PlayerAttacker* a = _attacker.Get()) a->SetWeapon(a->currentWeapon.Get());
  if (health) {
    _healthSubscriptions.push_back(health->HealthChangedEvent.Subscribe([this](int32_t, float, float delta) {
      if (delta < 0)
        if (SoundAction* s = _bodyHitSound.Get()) s->Play();
    }));
    _healthSubscriptions.push_back(
        health->ArmorChangeEvent.Subscribe([this](int32_t, float armor) { OnArmorDisplay(armor); }));
    _healthSubscriptions.push_back(
        health->HealthChangedEvent.Subscribe([this](int32_t, float hp, float delta) { OnHealthDisplay(hp, delta); }));
  }
  SetBars();
}

void PlayerController::SetBars() {
  IPlayerMatchRules* match = PlayerPorts::Match(app());
  bool dovedozoz = match && match->IsDovedozoz();
  Health* health = _health.Get();
  float armor = health ? health->ArmorPart() : 0.0f;
  if (Image* bar = _healthBar.Get()) {
    bar->gameObject().SetActive(dovedozoz);
    bar->SetFillAmount(1.0f);
  }
  if (Image* bar = _armorBar.Get()) {
    bar->gameObject().SetActive(dovedozoz && armor > 0);
    bar->SetFillAmount(armor);
  }
}

void PlayerController::OnDestroy() {
  _healthSubscriptions.clear();
  // A copy goes with its player (he left): so does his mark on the map.
  if (!IsOwner())
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) {
      d->RemoveOtherPlayerView(OwnerId());
      d->RemovePrisonerView(OwnerId());
    }
  if (GameObject* copy = _carriedCopy.Get()) app().Destroy(*copy);
}

// ---------------------------------------------------------------- the owner's loop

void PlayerController::Update() {
  App::CurrentScope scope(app());
  IPlayerDisplay* display = PlayerPorts::Display(app());
  if (!IsOwner()) {
    if (display) display->UpdateOtherPlayerPosition(OwnerId(), Position());
    return;
  }
  float dt = app().Time().deltaTime();
  UtilityInput();
  CharacterController* cc = _controller.Get();
  if (!cc || !cc->enabled()) return;
  if (display) display->UpdatePlayerPosition(Position(), transform().rotation());
  if (_isDead || _isPrisoner) return;
  if (_isMarked) AdvanceMarkedDrift(dt);
  MovementInput();
  if (canMove) Movement(dt);
  directionHorizontal = 0;
  directionVertical = inputAmount;
  if (_isAttackMode) _hasAttackTarget = TurnToNearestEnemy();
  Regeneration(dt);
  Gravity(dt);
  Rotation(dt);
  AnimationParameters(dt);
}

void PlayerController::UtilityInput() {
  Input& input = Input::Of(app());
  if (input.GetKeyDown(KeyCode::R))
    if (IPlayerMatchRules* match = PlayerPorts::Match(app())) match->RespawnPlayer(!_isMarked);
  if (input.GetKeyDown(KeyCode::O))
    SetOutline(true);
  else if (input.GetKeyDown(KeyCode::P))
    SetOutline(false);
  if (input.GetKeyDown(KeyCode::T))
    PushToTalk(true);
  else if (input.GetKeyUp(KeyCode::T))
    PushToTalk(false);
}

void PlayerController::PushToTalk(bool pressed) {
  doz::PushToTalk(app(), pressed);
  CmdShowSpeakerIcon(pressed);
}

void PlayerController::MovementInput() {
  Input& input = Input::Of(app());
  h = input.GetAxisRaw("Horizontal");
  v = input.GetAxisRaw("Vertical");
  isSprintKey = input.GetKey(KeyCode::LeftShift);
  if (isSprintKey) {
    h = 0;
    v = 2;
  }
  if (input.GetKeyDown(KeyCode::E) && !_isMarked)
    if (auto* interactable = dynamic_cast<IInteractable*>(_interactableObject.Get());
        interactable && interactable->IsInteractableActive())
      interactable->Interact(net::RoomService::Of(app()).LocalPlayerId());
  if (input.GetKeyDown(KeyCode::Q)) CmdDropObject();
  if (input.GetKeyDown(KeyCode::F)) CmdFreeze();
  if (input.GetKeyDown(KeyCode::G)) CmdUnfreeze();
  if (input.GetKeyDown(KeyCode::Space))
    ToAttackMode();
  else if (input.GetKeyUp(KeyCode::Space))
    ToNormalMode();
}

void PlayerController::AdvanceMarkedDrift(float dt) {
  _markedDisplacementTimer -= dt;
  float a = _markedDisplacementUp ? _tuning.markedDisplacementRangeMax : -_tuning.markedDisplacementRangeMax;
  float t =
      _tuning.markedDisplacementPeriod > 0 ? 1 - _markedDisplacementTimer / _tuning.markedDisplacementPeriod : 1.0f;
  _markedDirectionDisplacement = Mathf::Lerp(-a, a, t);
  if (_markedDisplacementTimer <= 0) {
    _markedDisplacementTimer = _tuning.markedDisplacementPeriod;
    _markedDisplacementUp = !_markedDisplacementUp;
  }
}

void PlayerController::Movement(float dt) {
  if (isSlowDown)
    moveSpeed = _tuning.slowDownSpeed;
  else if (isSprintKey && !_carryingObject && !_isMarked)
    moveSpeed = _tuning.sprintSpeed;
  else
    moveSpeed = _tuning.runSpeed;
  Transform* cam = camTform.Get();
  Vec3 camForward = cam ? cam->forward() : Mathf::Forward;
  Vec3 camRight = cam ? cam->right() : Mathf::Right;
  Vec3 forward(camForward.x, 0, camForward.z);
  if (_isMarked) forward = Rotation::AngleAxis(_markedDirectionDisplacement, Mathf::Up) * forward;
  combinedInput = h * camRight + v * forward;
  inputAmount = Mathf::Clamp01(std::abs(h) + std::abs(v));
  float len = glm::length(combinedInput);
  Vec3 n = len > 1e-6f ? combinedInput / len : Vec3(0);
  moveDirection = Vec3(n.x, moveGravity, n.z);
  if (CharacterController* cc = _controller.Get()) cc->Move(moveDirection * moveSpeed * dt);
}

bool PlayerController::TurnToNearestEnemy() {
  PlayerAttacker* attacker = _attacker.Get();
  float range = attacker ? attacker->AttackRange() : 0.0f;
  uint32_t layer = attacker ? attacker->ZombieLayer() : 0u;
  Vec3 self = Position();
  std::vector<Collider*> hits = Physics::OverlapSphere(self, range, layer, QueryTriggerInteraction::Ignore);
  Collider* nearest = nullptr;
  float best = std::numeric_limits<float>::max();
  for (Collider* c : hits) {
    Vec3 d = c->transform().position() - self;
    float sq = glm::dot(d, d);
    if (sq < best) {
      best = sq;
      nearest = c;
    }
  }
  if (!nearest) return false;
  Vec3 to = nearest->transform().position() - self;
  to.y = 0;
  float len = glm::length(to);
  Vec3 d = len > 1e-6f ? to / len : Mathf::Forward;
  directionVertical = glm::dot(d, combinedInput);
  directionHorizontal = glm::dot(Rotation::AngleAxis(90, Mathf::Up) * d, combinedInput);
  RotateToTarget(nearest->transform().position());
  return true;
}

void PlayerController::RotateToTarget(Vec3 target) {
  Vec3 d = target - Position();
  d.y = 0;
  float len = glm::length(d);
  if (len < 1e-6f) return;
  transform().SetRotation(Rotation::LookRotation(d / len, Mathf::Up));
}

void PlayerController::Regeneration(float dt) {
  Health* health = _health.Get();
  if (!health || health->IsHealthFull() || !BoostManager::HasBoost(BoostType::Regeneration)) return;
  _regenTickTimer -= dt;
  if (_regenTickTimer <= 0) {
    _regenTickTimer = 1;
    health->CmdHeal(1);
  }
}

void PlayerController::Gravity(float dt) {
  CharacterController* cc = _controller.Get();
  if (!useGravity)
    moveGravity = 0;
  else if (cc && cc->isGrounded())
    moveGravity = groundedGravity;
  else
    moveGravity = (moveGravity + (moveGravity + gravity * dt)) * 0.5f;
}

void PlayerController::Rotation(float dt) {
  if (_isAttackMode && _hasAttackTarget) return;
  Vec3 flat(moveDirection.x, 0, moveDirection.z);
  if (glm::length(flat) < 1e-6f) return;
  Quat look = Rotation::LookRotation(glm::normalize(flat), Mathf::Up);
  transform().SetRotation(Rotation::Slerp(transform().rotation(), look, inputAmount * _tuning.rotSpeed * dt));
}

void PlayerController::AnimationParameters(float dt) {
  Animator* anim = _anim.Get();
  if (!anim) return;
  anim->SetFloat("Horizontal", directionHorizontal, 0.1f, dt);
  anim->SetFloat("Vertical", isSprintKey ? 2.0f : directionVertical, 0.1f, dt);
  anim->SetBool("IsCarrying", static_cast<bool>(_carryingObject));
}

void PlayerController::ToAttackMode() {
  _isAttackMode = true;
  if (PlayerAttacker* a = _attacker.Get()) a->ToAttackMode(true);
}

void PlayerController::ToNormalMode() {
  _isAttackMode = false;
  if (PlayerAttacker* a = _attacker.Get()) a->ToAttackMode(false);
}

// ---------------------------------------------------------------- health and armor display

void PlayerController::CmdSetArmor() {
  if (!IsOwner()) return;
  App::CurrentScope scope(app());
  IPlayerDisplay* display = PlayerPorts::Display(app());
  if (BoostManager::HasBoost(BoostType::Armor)) {
    if (Health* h = _health.Get()) h->CmdSetArmor(_tuning.armorBoost);
    if (display) display->UpdatePlayerArmor(1.0f);
  } else if (display) {
    display->UpdatePlayerArmor(0.0f);
  }
}

void PlayerController::OnHealthDisplay(float hp, float delta) {
  Health* health = _health.Get();
  float part = health && health->MaxHp() > 0 ? hp / health->MaxHp() : 0.0f;
  if (IsOwner()) {
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->UpdatePlayerHealth(part);
    if (delta < 0)
      if (OnScreenHitIndicator* hit = _hitIndicator.Get()) hit->Show();
  } else if (Image* bar = _healthBar.Get()) {
    bar->SetFillAmount(part);
  }
}

void PlayerController::OnArmorDisplay(float armor) {
  if (IsOwner()) {
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->UpdatePlayerArmor(armor);
    if (OnScreenHitIndicator* hit = _hitIndicator.Get()) hit->Show();
    if (armor <= 0)
      if (net::ReplicatedView* view = _view.Get()) view->Command("RpcDisableArmorView", net::RpcTarget::All);
  } else if (Image* bar = _armorBar.Get()) {
    bar->SetFillAmount(armor);
  }
}

void PlayerController::RpcDisableArmorView() {
  if (BoostViewController* b = _boostViews.Get()) b->DisableArmor();
}

void PlayerController::OnDeath(int32_t attackerId) {
  IPlayerMatchRules* match = PlayerPorts::Match(app());
  std::string source;
  if (attackerId == kNoPlayer)
    source = "Zombie";
  else if (match && attackerId == match->DovedozozPlayerId())
    source = "Boss";
  else
    return;
  // Nothing goes out during the escape cut-scene, and then no kill is reported either.
  if (match && match->IsFinalCutscene()) return;
  CmdDie(source);
  if (source == "Boss" && match) match->OnKilledByDovedozoz();
}

void PlayerController::OnFirstAidKitPickUp() {
  if (Health* h = _health.Get()) h->CmdRestoreHealth();
  if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->ShowHealthRestored();
  if (GameObject* fx = _healParticles.Get()) fx->SetActive(true);
}

// ---------------------------------------------------------------- view data

void PlayerController::CmdSendViewData() {
  if (!IsOwner()) return;
  App::CurrentScope scope(app());
  std::vector<int32_t> boosts;
  for (BoostType b : BoostManager::GetActiveBoosts()) boosts.push_back(static_cast<int32_t>(b));
  std::vector<int32_t> slots;
  std::vector<std::string> items;
  if (EquipmentManager* eq = app().GetInstance<EquipmentManager>()) {
    for (const auto& s : eq->GetAllSlots()) {
      slots.push_back(static_cast<int32_t>(s.Slot()));
      items.push_back(s.Item() ? s.Item()->Id : std::string());
    }
  } else {
    // No manager on this client: the stored choice (or the defaults) still dress the character.
    for (int s = 0; s < ShopItemTypeCount; ++s) {
      std::string id = EquipmentManager::GetEquippedItemId(static_cast<ShopItemType>(s));
      slots.push_back(s);
      items.push_back(ShopDataManager::ShopData().GetItem(id) ? id : std::string());
    }
  }
  if (net::ReplicatedView* view = _view.Get())
    view->Command("RpcReceiveViewData", net::RpcTarget::AllBuffered, boosts, slots, items);
}

void PlayerController::RpcReceiveViewData(const std::vector<int32_t>& boostData, const std::vector<int32_t>& shopSlots,
                                          const std::vector<std::string>& equippedItems) {
  App::CurrentScope scope(app());
  auto refuse = [&](const std::string& why) {
    app().Log().Error("RpcReceiveViewData on {} dropped: {}", gameObject().name(), why);
  };
  if (shopSlots.size() != equippedItems.size())
    return refuse(fmt::format("{} slots but {} items", shopSlots.size(), equippedItems.size()));
  std::vector<BoostType> boosts;
  for (int32_t b : boostData) {
    if (b < 0 || b >= BoostTypeCount) return refuse(fmt::format("unknown boost {}", b));
    boosts.push_back(static_cast<BoostType>(b));
  }
  std::map<ShopItemType, std::string> map;
  for (size_t i = 0; i < shopSlots.size(); ++i) {
    int32_t s = shopSlots[i];
    if (s < 0 || s >= ShopItemTypeCount) return refuse(fmt::format("unknown slot {}", s));
    const std::string& id = equippedItems[i];
    const ShopItemData* item = id.empty() ? nullptr : ShopDataManager::ShopData().GetItem(id);
    if (!id.empty() && !item) return refuse(fmt::format("unknown catalogue id \"{}\"", id));
    if (item && item->ItemType != static_cast<ShopItemType>(s))
      return refuse(fmt::format("\"{}\" does not fit the {} slot", id, ShopItemTypeName(static_cast<ShopItemType>(s))));
    map[static_cast<ShopItemType>(s)] = id;
  }
  if (BoostViewController* b = _boostViews.Get()) b->UpdateViews(boosts);
  if (EquipmentViewController* e = _equip.Get()) e->UpdateView(map);
}

// ---------------------------------------------------------------- states

void PlayerController::CmdShowSpeakerIcon(bool show) {
  if (!IsOwner()) return;
  if (net::ReplicatedView* view = _view.Get()) view->Command("RpcShowSpeakerIcon", net::RpcTarget::All, show);
}

void PlayerController::RpcShowSpeakerIcon(bool show) {
  if (GameObject* icon = _speakerIcon.Get()) icon->SetActive(show);
}

void PlayerController::CmdDie(const std::string& source) {
  IPlayerMatchRules* match = PlayerPorts::Match(app());
  if (match && match->IsFinalCutscene()) return;
  net::ReplicatedView* view = _view.Get();
  if (!IsConnected() || !view) {
    Die();
    return;
  }
  view->Command("RpcDie", net::RpcTarget::All, source);
}

void PlayerController::RpcDie(const std::string& source) {
  Die();
  if (IsOwner() && !source.empty())
    if (AnalyticManager* analytics = app().GetInstance<AnalyticManager>())
      analytics->ReportEvent("Death", "source", AnalyticValue(source));
}

void PlayerController::Die() {
  _isDead = true;
  ActivateRagdoll(true);
  if (CharacterController* cc = _controller.Get()) cc->SetEnabled(false);
  RpcDropObject();
  _interactableObject.Reset();
  _liftSocket.Reset();
  if (IsOwner()) {
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) {
      for (PlayerButton b : {PlayerButton::Action, PlayerButton::Drop, PlayerButton::Microphone, PlayerButton::Axe})
        d->ShowButton(b, false);
      IPlayerMatchRules* match = PlayerPorts::Match(app());
      if (!match || !match->IsDovedozozWin()) d->ShowPanel(PlayerPanel::Respawn, true);
    }
  }
  if (GameObject* canvas = _headCanvas.Get()) canvas->SetActive(false);
  ToNormalMode();
}

void PlayerController::DressRagdoll() {
  EquipmentViewController* equip = _equip.Get();
  if (!equip) return;
  std::map<std::string, std::string> material;  // bone -> the garment's material
  std::vector<const MeshRenderer*> headWear;
  for (EquipmentView* v : equip->gameObject().GetComponentsInChildren<EquipmentView>(true)) {
    const MeshRenderer* m = v->GetComponent<MeshRenderer>();
    if (!m || !v->gameObject().activeSelf()) continue;
    switch (v->Slot()) {
      case ShopItemType::Outerwear:
        for (const char* bone : {"Spine", "ArmL", "ArmR"}) material[bone] = m->material();
        break;
      case ShopItemType::Pants:
        for (const char* bone : {"Pelvis", "LegL", "LegR"}) material[bone] = m->material();
        break;
      case ShopItemType::Hat:
      case ShopItemType::Hair: headWear.push_back(m); break;
      default: break;
    }
  }
  for (auto& ref : _ragdollLooks) {
    GameObject* look = ref.Get();
    Transform* bone = look ? look->transform().parent() : nullptr;
    MeshRenderer* r = look ? look->GetComponent<MeshRenderer>() : nullptr;
    if (!bone || !r) continue;
    const std::string& name = bone->gameObject().name();
    auto it = material.find(name);
    r->SetMaterial(it != material.end() ? it->second : "Skin");
    if (name != "Head") continue;
    // Last death's hat goes; this one's comes, placed from the figure's
    // root to the head bone's.
    for (Transform* c : look->transform().children())
      if (c->gameObject().name() == "HeadWear") app().Destroy(c->gameObject());
    Vec3 headOnFigure = transform().InverseTransformPoint(bone->position());
    for (const MeshRenderer* wear : headWear) {
      GameObject& go = app().CreateGameObject("HeadWear");
      go.transform().SetParent(&look->transform(), false);
      auto& copy = go.AddComponent<MeshRenderer>(wear->mesh(), wear->size(), wear->material());
      copy.SetCenter(wear->center() - headOnFigure);
    }
  }
}

void PlayerController::ActivateRagdoll(bool activate) {
  if (activate) DressRagdoll();
  if (Animator* anim = _anim.Get()) anim->SetEnabled(!activate);
  RagdollController* ragdoll = _ragdoll.Get();
  if (ragdoll) ragdoll->EnableRagdoll(activate);
  if (GameObject* model = _model.Get()) model->SetActive(!activate);
  for (auto& look : _ragdollLooks)
    if (GameObject* go = look.Get()) go->SetActive(activate);
  // The body falls over backwards, away from whatever stood in front of it.
  if (activate && ragdoll && _tuning.deathForce > 0)
    ragdoll->AddForce(Position() + transform().forward() * 0.5f + Vec3(0, 1, 0), _tuning.deathForce);
  if (IsOwner())
    if (CameraController* rig = app().GetInstance<CameraController>())
      rig->targetTransform = activate && ragdollRoot ? ragdollRoot.Get() : &transform();
}

void PlayerController::CmdRespawn(Vec3 respawnPosition, Vec3 eulerRotation) {
  IPlayerMatchRules* match = PlayerPorts::Match(app());
  if (match && match->IsFinalCutscene()) return;
  net::ReplicatedView* view = _view.Get();
  if (!IsConnected() || !view) {
    Respawn(respawnPosition, eulerRotation);
    return;
  }
  if (!IsOwner()) return;
  view->Command("RpcRespawn", net::RpcTarget::All, respawnPosition, eulerRotation);
}

void PlayerController::RpcRespawn(Vec3 respawnPosition, Vec3 eulerRotation) { Respawn(respawnPosition, eulerRotation); }

void PlayerController::Respawn(Vec3 respawnPosition, Vec3 eulerRotation) {
  _isDead = false;
  if (Health* h = _health.Get()) h->CmdRestoreHealth();
  CmdSetArmor();
  CharacterController* cc = _controller.Get();
  if (cc) cc->SetEnabled(false);
  transform().SetPositionAndRotation(respawnPosition, Rotation::Euler(eulerRotation));
  ActivateRagdoll(false);
  if (cc) cc->SetEnabled(true);
  if (Animator* anim = _anim.Get()) {
    anim->SetFloat("Horizontal", 0.0f);
    anim->SetFloat("Vertical", 0.0f);
    anim->SetBool("IsCarrying", false);
    anim->SetBool("Mask", _isMarked);
  }
  BackToNormalSpeed();
  CmdUnfreeze();
  if (GameObject* canvas = _headCanvas.Get()) canvas->SetActive(true);
  if (IsOwner())
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) {
      d->ShowButton(PlayerButton::Microphone, true);
      if (!_isMarked) d->ShowButton(PlayerButton::Axe, true);
    }
}

void PlayerController::CmdDropObject() {
  net::ReplicatedView* view = _view.Get();
  if (!InRoom() || !view) {
    RpcDropObject();
    return;
  }
  if (!IsOwner()) return;
  view->RPC("RpcDropObject", net::RpcTarget::All);
}

void PlayerController::RpcDropObject() {
  ICarriable* carried = Carried();
  if (IsOwner() && InRoom()) {
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) {
      d->ShowButton(PlayerButton::Drop, false);
      d->ShowButton(PlayerButton::Axe, true);
      d->SetLiftGuide(false);
    }
    if (carried)
      if (IPlayerMatchRules* match = PlayerPorts::Match(app())) match->BlinkSocket(carried->ItemName(), false);
  }
  if (carried) {
    if (GameObject* copy = _carriedCopy.Get()) app().Destroy(*copy);
    _carriedCopy.Reset();
    Transform* holder = pickableHolder.Get();
    carried->CmdDrop(holder ? holder->position() : Position());
    _carryingObject.Reset();
  }
  if (PlayerAttacker* a = _attacker.Get()) a->SetWeapon(a->currentWeapon.Get());
}

void PlayerController::PickUpObject(Component* pickableObject) {
  auto* carriable = dynamic_cast<ICarriable*>(pickableObject);
  if (!carriable) {
    app().Log().Error("PickUpObject on {}: {} is not an item that can be carried", gameObject().name(),
                      pickableObject ? pickableObject->gameObject().name() : std::string("nothing"));
    return;
  }
  if (_carryingObject) RpcDropObject();
  _carryingObject = pickableObject;
  if (Transform* holder = pickableHolder.Get()) {
    if (GameObject* copy =
            app().Instantiate(carriable->CarriedLookTemplate(), holder->position(), holder->rotation())) {
      copy->transform().SetParent(holder, true);
      _carriedCopy = copy;
    }
  }
  _interactableObject.Reset();
  if (PlayerAttacker* a = _attacker.Get()) a->HideWeapon();
  App::CurrentScope scope(app());
  AnalyticManager* analytics = app().GetInstance<AnalyticManager>();
  if (IsOwner() && InRoom()) {
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) {
      d->ShowButton(PlayerButton::Drop, true);
      d->ShowButton(PlayerButton::Axe, false);
      if (!PlayerData::IsLiftPartHistory()) d->ShowPanel(PlayerPanel::LiftPartHint, true);
      d->SetLiftGuide(true);
    }
    if (IPlayerMatchRules* match = PlayerPorts::Match(app())) match->BlinkSocket(carriable->ItemName(), true);
    if (analytics) analytics->ReportPlayerProgressFunnel("FirstItemFound");
  }
  if (analytics) analytics->ReportMazeProgressFunnel("FirstItemFound");
}

void PlayerController::SetObjectInSocket() {
  ICarriable* carried = Carried();
  App::CurrentScope scope(app());
  if (IsOwner()) {
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) {
      d->ShowButton(PlayerButton::Drop, false);
      d->SetLiftGuide(false);
      d->ShowButton(PlayerButton::Axe, true);
    }
    PlayerData::SetIsLiftPartHistory(true);
    IPlayerMatchRules* match = PlayerPorts::Match(app());
    if (match) {
      match->OnItemSet();
      if (carried) match->BlinkSocket(carried->ItemName(), false);
    }
    if (AnalyticManager* analytics = app().GetInstance<AnalyticManager>())
      analytics->ReportPlayerProgressFunnel("FirstPartSet");
  }
  if (carried) {
    if (GameObject* copy = _carriedCopy.Get()) app().Destroy(*copy);
    _carriedCopy.Reset();
    if (Component* item = _carryingObject.Get()) app().Destroy(item->gameObject());
    _carryingObject.Reset();
    _liftSocket.Reset();
  }
  if (PlayerAttacker* a = _attacker.Get()) a->SetWeapon(a->currentWeapon.Get());
}

void PlayerController::CmdSetMarked(bool marked) {
  if (net::ReplicatedView* view = _view.Get()) view->Command("RpcSetMarked", net::RpcTarget::All, marked);
}

void PlayerController::RpcSetMarked(bool marked) {
  _isMarked = marked;
  if (GameObject* mask = _smileHead.Get()) mask->SetActive(marked);
  if (IsOwner()) {
    App::CurrentScope scope(app());
    IPlayerDisplay* d = PlayerPorts::Display(app());
    if (marked && !PlayerData::IsMaskHistory()) {
      if (d) d->ShowPanel(PlayerPanel::MaskTutorial, true);
      PlayerData::SetIsMaskHistory(true);
    }
    if (d) d->ShowButton(PlayerButton::Axe, !marked);
  }
  if (Animator* anim = _anim.Get()) anim->SetBool("Mask", _isMarked);
  if (PlayerAttacker* a = _attacker.Get()) {
    if (marked)
      a->HideWeapon();
    else
      a->SetWeapon(a->currentWeapon.Get());
  }
}

void PlayerController::CmdSetPrisoner(bool prisoner) {
  if (net::ReplicatedView* view = _view.Get()) view->Command("RpcSetPrisoner", net::RpcTarget::All, prisoner);
}

void PlayerController::RpcSetPrisoner(bool prisoner) {
  _isPrisoner = prisoner;
  if (prisoner) _rescuersSeen.clear();
  IPlayerDisplay* d = PlayerPorts::Display(app());
  if (IsOwner()) {
    if (d) d->ShowButton(PlayerButton::Axe, !prisoner);
    return;
  }
  if (!d) return;
  Prey* prey = _prey.Get();
  Collider* vision = prey ? prey->VisionCollider() : nullptr;
  if (prisoner) {
    d->ShowPrisonerView(OwnerId(), Position());
    if (vision) d->ShowMarker(*vision);
  } else {
    d->RemovePrisonerView(OwnerId());
    if (vision) d->HideMarker(*vision);
  }
}

void PlayerController::CmdPlayChaseMusic(bool play) {
  if (net::ReplicatedView* view = _view.Get()) view->Command("RpcPlayChaseMusic", net::RpcTarget::All, play);
}

void PlayerController::RpcPlayChaseMusic(bool play) {
  if (!IsOwner()) return;
  if (AmbienceController* ambience = app().GetInstance<AmbienceController>())
    ambience->SwitchAmbience(play ? AmbienceType::CHASE : AmbienceType::NIGHT);
}

void PlayerController::CmdGetFreedom() {
  if (net::ReplicatedView* view = _view.Get()) view->Command("RpcGetFreedom", net::RpcTarget::All);
}

void PlayerController::RpcGetFreedom() {
  if (!IsOwner()) return;
  // Allies may ask within one round trip of each other (or of the prisoner's
  // own key): the first to arrive frees him, and only that ally pays a key.
  bool accepted = _isPrisoner;
  if (accepted) {
    if (IPlayerMatchRules* match = PlayerPorts::Match(app())) match->UnlockCage();
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->ShowPanel(PlayerPanel::Cage, false);
  }
  PlayerId asker = InRoom() ? net::RoomService::Of(app()).CurrentSender() : kNoPlayer;
  if (asker == kNoPlayer || asker == OwnerId()) return;
  if (net::ReplicatedView* view = _view.Get()) view->RPCTo(asker, "RpcFreedomAnswer", accepted);
}

void PlayerController::RpcFreedomAnswer(bool accepted) {
  if (!accepted) return;
  if (IPlayerMatchRules* match = PlayerPorts::Match(app())) match->OnAllyReleaseAccepted();
}

void PlayerController::CmdFreeze() {
  net::ReplicatedView* view = _view.Get();
  if (!InRoom() || !view)
    RpcFreeze();
  else
    view->RPC("RpcFreeze", net::RpcTarget::All);
  // Every freeze has its own wait; the first to end unfreezes.
  StartRoutine(UnfreezeAfter(_tuning.unfreezeTime));
}

Routine PlayerController::UnfreezeAfter(float seconds) {
  co_await Wait(seconds);
  CmdUnfreeze();
}

void PlayerController::CmdUnfreeze() {
  net::ReplicatedView* view = _view.Get();
  if (!InRoom() || !view)
    RpcUnfreeze();
  else if (IsOwner())
    // Every client runs a respawn: only the owner's speaks, or the others'
    // echoes would hand the controls back to a player locked in a cage.
    view->RPC("RpcUnfreeze", net::RpcTarget::All);
}

void PlayerController::SetControlsEnabled(bool enable) {
  _controlsEnabled = enable;
  canMove = enable && !_isFrozen && IsOwner();
}

void PlayerController::RpcFreeze() {
  _isFrozen = true;
  canMove = false;
  if (Animator* anim = _anim.Get()) anim->SetSpeed(0);
  if (SoundAction* s = _freezeSound.Get()) s->Play();
}

void PlayerController::RpcUnfreeze() {
  // A copy never moves itself, frozen or not; the match may have taken the
  // controls while the freeze held (cage, end of match).
  _isFrozen = false;
  canMove = IsOwner() && _controlsEnabled;
  if (Animator* anim = _anim.Get()) anim->SetSpeed(1);
}

void PlayerController::SlowDown() {
  isSlowDown = true;
  if (Animator* anim = _anim.Get()) anim->SetBool("IsSlowDown", true);
  if (SoundAction* s = _slowSound.Get()) s->Play();
}

void PlayerController::BackToNormalSpeed() {
  isSlowDown = false;
  if (Animator* anim = _anim.Get()) anim->SetBool("IsSlowDown", false);
}

void PlayerController::SetOutline(bool outline) {
  if (GameObject* o = _outline.Get()) o->SetActive(outline);
}

// ---------------------------------------------------------------- the Dozivaduv's area

void PlayerController::OnTriggerEnter(Collider& other) {
  if (!IsOwner() || !other.gameObject().CompareTag("HunterArea")) return;
  IPlayerMatchRules* match = PlayerPorts::Match(app());
  if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->ShowDovedozozBars(true, match && match->DovedozozHasArmor());
}

void PlayerController::OnTriggerExit(Collider& other) {
  if (!IsOwner() || !other.gameObject().CompareTag("HunterArea")) return;
  if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->ShowDovedozozBars(false, false);
}

}  // namespace doz

/*
 * Keeps a human character's dead, marked, prisoner, frozen and slowed states, and shows them
 * through the ragdoll, animator, bars, map and buttons. For shared states a Cmd method sends a
 * named call through the replicated view, and the Rpc method registered under that name applies it
 * on the clients that receive it. Death, respawn, freeze and unfreeze run locally instead when
 * there is no connection or view to send through. Awake must find the components before the calls
 * are registered, and Start then sets up the owner and the copies differently. Health events
 * subscribed in Start feed the displays and, on the owner, the death call.
 */
#include "player/PlayerStates.h"

#include <algorithm>
#include <map>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/anim/Animator.h"
#include "engine/net/CallBounds.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "engine/net/VectorWireTypes.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Widgets.h"
#include "player/BoostViewController.h"
#include "player/CameraController.h"
#include "player/EquipmentManager.h"
#include "player/EquipmentView.h"
#include "player/EquipmentViewController.h"
#include "player/Health.h"
#include "player/OnScreenHitIndicator.h"
#include "player/PlayerAttacker.h"
#include "player/PlayerCarrying.h"
#include "player/PlayerController.h"
#include "player/PlayerMotor.h"
#include "player/PlayerPorts.h"
#include "player/Prey.h"
#include "player/RagdollController.h"
#include "progression/BoostManager.h"
#include "progression/PlayerData.h"
#include "progression/ShopDataManager.h"
#include "services/AmbienceController.h"
#include "services/AnalyticManager.h"
#include "services/SoundAction.h"

namespace doz {

// ---------------------------------------------------------------- queries

const PlayerTuning& PlayerStates::Tuning() const {
  PlayerController* player = _player.Get();
  return player ? player->Tuning() : _alone;
}

bool PlayerStates::IsSpeakerIconShown() const {
  GameObject* icon = _parts.speakerIcon.Get();
  return icon && icon->activeSelf();
}

bool PlayerStates::IsOutlined() const {
  GameObject* outline = _parts.outline.Get();
  return outline && outline->activeSelf();
}

bool PlayerStates::IsHealthFull() const {
  Health* h = _health.Get();
  // A character without a Health component counts as full, so a caller sees nothing to heal.
  return !h || h->IsHealthFull();
}

// Who and where the character is: its controller's answers (a lone states
// component is its own client's, outside a room).
bool PlayerStates::IsOwner() const {
  PlayerController* player = _player.Get();
  return !player || player->IsOwner();
}

PlayerId PlayerStates::OwnerId() const {
  PlayerController* player = _player.Get();
  return player ? player->OwnerId() : kNoPlayer;
}

bool PlayerStates::InRoom() const {
  PlayerController* player = _player.Get();
  return player && player->InRoom();
}

bool PlayerStates::IsConnected() const {
  PlayerController* player = _player.Get();
  return player && player->IsConnected();
}

// ---------------------------------------------------------------- lifecycle

void PlayerStates::Awake() {
  _player = GetComponent<PlayerController>();
  _motor = GetComponent<PlayerMotor>();
  _carrying = GetComponent<PlayerCarrying>();
  _controller = GetComponent<CharacterController>();
  _anim = GetComponent<Animator>();
  _view = GetComponent<net::ReplicatedView>();
  _attacker = GetComponent<PlayerAttacker>();
  _health = GetComponent<Health>();
  _prey = GetComponent<Prey>();
  _ragdoll = GetComponentInChildren<RagdollController>(true);
  _boostViews = GetComponentInChildren<BoostViewController>(true);
  _equip = GetComponentInChildren<EquipmentViewController>(true);
  // The ragdoll lies still and follows the animated body until death.
  if (RagdollController* r = _ragdoll.Get()) r->EnableRagdoll(false);
  for (auto& look : _parts.ragdollLooks)
    if (GameObject* go = look.Get()) go->SetActive(false);
  // RegisterCalls reads _view, so it has to come after the lookups above.
  RegisterCalls();
}

void PlayerStates::Start() {
  App::CurrentScope scope(app());
  CameraController* rig = app().GetInstance<CameraController>();
  _hitIndicator = app().FindObjectOfType<OnScreenHitIndicator>(true);
  // The nickname is filled in only inside a room and only when the room still has a record of the
  // owner; otherwise the text stays as it was.
  if (InRoom())
    if (Text* nick = _parts.nicknameText.Get())
      if (const rooms::PlayerRecord* p = net::RoomService::Of(app()).Client().FindPlayer(OwnerId()))
        nick->SetText(p->nickname);
  if (GameObject* icon = _parts.speakerIcon.Get()) icon->SetActive(false);

  Health* health = _health.Get();
  IPlayerMatchRules* match = PlayerPorts::Match(app());
  if (IsOwner()) {
    // The camera follows the animated figure from here on; ActivateRagdoll moves it to the ragdoll
    // at death and back at respawn.
    if (rig) rig->targetTransform = &transform();
    if (GameObject* panel = _parts.nicknamePanel.Get()) panel->SetActive(false);
    CmdSetArmor();
    // Only the owner's client turns the death event into CmdDie, so one death sends one call to
    // the room instead of one from each client.
    if (health)
      _healthSubscriptions.push_back(health->DeathEvent.Subscribe([this](int32_t attacker) { OnDeath(attacker); }));
    CmdSendViewData();
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->UpdatePlayerHealth(1.0f);
  } else {
    // A copy takes no movement of its own. Its outline goes on only when the local participant
    // plays the Dozivaduv, so the hunted players do not see each other outlined through this path.
    _canMove = false;
    if (GameObject* panel = _parts.nicknamePanel.Get()) panel->SetActive(true);
    if (match && match->IsDovedozoz()) SetOutline(true);
  }
  if (PlayerAttacker* a = _attacker.Get()) a->SetWeapon(a->currentWeapon.Get());
  if (health) {
    // The hit sound plays on the owner and on copies alike, and only for a loss: a heal raises the
    // same event with a positive delta and stays silent.
    _healthSubscriptions.push_back(health->HealthChangedEvent.Subscribe([this](int32_t, float, float delta) {
      if (delta < 0)
        if (SoundAction* s = _parts.bodyHitSound.Get()) s->Play();
    }));
    _healthSubscriptions.push_back(
        health->ArmorChangeEvent.Subscribe([this](int32_t, float armor) { OnArmorDisplay(armor); }));
    _healthSubscriptions.push_back(
        health->HealthChangedEvent.Subscribe([this](int32_t, float hp, float delta) { OnHealthDisplay(hp, delta); }));
  }
  SetBars();
}

void PlayerStates::OnDestroy() {
  // The handlers capture this, so their subscriptions must not outlive the component.
  _healthSubscriptions.clear();
  // A copy goes with its player (he left): so does his mark on the map.
  if (!IsOwner())
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) {
      d->RemoveOtherPlayerView(OwnerId());
      d->RemovePrisonerView(OwnerId());
    }
}

// ---------------------------------------------------------------- remote calls

void PlayerStates::RegisterCalls() {
  net::ReplicatedView* view = _view.Get();
  // Without a view there is nothing to register on. The flag makes a second call do nothing, so no
  // handler is registered twice.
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
    // Nothing changes until the checks pass: a finite rotation, a position within the call bounds
    // and, when match rules are present, an accepted respawn point. A failure returns before
    // RpcRespawn, so the character stays where and as it was.
    if (!Mathf::IsFinite(euler)) return Failure("the rotation is not a number");
    if (Result<void> at = net::CallBounds::Of(app()).Position("the respawn position", position); !at) return at;
    if (IPlayerMatchRules* match = PlayerPorts::Match(app()))
      if (Result<void> cage = match->CheckRespawnPoint(OwnerId(), position); !cage) return cage;
    RpcRespawn(position, euler);
    return Success();
  });
  view->On<bool>("RpcSetMarked", SenderRule::Controller(), [this](bool marked) { RpcSetMarked(marked); });
  view->On<bool>("RpcSetPrisoner", SenderRule::Controller(), [this](bool prisoner) { RpcSetPrisoner(prisoner); });
  // The hunters' chase runs on the Dozivaduv's client.
  view->On<bool>("RpcPlayChaseMusic",
                 SenderRule::OwnerOf("the Dozivaduv's player",
                                     [this](auto) {
                                       // The id is looked up through the match when the rule asks
                                       // for it, not captured at registration, when the match may
                                       // not have chosen the Dozivaduv yet. Without match rules it
                                       // is kNoPlayer.
                                       IPlayerMatchRules* match = PlayerPorts::Match(app());
                                       return match ? match->DovedozozPlayerId() : kNoPlayer;
                                     })
                     .OrMaster(),
                 [this](bool play) { RpcPlayChaseMusic(play); });
  view->On<>("RpcGetFreedom",
             SenderRule::Anyone("the ally who opens the cage with a key frees the prisoner, or the prisoner himself"),
             [this]() -> Result<void> {
               PlayerId sender = net::RoomService::Of(app()).CurrentSender();
               // A prisoner who frees himself skips the rescuer check; it concerns other senders
               // only.
               if (sender != OwnerId())
                 if (IPlayerMatchRules* match = PlayerPorts::Match(app())) {
                   // insert(...).second is true only when the sender was not in the set yet. If
                   // player 3 asks twice during one imprisonment, the first request gives true and
                   // the second false. While the character is no prisoner, the && stops before the
                   // insert, so an early request does not use up the first try.
                   bool firstTry = _isPrisoner && _rescuersSeen.insert(sender).second;
                   if (Result<void> rescuer = match->AcceptRescuer(sender, transform().position(), firstTry); !rescuer)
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

void PlayerStates::SetBars() {
  IPlayerMatchRules* match = PlayerPorts::Match(app());
  // The bars over the character are for the Dozivaduv's player alone. The armor bar also needs
  // armor left at this moment, while the health bar starts full.
  bool dovedozoz = match && match->IsDovedozoz();
  Health* health = _health.Get();
  float armor = health ? health->ArmorPart() : 0.0f;
  if (Image* bar = _parts.healthBar.Get()) {
    bar->gameObject().SetActive(dovedozoz);
    bar->SetFillAmount(1.0f);
  }
  if (Image* bar = _parts.armorBar.Get()) {
    bar->gameObject().SetActive(dovedozoz && armor > 0);
    bar->SetFillAmount(armor);
  }
}

// ---------------------------------------------------------------- health and armor display

void PlayerStates::CmdSetArmor() {
  // Respawn calls this on whichever client runs it, so the guard keeps copies from granting armor
  // or touching the local player's armor display.
  if (!IsOwner()) return;
  App::CurrentScope scope(app());
  IPlayerDisplay* display = PlayerPorts::Display(app());
  if (BoostManager::HasBoost(BoostType::Armor)) {
    if (Health* h = _health.Get()) h->CmdSetArmor(Tuning().armorBoost);
    // In Start this runs before OnArmorDisplay is subscribed, so the display is set here directly
    // and does not wait for the event.
    if (display) display->UpdatePlayerArmor(1.0f);
  } else if (display) {
    display->UpdatePlayerArmor(0.0f);
  }
}

void PlayerStates::OnHealthDisplay(float hp, float delta) {
  Health* health = _health.Get();
  // The event carries hit points while the bars take a fraction: 30 of 120 gives 0.25. A missing
  // Health or a maximum of zero gives an empty bar instead of a division by zero.
  float part = health && health->MaxHp() > 0 ? hp / health->MaxHp() : 0.0f;
  if (IsOwner()) {
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->UpdatePlayerHealth(part);
    if (delta < 0)
      if (OnScreenHitIndicator* hit = _hitIndicator.Get()) hit->Show();
  } else if (Image* bar = _parts.healthBar.Get()) {
    bar->SetFillAmount(part);
  }
}

void PlayerStates::OnArmorDisplay(float armor) {
  // The armor value is passed on as a fraction without scaling, unlike hit points in
  // OnHealthDisplay. The owner updates the screen display; a copy only updates the bar over its
  // head.
  if (IsOwner()) {
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->UpdatePlayerArmor(armor);
    if (OnScreenHitIndicator* hit = _hitIndicator.Get()) hit->Show();
    // Once the armor is used up, the owner tells the whole room to drop the armor's look, because
    // copies change nothing but their bar here.
    if (armor <= 0)
      if (net::ReplicatedView* view = _view.Get()) view->Command("RpcDisableArmorView", net::RpcTarget::All);
  } else if (Image* bar = _parts.armorBar.Get()) {
    bar->SetFillAmount(armor);
  }
}

void PlayerStates::RpcDisableArmorView() {
  if (BoostViewController* b = _boostViews.Get()) b->DisableArmor();
}

void PlayerStates::OnDeath(int32_t attackerId) {
  IPlayerMatchRules* match = PlayerPorts::Match(app());
  std::string source;
  // kNoPlayer as the attacker means a zombie, and the Dozivaduv's id means the boss. With any
  // other id the method returns without sending a death, and without match rules only the zombie
  // case can pass.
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

void PlayerStates::OnFirstAidKitPickUp() {
  if (Health* h = _health.Get()) h->CmdRestoreHealth();
  if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->ShowHealthRestored();
  if (GameObject* fx = _parts.healParticles.Get()) fx->SetActive(true);
}

// ---------------------------------------------------------------- view data

void PlayerStates::CmdSendViewData() {
  if (!IsOwner()) return;
  App::CurrentScope scope(app());
  std::vector<int32_t> boosts;
  for (BoostType b : BoostManager::GetActiveBoosts()) boosts.push_back(static_cast<int32_t>(b));
  std::vector<int32_t> slots;
  std::vector<std::string> items;
  if (EquipmentManager* eq = app().GetInstance<EquipmentManager>()) {
    // The two lists are parallel: entry i of slots belongs to entry i of items. An empty slot
    // still sends an empty id, because the receiver refuses lists of different lengths.
    for (const auto& s : eq->GetAllSlots()) {
      slots.push_back(static_cast<int32_t>(s.Slot()));
      items.push_back(s.Item() ? s.Item()->Id : std::string());
    }
  } else {
    // No manager on this client: the stored choice (or the defaults) still dress the character.
    for (int s = 0; s < ShopItemTypeCount; ++s) {
      std::string id = EquipmentManager::GetEquippedItemId(static_cast<ShopItemType>(s));
      slots.push_back(s);
      // An id the catalogue does not know is sent as empty. The receiver drops the whole message
      // over one unknown id, so a stale stored choice would otherwise cost the character all its
      // other clothes and boosts too.
      items.push_back(ShopDataManager::ShopData().GetItem(id) ? id : std::string());
    }
  }
  if (net::ReplicatedView* view = _view.Get())
    view->Command("RpcReceiveViewData", net::RpcTarget::AllBuffered, boosts, slots, items);
}

void PlayerStates::RpcReceiveViewData(const std::vector<int32_t>& boostData, const std::vector<int32_t>& shopSlots,
                                      const std::vector<std::string>& equippedItems) {
  App::CurrentScope scope(app());
  // Logs the reason and returns nothing, so a check can refuse and leave the method in one
  // statement. The checks fill only local containers, so a refused message leaves the current look
  // untouched.
  auto refuse = [&](const std::string& why) {
    app().Log().Error("RpcReceiveViewData on {} dropped: {}", gameObject().name(), why);
  };
  if (shopSlots.size() != equippedItems.size())
    return refuse(fmt::format("{} slots but {} items", shopSlots.size(), equippedItems.size()));
  std::vector<BoostType> boosts;
  for (int32_t b : boostData) {
    // The range is tested before the cast, so no BoostType outside the enum reaches the views.
    // Slots get the same test below.
    if (b < 0 || b >= BoostTypeCount) return refuse(fmt::format("unknown boost {}", b));
    boosts.push_back(static_cast<BoostType>(b));
  }
  std::map<ShopItemType, std::string> map;
  for (size_t i = 0; i < shopSlots.size(); ++i) {
    int32_t s = shopSlots[i];
    if (s < 0 || s >= ShopItemTypeCount) return refuse(fmt::format("unknown slot {}", s));
    const std::string& id = equippedItems[i];
    // An empty id is valid and means a bare slot: item stays null and passes both checks that
    // follow.
    const ShopItemData* item = id.empty() ? nullptr : ShopDataManager::ShopData().GetItem(id);
    if (!id.empty() && !item) return refuse(fmt::format("unknown catalogue id \"{}\"", id));
    // An item must be of the type of the slot it is sent for; a hat sent for the Pants slot
    // refuses the message.
    if (item && item->ItemType != static_cast<ShopItemType>(s))
      return refuse(fmt::format("\"{}\" does not fit the {} slot", id, ShopItemTypeName(static_cast<ShopItemType>(s))));
    // If a slot appears twice, the later entry wins.
    map[static_cast<ShopItemType>(s)] = id;
  }
  if (BoostViewController* b = _boostViews.Get()) b->UpdateViews(boosts);
  if (EquipmentViewController* e = _equip.Get()) e->UpdateView(map);
}

// ---------------------------------------------------------------- states

void PlayerStates::CmdShowSpeakerIcon(bool show) {
  if (!IsOwner()) return;
  if (net::ReplicatedView* view = _view.Get()) view->Command("RpcShowSpeakerIcon", net::RpcTarget::All, show);
}

void PlayerStates::RpcShowSpeakerIcon(bool show) {
  if (GameObject* icon = _parts.speakerIcon.Get()) icon->SetActive(show);
}

void PlayerStates::CmdDie(const std::string& source) {
  IPlayerMatchRules* match = PlayerPorts::Match(app());
  if (match && match->IsFinalCutscene()) return;
  net::ReplicatedView* view = _view.Get();
  // Offline, the death is applied directly. It then skips RpcDie and with it the analytics report.
  if (!IsConnected() || !view) {
    Die();
    return;
  }
  view->Command("RpcDie", net::RpcTarget::All, source);
}

void PlayerStates::RpcDie(const std::string& source) {
  Die();
  // RpcDie arrives at every client in the room, so the owner test counts a death once. The source
  // serves only this report and has no part in how the character dies.
  if (IsOwner() && !source.empty())
    if (AnalyticManager* analytics = app().GetInstance<AnalyticManager>())
      analytics->ReportEvent("Death", "source", AnalyticValue(source));
}

void PlayerStates::Die() {
  _isDead = true;
  ActivateRagdoll(true);
  // The controller stays off while the ragdoll stands in for the figure; Respawn switches it on
  // again.
  if (CharacterController* cc = _controller.Get()) cc->SetEnabled(false);
  if (PlayerCarrying* carrying = _carrying.Get()) {
    // The drop is called directly, not sent, because Die already runs on each client that received
    // RpcDie.
    carrying->RpcDropObject();
    carrying->ForgetReach();
  }
  if (IsOwner()) {
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) {
      for (PlayerButton b : {PlayerButton::Action, PlayerButton::Drop, PlayerButton::Microphone, PlayerButton::Axe})
        d->ShowButton(b, false);
      IPlayerMatchRules* match = PlayerPorts::Match(app());
      // The respawn panel is held back once the Dozivaduv has won; without match rules it is
      // shown.
      if (!match || !match->IsDovedozozWin()) d->ShowPanel(PlayerPanel::Respawn, true);
    }
  }
  if (GameObject* canvas = _parts.headCanvas.Get()) canvas->SetActive(false);
  // Leaving attack mode here keeps a respawned character from coming back still turning to the
  // nearest enemy.
  if (PlayerMotor* motor = _motor.Get()) motor->ToNormalMode();
}

void PlayerStates::DressRagdoll() {
  EquipmentViewController* equip = _equip.Get();
  if (!equip) return;
  std::map<std::string, std::string> material;  // bone -> the garment's material
  std::vector<const MeshRenderer*> headWear;
  for (EquipmentView* v : equip->gameObject().GetComponentsInChildren<EquipmentView>(true)) {
    const MeshRenderer* m = v->GetComponent<MeshRenderer>();
    // Only garments switched on themselves count as worn. If two of one body slot were on, the
    // later would set the material.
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
  for (auto& ref : _parts.ragdollLooks) {
    GameObject* look = ref.Get();
    // Each look hangs directly under its bone, so the parent's name selects the garment. A look
    // without a parent or a renderer is skipped.
    Transform* bone = look ? look->transform().parent() : nullptr;
    MeshRenderer* r = look ? look->GetComponent<MeshRenderer>() : nullptr;
    if (!bone || !r) continue;
    const std::string& name = bone->gameObject().name();
    auto it = material.find(name);
    // Bones no garment covers become bare skin. With only pants worn, Pelvis, LegL and LegR take
    // the pants' material, while Spine, the arms and the head get "Skin".
    r->SetMaterial(it != material.end() ? it->second : "Skin");
    if (name != "Head") continue;
    // Last death's hat goes; this one's comes, placed from the figure's
    // root to the head bone's.
    for (Transform* c : look->transform().children())
      if (c->gameObject().name() == "HeadWear") app().Destroy(c->gameObject());
    // Headwear centers are measured from the figure's root, so the head bone's place in that space
    // is subtracted. A hat centered 1.7 up, on a head bone at 1.6, ends up 0.1 above the bone.
    Vec3 headOnFigure = transform().InverseTransformPoint(bone->position());
    for (const MeshRenderer* wear : headWear) {
      GameObject& go = app().CreateGameObject("HeadWear");
      go.transform().SetParent(&look->transform(), false);
      auto& copy = go.AddComponent<MeshRenderer>(wear->mesh(), wear->size(), wear->material());
      copy.SetCenter(wear->center() - headOnFigure);
    }
  }
}

void PlayerStates::ActivateRagdoll(bool activate) {
  // Dressing comes first because it measures the head bone's position, which has to be taken while
  // the ragdoll still follows the animated body.
  if (activate) DressRagdoll();
  if (Animator* anim = _anim.Get()) anim->SetEnabled(!activate);
  RagdollController* ragdoll = _ragdoll.Get();
  if (ragdoll) ragdoll->EnableRagdoll(activate);
  if (GameObject* model = _parts.model.Get()) model->SetActive(!activate);
  for (auto& look : _parts.ragdollLooks)
    if (GameObject* go = look.Get()) go->SetActive(activate);
  // The body falls over backwards, away from whatever stood in front of it.
  if (activate && ragdoll && Tuning().deathForce > 0)
    ragdoll->AddForce(transform().position() + transform().forward() * 0.5f + Vec3(0, 1, 0), Tuning().deathForce);
  // Only the owner's client moves its camera. At death the camera follows the ragdoll's root when
  // one is set; otherwise, and at respawn, it follows the figure itself.
  if (IsOwner())
    if (CameraController* rig = app().GetInstance<CameraController>())
      rig->targetTransform = activate && _parts.ragdollRoot ? _parts.ragdollRoot.Get() : &transform();
}

void PlayerStates::CmdRespawn(Vec3 respawnPosition, Vec3 eulerRotation) {
  IPlayerMatchRules* match = PlayerPorts::Match(app());
  if (match && match->IsFinalCutscene()) return;
  net::ReplicatedView* view = _view.Get();
  // Offline, the respawn is applied at once. In a room, only the owner may send it, and a call on
  // a copy does nothing.
  if (!IsConnected() || !view) {
    Respawn(respawnPosition, eulerRotation);
    return;
  }
  if (!IsOwner()) return;
  view->Command("RpcRespawn", net::RpcTarget::All, respawnPosition, eulerRotation);
}

void PlayerStates::RpcRespawn(Vec3 respawnPosition, Vec3 eulerRotation) { Respawn(respawnPosition, eulerRotation); }

void PlayerStates::Respawn(Vec3 respawnPosition, Vec3 eulerRotation) {
  _isDead = false;
  if (Health* h = _health.Get()) h->CmdRestoreHealth();
  CmdSetArmor();
  CharacterController* cc = _controller.Get();
  // A respawn can also reach a living character whose controller is still on, for instance one who
  // fell out of the maze. The controller is therefore off during the jump in position, and comes
  // back after the ragdoll is put away.
  if (cc) cc->SetEnabled(false);
  transform().SetPositionAndRotation(respawnPosition, Rotation::Euler(eulerRotation));
  ActivateRagdoll(false);
  if (cc) cc->SetEnabled(true);
  if (Animator* anim = _anim.Get()) {
    anim->SetFloat("Horizontal", 0.0f);
    anim->SetFloat("Vertical", 0.0f);
    anim->SetBool("IsCarrying", false);
    // The mark outlives a death, so the mask is set from _isMarked, while the walk and carrying
    // parameters start from rest.
    anim->SetBool("Mask", _isMarked);
  }
  BackToNormalSpeed();
  // Ends a freeze that was still running at death. RpcUnfreeze gives movement back only if the
  // controls are enabled, so a player respawned into a cage stays held.
  CmdUnfreeze();
  if (GameObject* canvas = _parts.headCanvas.Get()) canvas->SetActive(true);
  if (IsOwner())
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) {
      d->ShowButton(PlayerButton::Microphone, true);
      // A marked player has no use of the axe, so its button stays hidden until
      // RpcSetMarked(false) shows it.
      if (!_isMarked) d->ShowButton(PlayerButton::Axe, true);
    }
}

void PlayerStates::CmdSetMarked(bool marked) {
  if (net::ReplicatedView* view = _view.Get()) view->Command("RpcSetMarked", net::RpcTarget::All, marked);
}

void PlayerStates::RpcSetMarked(bool marked) {
  _isMarked = marked;
  if (GameObject* mask = _parts.smileHead.Get()) mask->SetActive(marked);
  if (IsOwner()) {
    App::CurrentScope scope(app());
    IPlayerDisplay* d = PlayerPorts::Display(app());
    // The stored flag is set at the first marking, so later markings skip the notice.
    if (marked && !PlayerData::IsMaskHistory()) {
      if (d) d->ShowPanel(PlayerPanel::MaskTutorial, true);
      PlayerData::SetIsMaskHistory(true);
    }
    if (d) d->ShowButton(PlayerButton::Axe, !marked);
  }
  if (Animator* anim = _anim.Get()) anim->SetBool("Mask", _isMarked);
  // A marked character hides its weapon but keeps it in currentWeapon, which is what SetWeapon
  // gets when the mark goes.
  if (PlayerAttacker* a = _attacker.Get()) {
    if (marked)
      a->HideWeapon();
    else
      a->SetWeapon(a->currentWeapon.Get());
  }
}

void PlayerStates::CmdSetPrisoner(bool prisoner) {
  if (net::ReplicatedView* view = _view.Get()) view->Command("RpcSetPrisoner", net::RpcTarget::All, prisoner);
}

void PlayerStates::RpcSetPrisoner(bool prisoner) {
  // Set on every client before the owner branch returns, because the RpcGetFreedom handler reads
  // it on each client that checks a rescuer.
  _isPrisoner = prisoner;
  // A new imprisonment starts a new count, so each ally's next request is a first try again. Being
  // freed leaves the set alone.
  if (prisoner) _rescuersSeen.clear();
  IPlayerDisplay* d = PlayerPorts::Display(app());
  // The prisoner's own client changes only his axe button; the map view and the world marker are
  // for the other players.
  if (IsOwner()) {
    if (d) d->ShowButton(PlayerButton::Axe, !prisoner);
    return;
  }
  if (!d) return;
  Prey* prey = _prey.Get();
  Collider* vision = prey ? prey->VisionCollider() : nullptr;
  if (prisoner) {
    d->ShowPrisonerView(OwnerId(), transform().position());
    if (vision) d->ShowMarker(*vision);
  } else {
    d->RemovePrisonerView(OwnerId());
    if (vision) d->HideMarker(*vision);
  }
}

void PlayerStates::CmdPlayChaseMusic(bool play) {
  if (net::ReplicatedView* view = _view.Get()) view->Command("RpcPlayChaseMusic", net::RpcTarget::All, play);
}

void PlayerStates::RpcPlayChaseMusic(bool play) {
  // The call goes to the whole room, but the music changes only for the player being chased.
  if (!IsOwner()) return;
  if (AmbienceController* ambience = app().GetInstance<AmbienceController>())
    ambience->SwitchAmbience(play ? AmbienceType::CHASE : AmbienceType::NIGHT);
}

void PlayerStates::CmdGetFreedom() {
  if (net::ReplicatedView* view = _view.Get()) view->Command("RpcGetFreedom", net::RpcTarget::All);
}

void PlayerStates::RpcGetFreedom() {
  // Only the prisoner's client decides, so competing requests are settled in one place, in the
  // order they arrive there.
  if (!IsOwner()) return;
  // Allies may ask within one round trip of each other (or of the prisoner's
  // own key): the first to arrive frees him, and only that ally pays a key.
  bool accepted = _isPrisoner;
  // If allies 2 and 5 ask in that order, 2 finds _isPrisoner true and the cage is unlocked. Once
  // that has cleared the state, the request from 5 is answered with false.
  if (accepted) {
    if (IPlayerMatchRules* match = PlayerPorts::Match(app())) match->UnlockCage();
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->ShowPanel(PlayerPanel::Cage, false);
  }
  PlayerId asker = InRoom() ? net::RoomService::Of(app()).CurrentSender() : kNoPlayer;
  // No answer is sent when the prisoner opened the cage himself or when there is no sender, as
  // outside a room.
  if (asker == kNoPlayer || asker == OwnerId()) return;
  if (net::ReplicatedView* view = _view.Get()) view->RPCTo(asker, "RpcFreedomAnswer", accepted);
}

void PlayerStates::RpcFreedomAnswer(bool accepted) {
  // This runs on the client of the ally who asked. The key is spent only on a true answer, so an
  // ally who came too late keeps his.
  if (!accepted) return;
  if (IPlayerMatchRules* match = PlayerPorts::Match(app())) match->OnAllyReleaseAccepted();
}

void PlayerStates::CmdFreeze() {
  net::ReplicatedView* view = _view.Get();
  // Outside a room the freeze is applied directly. The wait below starts only on the client that
  // called CmdFreeze, not on those that receive RpcFreeze.
  if (!InRoom() || !view)
    RpcFreeze();
  else
    view->RPC("RpcFreeze", net::RpcTarget::All);
  // Every freeze has its own wait; the first to end unfreezes.
  StartRoutine(UnfreezeAfter(Tuning().unfreezeTime));
}

Routine PlayerStates::UnfreezeAfter(float seconds) {
  // With a wait of 5 seconds, freezes at 0 and 3 both end at 5. The second wait still runs out at
  // 8 and sends another unfreeze, which changes nothing unless a new freeze has begun.
  co_await Wait(seconds);
  CmdUnfreeze();
}

void PlayerStates::CmdUnfreeze() {
  net::ReplicatedView* view = _view.Get();
  if (!InRoom() || !view)
    RpcUnfreeze();
  else if (IsOwner())
    // Every client runs a respawn: only the owner's speaks, or the others'
    // echoes would hand the controls back to a player locked in a cage.
    view->RPC("RpcUnfreeze", net::RpcTarget::All);
}

void PlayerStates::SetControlsEnabled(bool enable) {
  // The wish is stored even during a freeze, so that RpcUnfreeze can apply it. If the controls are
  // enabled while frozen, _canMove stays false until the unfreeze; if they are taken while frozen,
  // the unfreeze does not give them back.
  _controlsEnabled = enable;
  _canMove = enable && !_isFrozen && IsOwner();
}

void PlayerStates::RpcFreeze() {
  _isFrozen = true;
  // Only _canMove is cleared. _controlsEnabled keeps what the match last asked for, and the
  // animator's speed of 0 holds the current pose.
  _canMove = false;
  if (Animator* anim = _anim.Get()) anim->SetSpeed(0);
  if (SoundAction* s = _parts.freezeSound.Get()) s->Play();
}

void PlayerStates::RpcUnfreeze() {
  // A copy never moves itself, frozen or not; the match may have taken the
  // controls while the freeze held (cage, end of match).
  _isFrozen = false;
  _canMove = IsOwner() && _controlsEnabled;
  if (Animator* anim = _anim.Get()) anim->SetSpeed(1);
}

void PlayerStates::SlowDown() {
  // Sets the state, animation and sound on this client only and sends no call. The speed itself is
  // chosen in PlayerMotor::Movement, from the slowed field of PlayerInput.
  _isSlowDown = true;
  if (Animator* anim = _anim.Get()) anim->SetBool("IsSlowDown", true);
  if (SoundAction* s = _parts.slowSound.Get()) s->Play();
}

void PlayerStates::BackToNormalSpeed() {
  // Respawn calls this too, so a slowdown does not carry over into the next life.
  _isSlowDown = false;
  if (Animator* anim = _anim.Get()) anim->SetBool("IsSlowDown", false);
}

void PlayerStates::SetOutline(bool outline) {
  if (GameObject* o = _parts.outline.Get()) o->SetActive(outline);
}

}  // namespace doz

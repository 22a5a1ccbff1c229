#pragma once
// The player-controlled monster. Its owner runs the loop of input,
// camera-relative movement, gravity and turning, the area attack that freezes
// the humans around it after a charge-up ("AOE"), the head attack, and the
// switch between the solid form and the ghost form (invisible to humans,
// through other bodies, on its own physics layer, unable to open doors). It
// replicates its own health and armor so every client can draw its bars and
// the master can credit the humans who hit it. Its remote calls are refused
// from anyone but its owner.
#include <cstdint>
#include <string>
#include <vector>

#include "common/Types.h"
#include "dovedozoz/DovedozozTuning.h"
#include "enemies/HunterHitDetector.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Mathf.h"
#include "engine/net/ReplicatedView.h"
#include "engine/physics/Collider.h"

namespace doz {

class AnimatorController;
class CharacterController;
class DovedozozAttackController;
class DovedozozFreezeZone;
class DovedozozGhostStatusController;
class DovedozozRespawnBlock;
class DovedozozVisibilityController;
class Health;
class HunterHeadController;
class HunterLookController;
class HunterSoundController;
class MaterialSwitch;
class OnScreenHitIndicator;
class SoundAction;
class Text;

class DovedozozController : public Component, public net::NetworkInstantiateHandler, public IHunterBody {
 public:
  // --- configuration (set by the template) ---
  // The Dozivaduv's tuning (config/dovedozoz): its speeds, the Armor boost's
  // armor and the area attack's timings. Set before it wakes.
  const DovedozozTuning& Tuning() const { return _tuning; }
  void SetTuning(DovedozozTuning tuning) { _tuning = std::move(tuning); }
  float gravity = -9.8f;
  float groundedGravity = -0.05f;
  Ref<DovedozozFreezeZone> _aoeFreezeTrigger;
  Ref<GameObject> _castFx, _aoeAttackFx;
  Ref<GameObject> _canvas, _nickNamePanel, _speakerIcon;
  Ref<Text> _nickNameText;
  Ref<SoundAction> _bodyHitSound;
  Ref<GameObject> _hunterAreaTrigger;
  Ref<GameObject> _modelView;
  // Parts outside the model that the humans must not see of a ghost either (the head, the spring).
  std::vector<Ref<GameObject>> _hiddenWithModel;
  std::vector<Ref<MaterialSwitch>> _materialSwitches;
  Ref<Collider> _doorTrigger;
  Ref<Collider> _capsuleCollider;
  std::string _ghostLayerName = "HunterGhost";
  std::string _dovedozozDefaultLayerName = "Hunter";

  // --- state (public for the tests and the bots that read it) ---
  bool IsGhost = false;
  Vec3 moveDirection{0};
  float moveSpeed = 0;
  Ref<Transform> camTform;
  float h = 0, v = 0;
  float inputAmount = 0;
  Vec3 combinedInput{0};
  float directionVertical = 0, directionHorizontal = 0;
  float moveGravity = 0;

  bool IsDead();
  bool HasArmor();
  bool IsAoeCooldown() const { return _aoeCooldownTimer > 0; }
  float AoeCooldownProgress() const {
    return _aoeCooldownTimer > 0 ? 1 - _aoeCooldownTimer / _tuning.aoeCooldown : 1.0f;
  }
  float AoeCooldownTimer() const { return _aoeCooldownTimer; }
  bool IsAoeCast() const { return _isAoeCast; }
  bool IsAoeAttack() const { return _isAoeAttack; }
  bool IsFreezeZoneActive() const;
  bool IsSpeakerIconShown() const;
  // The door collider is on: only a solid, living Dozivaduv opens doors.
  bool CanOpenDoors() const;
  bool IsOwner() const;
  PlayerId OwnerId() const;

  AnimatorController* Anim();
  HunterLookController* LookController();
  HunterHeadController* HeadController();
  Health* HealthComponent() override;
  HunterSoundController* Sound();
  CharacterController* Mover();
  net::ReplicatedView* View();
  DovedozozGhostStatusController* GhostStatus();
  DovedozozVisibilityController* Visibility();
  DovedozozAttackController* AttackController();

  // --- commands (the owner's; each sends the remote call of the same name) ---
  void CmdToGhostForm(bool ghost);
  void CmdCastAOE(bool start);
  void CmdAttackAOE();
  void CmdOnHealthChanged(int32_t sourceViewId, float health, float delta);
  void CmdOnArmorChanged(int32_t sourceViewId, float armorPart);
  void CmdDie(const std::string& source);
  void CmdRespawn();
  void CmdSetArmor();
  void CmdShowSpeakerIcon(bool show);

  // --- what the remote calls do on every client ---
  void RpcToGhostForm(bool ghost);
  void RpcCastAOE(bool start);
  void RpcAttackAOE();
  void RpcOnHealthChanged(int32_t sourceViewId, float health, float delta);
  void RpcOnArmorChanged(int32_t sourceViewId, float armorPart);
  void RpcDie(const std::string& source);
  void RpcRespawn();
  void RpcShowSpeakerIcon(bool show);

  // --- other operations ---
  void EnableHunterAreaTrigger(bool enable) override;
  void SetHealthBar(float part) override;
  void HideHealthBar() override;
  void Respawn() { CmdToGhostForm(false); }
  void SetGhostVision(bool ghost);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnNetworkInstantiate(const net::InstantiateInfo& info) override;

 private:
  DovedozozTuning _tuning;
  template <class T>
  T* Cached(Ref<T>& slot);
  void RegisterCalls();
  void Display();
  void AoeInput();
  void Movement(float dt);
  void Gravity(float dt);
  void Rotation(float dt);
  void Timers(float dt);
  void Regeneration(float dt);
  void ShowControls(bool solid);
  Routine HideFreezeZoneAfter(float seconds);
  DovedozozRespawnBlock* RespawnBlock();
  void OnOwnHealthChanged(int32_t source, float hp, float delta);
  void OnOwnArmorChanged(int32_t source, float armor);
  void OnOwnDeath(int32_t attacker);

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
  Ref<DovedozozRespawnBlock> _respawnBlock;
  double _respawnBlockSearchAt = 0;
  Ref<OnScreenHitIndicator> _hitIndicator;

  float _aoeCooldownTimer = 0;
  float _castTimer = 0;
  float _aoeAttackTimer = 0;
  float _regenTickTimer = 0;
  bool _isAoeCast = false;
  bool _isAoeAttack = false;
  bool _callsRegistered = false;
  RoutineId _freezeHide = 0;
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz

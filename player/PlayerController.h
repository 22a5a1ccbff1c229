#pragma once
// The human player's character. One per player on every client: the owner's
// instance reads the input layer and moves the character; every other
// instance only mirrors what the network replicates. It also holds the
// character's states (dead, prisoner, marked, frozen, slowed, carrying), the
// remote calls that carry each change to every client, and the character's own
// health and armor display.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Mathf.h"
#include "engine/net/ReplicatedView.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "player/BoostViewController.h"
#include "player/EquipmentViewController.h"
#include "player/Health.h"
#include "player/PlayerAttacker.h"
#include "player/PlayerTuning.h"
#include "player/Prey.h"

namespace doz {

class Animator;
class BoostViewController;
class CameraController;
class CharacterController;
class EquipmentViewController;
class GameObject;
class Health;
class ICarriable;
class IInteractable;
class Image;
class OnScreenHitIndicator;
class PlayerAttacker;
class Prey;
class RagdollController;
class SoundAction;
class Text;

class PlayerController : public Component, public TriggerListener, public net::NetworkInstantiateHandler {
 public:
  // --- configuration (set by the template) ---
  // The character's tuning (config/player): speeds, jump, freeze and mark
  // timings, the Armor boost's armor, the push that throws the body over when
  // it dies. Set before the character wakes.
  const PlayerTuning& Tuning() const { return _tuning; }
  void SetTuning(PlayerTuning tuning) { _tuning = std::move(tuning); }
  // The character takes its input now: the match's controls are on and no freeze holds it.
  bool canMove = true;
  bool useGravity = true;
  float groundedGravity = -0.05f;
  Ref<Transform> pickableHolder;
  Ref<Transform> ragdollRoot;
  Ref<GameObject> _smileHead;
  Ref<GameObject> _headCanvas;
  Ref<GameObject> _nicknamePanel;
  Ref<Text> _nicknameText;
  Ref<GameObject> _speakerIcon;
  Ref<Image> _healthBar;
  Ref<Image> _armorBar;
  Ref<GameObject> _healParticles;
  Ref<GameObject> _outline;
  // The dressed model, and the bones' looks that stand in for it while the body lies as a ragdoll.
  Ref<GameObject> _model;
  std::vector<Ref<GameObject>> _ragdollLooks;
  Ref<SoundAction> _freezeSound;
  Ref<SoundAction> _slowSound;
  Ref<SoundAction> _bodyHitSound;

  // --- per-frame state (Part of the loop; public for the tests and the bots that read it) ---
  Vec3 moveDirection{0};
  float moveSpeed = 0;
  Ref<Transform> camTform;
  float h = 0, v = 0;
  float inputAmount = 0;
  Vec3 combinedInput{0};
  bool isSprintKey = false;
  bool isSlowDown = false;
  float directionVertical = 0, directionHorizontal = 0;
  float gravity = 0;
  float moveGravity = 0;

  // --- states ---
  bool IsDead() const { return _isDead; }
  bool IsPrisoner() const { return _isPrisoner; }
  bool IsMarked() const { return _isMarked; }
  bool IsFrozen() const { return !canMove; }
  bool IsSlowDown() const { return isSlowDown; }
  // The carried item's component (it implements ICarriable), or null.
  Component* CarryingObject() const { return _carryingObject.Get(); }
  ICarriable* Carried() const;
  Component* InteractableObject() const { return _interactableObject.Get(); }
  void SetInteractableObject(Component* interactable) { _interactableObject = interactable; }
  Component* LiftSocket() const { return _liftSocket.Get(); }
  void SetLiftSocket(Component* socket) { _liftSocket = socket; }
  bool IsSpeakerIconShown() const;
  bool IsOutlined() const;
  bool IsAttackMode() const { return _isAttackMode; }
  bool HasAttackTarget() const { return _hasAttackTarget; }
  bool IsHealthFull() const;
  // The owner's client, or a client alone.
  bool IsOwner() const;
  PlayerId OwnerId() const;

  Vec3 Position() const;
  Health* HealthComponent() const { return _health.Get(); }
  Prey* PreyComponent() const { return _prey.Get(); }
  net::ReplicatedView* View() const { return _view.Get(); }
  BoostViewController* BoostViews() const { return _boostViews.Get(); }
  EquipmentViewController* Equip() const { return _equip.Get(); }
  GameObject* OutlineComponent() const { return _outline.Get(); }
  PlayerAttacker* Attacker() const { return _attacker.Get(); }
  CharacterController* Mover() const { return _controller.Get(); }

  // --- the loop's operations ---
  void ToAttackMode();
  void ToNormalMode();
  void RotateToTarget(Vec3 target);

  // --- commands (each sends the remote call of the same name) ---
  void CmdSendViewData();
  void CmdShowSpeakerIcon(bool show);
  void CmdDie(const std::string& source);
  void CmdRespawn(Vec3 respawnPosition, Vec3 eulerRotation);
  void CmdDropObject();
  void CmdSetMarked(bool marked);
  void CmdSetPrisoner(bool prisoner);
  void CmdPlayChaseMusic(bool play);
  void CmdGetFreedom();
  void CmdFreeze();
  void CmdUnfreeze();
  void CmdSetArmor();

  // --- what the remote calls do on each client ---
  void RpcReceiveViewData(const std::vector<int32_t>& boostData, const std::vector<int32_t>& shopSlots,
                          const std::vector<std::string>& equippedItems);
  void RpcShowSpeakerIcon(bool show);
  void RpcDie(const std::string& source);
  void RpcRespawn(Vec3 respawnPosition, Vec3 eulerRotation);
  void RpcDropObject();
  void RpcSetMarked(bool marked);
  void RpcSetPrisoner(bool prisoner);
  void RpcPlayChaseMusic(bool play);
  void RpcGetFreedom();
  // On the asking ally's client: the prisoner took (or refused) his release.
  void RpcFreedomAnswer(bool accepted);
  void RpcFreeze();
  void RpcUnfreeze();
  void RpcDisableArmorView();

  // --- local operations ---
  void Die();
  void Respawn(Vec3 respawnPosition, Vec3 eulerRotation);
  void SlowDown();
  void BackToNormalSpeed();
  void SetOutline(bool outline);
  void PickUpObject(Component* pickableObject);
  void SetObjectInSocket();
  void OnFirstAidKitPickUp();
  void DisableComponents() { SetControlsEnabled(false); }
  // The match gives or takes the controls (cage, end of match, lift); a freeze
  // ending later gives back only what the freeze took.
  void SetControlsEnabled(bool enable);
  bool ControlsEnabled() const { return _controlsEnabled; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void OnNetworkInstantiate(const net::InstantiateInfo& info) override;

 private:
  PlayerTuning _tuning;
  void RegisterCalls();
  void UtilityInput();
  void MovementInput();
  void AdvanceMarkedDrift(float dt);
  void Movement(float dt);
  bool TurnToNearestEnemy();
  void Regeneration(float dt);
  void Gravity(float dt);
  void Rotation(float dt);
  void AnimationParameters(float dt);
  void PushToTalk(bool pressed);
  void ActivateRagdoll(bool activate);
  // The fallen body wears what the character wore: each bone takes the
  // material of the garment over it, a hat or hair sits on its head.
  void DressRagdoll();
  void OnDeath(int32_t attackerId);
  void OnHealthDisplay(float hp, float delta);
  void OnArmorDisplay(float armor);
  bool InRoom() const;
  bool IsConnected() const;
  void SetBars();
  Routine UnfreezeAfter(float seconds);

  Ref<CharacterController> _controller;
  Ref<Animator> _anim;
  Ref<net::ReplicatedView> _view;
  Ref<PlayerAttacker> _attacker;
  Ref<Health> _health;
  Ref<Prey> _prey;
  Ref<RagdollController> _ragdoll;
  Ref<BoostViewController> _boostViews;
  Ref<EquipmentViewController> _equip;
  Ref<OnScreenHitIndicator> _hitIndicator;

  bool _isDead = false;
  bool _isPrisoner = false;
  std::set<PlayerId> _rescuersSeen;  // who tried to free him in this imprisonment
  bool _controlsEnabled = true;
  bool _isFrozen = false;
  bool _isMarked = false;
  Ref<Component> _carryingObject;
  Ref<GameObject> _carriedCopy;
  Ref<Component> _interactableObject;
  Ref<Component> _liftSocket;

  bool _markedDisplacementUp = true;
  float _markedDirectionDisplacement = 0;
  float _markedDisplacementTimer = 0;
  float _regenTickTimer = 0;
  bool _isAttackMode = false;
  bool _hasAttackTarget = false;
  bool _callsRegistered = false;
  std::vector<Subscription> _healthSubscriptions;
};

}  // namespace doz

#pragma once
// The human's states and the remote calls that carry each change to every
// client: dead (the ragdoll), respawned, prisoner and freed, marked, frozen,
// slowed, the speaker icon, the outline, the chase music, the look of the
// character (view data) and the health and armor display over the head. Each
// Cmd sends the remote call of the same name; the Rpc is what every client
// does. Every call is refused from anyone but the character's own player,
// except the release from the cage (an ally with a key asks for it) and the
// chase music (the hunters' chase runs on the Dozivaduv's client).
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Routine.h"
#include "player/PlayerTuning.h"

namespace doz {

namespace net {
class ReplicatedView;
}

class Animator;
class BoostViewController;
class CharacterController;
class EquipmentViewController;
class GameObject;
class Health;
class Image;
class OnScreenHitIndicator;
class PlayerAttacker;
class PlayerCarrying;
class PlayerController;
class PlayerMotor;
class Prey;
class RagdollController;
class SoundAction;
class Text;

// The objects of the character that the states show, hide and fill.
struct PlayerStateParts {
  Ref<GameObject> smileHead;  // the mask of a marked player
  Ref<GameObject> headCanvas;
  Ref<GameObject> nicknamePanel;
  Ref<Text> nicknameText;
  Ref<GameObject> speakerIcon;
  Ref<Image> healthBar;
  Ref<Image> armorBar;
  Ref<GameObject> healParticles;
  Ref<GameObject> outline;
  // The dressed model, and the bones' looks that stand in for it while the body lies as a ragdoll.
  Ref<GameObject> model;
  std::vector<Ref<GameObject>> ragdollLooks;
  Ref<Transform> ragdollRoot;
  Ref<SoundAction> freezeSound;
  Ref<SoundAction> slowSound;
  Ref<SoundAction> bodyHitSound;
};

class PlayerStates : public Component {
 public:
  // --- configuration (set by the template) ---
  const PlayerStateParts& Parts() const { return _parts; }
  void SetParts(PlayerStateParts parts) { _parts = std::move(parts); }

  // --- states ---
  bool IsDead() const { return _isDead; }
  bool IsPrisoner() const { return _isPrisoner; }
  bool IsMarked() const { return _isMarked; }
  bool IsFrozen() const { return !_canMove; }
  bool IsSlowDown() const { return _isSlowDown; }
  // The character takes its input now: the owner's, the match's controls are
  // on and no freeze holds it.
  bool CanMove() const { return _canMove; }
  bool IsSpeakerIconShown() const;
  bool IsOutlined() const;
  bool IsHealthFull() const;

  // --- commands (each sends the remote call of the same name) ---
  void CmdSendViewData();
  void CmdShowSpeakerIcon(bool show);
  void CmdDie(const std::string& source);
  void CmdRespawn(Vec3 respawnPosition, Vec3 eulerRotation);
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
  void OnFirstAidKitPickUp();
  // The match gives or takes the controls (cage, end of match, lift); a freeze
  // ending later gives back only what the freeze took.
  void SetControlsEnabled(bool enable);
  bool ControlsEnabled() const { return _controlsEnabled; }

  void Awake() override;
  // The start-up of the character: the name plate, the owner's camera, armor,
  // death handler and look; a copy's outline for the Dozivaduv; the bars.
  void Start() override;
  void OnDestroy() override;

 private:
  // The character's tuning, its controller's: freeze time, the Armor boost's armor, the push of a death.
  const PlayerTuning& Tuning() const;
  void RegisterCalls();
  void ActivateRagdoll(bool activate);
  // The fallen body wears what the character wore: each bone takes the
  // material of the garment over it, a hat or hair sits on its head.
  void DressRagdoll();
  void OnDeath(int32_t attackerId);
  void OnHealthDisplay(float hp, float delta);
  void OnArmorDisplay(float armor);
  void SetBars();
  Routine UnfreezeAfter(float seconds);
  bool IsOwner() const;
  PlayerId OwnerId() const;
  bool InRoom() const;
  bool IsConnected() const;

  PlayerStateParts _parts;
  PlayerTuning _alone;  // without a controller: the defaults
  Ref<net::ReplicatedView> _view;
  Ref<PlayerController> _player;
  Ref<PlayerMotor> _motor;
  Ref<PlayerCarrying> _carrying;
  Ref<CharacterController> _controller;
  Ref<Animator> _anim;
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
  bool _canMove = true;
  bool _controlsEnabled = true;
  bool _isFrozen = false;
  bool _isMarked = false;
  bool _isSlowDown = false;
  bool _callsRegistered = false;
  std::vector<Subscription> _healthSubscriptions;
};

}  // namespace doz

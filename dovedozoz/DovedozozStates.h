#pragma once
// The Dozivaduv's states and the remote calls that carry each change to every
// client: the solid and the ghost form (invisible to humans, through other
// bodies, on its own physics layer, unable to open doors), the area attack
// that freezes the humans around it after a charge-up ("AOE"), its health and
// armor (so every client draws its bars and the master credits the humans who
// hit it), death and revival, the speaker icon. Each Cmd is the owner's and
// sends the remote call of the same name; the Rpc is what every client does.
// Every call is refused from anyone but its owner.
#include <cstdint>
#include <string>
#include <vector>

#include "common/Types.h"
#include "dovedozoz/DovedozozTuning.h"
#include "enemies/HunterHitDetector.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Routine.h"

namespace doz {

namespace net {
class ReplicatedView;
}

class AnimatorController;
class CharacterController;
class Collider;
class DovedozozAttackController;
class DovedozozController;
class DovedozozGhostStatusController;
class DovedozozVisibilityController;
class HunterHeadController;
class HunterSoundController;
class DovedozozFreezeZone;
class DovedozozRespawnBlock;
class GameObject;
class MaterialSwitch;
class OnScreenHitIndicator;
class SoundAction;
class Text;

// The objects of the Dozivaduv that the states show, hide and switch.
struct DovedozozStateParts {
  Ref<DovedozozFreezeZone> aoeFreezeTrigger;  // the freezing volume around it
  Ref<GameObject> castFx, aoeAttackFx;
  Ref<GameObject> canvas, nickNamePanel, speakerIcon;  // the name plate
  Ref<Text> nickNameText;
  Ref<SoundAction> bodyHitSound;
  Ref<GameObject> hunterAreaTrigger;  // humans inside see its bars
  Ref<GameObject> modelView;
  // Parts outside the model that the humans must not see of a ghost either (the head, the spring).
  std::vector<Ref<GameObject>> hiddenWithModel;
  std::vector<Ref<MaterialSwitch>> materialSwitches;
  Ref<Collider> doorTrigger, capsuleCollider;
  std::string ghostLayerName = "HunterGhost";
  std::string dovedozozDefaultLayerName = "Hunter";
};

class DovedozozStates : public Component, public IHunterBody {
 public:
  // --- configuration (set by the template) ---
  const DovedozozStateParts& Parts() const { return _parts; }
  void SetParts(DovedozozStateParts parts) { _parts = std::move(parts); }

  // --- states ---
  bool IsGhost() const { return _isGhost; }
  bool IsAoeCooldown() const { return _aoeCooldownTimer > 0; }
  float AoeCooldownProgress() const;
  float AoeCooldownTimer() const { return _aoeCooldownTimer; }
  bool IsAoeCast() const { return _isAoeCast; }
  bool IsAoeAttack() const { return _isAoeAttack; }
  // 1 − castTimer / aoeCastTime while charging.
  float CastProgress() const;
  bool IsFreezeZoneActive() const;
  bool IsSpeakerIconShown() const;
  // The door collider is on: only a solid, living Dozivaduv opens doors.
  bool CanOpenDoors() const;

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
  // The owner's count-downs of the frame: the charge-up (its end fires the
  // attack), the attack effect, the cooldown.
  void Timers(float dt);
  void EnableHunterAreaTrigger(bool enable) override;
  void SetHealthBar(float part) override;
  void HideHealthBar() override;
  Health* HealthComponent() override;
  void Respawn() { CmdToGhostForm(false); }
  void SetGhostVision(bool ghost);
  // The respawn block of the screens, if this client has one.
  DovedozozRespawnBlock* RespawnBlock();

  void Awake() override;
  // The start-up: the name plate, the owner's camera, health handlers, the
  // ghost form it begins every match in, armor; the bars on every client.
  void Start() override;
  void OnDestroy() override;

 private:
  const DovedozozTuning& Tuning() const;
  DovedozozController* Main() const;
  // The companions, through the controller.
  AnimatorController* Anim() const;
  HunterHeadController* HeadController() const;
  HunterSoundController* Sound() const;
  CharacterController* Mover() const;
  net::ReplicatedView* View() const;
  DovedozozGhostStatusController* GhostStatus() const;
  DovedozozVisibilityController* Visibility() const;
  DovedozozAttackController* AttackController() const;
  bool IsOwner() const;
  PlayerId OwnerId() const;
  void RegisterCalls();
  void ShowControls(bool solid);
  Routine HideFreezeZoneAfter(float seconds);
  void OnOwnHealthChanged(int32_t source, float hp, float delta);
  void OnOwnArmorChanged(int32_t source, float armor);
  void OnOwnDeath(int32_t attacker);

  DovedozozStateParts _parts;
  DovedozozTuning _alone;  // without a controller: the defaults
  Ref<DovedozozController> _main;
  Ref<DovedozozRespawnBlock> _respawnBlock;
  double _respawnBlockSearchAt = 0;
  Ref<OnScreenHitIndicator> _hitIndicator;

  bool _isGhost = false;
  float _aoeCooldownTimer = 0;
  float _castTimer = 0;
  float _aoeAttackTimer = 0;
  bool _isAoeCast = false;
  bool _isAoeAttack = false;
  bool _callsRegistered = false;
  RoutineId _freezeHide = 0;
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz

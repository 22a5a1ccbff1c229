#pragma once
// The monster's sounds that every client must hear: its death, and the
// charge-up and the blast of the area attack, sent as remote calls.
#include "engine/Component.h"

namespace doz {

class SoundAction;
class SoundPlayer;
namespace net {
class ReplicatedView;
}

class HunterSoundController : public Component {
 public:
  // Configuration.
  Ref<SoundPlayer> _ambientSound;
  Ref<SoundAction> _deathSound;
  Ref<SoundAction> _aoeAttackSound;
  Ref<SoundAction> _aoeCastOn;
  Ref<SoundAction> _aoeCastOff;

  net::ReplicatedView* View();
  void CmdOnDeath();
  void CmdOnCast(bool cast);
  void CmdOnAoeAttack();

  void RpcOnDeathSound();
  void RpcOnCast(bool cast);
  void RpcOnAoeAttack();

  void Awake() override;
  void Start() override;

 private:
  void RegisterCalls();
  Ref<net::ReplicatedView> _view;
  bool _callsRegistered = false;
};

}  // namespace doz

#pragma once
// The lift of the start room and the humans' escape. When every part is set
// its doors open and its button lights up; the button either ends the match
// at once (every human inside) or starts the master's countdown, after which
// the lift leaves with whoever is inside ("RpcStartCountdown", "RpcEndGame",
// both from the master only). While the countdown runs the master writes the
// time left into the lift's state stream.
//
// Once the match has an outcome (the Dozivaduv's win included) nothing here
// gives it another.
//
// A client that becomes master mid-match takes the countdown over from its own
// copy of the timer, and decides a button press the old master left unanswered.
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace doz {

class BeeperSound;
class LiftControl;
class PlayerCountTrigger;
class SoundAction;
class Task;

class Lift : public Component {
 public:
  static Lift* Instance();

  std::vector<Ref<Transform>> _liftDoors;
  Ref<LiftControl> _liftControl;
  Task* _returnToLiftTask = nullptr;
  // The cabin that moves away.
  Ref<Transform> _rb;
  Ref<PlayerCountTrigger> _counterTrigger;
  Ref<GameObject> _finalCutsceneCamera;
  Ref<GameObject> _mainCamera;
  Ref<GameObject> _falloutTrigger;
  float _liftMoveTime = 6;
  float _moveSpeed = 2;
  float _liftWaitingTime = 30;
  Ref<SoundAction> _doorsSound, _buttonSound, _liftLoopSound, _loopStop;
  // Ticks and beeps the countdown.
  Ref<BeeperSound> _beeper;

  bool IsOpen() const { return _isOpen; }
  bool IsButtonPressed() const { return _isButtonPressed; }
  bool IsMoving() const { return _isMoving; }
  bool IsEnd() const { return _isEnd; }
  bool IsWin() const { return _isWin; }
  float EndTimer() const { return _endTimer; }
  bool IsAllIn() const;

  // Every part is set: the doors open, the button lights up, the return task shows.
  void Activate();
  // The button was pressed (every client).
  void OnLiftButton();
  void RpcStartCountdown();
  void RpcEndGame();

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  bool IsMaster() const;
  // The match is decided: the lift left, or the Dozivaduv won.
  bool HasOutcome() const;
  void MasterDecide();
  void MasterEndGame();
  void OnPlayersListUpdate();
  void EndCutscene();
  Routine OpenDoors();
  // A leaf's collider takes its new size only when it registers again.
  void RefreshDoorColliders();

  bool _isOpen = false;
  bool _buttonSeen = false;
  bool _isButtonPressed = false;
  bool _isMoving = false;
  bool _isEnd = false;
  bool _isWin = false;
  bool _endSent = false;
  float _endTimer = 0;
  float _moveTimer = 0;
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz

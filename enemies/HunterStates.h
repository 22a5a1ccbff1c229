/*
 * Declares the hunter's behaviour as classes that HunterStateController switches between. One path
 * is walking, rage, walking again and then the chase, from which sight leads to the attack and
 * lost sight to ChaseToLastPositionState and wandering. IdleState, AttackState and DeathState
 * define no rule, so they last until something outside them switches. Timers and counters are set
 * in OnStart, and a state object serves one visit only.
 */
#pragma once
// The hunter's states. Each sets one animation flag on entry and clears it
// on exit; the rules decide by sight alone (HunterLookController) and a few
// timers. IsRage on the hunter is the only memory shared between states.
#include "enemies/HunterState.h"

namespace doz {

class IdleState : public HunterState {
 public:
  void OnStart(HunterStateController& controller) override;
  void OnEnd() override;
};

class WalkingHunterState : public HunterState {
 public:
  void OnStart(HunterStateController& controller) override;
  void OnEnd() override;

 protected:
  void Rule() override;
};

class RageState : public HunterState {
 public:
  // Seconds the hunter stays in rage, turning towards the last prey, before it walks again.
  static constexpr float RageTime = 3.5f;
  void OnStart(HunterStateController& controller) override;
  void OnEnd() override;
  float Timer() const { return _timer; }

 protected:
  void Rule() override;

 private:
  float _timer = 0;
};

class ChaseState : public HunterState {
 public:
  void OnStart(HunterStateController& controller) override;
  void OnEnd() override;

 protected:
  void Rule() override;
};

class ChaseToLastPositionState : public HunterState {
 public:
  void OnStart(HunterStateController& controller) override;
  void OnEnd() override;

 protected:
  void Rule() override;
};

class WanderingState : public HunterState {
 public:
  static constexpr int MaxPointsCount = 3;
  void OnStart(HunterStateController& controller) override;
  void OnEnd() override;
  void SetWanderingPoint();
  int PointsCount() const { return _pointsCount; }
  int Counter() const { return _counter; }

 protected:
  void Rule() override;

 private:
  int _pointsCount = 0;
  int _counter = 0;
};

class AttackState : public HunterState {
 public:
  void OnStart(HunterStateController& controller) override;
  void OnEnd() override;
};

class SuspiciousHunterState : public HunterState {
 public:
  static constexpr float ChaseDelay = 1;
  void OnStart(HunterStateController& controller) override;

 protected:
  void Rule() override;

 private:
  float _chaseTimer = 0;
};

class StandingAfterChaseState : public HunterState {
 public:
  // Bounds in seconds of the random pause; Rule starts wandering when it runs out with no prey in
  // sight.
  static constexpr float MinTime = 1;
  static constexpr float MaxTime = 4;
  void OnStart(HunterStateController& controller) override;
  float Timer() const { return _timer; }

 protected:
  void Rule() override;

 private:
  float _timer = 0;
};

// The pause after an attack, in which sight is not checked; it clears IsRage on entry and returns
// the head on exit.
class AfterAttackState : public HunterState {
 public:
  static constexpr float ReturnDelay = 1;
  void OnStart(HunterStateController& controller) override;
  void OnEnd() override;

 protected:
  void Rule() override;

 private:
  float _delayTimer = 0;
};

// Entry also removes the hit detector; exit clears KnockOut but does not bring the detector back.
class DeathState : public HunterState {
 public:
  void OnStart(HunterStateController& controller) override;
  void OnEnd() override;
};

}  // namespace doz

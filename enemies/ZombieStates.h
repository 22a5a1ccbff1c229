#pragma once
// The zombie's main states. Each sets one animation parameter on entry and
// clears it on exit; the rules combine three questions: does it see a human
// (the look controller, which also picks the nearest as LastPrey), is he
// within reach, has it arrived. Every state that moves the zombie stops its
// agent when it ends, so an attacking zombie stands and only turns.
#include "enemies/ZombieState.h"

namespace doz {

class ZombieIdle : public ZombieState {
 public:
  void OnStart(ZombieStateController& controller) override;
  void OnEnd() override;

 protected:
  void Rule() override;
};

class ZombieChase : public ZombieState {
 public:
  void OnStart(ZombieStateController& controller) override;
  void OnEnd() override;

 protected:
  void Rule() override;
};

class ZombieChaseToLastPosition : public ZombieState {
 public:
  void OnStart(ZombieStateController& controller) override;
  void OnEnd() override;

 protected:
  void Rule() override;
};

class ZombieAttack : public ZombieState {
 public:
  void OnStart(ZombieStateController& controller) override;
  void OnEnd() override;

 protected:
  void Rule() override;
};

class ZombieDamaged : public ZombieState {
 public:
  void OnStart(ZombieStateController& controller) override;
  void OnEnd() override;
  float Timer() const { return _timer; }

 protected:
  void Rule() override;

 private:
  float _timer = 0;
};

class ZombieReturn : public ZombieState {
 public:
  static constexpr float ReturnThreshold = 0.2f;
  void OnStart(ZombieStateController& controller) override;
  void OnEnd() override;

 protected:
  void Rule() override;
};

class ZombieDie : public ZombieState {
 public:
  void OnStart(ZombieStateController& controller) override;
};

}  // namespace doz

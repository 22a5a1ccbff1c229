#pragma once
// The base of the zombie's main states and sub-states. A state is a component
// on the zombie's object while it is current: OnStart on entry (it stores its
// controller first), Rule every frame, OnEnd on exit (it removes the component
// at the end of the frame; an ended state runs no rule even within that frame).
#include "engine/Component.h"

namespace doz {

class Zombie;
class ZombieStateController;

class ZombieState : public Component {
 public:
  virtual void OnStart(ZombieStateController& controller);
  virtual void OnEnd();
  bool IsEnded() const { return _ended; }

  Zombie* Main();
  void Update() final;

 protected:
  virtual void Rule() {}
  template <class T>
  void SwitchState();

  ZombieStateController* _controller = nullptr;

 private:
  Ref<Zombie> _main;
  bool _ended = false;
};

}  // namespace doz

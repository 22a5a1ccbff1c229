#pragma once
// The base of the hunter's states. A state is a component on the hunter's
// object while it is current: OnStart on entry (it stores its controller
// first), Rule every frame, OnEnd on exit (it removes the component at the end
// of the frame; an ended state runs no rule even within that frame).
#include "engine/Component.h"

namespace doz {

class Hunter;
class HunterStateController;

class HunterState : public Component {
 public:
  virtual void OnStart(HunterStateController& controller);
  virtual void OnEnd();
  bool IsEnded() const { return _ended; }

  Hunter* Main();
  void Update() final;

 protected:
  // The per-frame rule; most states have one.
  virtual void Rule() {}
  template <class T>
  void SwitchState();

  HunterStateController* _controller = nullptr;

 private:
  Ref<Hunter> _main;
  bool _ended = false;
};

}  // namespace doz

#pragma once
// Switches the hunter's states: ends the current one, adds the new one to the
// hunter's object and starts it. The new state's rule first runs next frame.
#include <type_traits>

#include "enemies/HunterState.h"
#include "engine/GameObject.h"

namespace doz {

class HunterStateController : public Component {
 public:
  template <class T>
  T& SwitchState() {
    static_assert(std::is_base_of_v<HunterState, T>);
    if (HunterState* current = _state.Get()) current->OnEnd();
    T& next = gameObject().AddComponent<T>();
    _state = &next;
    next.OnStart(*this);
    return next;
  }
  HunterState* State() const { return _state.Get(); }

 private:
  Ref<HunterState> _state;
};

template <class T>
void HunterState::SwitchState() {
  if (_controller) _controller->SwitchState<T>();
}

}  // namespace doz

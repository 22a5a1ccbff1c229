#pragma once
// The zombie's brain: one main state and the sub-states that run beside it
// (the hit detector). A switch ends the old main state and starts the new one
// at once; the new one's rule first runs next frame.
#include <type_traits>
#include <vector>

#include "enemies/ZombieState.h"
#include "engine/GameObject.h"

namespace doz {

class ZombieStateController : public Component {
 public:
  template <class T>
  T& SwitchState() {
    static_assert(std::is_base_of_v<ZombieState, T>);
    if (ZombieState* current = _state.Get(); current && !current->IsEnded()) current->OnEnd();
    T& next = gameObject().AddComponent<T>();
    _state = &next;
    next.OnStart(*this);
    return next;
  }
  template <class T>
  T* AddSubState() {
    if (T* existing = GetSubState<T>()) return existing;
    T& sub = gameObject().AddComponent<T>();
    _subStates.emplace_back(&sub);
    sub.OnStart(*this);
    return &sub;
  }
  template <class T>
  void DeleteSubState() {
    T* sub = GetSubState<T>();
    if (!sub) return;
    std::erase_if(_subStates, [&](const Ref<ZombieState>& s) { return s.Get() == sub || !s; });
    sub->OnEnd();
  }
  template <class T>
  T* GetSubState() const {
    for (const auto& s : _subStates)
      if (auto* t = dynamic_cast<T*>(s.Get()); t && !t->IsEnded()) return t;
    return nullptr;
  }
  ZombieState* State() const { return _state.Get(); }
  size_t SubStateCount() const {
    size_t n = 0;
    for (const auto& s : _subStates) n += s && !s->IsEnded();
    return n;
  }

 private:
  Ref<ZombieState> _state;
  std::vector<Ref<ZombieState>> _subStates;
};

template <class T>
void ZombieState::SwitchState() {
  if (_controller) _controller->SwitchState<T>();
}

}  // namespace doz

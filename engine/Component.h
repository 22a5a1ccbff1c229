#pragma once
// The base of every behaviour attached to a GameObject. The engine calls the
// lifecycle methods in the frame order described in App.h.
#include <memory>
#include <string>
#include <type_traits>

#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace doz {

class GameObject;
class Transform;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  GameObject& gameObject() const { return *_gameObject; }
  Transform& transform() const;
  const std::string& name() const;

  bool enabled() const { return _enabled; }
  void SetEnabled(bool value);
  // Enabled, on an object that is active in the hierarchy, and awake.
  bool isActiveAndEnabled() const;
  bool IsDestroyed() const { return _destroyed; }

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  // Copy of this component for Instantiate(object); null when the type cannot
  // be copied (derive from Cloneable<T> to allow it).
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }

 protected:
  // Copies carry the settings of the original, never its engine state.
  Component(const Component& o) : Object(o), _enabled(o._enabled), _phases(o._phases) {}

 private:
  friend class App;
  friend class GameObject;
  GameObject* _gameObject = nullptr;
  bool _enabled = true;
  bool _awoken = false;
  bool _started = false;
  bool _startQueued = false;
  bool _enabledCalled = false;  // OnEnable ran and OnDisable has not
  bool _destroyed = false;
  bool _isTransform = false;
  // Which per-frame methods the concrete type overrides (see GameObject::AddComponent):
  // the frame loop only visits those.
  uint8_t _phases = 0;
  int32_t _phaseIndex[3] = {-1, -1, -1};
};

enum ComponentPhase : uint8_t { kPhaseFixedUpdate = 1, kPhaseUpdate = 2, kPhaseLateUpdate = 4 };

template <class T>
constexpr uint8_t PhasesOf() {
  uint8_t m = 0;
  if (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kPhaseFixedUpdate;
  if (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kPhaseUpdate;
  if (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kPhaseLateUpdate;
  return m;
}

// Lets Instantiate(object) copy a component with its copy constructor.
template <class Derived, class Base = Component>
class Cloneable : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

}  // namespace doz

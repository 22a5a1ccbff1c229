/*
 * Holds an object's components and finds them by type. AddComponent builds a component, records
 * which frame methods it overrides and gives it to Attach, which stores it and tells the App.
 * Lookups scan the list with dynamic_cast, so base types match too, and skip destroyed entries;
 * hierarchy searches follow the Transform links to children or parent. Returned pointers own
 * nothing: a component belongs to the list of its GameObject.
 */
#pragma once
// A thing in a client's world: a name, a tag, a layer, an active flag, a
// Transform and its components. Owned by the App; refer to it with Ref.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Transform.h"

namespace doz {

class GameObject : public Object {
 public:
  explicit GameObject(std::string name);
  ~GameObject() override;

  const std::string& name() const { return _name; }
  void SetName(std::string n) { _name = std::move(n); }
  const std::string& tag() const { return _tag; }
  void SetTag(std::string t) { _tag = std::move(t); }
  bool CompareTag(std::string_view t) const { return _tag == t; }
  int layer() const { return _layer; }
  void SetLayer(int l) { _layer = l; }

  bool activeSelf() const { return _activeSelf; }
  bool activeInHierarchy() const { return _activeInHierarchy; }
  void SetActive(bool value);
  // Reads the pending mark, so it can be true while the object still exists.
  bool IsDestroyed() const { return _destroyPending; }
  bool IsPersistent() const;

  Transform& transform() const { return *_transform; }

  template <class T, class... A>
  T& AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *c;
    // The concrete type is known here, so its overrides are worked out now: one with Update and
    // LateUpdate gets 2 | 4 = 6. The cast is needed because Component, not T, grants GameObject
    // access to the private field.
    static_cast<Component&>(ref)._phases = PhasesOf<T>();
    Attach(std::move(c));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyed) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyed) out.push_back(t);
    return out;
  }
  // Searches depth first, this object before its children; an inactive object ends the search of
  // its whole branch unless includeInactive is set.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !_activeInHierarchy) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : _transform->children())
      if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // Starts with this object itself and ignores active flags on the way up.
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* g = this; g; g = g->_transform->parent() ? &g->_transform->parent()->gameObject() : nullptr)
      if (auto* t = g->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

 private:
  friend class App;
  friend class Transform;
  // All levels append to one vector, so parents come before their children, in the order
  // GetComponentInChildren searches.
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !_activeInHierarchy) return;
    for (auto* t : GetComponents<T>()) out.push_back(t);
    for (Transform* child : _transform->children()) child->gameObject().CollectInChildren<T>(out, includeInactive);
  }
  void Attach(std::unique_ptr<Component> c);

  std::string _name;
  std::string _tag = "Untagged";
  int _layer = 0;
  bool _activeSelf = true;
  bool _activeInHierarchy = false;  // set when the App adopts the object
  bool _destroyPending = false;
  bool _persistent = false;         // meaningful on roots
  Transform* _transform = nullptr;  // also _components[0]
  std::vector<std::unique_ptr<Component>> _components;
  size_t _storeIndex = 0;
};

// Defined here because Component.h only declares GameObject; call these after Attach, since
// _gameObject is null before it.
template <class T>
T* Component::GetComponent() const {
  return _gameObject->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return _gameObject->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return _gameObject->GetComponentInParent<T>();
}

}  // namespace doz

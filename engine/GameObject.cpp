/*
 * Passes activation changes and new components on to the App, which updates the hierarchy's state.
 */
#include "engine/GameObject.h"

#include "engine/App.h"

namespace doz {

GameObject::GameObject(std::string name) : _name(std::move(name)) {}
GameObject::~GameObject() = default;

void GameObject::SetActive(bool value) {
  if (_activeSelf == value) return;
  _activeSelf = value;
  app().RefreshActive(*this);
}

bool GameObject::IsPersistent() const { return _transform->root().gameObject()._persistent; }

// The back pointer and ownership are in place before the App receives the component.
void GameObject::Attach(std::unique_ptr<Component> c) {
  Component& ref = *c;
  ref._gameObject = this;
  _components.push_back(std::move(c));
  app().AttachComponent(*this, ref);
}

}  // namespace doz

#pragma once
// A generational handle to an object or component. It reads as null once its
// target is destroyed, so it is safe to keep across frames.
//
// T may also be an interface that components implement (a class that is not
// an Object, such as IShowAd): such a handle is made from the component
// itself and reads back through a cross-cast.
#include <cstddef>
#include <type_traits>

#include "engine/Object.h"

namespace doz {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* obj) { Bind(obj); }
  Ref(T& obj) : Ref(&obj) {}
  // A handle to an interface, from the object that implements it. (The
  // same-type test comes first so that Ref<X>(X*) never needs X complete.)
  template <class U>
  requires(!std::is_same_v<U, T> && !std::is_base_of_v<Object, T> && std::is_base_of_v<T, U> &&
           std::is_base_of_v<Object, U>) Ref(U* obj) {
    Bind(obj);
  }
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) {
    Bind(other.Get());
  }

  T* Get() const {
    if (!_registry) return nullptr;
    Object* o = _registry->Find(_id);
    if (!o) return nullptr;
    if constexpr (std::is_base_of_v<Object, T>)
      return static_cast<T*>(o);
    else
      return dynamic_cast<T*>(o);
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  ObjectId Id() const { return _id; }
  void Reset() {
    _registry = nullptr;
    _id = {};
  }

 private:
  template <class U>
  void Bind(U* obj) {
    if (obj) {
      _registry = static_cast<const Object*>(obj)->Registry();
      _id = static_cast<const Object*>(obj)->InstanceId();
    }
  }

  const ObjectRegistry* _registry = nullptr;
  ObjectId _id;
};

}  // namespace doz

#pragma once
// A generational handle to an object or component. It reads as null once its
// target is destroyed, so it is safe to keep across frames.
#include <cstddef>
#include <type_traits>

#include "engine/Object.h"

namespace doz {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* obj) {
    if (obj) {
      _registry = static_cast<const Object*>(obj)->Registry();
      _id = static_cast<const Object*>(obj)->InstanceId();
    }
  }
  Ref(T& obj) : Ref(&obj) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

  T* Get() const {
    if (!_registry) return nullptr;
    Object* o = _registry->Find(_id);
    return o ? static_cast<T*>(o) : nullptr;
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
  const ObjectRegistry* _registry = nullptr;
  ObjectId _id;
};

}  // namespace doz

#pragma once
// A typed bag of services. The App keeps client-wide ones (room client,
// audio, profile caches), a Scene keeps per-scene ones (physics world).
// Destroyed in reverse order of creation.
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace doz {

class Slots {
 public:
  Slots() = default;
  Slots(const Slots&) = delete;
  Slots& operator=(const Slots&) = delete;
  ~Slots() { Clear(); }

  template <class T>
  T* Find() const {
    for (auto& [type, item] : _items)
      if (type == std::type_index(typeid(T))) return static_cast<Holder<T>*>(item.get())->value.get();
    return nullptr;
  }
  // Replaces any existing value of the type.
  template <class T, class... A>
  T& Emplace(A&&... args) {
    Remove<T>();
    auto h = std::make_unique<Holder<T>>();
    h->value = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *h->value;
    _items.emplace_back(std::type_index(typeid(T)), std::move(h));
    return ref;
  }
  template <class T, class... A>
  T& GetOrEmplace(A&&... args) {
    if (T* t = Find<T>()) return *t;
    return Emplace<T>(std::forward<A>(args)...);
  }
  template <class T>
  void Remove() {
    for (auto it = _items.begin(); it != _items.end(); ++it)
      if (it->first == std::type_index(typeid(T))) {
        auto keep = std::move(it->second);
        _items.erase(it);
        return;  // `keep` dies here, after the bag is consistent again
      }
  }
  void Clear() {
    while (!_items.empty()) {
      auto keep = std::move(_items.back().second);
      _items.pop_back();
    }
  }

 private:
  struct Base {
    virtual ~Base() = default;
  };
  template <class T>
  struct Holder : Base {
    std::unique_ptr<T> value;
  };
  std::vector<std::pair<std::type_index, std::unique_ptr<Base>>> _items;
};

}  // namespace doz

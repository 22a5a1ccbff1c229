#pragma once
// Multicast events with RAII subscriptions. Handlers may subscribe or
// unsubscribe anyone (themselves included) while the event is being raised:
// removed handlers are skipped at once, added ones are called from the next
// raise on.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace doz {

class Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<void> state, void (*cancel)(void*, uint64_t), uint64_t id)
      : _state(std::move(state)), _cancel(cancel), _id(id) {}
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  Subscription(Subscription&& o) noexcept { *this = std::move(o); }
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Reset();
      _state = std::move(o._state);
      _cancel = o._cancel;
      _id = o._id;
      o._cancel = nullptr;
    }
    return *this;
  }
  ~Subscription() { Reset(); }

  // Unsubscribes now; harmless when the event is already gone.
  void Reset() {
    if (_cancel) {
      if (auto s = _state.lock()) _cancel(s.get(), _id);
    }
    _cancel = nullptr;
    _state.reset();
  }
  bool Active() const { return _cancel != nullptr && !_state.expired(); }

 private:
  std::weak_ptr<void> _state;
  void (*_cancel)(void*, uint64_t) = nullptr;
  uint64_t _id = 0;
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() : _state(std::make_shared<State>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  [[nodiscard]] Subscription Subscribe(Handler h) {
    uint64_t id = ++_state->nextId;
    _state->handlers.push_back({id, std::move(h)});
    return Subscription(std::weak_ptr<void>(_state), &State::Cancel, id);
  }

  // For subscribers that live as long as the event itself.
  void SubscribeForever(Handler h) { _state->handlers.push_back({++_state->nextId, std::move(h)}); }

  void Raise(Args... args) {
    // Keep the state alive even if a handler destroys the event's owner.
    std::shared_ptr<State> s = _state;
    ++s->depth;
    size_t n = s->handlers.size();
    for (size_t i = 0; i < n && i < s->handlers.size(); ++i) {
      if (s->handlers[i].id == 0) continue;
      // Copy: the vector may grow while the handler runs.
      Handler h = s->handlers[i].fn;
      h(args...);
    }
    if (--s->depth == 0 && s->dirty) s->Compact();
  }
  void operator()(Args... args) { Raise(args...); }

  size_t HandlerCount() const {
    size_t n = 0;
    for (auto& e : _state->handlers) n += e.id != 0;
    return n;
  }
  void Clear() {
    for (auto& e : _state->handlers) e.id = 0;
    _state->dirty = true;
    if (_state->depth == 0) _state->Compact();
  }

 private:
  struct Entry {
    uint64_t id;
    Handler fn;
  };
  struct State {
    std::vector<Entry> handlers;
    uint64_t nextId = 0;
    int depth = 0;
    bool dirty = false;
    static void Cancel(void* p, uint64_t id) {
      auto* s = static_cast<State*>(p);
      for (auto& e : s->handlers)
        if (e.id == id) {
          e.id = 0;
          s->dirty = true;
        }
      if (s->depth == 0) s->Compact();
    }
    void Compact() {
      std::erase_if(handlers, [](const Entry& e) { return e.id == 0; });
      dirty = false;
    }
  };
  std::shared_ptr<State> _state;
};

}  // namespace doz

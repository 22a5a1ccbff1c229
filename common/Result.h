#pragma once
// The one shape of a call that may fail with a reason: either the value or the
// text that says why. Expected failures (bad files, bad input, a busy port) come
// back as a Result; nothing throws across a module boundary.
//
//   Result<MazeConfig> r = LoadMazeConfig(resources, "maze/MazeConfig");
//   if (!r) { log.Error("{}", r.Error()); return; }
//   use(*r);
#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace doz {

// The failure half, so that `return Failure("why");` converts to any Result<T>.
struct Failure {
  std::string reason;
  explicit Failure(std::string why) : reason(std::move(why)) {}
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : _state(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : _state(std::in_place_index<1>, std::move(failure.reason)) {}

  bool Ok() const { return _state.index() == 0; }
  explicit operator bool() const { return Ok(); }

  T& Value() & {
    assert(Ok());
    return std::get<0>(_state);
  }
  const T& Value() const& {
    assert(Ok());
    return std::get<0>(_state);
  }
  T&& Value() && {
    assert(Ok());
    return std::get<0>(std::move(_state));
  }
  T& operator*() & { return Value(); }
  const T& operator*() const& { return Value(); }
  T&& operator*() && { return std::move(*this).Value(); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }

  // The reason of a failure; empty on success.
  const std::string& Error() const {
    static const std::string kNone;
    return Ok() ? kNone : std::get<1>(_state);
  }

  // The value as an optional, dropping the reason (for callers that logged it already).
  std::optional<T> ToOptional() && {
    if (!Ok()) return std::nullopt;
    return std::get<0>(std::move(_state));
  }

 private:
  std::variant<T, std::string> _state;
};

// A call that yields nothing but may fail.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : _error(std::move(failure.reason)), _failed(true) {}

  bool Ok() const { return !_failed; }
  explicit operator bool() const { return Ok(); }
  const std::string& Error() const { return _error; }

 private:
  std::string _error;
  bool _failed = false;
};

inline Result<void> Success() { return {}; }

}  // namespace doz

#pragma once
// Bounds on what a permitted sender may say in a remote call or a state: the
// numbers come from one tuning file (assets/config/fairplay.json), and a
// refusal names the file and the key, so a designer can tell a cheat from a
// bound set too tight. One per App, loaded on first use; a missing file or key
// keeps the built-in value with a log line.
//
// Alone (in no room) a client is its own authority: nothing is bounded.
//
// The world box is the part of the world where positions may lie: the built
// maze sets it (with the file's margin around it); before that any finite
// position passes.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/Result.h"
#include "common/Types.h"

namespace doz {
class App;
}

namespace doz::net {

class CallBounds {
 public:
  static constexpr const char* kResource = "config/fairplay";
  static constexpr const char* kFile = "assets/config/fairplay.json";

  explicit CallBounds(App& app);
  static CallBounds& Of(App& app);

  // The value of a key (the built-in one when the file lacks it; 0 for an unknown key).
  float Get(std::string_view key) const;
  // Tools and tests that move objects by hand widen a bound here.
  void Set(std::string_view key, float value) { _values[std::string(key)] = value; }

  // `what` is finite and within [0, the key's value].
  Result<void> Amount(std::string_view what, float value, std::string_view key) const;
  // `what` is finite and within [low, high] (the key names where `high` comes from).
  Result<void> Range(std::string_view what, float value, float low, float high, std::string_view key) const;
  // `index` names an entry of a table of `count`.
  static Result<void> Index(std::string_view what, int64_t index, size_t count);
  // A finite position inside the world box (when there is one) widened by "worldMargin".
  Result<void> Position(std::string_view what, Vec3 p) const;

  void SetWorldBox(Vec3 low, Vec3 high);
  void ClearWorldBox() { _box.reset(); }

 private:
  bool Applies() const;

  App& _app;
  std::map<std::string, float, std::less<>> _values;
  struct Box {
    Vec3 low, high;
  };
  std::optional<Box> _box;
};

}  // namespace doz::net

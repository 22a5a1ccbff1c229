#pragma once
// The ready-made animator stream: a template binds named bool and float
// parameters of its animator (a getter and a setter each); the controller
// writes them in order and the copies set what they read. A one-shot trigger
// travels as the low byte of its fire count: a copy fires it once when the
// count it reads moved on (fires between two writes arrive as one; the first
// read only takes the count, so a late joiner replays nothing).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace doz::net {

class AnimatorStream : public Component {
 public:
  void AddBool(std::string name, std::function<bool()> get, std::function<void(bool)> set);
  void AddFloat(std::string name, std::function<float()> get, std::function<void(float)> set);
  void AddTrigger(std::string name, std::function<uint32_t()> count, std::function<void()> fire);
  size_t ParameterCount() const { return _params.size(); }
  // A copy whose owner went quiet (a dropped connection) stands: its floats,
  // the speeds of its gait, go to 0 until the owner's next state.
  void Rest();

  void Awake() override;

 private:
  enum class Kind { Bool, Float, Trigger };
  struct Param {
    std::string name;
    Kind kind;
    std::function<bool()> getBool;
    std::function<void(bool)> setBool;
    std::function<float()> getFloat;
    std::function<void(float)> setFloat;
    std::function<uint32_t()> count;
    std::function<void()> fire;
    // The copy's last count read; none before the first read.
    int lastCount = -1;
  };
  std::vector<Param> _params;
};

}  // namespace doz::net

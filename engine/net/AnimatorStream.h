#pragma once
// The ready-made animator stream: a template binds named bool and float
// parameters of its animator (a getter and a setter each); the controller
// writes them in order and the copies set what they read.
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace doz::net {

class AnimatorStream : public Component {
 public:
  void AddBool(std::string name, std::function<bool()> get, std::function<void(bool)> set);
  void AddFloat(std::string name, std::function<float()> get, std::function<void(float)> set);
  size_t ParameterCount() const { return _params.size(); }

  void Awake() override;

 private:
  struct Param {
    std::string name;
    bool isBool;
    std::function<bool()> getBool;
    std::function<void(bool)> setBool;
    std::function<float()> getFloat;
    std::function<void(float)> setFloat;
  };
  std::vector<Param> _params;
};

}  // namespace doz::net

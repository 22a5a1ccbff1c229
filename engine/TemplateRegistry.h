/*
 * Stores builder functions under string names and hands them out by lookup; running a builder is
 * left to the caller.
 */
#pragma once
// Named factories of object hierarchies. Network instantiation names them.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace doz {

class App;
class GameObject;

class TemplateRegistry {
 public:
  using Builder = std::function<GameObject&(App&)>;
  // Registering a name again replaces its builder.
  void Register(std::string name, Builder builder) { _builders[std::move(name)] = std::move(builder); }
  bool Has(const std::string& name) const { return _builders.count(name) > 0; }
  // Null for an unknown name. The pointer survives later additions, since map nodes do not move.
  const Builder* Find(const std::string& name) const {
    auto it = _builders.find(name);
    return it == _builders.end() ? nullptr : &it->second;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (auto& [n, b] : _builders) out.push_back(n);
    return out;
  }

 private:
  std::map<std::string, Builder, std::less<>> _builders;
};

}  // namespace doz

#pragma once
// Named factories of object hierarchies. Network instantiation names them,
// and each template says who may create it over the network (SpawnRule): by
// default only the master, as a room object; a player's own character is the
// player's to create, once. Every client refuses a creation against the rule.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace doz {

class App;
class GameObject;

class TemplateRegistry;

// Who may create a template over the network.
struct SpawnRule {
  enum class Kind { Master, Player, Anyone };
  // May this player create it (beyond the kind)? Empty: yes.
  using Allowed = std::function<bool(App&, int32_t player)>;
  Kind kind = Kind::Master;
  bool once = false;  // a player has at most one live copy
  Allowed allowed;
  std::string describe;  // the condition in the refusal line

  // The master creates it, as a room object (the server checks who is master).
  static SpawnRule Master() { return {}; }
  // A player creates its own, once; `allowed` adds a condition ("chosen as the Dozivaduv").
  static SpawnRule PlayerOnce(Allowed allowed = {}, std::string describe = {}) {
    return {Kind::Player, true, std::move(allowed), std::move(describe)};
  }
  // Any player creates as many as it likes, its own or (the master) room objects: tools and tests.
  static SpawnRule Anyone() { return {Kind::Anyone, false, {}, {}}; }
};

class TemplateRegistry {
 public:
  using Builder = std::function<GameObject&(App&)>;
  void Register(std::string name, Builder builder, SpawnRule rule = SpawnRule::Master()) {
    _rules[name] = std::move(rule);
    _builders[std::move(name)] = std::move(builder);
  }
  bool Has(const std::string& name) const { return _builders.count(name) > 0; }
  // The creation rule of a registered template (Master for an unknown one).
  const SpawnRule& RuleOf(const std::string& name) const {
    auto it = _rules.find(name);
    return it == _rules.end() ? _master : it->second;
  }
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
  std::map<std::string, SpawnRule, std::less<>> _rules;
  SpawnRule _master = SpawnRule::Master();
};

}  // namespace doz

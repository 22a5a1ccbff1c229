#include "engine/net/CallBounds.h"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "engine/Mathf.h"
#include "engine/Resources.h"
#include "engine/net/RoomService.h"

namespace doz::net {

namespace {
// The built-in values: what the file ships with.
const std::pair<const char*, float> kDefaults[] = {
    {"maxDamagePerCall", 100.0f},  // the hardest legal hit is about a third of it
    {"maxHealPerCall", 30.0f},     // twice vampirism's share of the hardest hit
    {"maxArmor", 30.0f},           // the armor boost
    {"worldMargin", 20.0f},        // metres around the maze
    {"poseSpeedTolerance", 1.5f},  // times the fastest speed of the character
    {"poseSlack", 3.0f},           // metres a pose may lead by on top of that
    {"respawnReach", 1.5f},        // metres from a cage's respawn point
    {"rescueReach", 12.0f},        // metres between a rescuer and the prisoner, as a lagging copy shows them
    {"pickUpReach", 12.0f},        // metres between a taker and a key or a kit, the same
};
}  // namespace

CallBounds::CallBounds(App& app) : _app(app) {
  for (auto& [key, value] : kDefaults) _values[key] = value;
  auto json = app.Resources().Resolve(kResource) ? app.Resources().LoadJson(kResource) : std::nullopt;
  if (!json || !json->is_object()) {
    app.Log().Error("{} is missing or not an object: the built-in bounds on remote calls apply", kFile);
    return;
  }
  for (auto& [key, value] : kDefaults) {
    auto it = json->find(key);
    if (it == json->end()) {
      app.Log().Error("{}: \"{}\" is missing; {} applies", kFile, key, value);
    } else if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0) {
      app.Log().Error("{}: \"{}\" should be a number of at least 0; {} applies", kFile, key, value);
    } else {
      _values[key] = it->get<float>();
    }
  }
}

CallBounds& CallBounds::Of(App& app) { return app.Services().GetOrEmplace<CallBounds>(app); }

float CallBounds::Get(std::string_view key) const {
  auto it = _values.find(key);
  return it == _values.end() ? 0.0f : it->second;
}

Result<void> CallBounds::Amount(std::string_view what, float value, std::string_view key) const {
  return Range(what, value, 0.0f, Get(key), key);
}

bool CallBounds::Applies() const {
  RoomService* s = RoomService::Find(_app);
  return s && s->InRoom();
}

Result<void> CallBounds::Range(std::string_view what, float value, float low, float high, std::string_view key) const {
  if (!Applies()) return Success();
  if (!std::isfinite(value)) return Failure(fmt::format("{} is not a number", what));
  if (value < low) return Failure(fmt::format("{} {} is below {}", what, value, low));
  if (value > high) return Failure(fmt::format("{} {} is over {} \"{}\" ({})", what, value, kFile, key, high));
  return Success();
}

Result<void> CallBounds::Index(std::string_view what, int64_t index, size_t count) {
  if (index < 0 || static_cast<uint64_t>(index) >= count)
    return Failure(fmt::format("{} {} is outside its table of {}", what, index, count));
  return Success();
}

Result<void> CallBounds::Position(std::string_view what, Vec3 p) const {
  if (!Applies()) return Success();
  if (!Mathf::IsFinite(p)) return Failure(fmt::format("{} is not a number", what));
  if (!_box) return Success();
  float margin = Get("worldMargin");
  for (int i = 0; i < 3; ++i)
    if (p[i] < _box->low[i] - margin || p[i] > _box->high[i] + margin)
      return Failure(fmt::format("{} ({}, {}, {}) is outside the maze by more than {} \"worldMargin\" ({} m)", what,
                                 p.x, p.y, p.z, kFile, margin));
  return Success();
}

void CallBounds::SetWorldBox(Vec3 low, Vec3 high) { _box = Box{glm::min(low, high), glm::max(low, high)}; }

}  // namespace doz::net

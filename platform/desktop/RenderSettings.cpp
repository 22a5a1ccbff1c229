/*
 * Turns the render configuration's JSON into checked values. Load fetches the document and puts
 * its name before any fault; FromJson starts from the struct's defaults, lets the keys that are
 * present overwrite them and then checks the rules that need finished values. The caller gets
 * either a full set of settings or a message.
 */
#include "platform/desktop/RenderSettings.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Resources.h"

namespace doz::desktop {
namespace {

// A missing key leaves `out` as it was, which is how the defaults survive. A fault in a later
// component leaves the earlier ones changed, but FromJson then drops the whole struct.
Result<void> ReadColor(const nlohmann::json& j, const char* key, glm::vec3& out) {
  if (!j.contains(key)) return Success();
  const auto& v = j[key];
  if (!v.is_array() || v.size() != 3) return Failure(std::string("\"") + key + "\" must be 3 numbers in 0..1");
  for (int i = 0; i < 3; ++i) {
    if (!v[static_cast<size_t>(i)].is_number())
      return Failure(std::string("\"") + key + "\" must be 3 numbers in 0..1");
    float c = v[static_cast<size_t>(i)].get<float>();
    if (!std::isfinite(c) || c < 0 || c > 1) return Failure(std::string("\"") + key + "\" must be 3 numbers in 0..1");
    out[i] = c;
  }
  return Success();
}

Result<void> ReadNumber(const nlohmann::json& j, const char* key, float lo, float hi, float& out) {
  if (!j.contains(key)) return Success();
  const auto& v = j[key];
  if (!v.is_number() || !std::isfinite(v.get<float>()) || v.get<float>() < lo || v.get<float>() > hi)
    return Failure(std::string("\"") + key + "\" must be a number in " + std::to_string(lo) + ".." +
                   std::to_string(hi));
  out = v.get<float>();
  return Success();
}

}  // namespace

Result<RenderSettings> RenderSettings::FromJson(const nlohmann::json& json) {
  if (!json.is_object()) return Failure("render: expected an object");
  RenderSettings s;
  // Read as a float so that ReadNumber serves it too: 7.5 passes the 0..16 range there and is
  // refused by the floor test below.
  float maxLights = static_cast<float>(s.maxLights);
  for (auto r :
       {ReadColor(json, "ambient", s.ambient), ReadColor(json, "fogColor", s.fogColor),
        ReadNumber(json, "fogStart", 0, 10000, s.fogStart), ReadNumber(json, "fogEnd", 0, 10000, s.fogEnd),
        ReadNumber(json, "maxLights", 0, 16, maxLights), ReadNumber(json, "overviewPitch", 5, 90, s.overviewPitch)})
    if (!r) return Failure("render: " + r.Error());
  if (maxLights != std::floor(maxLights)) return Failure("render: \"maxLights\" must be a whole number");
  s.maxLights = static_cast<int>(maxLights);
  // Checked after the merge, so a file that gives only a fogStart of 30 fails against the default
  // fogEnd of 30.
  if (s.fogEnd <= s.fogStart) return Failure("render: \"fogEnd\" must be beyond \"fogStart\"");
  return s;
}

Result<RenderSettings> RenderSettings::Load(const Resources& resources, std::string_view name) {
  auto json = resources.LoadJson(name);
  if (!json) return Failure(std::string(name) + ": missing or not JSON");
  auto r = FromJson(*json);
  if (!r) return Failure(std::string(name) + ": " + r.Error());
  return r;
}

}  // namespace doz::desktop

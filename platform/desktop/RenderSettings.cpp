/*
 * Turns a JSON object into RenderSettings, starting from the struct's defaults and overwriting the
 * keys that are present. The small readers share one contract: an absent key is a success that
 * leaves the value alone, while a wrong type or range is a Failure naming the key. FromJson fills
 * a local object, so an error never hands the caller half-read settings. Checks between two fields
 * come after both have been read, and Apply comes last because it copies from the levels.
 */
#include "platform/desktop/RenderSettings.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/KeyValueStore.h"
#include "engine/Resources.h"

namespace doz::desktop {
namespace {

// Components are written as they pass, so a bad third number leaves the first two already changed;
// FromJson drops the whole object in that case.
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

// Both bounds are inclusive, and out is written only after the tests pass.
Result<void> ReadNumber(const nlohmann::json& j, const char* key, float lo, float hi, float& out) {
  if (!j.contains(key)) return Success();
  const auto& v = j[key];
  if (!v.is_number() || !std::isfinite(v.get<float>()) || v.get<float>() < lo || v.get<float>() > hi)
    return Failure(std::string("\"") + key + "\" must be a number in " + std::to_string(lo) + ".." +
                   std::to_string(hi));
  out = v.get<float>();
  return Success();
}

Result<void> ReadWhole(const nlohmann::json& j, const char* key, int lo, int hi, int& out) {
  // Seeded with the current value, so an absent key comes back unchanged. A float holds whole
  // numbers exactly far beyond 4096, the largest bound used here; 512.0 is accepted, 512.5 is not.
  float f = static_cast<float>(out);
  if (auto r = ReadNumber(j, key, static_cast<float>(lo), static_cast<float>(hi), f); !r) return r;
  if (f != std::floor(f)) return Failure(std::string("\"") + key + "\" must be a whole number");
  out = static_cast<int>(f);
  return Success();
}

Result<void> ReadBool(const nlohmann::json& j, const char* key, bool& out) {
  if (!j.contains(key)) return Success();
  if (!j[key].is_boolean()) return Failure(std::string("\"") + key + "\" must be true or false");
  out = j[key].get<bool>();
  return Success();
}

Result<void> ReadLevel(const nlohmann::json& j, QualityLevel& q) {
  if (!j.is_object()) return Failure("expected an object");
  // The readers all run, in order, before the loop looks at a result, so the first failure in the
  // list is reported even though later fields may already be set. The limits of 16 lights and 4
  // shadow lights match array sizes in the lit shader; raise them together.
  for (auto r : {ReadNumber(j, "renderScale", 0.25f, 2, q.renderScale), ReadWhole(j, "maxLights", 0, 16, q.maxLights),
                 ReadWhole(j, "shadowLights", 0, 4, q.shadowLights), ReadWhole(j, "shadowSize", 64, 4096, q.shadowSize),
                 ReadBool(j, "softShadows", q.softShadows), ReadBool(j, "textures", q.textures)})
    if (!r) return r;
  // Compared after merging with the defaults: setting only "maxLights" to 0 for the low level
  // fails, because its default of 1 shadow light remains.
  if (q.shadowLights > q.maxLights) return Failure("\"shadowLights\" must not exceed \"maxLights\"");
  // A power of two shares no bit with the number below it: 1024 & 1023 is 0, but 768 & 767 is 512.
  if ((q.shadowSize & (q.shadowSize - 1)) != 0) return Failure("\"shadowSize\" must be a power of two");
  return Success();
}

}  // namespace

void RenderSettings::Apply(RenderQuality q) {
  quality = q;
  // Level() reads quality, so that must be set first. maxLights is a copy: editing levels later
  // does not reach it until Apply runs again.
  maxLights = Level().maxLights;
}

Result<RenderSettings> RenderSettings::FromJson(const nlohmann::json& json) {
  if (!json.is_object()) return Failure("render: expected an object");
  RenderSettings s;
  for (auto r :
       {ReadColor(json, "ambient", s.ambient), ReadColor(json, "fogColor", s.fogColor),
        ReadNumber(json, "fogStart", 0, 10000, s.fogStart), ReadNumber(json, "fogEnd", 0, 10000, s.fogEnd),
        ReadNumber(json, "overviewPitch", 5, 90, s.overviewPitch), ReadNumber(json, "exposure", 0.05f, 20, s.exposure),
        ReadNumber(json, "gamma", 0.5f, 3, s.gamma), ReadNumber(json, "vignette", 0, 1, s.vignette),
        ReadNumber(json, "grain", 0, 1, s.grain), ReadNumber(json, "shadowBias", 0, 0.1f, s.shadowBias)})
    if (!r) return Failure("render: " + r.Error());
  // Defaults count here too: a "fogStart" of 40 on its own fails against the default fogEnd of 30.
  if (s.fogEnd <= s.fogStart) return Failure("render: \"fogEnd\" must be beyond \"fogStart\"");
  if (json.contains("lamps")) {
    const auto& l = json["lamps"];
    if (!l.is_object()) return Failure("render: \"lamps\" must be an object");
    for (auto r : {ReadNumber(l, "darkRoomShare", 0, 1, s.lamps.darkRoomShare),
                   ReadNumber(l, "flickerShare", 0, 1, s.lamps.flickerShare),
                   ReadNumber(l, "flickerSpeed", 0.1f, 60, s.lamps.flickerSpeed)})
      if (!r) return Failure("render: lamps: " + r.Error());
    if (l.contains("alwaysLit")) {
      if (!l["alwaysLit"].is_array()) return Failure("render: lamps: \"alwaysLit\" must be a list of room names");
      for (const auto& n : l["alwaysLit"]) {
        if (!n.is_string()) return Failure("render: lamps: \"alwaysLit\" must be a list of room names");
        s.lamps.alwaysLit.push_back(n.get<std::string>());
      }
    }
  }
  if (json.contains("quality")) {
    const auto& q = json["quality"];
    if (!q.is_object()) return Failure("render: \"quality\" must be an object of low, medium, high");
    // One index picks both the name and the slot in levels, so the enum and the array must keep
    // the same order. Names other than these three are ignored.
    for (int i = 0; i < 3; ++i) {
      const char* name = RenderQualityName(static_cast<RenderQuality>(i));
      if (!q.contains(name)) continue;
      if (auto r = ReadLevel(q[name], s.levels[static_cast<size_t>(i)]); !r)
        return Failure(std::string("render: quality ") + name + ": " + r.Error());
    }
  }
  // Run after the levels are read, so maxLights takes a medium count given in the JSON rather than
  // the default.
  s.Apply(RenderQuality::Medium);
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

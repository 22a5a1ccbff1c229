/*
 * Turns a JSON object into a PlayerTuning, starting from the struct's defaults and overwriting
 * only the values the object holds. Load fetches the object through Resources and hands it to
 * FromJson, which takes the sections in turn: controller, footsteps, hitIndicator, camera, then
 * the tag list. Numbers pass through ReadNumber, which checks type and range before storing. The
 * first bad value ends the read with a Failure, so a caller gets either a complete tuning or a
 * message.
 */
#include "player/PlayerTuning.h"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "common/Types.h"
#include "engine/Resources.h"

namespace doz {

namespace {

enum class Range { Positive, NonNegative, Any };

// A number member of a section, when present: finite and in range.
Result<void> ReadNumber(const nlohmann::json& section, const std::string& where, const char* key, float& out,
                        Range range = Range::Positive) {
  // An absent key counts as success and leaves `out` untouched, which is how the default survives.
  if (!section.contains(key)) return Success();
  const auto& j = section[key];
  // A value of the wrong type becomes NAN, so the isfinite test below refuses it along with the
  // out-of-range numbers.
  double v = j.is_number() ? j.get<double>() : NAN;
  bool ok = std::isfinite(v) && std::fabs(v) <= kConfigNumberLimit &&
            (range == Range::Any || (range == Range::Positive ? v > 0 : v >= 0));
  if (!ok)
    return Failure(fmt::format("{}.{} is {}: it must be a number in {}", where, key, j.dump(),
                               range == Range::Positive      ? fmt::format("(0, {}]", kConfigNumberLimit)
                               : range == Range::NonNegative ? fmt::format("[0, {}]", kConfigNumberLimit)
                                                             : fmt::format("[-{0}, {0}]", kConfigNumberLimit)));
  out = static_cast<float>(v);
  return Success();
}

// Matches the exact name by trying the enum values from 0 up to Vents. A surface numbered after
// Vents would not be found, so the loop's bound must move if one is added.
std::optional<FootstepSurfaceType> ParseSurface(std::string_view name) {
  for (int i = 0; i <= static_cast<int>(FootstepSurfaceType::Vents); ++i)
    if (FootstepSurfaceTypeName(static_cast<FootstepSurfaceType>(i)) == name)
      return static_cast<FootstepSurfaceType>(i);
  return std::nullopt;
}

}  // namespace

Result<PlayerTuning> PlayerTuning::FromJson(const nlohmann::json& json, std::string_view source) {
  std::string file(source);
  if (!json.is_object()) return Failure(file + ": expected an object");
  PlayerTuning t;
  // Yields a pointer into `json`, or to a shared empty object when the section is absent, so the
  // reads that follow need no special case. The empty object is static because its address
  // outlives the call.
  auto section = [&](const char* name) -> Result<const nlohmann::json*> {
    static const nlohmann::json kEmpty = nlohmann::json::object();
    if (!json.contains(name)) return &kEmpty;
    if (!json[name].is_object()) return Failure(file + ": \"" + name + "\" must be an object");
    return &json[name];
  };
// The `return` leaves FromJson itself. `#sec` puts the variable's name into the message: a
// runSpeed of 0 from "config/player" starts "config/player: controller.runSpeed is 0".
#define DOZ_READ(sec, key, field, ...)                                                           \
  if (auto r = ReadNumber(**sec, file + ": " + #sec, key, field __VA_OPT__(, ) __VA_ARGS__); !r) \
    return Failure(r.Error());

  // The capsule check at the end of this section compares the final values, given or default. A
  // file that sets only capsuleRadius to 1 is refused, because the default height 1.8 is less than
  // 2.
  auto controller = section("controller");
  if (!controller) return Failure(controller.Error());
  DOZ_READ(controller, "runSpeed", t.runSpeed)
  DOZ_READ(controller, "sprintSpeed", t.sprintSpeed)
  DOZ_READ(controller, "slowDownSpeed", t.slowDownSpeed)
  DOZ_READ(controller, "rotSpeed", t.rotSpeed)
  DOZ_READ(controller, "jumpTime", t.jumpTime)
  DOZ_READ(controller, "jumpHeight", t.jumpHeight)
  DOZ_READ(controller, "unfreezeTime", t.unfreezeTime)
  DOZ_READ(controller, "markedDisplacementRangeMax", t.markedDisplacementRangeMax, Range::NonNegative)
  DOZ_READ(controller, "markedDisplacementPeriod", t.markedDisplacementPeriod)
  DOZ_READ(controller, "armorBoost", t.armorBoost)
  DOZ_READ(controller, "deathForce", t.deathForce, Range::NonNegative)
  DOZ_READ(controller, "maxHp", t.maxHp)
  DOZ_READ(controller, "capsuleRadius", t.capsuleRadius)
  DOZ_READ(controller, "capsuleHeight", t.capsuleHeight)
  if (t.capsuleHeight < 2 * t.capsuleRadius)
    return Failure(file + ": controller.capsuleHeight must be at least twice capsuleRadius");

  auto footsteps = section("footsteps");
  if (!footsteps) return Failure(footsteps.Error());
  DOZ_READ(footsteps, "stepLength", t.footsteps.stepLength)
  DOZ_READ(footsteps, "rayLength", t.footsteps.rayLength)
  if ((*footsteps)->contains("sounds")) {
    const auto& sounds = (**footsteps)["sounds"];
    if (!sounds.is_object()) return Failure(file + ": footsteps.sounds must map surface names to clip lists");
    for (auto& [name, clips] : sounds.items()) {
      auto type = ParseSurface(name);
      if (!type) return Failure(file + ": footsteps.sounds." + name + " is not a surface type");
      // An empty list is refused, so a surface present in the map has at least one clip; a surface
      // the file omits gets no entry.
      if (!clips.is_array() || clips.empty()) return Failure(file + ": footsteps.sounds." + name + " must list clips");
      for (const auto& c : clips) {
        if (!c.is_string() || c.get<std::string>().empty())
          return Failure(file + ": footsteps.sounds." + name + " must list clip names");
        t.footsteps.sounds[*type].push_back(c.get<std::string>());
      }
    }
  }

  auto hit = section("hitIndicator");
  if (!hit) return Failure(hit.Error());
  DOZ_READ(hit, "showTime", t.hitIndicator.showTime)
  if ((*hit)->contains("color")) {
    const auto& c = (**hit)["color"];
    // The size is tested before any element is indexed, and `ok` in the loop condition stops at
    // the first bad component.
    bool ok = c.is_array() && c.size() == 3;
    for (size_t i = 0; ok && i < 3; ++i) {
      ok = c[i].is_number() && c[i].get<float>() >= 0 && c[i].get<float>() <= 1;
      if (ok) t.hitIndicator.color[i] = c[i].get<float>();
    }
    if (!ok) return Failure(file + ": hitIndicator.color must be 3 numbers in 0..1");
  }

  auto camera = section("camera");
  if (!camera) return Failure(camera.Error());
  // The pivot limits may be negative, and equal limits pass. They too are compared after defaults
  // apply: a minimumPivot of 40 alone fails against the default maximum of 35.
  DOZ_READ(camera, "distance", t.camera.distance)
  DOZ_READ(camera, "pivotHeight", t.camera.pivotHeight, Range::NonNegative)
  DOZ_READ(camera, "horizontalOffset", t.camera.horizontalOffset, Range::Any)
  DOZ_READ(camera, "followSpeed", t.camera.followSpeed)
  DOZ_READ(camera, "lookSpeed", t.camera.lookSpeed)
  DOZ_READ(camera, "pivotSpeed", t.camera.pivotSpeed)
  DOZ_READ(camera, "minimumPivot", t.camera.minimumPivot, Range::Any)
  DOZ_READ(camera, "maximumPivot", t.camera.maximumPivot, Range::Any)
  if (t.camera.minimumPivot > t.camera.maximumPivot)
    return Failure(file + ": camera.minimumPivot must not exceed camera.maximumPivot");
#undef DOZ_READ

  if (json.contains("weaponTargetTags")) {
    const auto& tags = json["weaponTargetTags"];
    if (!tags.is_array()) return Failure(file + ": weaponTargetTags must be a list of tags");
    // The file's list replaces the default "Enemy" rather than adding to it, so an empty list
    // leaves no tags.
    t.weaponTargetTags.clear();
    for (const auto& tag : tags) {
      if (!tag.is_string() || tag.get<std::string>().empty())
        return Failure(file + ": weaponTargetTags must be a list of tags");
      t.weaponTargetTags.push_back(tag.get<std::string>());
    }
  }
  return t;
}

Result<PlayerTuning> PlayerTuning::Load(const Resources& resources, std::string_view name) {
  auto json = resources.LoadJson(name);
  if (!json) return Failure(std::string(name) + ": missing or not JSON");
  return FromJson(*json, name);
}

}  // namespace doz

/*
 * Turns the rules JSON into a MatchTuning and keeps one copy per app. Of is the usual way in: on
 * its first call it runs Load, which reads the resource and passes the document to FromJson, and
 * the outcome is stored among the app's services for later calls. FromJson starts from the
 * struct's defaults and lets a small reader overwrite the values that are present. The first bad
 * value ends the reading with an error, so a caller gets a complete tuning or none.
 */
#include "session/MatchTuning.h"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/App.h"
#include "engine/Resources.h"

namespace doz {

namespace {

// Checks one value at a time and carries the source name for its messages. A key that is absent
// counts as success and leaves the output as it was, which is how the defaults survive a partial
// file.
struct Reader {
  std::string file;

  Result<const nlohmann::json*> Section(const nlohmann::json& json, const char* name) const {
    // Static because a pointer to it is returned. A missing section reads as an empty object, so
    // its keys all fall back to their defaults.
    static const nlohmann::json kEmpty = nlohmann::json::object();
    if (!json.contains(name)) return &kEmpty;
    if (!json[name].is_object()) return Failure(fmt::format("{}: \"{}\" must be an object", file, name));
    return &json[name];
  }
  // A present number must be finite and at least `min` (above it when `strict`).
  Result<void> Number(const nlohmann::json& s, const std::string& where, const char* key, float& out, float min,
                      bool strict) const {
    if (!s.contains(key)) return Success();
    const auto& j = s[key];
    // Anything that isn't a number becomes NaN, so the finite check below refuses it together with
    // real non-finite values.
    double v = j.is_number() ? j.get<double>() : NAN;
    // With min 0, a strict key refuses 0 and a non-strict one accepts it. The upper limit is
    // tested on the double, before the value is narrowed to float.
    if (!std::isfinite(v) || (strict ? v <= min : v < min) || v > kConfigNumberLimit)
      return Failure(fmt::format("{}: {}{} is {}: it must be a number in {}{}, {}]", file, where, key, j.dump(),
                                 strict ? "(" : "[", min, kConfigNumberLimit));
    out = static_cast<float>(v);
    return Success();
  }
  // Only JSON integers pass: 100 is taken, 100.0 and "100" are refused. The range is checked in 64
  // bits, so the narrowing to int32_t can't overflow.
  Result<void> Points(const nlohmann::json& s, const char* key, int32_t& out) const {
    if (!s.contains(key)) return Success();
    const auto& j = s[key];
    // Score notices need positive values.
    if (!j.is_number_integer() || j.get<int64_t>() <= 0 || j.get<int64_t>() > 1'000'000)
      return Failure(fmt::format("{}: points.{} must be a whole number from 1 to 1000000", file, key));
    out = j.get<int32_t>();
    return Success();
  }
  Result<void> Vector(const nlohmann::json& s, const std::string& where, const char* key, Vec3& out) const {
    if (!s.contains(key)) return Success();
    const auto& j = s[key];
    if (!j.is_array() || j.size() != 3)
      return Failure(fmt::format("{}: {}{} must be an array of three numbers", file, where, key));
    // Filled aside first, so a bad third component doesn't leave the output half overwritten.
    Vec3 v;
    for (int i = 0; i < 3; ++i) {
      double x = j[i].is_number() ? j[i].get<double>() : NAN;
      if (!std::isfinite(x))
        return Failure(fmt::format("{}: {}{} must be an array of three numbers", file, where, key));
      v[i] = static_cast<float>(x);
    }
    out = v;
    return Success();
  }
};

// Returns from the calling function on failure. The error is wrapped anew because the checks give
// Result<void> while FromJson returns Result<MatchTuning>.
#define DOZ_TRY(expr) \
  if (auto r_ = (expr); !r_) return Failure(r_.Error());

}  // namespace

Result<MatchTuning> MatchTuning::FromJson(const nlohmann::json& json, std::string_view source) {
  Reader r{std::string(source)};
  if (!json.is_object()) return Failure(r.file + ": expected an object");
  MatchTuning t;

  // Section gives a Result holding a pointer, hence the double dereference below: one for the
  // Result, one for the pointer.
  auto points = r.Section(json, "points");
  if (!points) return Failure(points.Error());
  DOZ_TRY(r.Points(**points, "itemSet", t.points.itemSet));
  DOZ_TRY(r.Points(**points, "zombieKill", t.points.zombieKill));
  DOZ_TRY(r.Points(**points, "dovedozozHit", t.points.dovedozozHit));
  DOZ_TRY(r.Points(**points, "allyReleased", t.points.allyReleased));
  DOZ_TRY(r.Points(**points, "getLift", t.points.getLift));
  DOZ_TRY(r.Points(**points, "dovedozozWin", t.points.dovedozozWin));
  DOZ_TRY(r.Points(**points, "playerKilled", t.points.playerKilled));
  // The doubled offer never pays less than the plain one.
  DOZ_TRY(r.Number(json, "", "_doubleRewardMulti", t.doubleRewardMulti, 1.0f, false));

  auto lift = r.Section(json, "lift");
  if (!lift) return Failure(lift.Error());
  DOZ_TRY(r.Number(**lift, "lift.", "waitingTime", t.lift.waitingTime, 0, true));
  DOZ_TRY(r.Number(**lift, "lift.", "moveTime", t.lift.moveTime, 0, true));
  DOZ_TRY(r.Number(**lift, "lift.", "moveSpeed", t.lift.moveSpeed, 0, false));
  DOZ_TRY(r.Number(**lift, "lift.", "blinkPeriod", t.lift.blinkPeriod, 0, true));

  auto cage = r.Section(json, "cage");
  if (!cage) return Failure(cage.Error());
  DOZ_TRY(r.Number(**cage, "cage.", "releaseTime", t.cage.releaseTime, 0, true));
  DOZ_TRY(r.Number(**cage, "cage.", "buttonBoostPercent", t.cage.buttonBoostPercent, 0, false));
  // Number takes only a lower bound besides the common limit, so the upper bound of 1 needs its
  // own test. Exactly 1 passes.
  if (t.cage.buttonBoostPercent > 1) return Failure(r.file + ": cage.buttonBoostPercent must be at most 1");
  DOZ_TRY(r.Number(**cage, "cage.", "buttonShowTime", t.cage.buttonShowTime, 0, true));
  DOZ_TRY(r.Number(**cage, "cage.", "showButtonsDelayIfKey", t.cage.showButtonsDelayIfKey, 0, false));
  DOZ_TRY(r.Number(**cage, "cage.", "tapAnimTime", t.cage.tapAnimTime, 0, true));
  DOZ_TRY(r.Number(**cage, "cage.", "buttonScaleSpeed", t.cage.buttonScaleSpeed, 0, false));
  DOZ_TRY(r.Number(**cage, "cage.", "lightScaleSpeed", t.cage.lightScaleSpeed, 0, false));

  auto traps = r.Section(json, "traps");
  if (!traps) return Failure(traps.Error());
  DOZ_TRY(r.Number(**traps, "traps.", "freezerCoolDown", t.traps.freezerCoolDown, 0, false));
  DOZ_TRY(r.Number(**traps, "traps.", "freezerSteamTime", t.traps.freezerSteamTime, 0, true));
  // Vectors have no range check: negative and zero components are accepted as long as they are
  // finite numbers.
  DOZ_TRY(r.Vector(**traps, "traps.", "spikesForce", t.traps.spikesForce));
  DOZ_TRY(r.Vector(**traps, "traps.", "spinnerDegreesPerSecond", t.traps.spinnerDegreesPerSecond));

  auto door = r.Section(json, "door");
  if (!door) return Failure(door.Error());
  DOZ_TRY(r.Number(**door, "door.", "animTime", t.door.animTime, 0, true));
  DOZ_TRY(r.Number(**door, "door.", "rotationAmount", t.door.rotationAmount, 0, true));
  return t;
}

Result<MatchTuning> MatchTuning::Load(const Resources& resources) {
  auto json = resources.LoadJson(ResourceName);
  if (!json) return Failure(fmt::format("{}: missing or not valid JSON", ResourceName));
  return FromJson(*json, ResourceName);
}

const MatchTuning& MatchTuning::Of(App& app) {
  struct Loaded {
    MatchTuning tuning;
  };
  // The local type serves as the key in the services, so this copy is reachable only through this
  // function.
  if (Loaded* l = app.Services().Find<Loaded>()) return l->tuning;
  auto r = Load(app.Resources());
  if (!r) app.Log().Error("{}; the match rules keep their default numbers", r.Error());
  // A failed load is stored too, so the error is logged once and the file isn't tried again. The
  // defaults then replace the whole file: a valid itemSet of 150 is dropped as well if
  // lift.moveTime is 0.
  return app.Services().Emplace<Loaded>(Loaded{r ? *r : MatchTuning{}}).tuning;
}

}  // namespace doz

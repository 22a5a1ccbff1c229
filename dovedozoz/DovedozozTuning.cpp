/*
 * Builds a DovedozozTuning from JSON, section by section, and gives back either the whole set or
 * the first failure. Load fetches the document and hands it to FromJson with its name, which the
 * messages carry. Each Enter selects the section for the reads after it, so a read has to stay
 * below its own Enter.
 */
#include "dovedozoz/DovedozozTuning.h"

#include <nlohmann/json.hpp>

#include "enemies/TuningReader.h"
#include "engine/Resources.h"

namespace doz {

// Returns from the calling function on failure; r_ lives inside the if, so the macro can be
// repeated in one scope.
#define DOZ_TRY(expr) \
  if (auto r_ = (expr); !r_) return Failure(r_.Error())

Result<DovedozozTuning> DovedozozTuning::FromJson(const nlohmann::json& json, std::string_view source) {
  TuningReader in(json, std::string(source));
  DovedozozTuning t;
  using R = TuningRange;
  DOZ_TRY(in.Enter("controller"));
  DOZ_TRY(in.Number("runSpeed", t.runSpeed));
  DOZ_TRY(in.Number("ghostSpeed", t.ghostSpeed));
  DOZ_TRY(in.Number("rotSpeed", t.rotSpeed));
  DOZ_TRY(in.Number("maxHp", t.maxHp));
  DOZ_TRY(in.Number("armorBoost", t.armorBoost));
  DOZ_TRY(in.Number("capsuleRadius", t.capsuleRadius));
  DOZ_TRY(in.Number("capsuleHeight", t.capsuleHeight));
  // Two end caps of one radius each have to fit: radius 0.5 needs height 1, and the default 2.4
  // passes. Checked after both reads, so a file that sets just the radius to 1.3 is refused, as
  // that needs 2.6.
  if (t.capsuleHeight < 2 * t.capsuleRadius)
    return Failure(in.File() + ": controller.capsuleHeight must be at least twice capsuleRadius");
  DOZ_TRY(in.Number("hunterAreaRadius", t.hunterAreaRadius));
  DOZ_TRY(in.Number("doorTriggerRadius", t.doorTriggerRadius));

  DOZ_TRY(in.Enter("aoe"));
  DOZ_TRY(in.Number("cooldown", t.aoeCooldown, R::NonNegative));
  DOZ_TRY(in.Number("castTime", t.aoeCastTime, R::NonNegative));
  DOZ_TRY(in.Number("attackDurationSec", t.aoeAttackDurationSec, R::NonNegative));
  DOZ_TRY(in.Number("freezeTriggerHideDelay", t.freezeTriggerHideDelay));
  DOZ_TRY(in.Number("radius", t.aoeRadius));

  DOZ_TRY(in.Enter("attack"));
  DOZ_TRY(in.Number("cooldown", t.attackCooldown));
  DOZ_TRY(in.Number("damage", t.attackDamage));
  DOZ_TRY(in.Number("distanceMax", t.attackDistanceMax));
  DOZ_TRY(in.Text("aimTargetTag", t.aimTargetTag));
  DOZ_TRY(in.Number("fieldOfView", t.fieldOfView));
  // The tangent of half the angle grows without bound towards 180.
  if (t.fieldOfView >= 180) return Failure(in.File() + ": attack.fieldOfView must be below 180");

  DOZ_TRY(in.Enter("ghost"));
  DOZ_TRY(in.Number("minRespawnDistance", t.minRespawnDistance, R::NonNegative));
  DOZ_TRY(in.Number("respawnCooldown", t.respawnCooldown));
  DOZ_TRY(in.Number("hideCooldown", t.hideCooldown));
  DOZ_TRY(in.Number("visibilityDelay", t.visibilityDelay));

  DOZ_TRY(in.Enter("sight"));
  DOZ_TRY(in.Number("detectionDistance", t.detectionDistance));
  DOZ_TRY(in.Number("eyeHeight", t.eyeHeight));
  return t;
}

#undef DOZ_TRY

Result<DovedozozTuning> DovedozozTuning::Load(const Resources& resources, std::string_view name) {
  auto json = resources.LoadJson(name);
  if (!json) return Failure(std::string(name) + ": missing or not JSON");
  return FromJson(*json, name);
}

}  // namespace doz

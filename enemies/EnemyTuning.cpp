/*
 * Turns the enemies' JSON into an EnemyTuning. Load fetches the document by name and hands it to
 * FromJson, which walks it with one reader, section by section; Enter comes before the reads that
 * belong to its section. The first failure ends the parse, and the partly filled tuning is dropped
 * with it, so a caller gets a complete set of values or an error.
 */
#include "enemies/EnemyTuning.h"

#include <nlohmann/json.hpp>

#include "enemies/TuningReader.h"
#include "engine/Resources.h"

namespace doz {

// The return leaves the calling function itself, which a helper function could not do. Declaring
// r_ inside the if keeps it local to each use, so the macro can be repeated in one body.
#define DOZ_TRY(expr) \
  if (auto r_ = (expr); !r_) return Failure(r_.Error())

Result<EnemyTuning> EnemyTuning::FromJson(const nlohmann::json& json, std::string_view source) {
  TuningReader in(json, std::string(source));
  EnemyTuning t;
  using R = TuningRange;

  ZombieTuning& z = t.zombie;
  DOZ_TRY(in.Enter("zombie"));
  DOZ_TRY(in.Number("maxHp", z.maxHp));
  DOZ_TRY(in.Number("viewAngle", z.viewAngle, R::NonNegative));
  // NonNegative sets just the lower bound, so the upper one is tested here: 180 passes, 181 is
  // refused.
  if (z.viewAngle > 180) return Failure(in.File() + ": zombie.viewAngle must be at most 180");
  DOZ_TRY(in.Number("detectionDistance", z.detectionDistance));
  DOZ_TRY(in.Number("blindDetectionDistance", z.blindDetectionDistance, R::NonNegative));
  DOZ_TRY(in.Number("eyeHeight", z.eyeHeight));
  DOZ_TRY(in.Number("walkSpeed", z.walkSpeed));
  DOZ_TRY(in.Number("runSpeed", z.runSpeed));
  DOZ_TRY(in.Number("stoppingDistance", z.stoppingDistance, R::NonNegative));
  DOZ_TRY(in.Number("agentRadius", z.agentRadius));
  DOZ_TRY(in.Number("agentHeight", z.agentHeight));
  DOZ_TRY(in.Number("damage", z.damage));
  DOZ_TRY(in.Number("attackDelay", z.attackDelay));
  DOZ_TRY(in.Number("attackDistance", z.attackDistance));
  DOZ_TRY(in.Number("triggerDuration", z.triggerDuration));
  DOZ_TRY(in.Number("strikeTime", z.strikeTime, R::NonNegative));
  // Compares the final values, defaults included, so it must follow both reads. A file that sets
  // just attackDelay to 0.3 is refused, because strikeTime keeps its default of 0.35.
  if (z.strikeTime >= z.attackDelay)
    return Failure(in.File() + ": zombie.strikeTime must be shorter than zombie.attackDelay");
  DOZ_TRY(in.Number("recoveryTime", z.recoveryTime, R::NonNegative));
  DOZ_TRY(in.Number("deathDestroyDelay", z.deathDestroyDelay, R::NonNegative));
  DOZ_TRY(in.Number("ambientDelay", z.ambientDelay));
  DOZ_TRY(in.Number("ambientPlayChance", z.ambientPlayChance, R::UnitInterval));
  DOZ_TRY(in.Texts("targetTags", z.targetTags));

  HunterTuning& h = t.hunter;
  DOZ_TRY(in.Enter("hunter"));
  DOZ_TRY(in.Number("detectionDistance", h.detectionDistance));
  DOZ_TRY(in.Number("eyeHeight", h.eyeHeight));
  DOZ_TRY(in.Number("walkSpeed", h.walkSpeed));
  DOZ_TRY(in.Number("runSpeed", h.runSpeed));
  DOZ_TRY(in.Number("maxHp", h.maxHp));
  DOZ_TRY(in.Flag("startIdle", h.startIdle));
  DOZ_TRY(in.Flag("isActivated", h.isActivated));

  HeadTuning& hd = t.head;
  DOZ_TRY(in.Enter("head"));
  DOZ_TRY(in.Number("catchDistance", hd.catchDistance));
  DOZ_TRY(in.Number("attackSpeed", hd.attackSpeed));
  DOZ_TRY(in.Number("radius", hd.radius));
  DOZ_TRY(in.Number("collisionDetectorSizeRatio", hd.collisionDetectorSizeRatio));
  DOZ_TRY(in.Number("openAngle", hd.openAngle, R::Any));
  DOZ_TRY(in.Number("swingPeriod", hd.swingPeriod));
  DOZ_TRY(in.Vector("swingAxis", hd.swingAxis));
  DOZ_TRY(in.Curve("horizontalCurve", hd.horizontalCurve));
  DOZ_TRY(in.Curve("verticalCurve", hd.verticalCurve));
  return t;
}

#undef DOZ_TRY

Result<EnemyTuning> EnemyTuning::Load(const Resources& resources, std::string_view name) {
  auto json = resources.LoadJson(name);
  if (!json) return Failure(std::string(name) + ": missing or not JSON");
  // The resource name goes along as the source, so messages from FromJson name the same file.
  return FromJson(*json, name);
}

}  // namespace doz

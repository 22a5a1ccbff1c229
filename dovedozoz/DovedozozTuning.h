#pragma once
// The Dozivaduv's tuning, read from "config/dovedozoz": movement, the body,
// the area attack, the head attack and its crosshair, the ghost and
// visibility rules and its sight. A missing value keeps its default; a bad one
// is refused with a message naming the file and the value.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "common/Result.h"

namespace doz {

class Resources;

struct DovedozozTuning {
  // Movement and the body.
  float runSpeed = 10;
  float ghostSpeed = 20;
  float rotSpeed = 10;
  float maxHp = 300;
  float armorBoost = 30;
  float capsuleRadius = 0.5f;
  float capsuleHeight = 2.4f;
  float hunterAreaRadius = 8;
  float doorTriggerRadius = 1;
  // The area attack.
  float aoeCooldown = 8;
  float aoeCastTime = 1.5f;
  float aoeAttackDurationSec = 1;
  float freezeTriggerHideDelay = 0.5f;
  float aoeRadius = 5;
  // The head attack.
  float attackCooldown = 3;
  float attackDamage = 25;
  float attackDistanceMax = 12;
  std::string aimTargetTag = "AimTarget";
  float fieldOfView = 60;
  // Ghost form and visibility.
  float minRespawnDistance = 8;
  float respawnCooldown = 10;
  float hideCooldown = 10;
  float visibilityDelay = 5;
  // Sight.
  float detectionDistance = 20;
  float eyeHeight = 2.2f;

  static Result<DovedozozTuning> FromJson(const nlohmann::json& json, std::string_view source);
  static Result<DovedozozTuning> Load(const Resources& resources, std::string_view name = "config/dovedozoz");
};

}  // namespace doz

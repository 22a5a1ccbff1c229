#pragma once
// The enemies' tuning, read from "config/enemies": the zombie (sight, speeds,
// strike, recovery, death, groans), the hunter's sight and the spring head
// that the hunter and the Dozivaduv share. (The zombie spawn rule is the
// zombie manager's, in "config/zombies".) A missing value keeps its default; a
// bad one is refused with a message naming the file and the value.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/Result.h"
#include "common/Types.h"

namespace doz {

class Resources;

struct ZombieTuning {
  float maxHp = 60;
  float viewAngle = 60;
  float detectionDistance = 12;
  float blindDetectionDistance = 2;
  float eyeHeight = 1.6f;
  float walkSpeed = 1.5f;
  float runSpeed = 4;
  float stoppingDistance = 0.3f;
  float agentRadius = 0.35f;
  float agentHeight = 1.8f;
  float damage = 15;
  float attackDelay = 1.2f;
  float attackDistance = 1.6f;
  float triggerDuration = 0.3f;
  // When in the strike animation the blow lands.
  float strikeTime = 0.35f;
  float recoveryTime = 0.6f;
  float deathDestroyDelay = 5;
  float ambientDelay = 8;
  float ambientPlayChance = 0.5f;
  std::vector<std::string> targetTags = {"Player"};
};

struct HunterTuning {
  float detectionDistance = 20;
  float eyeHeight = 2.2f;
  float walkSpeed = 1.5f;
  float runSpeed = 4;
  float maxHp = 300;
  bool startIdle = false;
  bool isActivated = false;
};

struct HeadTuning {
  float catchDistance = 0.5f;
  float attackSpeed = 16;
  float radius = 0.3f;
  float collisionDetectorSizeRatio = 0.8f;
  float openAngle = 35;
  float swingPeriod = 1.2f;
  Vec3 swingAxis{0.12f, 0.08f, 0.0f};
  std::vector<std::pair<float, float>> horizontalCurve = {{0, 0}, {0.5f, 1}, {1, 0}};
  std::vector<std::pair<float, float>> verticalCurve = {{0, 0}, {0.25f, 1}, {0.5f, 0}, {0.75f, 1}, {1, 0}};
};

struct EnemyTuning {
  ZombieTuning zombie;
  HunterTuning hunter;
  HeadTuning head;

  static Result<EnemyTuning> FromJson(const nlohmann::json& json, std::string_view source);
  static Result<EnemyTuning> Load(const Resources& resources, std::string_view name = "config/enemies");
};

}  // namespace doz

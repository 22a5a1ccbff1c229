#pragma once
// The match rules' numbers: point values, the doubled-reward factor, the lift's
// timings, the cage release game, the traps and the doors. Read from
// "config/rules" and checked at load; a fault names the file and the key.
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "common/Result.h"
#include "common/Types.h"
#include "engine/Mathf.h"

namespace doz {

class App;
class Resources;

struct MatchPoints {
  int32_t itemSet = 100;
  int32_t zombieKill = 20;
  int32_t dovedozozHit = 10;
  int32_t allyReleased = 50;
  int32_t getLift = 200;
  int32_t dovedozozWin = 300;
  int32_t playerKilled = 60;
};

struct LiftTuning {
  float waitingTime = 30;
  float moveTime = 6;
  float moveSpeed = 2;
  float blinkPeriod = 0.4f;
};

struct CageTuning {
  float releaseTime = 40;
  float buttonBoostPercent = 0.05f;
  float buttonShowTime = 2;
  float showButtonsDelayIfKey = 3;
  float tapAnimTime = 0.15f;
  float buttonScaleSpeed = 2;
  float lightScaleSpeed = 4;
};

struct TrapTuning {
  float freezerCoolDown = 3;
  float freezerSteamTime = 3;
  Vec3 spikesForce{0, 8, 0};
  Vec3 spinnerDegreesPerSecond{0, 120, 0};
};

struct DoorTuning {
  float animTime = 0.5f;
  float rotationAmount = 90;
};

struct MatchTuning {
  static constexpr std::string_view ResourceName = "config/rules";

  MatchPoints points;
  float doubleRewardMulti = 2;
  LiftTuning lift;
  CageTuning cage;
  TrapTuning traps;
  DoorTuning door;

  static Result<MatchTuning> FromJson(const nlohmann::json& json, std::string_view source);
  static Result<MatchTuning> Load(const Resources& resources);
  // The client's tuning, loaded once; a bad file is logged and the defaults stand.
  static const MatchTuning& Of(App& app);
};

}  // namespace doz

#pragma once
// The human character's tuning, read from "config/player": speeds, hit points,
// timings, the capsule, the footsteps, the hit flash and the camera rig. A
// missing value keeps its default; a bad one is refused with a message naming
// the file and the value.
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/Result.h"
#include "player/FootstepSurface.h"

namespace doz {

class Resources;

// The footsteps ("footsteps"): the distance between two steps, the ground
// probe's length, and the clips of each surface.
struct FootstepTuning {
  float stepLength = 1.6f;
  float rayLength = 0.6f;
  std::map<FootstepSurfaceType, std::vector<std::string>> sounds;
};

// The red flash of a hit ("hitIndicator").
struct HitIndicatorTuning {
  float showTime = 0.5f;
  float color[3] = {0.8f, 0.05f, 0.05f};
};

// The camera rig ("camera"): where the camera sits behind the character, how
// fast it follows and turns, how far it tilts.
struct CameraTuning {
  float distance = 4;
  float pivotHeight = 1.6f;
  float horizontalOffset = 0.8f;
  float followSpeed = 10;
  float lookSpeed = 200;
  float pivotSpeed = 150;
  float minimumPivot = -35;
  float maximumPivot = 35;
};

struct PlayerTuning {
  // Movement and states.
  float runSpeed = 10;
  float sprintSpeed = 14;
  float slowDownSpeed = 1;
  float rotSpeed = 10;
  float jumpTime = 2;
  float jumpHeight = 1;
  float unfreezeTime = 3;
  float markedDisplacementRangeMax = 30;
  float markedDisplacementPeriod = 2;
  float armorBoost = 30;
  float deathForce = 300;
  float maxHp = 100;
  // The capsule mover.
  float capsuleRadius = 0.4f;
  float capsuleHeight = 1.8f;
  FootstepTuning footsteps;
  HitIndicatorTuning hitIndicator;
  CameraTuning camera;
  // What the human's weapon hurts.
  std::vector<std::string> weaponTargetTags = {"Enemy"};

  static Result<PlayerTuning> FromJson(const nlohmann::json& json, std::string_view source);
  static Result<PlayerTuning> Load(const Resources& resources, std::string_view name = "config/player");
};

}  // namespace doz

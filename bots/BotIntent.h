#pragma once
// What a brain wants this frame: where to go (the route finds the way), where
// to look, and which buttons to press or hold. The driver turns it into the
// same axes and key codes a player's thumbs give.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/Types.h"
#include "engine/input/KeyCode.h"

namespace doz::bots {

struct BotIntent {
  std::optional<Vec3> goTo;           // a point to walk to over the nav-mesh
  std::optional<Vec3> steerStraight;  // a point to walk at directly (a close target)
  std::optional<Vec3> lookAt;         // turn the camera to face this point (aiming)
  std::optional<Vec3> aimAt;          // put the crosshair on this point (yaw and pitch); wins over lookAt
  float arriveDistance = 0.8f;
  bool sprint = false;
  std::vector<KeyCode> tap;  // pressed this frame, released the next
  std::set<KeyCode> hold;    // held while the intent lasts
  std::string goal;          // what the bot is doing, for logs and tests
  // The bot means to stand where it is (riding the lift, waiting for a person or its form):
  // standing still is then no fault.
  bool waiting = false;
  // Something a partner should hear, a localization key of the callouts
  // below; empty: nothing to say this frame.
  std::string callout;
};

// What a bot calls out: each a key of the localization table whose text puts
// the bot's name where "{0}" stands ("{0} took a lift part"), shown on the
// partner's own display in his language.
inline constexpr const char* CalloutTookLiftPart = "botTookLiftPart";
inline constexpr const char* CalloutSetLiftPart = "botSetLiftPart";
inline constexpr const char* CalloutWaitsAtLift = "botWaitsAtLift";
inline constexpr const char* Callouts[] = {CalloutTookLiftPart, CalloutSetLiftPart, CalloutWaitsAtLift};

}  // namespace doz::bots

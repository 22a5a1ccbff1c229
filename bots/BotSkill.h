#pragma once
// How well a bot plays: one set of values per skill level ("easy", "normal",
// "hard"), read from the game's config/bots resource. The same level tunes
// the human bots and the Dozivaduv bot of a match; the rules stay the same.
//
//   Result<BotSkill> skill = LoadBotSkill(app.Resources(), "easy");
//   if (!skill) log.Error("{}", skill.Error());
#include <array>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "common/Result.h"

namespace doz {
class Resources;
}

namespace doz::bots {

struct BotSkill {
  std::string name = "normal";
  // Seconds between a new sight (a zombie at hand, a human near the monster) and acting on it.
  float reactionTime = 0.45f;
  // Degrees the Dozivaduv's aim strays from the human's head (redrawn every second).
  float aimError = 4.0f;
  // Metres: a thing farther than this (straight line) is not gone for; the bot explores instead.
  float planHorizon = 80.0f;
  // Share of the caged allies a bot with a key goes to free (drawn per cage).
  float rescueRate = 0.7f;
  // 1: a bot presses and turns as fast as it can; less: slower presses, longer pauses.
  float taskSpeed = 0.85f;
  // Seconds the human bots wait at the open lift for a person before pressing its button.
  float partnerWait = 90.0f;
  // Seconds they wait there for an ally bot still outside (the caged too) before pressing it.
  float allyWait = 0;
  // Seconds from the start of the match in which the Dozivaduv bot keeps out of the
  // start room and strikes nobody.
  float openingGrace = 20.0f;
  // Metres under which a human bot strikes the solid Dozivaduv rather than go on with its work.
  float monsterFightRange = 2.5f;
  // Metres nearer a human carrying a lift part counts when the Dozivaduv picks whom to hunt.
  float carrierPull = 0;
  // With the lift open the Dozivaduv waits at the start room unless a human is this near (0: it never does).
  float guardLift = 0;
  // With every human out of its reach (caged, dead) it waits this far from a caged one's
  // cage, whose prisoner mark its mini-map shows, for him to come out (0: it never does).
  float watchCages = 0;
  // The Dozivaduv's abilities it plays: the head, the freezing area attack, the ghost form.
  bool useHead = true, useFreeze = true, useGhost = true;
};

// The level names, in order of skill.
inline constexpr std::array<std::string_view, 3> kBotSkillNames{"easy", "normal", "hard"};
bool IsBotSkillName(std::string_view name);

// One level from the parsed file; `source` names the file in the reasons.
Result<BotSkill> BotSkillFromJson(const nlohmann::json& file, std::string_view level, std::string_view source);
// One level from the config/bots resource.
Result<BotSkill> LoadBotSkill(const Resources& resources, std::string_view level);

}  // namespace doz::bots

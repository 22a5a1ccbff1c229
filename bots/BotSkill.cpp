/*
 * Reads one skill level out of the config/bots resource into a BotSkill. LoadBotSkill fetches the
 * JSON and BotSkillFromJson checks it, driven by a table of keys, fields and limits. The first
 * problem found ends the reading with a reason that names the source and key, so a caller gets
 * either a full skill or none.
 */
#include "bots/BotSkill.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/Resources.h"

namespace doz::bots {

namespace {
constexpr std::string_view kResource = "config/bots";

// The pointer to member lets one loop check and store every number, so a new numeric setting needs
// only its field and a row in the table.
struct Range {
  const char* key;
  float BotSkill::*field;
  float min, max;
};
// The limits are in each field's own unit: an aimError of 46 is refused, 45 is accepted.
constexpr Range kRanges[] = {
    {"reactionTime", &BotSkill::reactionTime, 0, 5},   {"aimError", &BotSkill::aimError, 0, 45},
    {"planHorizon", &BotSkill::planHorizon, 5, 10000}, {"rescueRate", &BotSkill::rescueRate, 0, 1},
    {"taskSpeed", &BotSkill::taskSpeed, 0.1f, 1},      {"partnerWait", &BotSkill::partnerWait, 0, 900},
    {"allyWait", &BotSkill::allyWait, 0, 900},         {"openingGrace", &BotSkill::openingGrace, 0, 300},
    {"carrierPull", &BotSkill::carrierPull, 0, 200},   {"guardLift", &BotSkill::guardLift, 0, 200},
    {"watchCages", &BotSkill::watchCages, 0, 100},     {"monsterFightRange", &BotSkill::monsterFightRange, 0, 10},
};
}  // namespace

// The match is exact, so "Easy" is not a level.
bool IsBotSkillName(std::string_view name) {
  return std::find(kBotSkillNames.begin(), kBotSkillNames.end(), name) != kBotSkillNames.end();
}

Result<BotSkill> BotSkillFromJson(const nlohmann::json& file, std::string_view level, std::string_view source) {
  if (!IsBotSkillName(level)) return Failure(fmt::format("no bot skill \"{}\" (easy, normal or hard)", level));
  if (!file.is_object()) return Failure(fmt::format("{}: not a JSON object", source));
  auto it = file.find(std::string(level));
  if (it == file.end() || !it->is_object()) return Failure(fmt::format("{}: no object \"{}\"", source, level));
  const nlohmann::json& j = *it;
  BotSkill skill;
  skill.name = std::string(level);
  // A missing key is an error and does not fall back to the field's default.
  for (const Range& r : kRanges) {
    auto v = j.find(r.key);
    if (v == j.end()) return Failure(fmt::format("{}: \"{}.{}\" is missing", source, level, r.key));
    if (!v->is_number() || v->get<double>() < r.min || v->get<double>() > r.max)
      return Failure(fmt::format("{}: \"{}.{}\" should be a number from {} to {}", source, level, r.key, r.min, r.max));
    skill.*r.field = v->get<float>();
  }
  auto abilities = j.find("abilities");
  if (abilities == j.end() || !abilities->is_array())
    return Failure(
        fmt::format("{}: \"{}.abilities\" should be a list of \"head\", \"freeze\", \"ghost\"", source, level));
  // These start as true in BotSkill, so they are cleared for the list to decide alone: ["head"]
  // leaves freeze and ghost off, and an empty list turns all three off.
  skill.useHead = skill.useFreeze = skill.useGhost = false;
  for (const nlohmann::json& a : *abilities) {
    // An entry that is not a string matches none of the names and is refused below, where dump()
    // prints it as written, such as 7. A repeated name changes nothing.
    std::string name = a.is_string() ? a.get<std::string>() : "";
    if (name == "head")
      skill.useHead = true;
    else if (name == "freeze")
      skill.useFreeze = true;
    else if (name == "ghost")
      skill.useGhost = true;
    else
      return Failure(fmt::format("{}: \"{}.abilities\" has {} (head, freeze or ghost)", source, level, a.dump()));
  }
  return skill;
}

Result<BotSkill> LoadBotSkill(const Resources& resources, std::string_view level) {
  // Checked before the resource is read, so a wrong level is reported as such even when the file
  // is missing.
  if (!IsBotSkillName(level)) return Failure(fmt::format("no bot skill \"{}\" (easy, normal or hard)", level));
  std::optional<nlohmann::json> file = resources.LoadJson(kResource);
  if (!file) return Failure(fmt::format("{}: missing or not JSON (in {})", kResource, resources.Root().string()));
  return BotSkillFromJson(*file, level, kResource);
}

}  // namespace doz::bots

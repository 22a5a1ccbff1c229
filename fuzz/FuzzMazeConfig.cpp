// The maze configuration and its room templates, as the resources
// "maze/MazeConfig" and "maze/rooms/NAME" hold them. Named templates resolve
// in the game's own assets folder.
#include "FuzzJson.h"
#include "engine/Resources.h"
#include "maze/MazeConfig.h"
#include "maze/RoomPasses.h"

namespace {

using fuzz::Check;
using nlohmann::json;

bool SameInt2(const json& v, doz::Int2 read) {
  return v.is_array() && v.size() == 2 && fuzz::SameInt(v[0], read.x) && fuzz::SameInt(v[1], read.y);
}

// A template that reads holds what its object says, and is one the generator can place.
void CheckTemplate(const json& j, const doz::RoomTemplate& t) {
  Check(t.Name == j["name"].get<std::string>() && !t.Name.empty());
  Check(SameInt2(j["size"], t.Size));
  Check(t.Size.x >= 1 && t.Size.y >= 1);
  const json& passes = j["passes"];
  Check(passes.size() == t.Passes.size());
  Check(!t.Passes.empty() && t.Passes.size() <= static_cast<size_t>(doz::RoomPasses::kMaxPasses));
  for (size_t i = 0; i < passes.size(); ++i) {
    Check(SameInt2(passes[i]["offset"], t.Passes[i]));
    // In 64 bits: a far offset must not wrap onto the footprint.
    int64_t x = int64_t{t.Size.x / 2} + t.Passes[i].x, y = int64_t{t.Size.y / 2} + t.Passes[i].y;
    bool outsideX = x == -1 || x == t.Size.x, outsideY = y == -1 || y == t.Size.y;
    Check(outsideX != outsideY);
    Check(x >= -1 && x <= t.Size.x && y >= -1 && y <= t.Size.y);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  json j = fuzz::ParseLikeResources(data, size);
  if (j.is_discarded()) return 0;
  doz::Logger& log = fuzz::QuietLog();
  static const doz::Resources resources(doz::Resources::DefaultRoot(), log);

  if (auto t = doz::ParseRoomTemplate(j))
    CheckTemplate(j, *t);
  else
    Check(!t.Error().empty());

  auto config = doz::ParseMazeConfig(j, resources);
  if (!config) {
    Check(!config.Error().empty());
    return 0;
  }
  Check(SameInt2(j["size"], config->size));
  Check(fuzz::SameInt(j["roomCount"], config->roomCount));
  Check(fuzz::SameInt(j["_specialRoomsCount"], config->specialRoomsCount));
  Check(fuzz::SameInt(j["_liftPartsCount"], config->liftPartsCount));
  const json& entries = j["roomTemplates"];
  Check(entries.size() == config->roomTemplates.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].is_string())
      Check(!config->roomTemplates[i].Name.empty());
    else
      CheckTemplate(entries[i], config->roomTemplates[i]);
  }
  // A configuration that validates can make a maze: sizes are bounded and
  // every template fits.
  if (doz::ValidateMazeConfig(*config)) {
    Check(config->size.x <= doz::kMaxMazeSide && config->size.y <= doz::kMaxMazeSide);
    Check(config->roomCount >= 3 && config->specialRoomsCount >= 1);
    for (const auto& t : config->roomTemplates) Check(t.Size.x + 3 <= config->size.x && t.Size.y + 3 <= config->size.y);
  }
  return 0;
}

/*
 * Reads the nickname list from a text resource and gives a player whose name was never set a
 * random entry. The name and its flag are stored as one change.
 */
#include "progression/Nicknames.h"

#include <sstream>

#include "engine/App.h"
#include "engine/Resources.h"
#include "progression/PlayerData.h"

namespace doz {

std::vector<std::string> LoadNicknames(App& app) {
  std::vector<std::string> out;
  auto text = app.Resources().LoadText("Nicknames");
  if (!text) {
    app.Log().Error("Nicknames: resource \"Nicknames\" not found");
    return out;
  }
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) {
    const char* space = " \t\r\n";
    line.erase(0, line.find_first_not_of(space));
    // On a blank line the erase above has already emptied the string; here npos + 1 wraps to 0,
    // which is still a valid position.
    line.erase(line.find_last_not_of(space) + 1);
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

bool EnsurePlayerName(App& app) {
  App::CurrentScope scope(app);
  if (PlayerData::IsNameSet()) return false;
  auto names = LoadNicknames(app);
  // Without a list the default name stays and the next start panel tries again.
  if (names.empty()) return false;
  auto change = PlayerData::BeginChange();
  PlayerData::SetPlayerName(names[app.Random().Range(0, static_cast<int32_t>(names.size()))]);
  PlayerData::SetIsNameSet(true);
  return true;
}

}  // namespace doz

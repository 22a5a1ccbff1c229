#pragma once
// The menu's tuning, from assets/config/Menu.json: the loading screen's
// longest wait, the connection check interval, the room list's row count,
// the region buttons, the boost packs and the lobby hints. Every value has a
// default; a file with a bad value is reported with its name and every fault,
// and the menu runs on the defaults.
#include <string>
#include <vector>

#include "common/Result.h"
#include "progression/BoostOffers.h"

namespace doz {

class App;

struct MenuConfig {
  float maxLoadingTime = 10.0f;
  float connectionCheckInterval = 5.0f;
  int roomListRows = 5;
  std::vector<std::string> regions{"eu", "us", "asia"};
  std::string lobbyMinPlayersKey = "lobbyMinPlayers";
  std::string lobbyMostReadyKey = "lobbyMostReady";
  BoostPackPanelConfig boostPacks{
      5.0f, 2.0f, {{BoostType::Damage, BoostType::Armor, BoostType::Regeneration}, {BoostType::Money, BoostType::Exp}}};

  static constexpr const char* Resource = "config/Menu";
  // The file's values over the defaults; the failure names the file and the faults.
  static Result<MenuConfig> Parse(const std::string& jsonText);
  // Loads, logging any fault; a missing file gives the defaults.
  static MenuConfig Load(App& app);
};

}  // namespace doz

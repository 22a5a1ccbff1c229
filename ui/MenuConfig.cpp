/*
 * Reads the menu settings from JSON and checks them. Parse starts from the defaults, overwrites
 * each value that is present and valid, and collects a fault for each bad one. Load turns a
 * missing resource, unreadable text or a failed parse into a plain default configuration, so its
 * callers always get usable values.
 */
#include "ui/MenuConfig.h"

#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "engine/Resources.h"

namespace doz {

namespace {
// Accepts 1 to 12 characters: "eu-west" passes, while "EU" and "us1" do not.
bool IsRegionCode(const std::string& s) {
  if (s.empty() || s.size() > 12) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || c == '-')) return false;
  return true;
}
}  // namespace

Result<MenuConfig> MenuConfig::Parse(const std::string& jsonText) {
  MenuConfig c;
  // Exceptions are turned off here, so malformed text comes back as a discarded value, which the
  // next check turns into a Failure.
  nlohmann::json j = nlohmann::json::parse(jsonText, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return Failure("config/Menu.json: not a JSON object");
  std::vector<std::string> faults;
  // Both bounds are inclusive. An absent key is no fault and keeps the default; a bad value is
  // recorded and parsing goes on, so one run reports all faults.
  auto number = [&](const char* key, float& into, float min, float max) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (!it->is_number() || it->get<double>() < min || it->get<double>() > max)
      faults.push_back(fmt::format("\"{}\" should be a number in {}..{}", key, min, max));
    else
      into = it->get<float>();
  };
  auto text = [&](const char* key, std::string& into) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (!it->is_string() || it->get<std::string>().empty())
      faults.push_back(fmt::format("\"{}\" should be a non-empty text", key));
    else
      into = it->get<std::string>();
  };
  number("maxLoadingTime", c.maxLoadingTime, 0.5f, 120.0f);
  number("connectionCheckInterval", c.connectionCheckInterval, 0.5f, 600.0f);
  if (auto it = j.find("roomListRows"); it != j.end()) {
    // The value must be written as an integer: 5 passes, 5.0 does not.
    if (!it->is_number_integer() || it->get<int>() < 1 || it->get<int>() > 12)
      faults.push_back("\"roomListRows\" should be a whole number in 1..12");
    else
      c.roomListRows = it->get<int>();
  }
  if (auto it = j.find("regions"); it != j.end()) {
    // Gathered in a local list so that one bad entry rejects the whole list and leaves no partial
    // result in the configuration.
    std::vector<std::string> regions;
    bool ok = it->is_array() && !it->empty();
    if (ok)
      for (auto& r : *it) {
        if (!r.is_string() || !IsRegionCode(r.get<std::string>())) {
          ok = false;
          break;
        }
        regions.push_back(r.get<std::string>());
      }
    if (ok)
      c.regions = std::move(regions);
    else
      faults.push_back("\"regions\" should be a non-empty list of region codes (a-z, -)");
  }
  text("lobbyMinPlayersKey", c.lobbyMinPlayersKey);
  text("lobbyMostReadyKey", c.lobbyMostReadyKey);
  if (auto it = j.find("boostPacks"); it != j.end()) {
    // Edits a copy of the defaults: absent fields keep their default, and the copy is moved in
    // only if everything in it is valid.
    BoostPackPanelConfig packs = c.boostPacks;
    bool ok = it->is_object();
    if (ok) {
      auto show = it->find("showTime");
      auto close = it->find("closeButtonDelay");
      if (show != it->end()) ok = ok && show->is_number() && show->get<double>() > 0;
      if (ok && show != it->end()) packs.showTime = show->get<float>();
      // Zero is allowed for the delay, whereas showTime must be above zero.
      if (close != it->end()) ok = ok && close->is_number() && close->get<double>() >= 0;
      if (ok && close != it->end()) packs.closeButtonDelay = close->get<float>();
      if (auto list = it->find("packs"); ok && list != it->end()) {
        // A given list replaces the default packs entirely; it is not appended to them.
        packs.packs.clear();
        ok = list->is_array() && !list->empty();
        for (auto& pack : ok ? *list : nlohmann::json::array()) {
          std::vector<BoostType> boosts;
          // An empty pack or an unknown boost name makes the whole section fail. The loops still
          // run to the end, but their result is then dropped.
          if (!pack.is_array() || pack.empty()) ok = false;
          for (auto& b : pack.is_array() ? pack : nlohmann::json::array()) {
            auto type = b.is_string() ? ParseBoostType(b.get<std::string>()) : std::nullopt;
            if (!type)
              ok = false;
            else
              boosts.push_back(*type);
          }
          packs.packs.push_back(std::move(boosts));
        }
      }
    }
    if (ok)
      c.boostPacks = std::move(packs);
    else
      faults.push_back("\"boostPacks\" should hold a positive showTime, a closeButtonDelay and packs of boost names");
  }
  if (!faults.empty()) {
    // A roomListRows of 20 alone gives: config/Menu.json: "roomListRows" should be a whole number
    // in 1..12;
    std::string why = "config/Menu.json:";
    for (auto& f : faults) why += " " + f + ";";
    return Failure(why);
  }
  return c;
}

MenuConfig MenuConfig::Load(App& app) {
  if (!app.Resources().Resolve(Resource)) return {};
  auto text = app.Resources().LoadText(Resource);
  if (!text) return {};
  auto parsed = Parse(*text);
  // One bad value discards the good ones too, since a failed parse carries no configuration.
  if (!parsed) {
    app.Log().Error("{} (defaults used)", parsed.Error());
    return {};
  }
  return *parsed;
}

}  // namespace doz

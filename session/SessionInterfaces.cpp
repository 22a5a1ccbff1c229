#include "session/SessionInterfaces.h"

#include "progression/PlayerData.h"
#include "services/AnalyticManager.h"

namespace doz {

// PlayerData resolves through the current App; a call made outside the
// client's frame (a test, a menu callback) must still read this client's profile.
int32_t PlayerDataProfileAccess::DovedozozChance(App& app) const {
  App::CurrentScope scope(app);
  return PlayerData::DovedozozChance();
}
std::string PlayerDataProfileAccess::PlayerName(App& app) const {
  App::CurrentScope scope(app);
  return PlayerData::PlayerName();
}

std::string PlayerDataProfileAccess::RegionSelected(App& app) const {
  App::CurrentScope scope(app);
  if (!PlayerData::ReadFlag("IsRegionSelected")) return "";
  return app.Store().GetString("RegionSelected", "");
}

void AnalyticManagerReporter::Report(const std::string& eventName,
                                     const std::map<std::string, std::string>& parameters) {
  AnalyticManager* analytics = AnalyticManager::Instance();
  if (!analytics) return;
  if (parameters.empty()) {
    analytics->ReportEvent(eventName);
    return;
  }
  for (auto& [name, value] : parameters) analytics->ReportEvent(eventName, name, AnalyticValue(value));
}

}  // namespace doz

#pragma once
// What the session manager needs from other subsystems, as small interfaces
// they fill: the profile (the Dozivaduv chance and the player name) and the
// analytics reports. Both are per client, kept in the App's services.
#include <map>
#include <memory>
#include <string>

#include "engine/App.h"

namespace doz {

class IPlayerProfileAccess {
 public:
  virtual ~IPlayerProfileAccess() = default;
  // The client asking: its profile is the one read.
  virtual int32_t DovedozozChance(App& app) const = 0;
  virtual std::string PlayerName(App& app) const = 0;
  // The region the player picked in the menu; empty when none was picked.
  virtual std::string RegionSelected(App&) const { return ""; }
};

// The client's own profile (PlayerData): what a client uses unless a test or
// a bot gives it another.
class PlayerDataProfileAccess : public IPlayerProfileAccess {
 public:
  int32_t DovedozozChance(App& app) const override;
  std::string PlayerName(App& app) const override;
  std::string RegionSelected(App& app) const override;
};

class IAnalyticsReporter {
 public:
  virtual ~IAnalyticsReporter() = default;
  virtual void Report(const std::string& eventName, const std::map<std::string, std::string>& parameters) = 0;
};

// Hands reports to the client's AnalyticManager when it has one.
class AnalyticManagerReporter : public IAnalyticsReporter {
 public:
  void Report(const std::string& eventName, const std::map<std::string, std::string>& parameters) override;
};

struct SessionInterfaces {
  std::unique_ptr<IPlayerProfileAccess> profile;
  std::unique_ptr<IAnalyticsReporter> analytics = std::make_unique<AnalyticManagerReporter>();

  static SessionInterfaces& Of(App& app) { return app.Services().GetOrEmplace<SessionInterfaces>(); }
  const IPlayerProfileAccess& Profile() const {
    return profile ? *profile : static_cast<const IPlayerProfileAccess&>(_defaults);
  }

 private:
  PlayerDataProfileAccess _defaults;
};

inline void SetPlayerProfileAccess(App& app, std::unique_ptr<IPlayerProfileAccess> access) {
  SessionInterfaces::Of(app).profile = std::move(access);
}
inline void SetAnalyticsReporter(App& app, std::unique_ptr<IAnalyticsReporter> reporter) {
  SessionInterfaces::Of(app).analytics = std::move(reporter);
}

}  // namespace doz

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
  virtual int32_t DovedozozChance() const = 0;
  virtual std::string PlayerName() const = 0;
};

// The profile's defaults, until the profile store provides its own access.
class DefaultPlayerProfileAccess : public IPlayerProfileAccess {
 public:
  int32_t DovedozozChance() const override { return 0; }
  std::string PlayerName() const override { return "Anon"; }
};

class IAnalyticsReporter {
 public:
  virtual ~IAnalyticsReporter() = default;
  virtual void Report(const std::string& eventName, const std::map<std::string, std::string>& parameters) = 0;
};

struct SessionInterfaces {
  std::unique_ptr<IPlayerProfileAccess> profile;
  std::unique_ptr<IAnalyticsReporter> analytics;

  static SessionInterfaces& Of(App& app) { return app.Services().GetOrEmplace<SessionInterfaces>(); }
  const IPlayerProfileAccess& Profile() const { return profile ? *profile : static_cast<const IPlayerProfileAccess&>(_defaults); }

 private:
  DefaultPlayerProfileAccess _defaults;
};

inline void SetPlayerProfileAccess(App& app, std::unique_ptr<IPlayerProfileAccess> access) {
  SessionInterfaces::Of(app).profile = std::move(access);
}
inline void SetAnalyticsReporter(App& app, std::unique_ptr<IAnalyticsReporter> reporter) {
  SessionInterfaces::Of(app).analytics = std::move(reporter);
}

}  // namespace doz

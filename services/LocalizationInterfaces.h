#pragma once
// What localization needs from other subsystems, as a small interface they
// fill: where the player's picked language is kept. The profile (progression)
// fills it; services sit below progression and never read the profile
// themselves. Per client, kept in the App's services.
#include <memory>
#include <optional>

namespace doz {

class App;

class IStoredLanguage {
 public:
  virtual ~IStoredLanguage() = default;
  // The client asking: its store is the one read. None while nothing was picked.
  virtual std::optional<int> PickedLanguage(App& app) const = 0;
  virtual void StorePickedLanguage(App& app, int code) = 0;
};

// A client without one shows the device's language, and a pick lasts only
// as long as the client (with an error in its log).
void SetStoredLanguage(App& app, std::unique_ptr<IStoredLanguage> stored);

}  // namespace doz

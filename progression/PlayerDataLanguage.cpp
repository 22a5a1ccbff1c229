#include "progression/PlayerDataLanguage.h"

#include "engine/App.h"
#include "progression/PlayerData.h"

namespace doz {

// PlayerData resolves through the current App; a call made outside the
// client's frame (a test, a menu callback) must still reach this client's profile.
std::optional<int> PlayerDataLanguage::PickedLanguage(App& app) const {
  App::CurrentScope scope(app);
  if (!PlayerData::IsLanguageSelected()) return std::nullopt;
  return PlayerData::Language();
}

void PlayerDataLanguage::StorePickedLanguage(App& app, int code) {
  App::CurrentScope scope(app);
  PlayerData::SetIsLanguageSelected(true);
  PlayerData::SetLanguage(code);
}

void UsePlayerDataLanguage(App& app) { SetStoredLanguage(app, std::make_unique<PlayerDataLanguage>()); }

}  // namespace doz

#pragma once
// The profile's side of localization's stored language: the picked language
// lives in PlayerData ("IsLanguageSelected", "Language").
#include "services/LocalizationInterfaces.h"

namespace doz {

class PlayerDataLanguage : public IStoredLanguage {
 public:
  std::optional<int> PickedLanguage(App& app) const override;
  void StorePickedLanguage(App& app, int code) override;
};

// Gives the client's localization its profile; every client with a profile calls it once.
void UsePlayerDataLanguage(App& app);

}  // namespace doz

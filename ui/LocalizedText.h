#pragma once
// Ties a text widget to the TextLocalization on the same object: whatever the
// localization looks up is what the widget shows.
#include "engine/Component.h"
#include "engine/Event.h"

namespace doz {

class App;

class LocalizedText : public Component {
 public:
  void Awake() override;
  void OnEnable() override;

 private:
  void Apply();
  Subscription _changed;
};

namespace UiLanguage {
// Picks the language (stored at once) and redraws every localized text of the
// client, shown or not, and every panel's composed texts.
void Switch(App& app, int languageCode);
void RefreshAll(App& app);
}  // namespace UiLanguage

}  // namespace doz

#include "ui/LocalizedText.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/ui/Widgets.h"
#include "services/LocalizationManager.h"
#include "services/TextLocalization.h"
#include "ui/Panel.h"

namespace doz {

void LocalizedText::Awake() {
  if (auto* loc = GetComponent<TextLocalization>())
    _changed = loc->TextChanged.Subscribe([this](const std::string&) { Apply(); });
}

void LocalizedText::OnEnable() { Apply(); }

void LocalizedText::Apply() {
  auto* loc = GetComponent<TextLocalization>();
  auto* text = GetComponent<Text>();
  if (loc && text) text->SetText(loc->Text());
}

namespace UiLanguage {

void Switch(App& app, int languageCode) {
  {
    App::CurrentScope scope(app);
    LocalizationManager::SelectLanguage(languageCode);
  }
  RefreshAll(app);
}

void RefreshAll(App& app) {
  App::CurrentScope scope(app);
  for (auto* loc : app.FindObjectsOfType<TextLocalization>(true)) {
    // A message line waiting for its first message has no key yet.
    if (loc->ItemName().empty()) continue;
    loc->UpdateView();
    // A text never shown yet has no subscriber: it takes the text when it is.
    if (auto* text = loc->GetComponent<Text>(); text && !loc->isActiveAndEnabled()) text->SetText(loc->Text());
  }
  for (auto* panel : app.FindObjectsOfType<Panel>(true)) panel->Refresh();
}

}  // namespace UiLanguage

}  // namespace doz

/*
 * Shows a line with the number of the current reconnect attempt. Build makes the panel under the
 * given parent and leaves it hidden; ShowAttempt writes the line and reveals it, and may be called
 * again for each new attempt, until Hide.
 */
#include "ui/ReconnectingPanel.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/ui/Widgets.h"
#include "services/LocalizationManager.h"
#include "ui/UiFactory.h"

namespace doz {

ReconnectingPanel& ReconnectingPanel::Build(GameObject& parent) {
  App::BuildScope build(parent.app());
  GameObject& go = UiFactory::Node(parent, "ReconnectingPanel", Layout::Center(0, 60, 1100, 150));
  go.AddComponent<Image>().SetColor(UiColors::Backdrop);
  auto& panel = go.AddComponent<ReconnectingPanel>();
  panel._text = &UiFactory::AddText(go, "Text", Layout::Stretch(10), "", 44, UiColors::Accent);
  go.SetActive(false);
  return panel;
}

void ReconnectingPanel::ShowAttempt(uint32_t attempt) {
  if (Text* t = _text.Get()) {
    std::string line = LocalizationManager::GetText("reconnectingAttempt");
    // Replaces the first {0}, three characters long, with the number: "Try {0}" with attempt 2
    // gives "Try 2". A text without the mark is shown as it is.
    if (size_t at = line.find("{0}"); at != std::string::npos) line.replace(at, 3, std::to_string(attempt));
    t->SetText(line);
  }
  if (!gameObject().activeSelf()) gameObject().SetActive(true);
}

void ReconnectingPanel::Hide() {
  if (gameObject().activeSelf()) gameObject().SetActive(false);
}

bool ReconnectingPanel::IsShown() const { return gameObject().activeInHierarchy(); }

std::string ReconnectingPanel::Line() const {
  Text* t = _text.Get();
  return t ? t->text() : std::string();
}

}  // namespace doz

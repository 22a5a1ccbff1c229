/*
 * Registers itself with its App in Awake and withdraws in OnDestroy, and switches the interaction
 * prompt's object together with its text.
 */
#include "ui/UIManager.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/ui/Widgets.h"

namespace doz {

// Gives null when no App is current, so callers have to check the result.
UIManager* UIManager::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<UIManager>() : nullptr;
}

void UIManager::Awake() { app().SetInstance<UIManager>(this); }
void UIManager::OnDestroy() { app().ClearInstance<UIManager>(this); }

void UIManager::ShowInteractText(const std::string& text) {
  if (Text* t = interactText.Get()) {
    t->gameObject().SetActive(true);
    t->SetText(text);
  }
}

void UIManager::HideInteractText() {
  if (Text* t = interactText.Get()) {
    t->gameObject().SetActive(false);
    t->SetText("");
  }
}

}  // namespace doz

#include "ui/UIManager.h"

#include "engine/App.h"

namespace doz {

UIManager* UIManager::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<UIManager>() : nullptr;
}

void UIManager::Awake() { app().SetInstance<UIManager>(this); }
void UIManager::OnDestroy() { app().ClearInstance<UIManager>(this); }

}  // namespace doz

#include "session/ItemData.h"

#include "engine/input/Input.h"
#include "services/LocalizationManager.h"

namespace doz {

std::string InteractableObjectData::HintText() const {
  // The use key as the player has it (moved on the controls panel or not).
  std::string text = LocalizationManager::GetText(name) + " [" + Input::Current().KeyLabel(KeyCode::E) + "]";
  if (!action.empty()) text += " " + LocalizationManager::GetText(action);
  return text;
}

}  // namespace doz

#include "session/ItemData.h"

#include "services/LocalizationManager.h"

namespace doz {

std::string InteractableObjectData::HintText() const {
  std::string text = LocalizationManager::GetText(name) + " [E]";
  if (!action.empty()) text += " " + LocalizationManager::GetText(action);
  return text;
}

}  // namespace doz

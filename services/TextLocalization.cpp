/*
 * Looks up the text for the stored key, keeps it and raises it to listeners.
 */
#include "services/TextLocalization.h"

#include "engine/App.h"
#include "services/LocalizationManager.h"

namespace doz {

void TextLocalization::UpdateView() {
  App::CurrentScope scope(app());
  _text = LocalizationManager::GetText(_itemName, _isUpperCase);
  TextChanged.Raise(_text);
}

}  // namespace doz

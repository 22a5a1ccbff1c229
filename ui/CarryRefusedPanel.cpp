#include "ui/CarryRefusedPanel.h"

#include "engine/App.h"
#include "services/LocalizationManager.h"

namespace doz {

void CarryRefusedPanel::ShowFor(const std::string& carrierName) {
  _carrierName = carrierName;
  Refresh();
  Show();
}

void CarryRefusedPanel::Refresh() {
  App::CurrentScope scope(app());
  if (_carrierName.empty()) {
    SetText(LocalizationManager::GetText(_somebodyKey));
    return;
  }
  // The name goes in as it is: a brace in a nickname is no format.
  std::string text = LocalizationManager::GetText(_namedKey);
  if (size_t at = text.find("{0}"); at != std::string::npos)
    text.replace(at, 3, _carrierName);
  else
    text = _carrierName + " " + text;
  SetText(text);
}

}  // namespace doz

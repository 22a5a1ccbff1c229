/*
 * Puts the countdown number between two localized parts and keeps it, so that Refresh can build
 * the same notice again from the current texts.
 */
#include "ui/FinalLiftPanel.h"

#include <fmt/format.h>

#include "engine/App.h"
#include "services/LocalizationManager.h"

namespace doz {

void FinalLiftPanel::SetTimeText(int time) {
  _time = time;
  App::CurrentScope scope(app());
  SetText(fmt::format("{0} <color=red><b>{1}</b></color> {2}", LocalizationManager::GetText(_firstPartKey), time,
                      LocalizationManager::GetText(_lastPartKey)));
}

void FinalLiftPanel::Refresh() { SetTimeText(_time); }

}  // namespace doz

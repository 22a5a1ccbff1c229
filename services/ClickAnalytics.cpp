/*
 * Forwards the click to the client's analytics manager; without one, nothing is reported.
 */
#include "services/ClickAnalytics.h"

#include "engine/App.h"
#include "services/AnalyticManager.h"

namespace doz {

void ClickAnalytics::OnClick() {
  if (AnalyticManager* a = app().GetInstance<AnalyticManager>()) a->ReportEvent(_eventName, _paramName, _paramValue);
}

}  // namespace doz

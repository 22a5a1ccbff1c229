#pragma once
// On a button: a click reports one configured event with one value.
#include <string>

#include "engine/Component.h"

namespace doz {

class ClickAnalytics : public Component {
 public:
  ClickAnalytics() = default;
  ClickAnalytics(std::string eventName, std::string paramName, std::string paramValue)
      : _eventName(std::move(eventName)), _paramName(std::move(paramName)), _paramValue(std::move(paramValue)) {}
  // Bound to the button's click by the screen that owns the button.
  void OnClick();

 private:
  std::string _eventName;
  std::string _paramName;
  std::string _paramValue;
};

}  // namespace doz

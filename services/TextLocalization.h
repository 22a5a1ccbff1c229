#pragma once
// On a text widget: shows the localized text of its key whenever it is
// enabled. The widget reads Text() (or listens to TextChanged) to draw it.
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"

namespace doz {

class TextLocalization : public Component {
 public:
  TextLocalization() = default;
  TextLocalization(std::string itemName, bool isUpperCase)
      : _itemName(std::move(itemName)), _isUpperCase(isUpperCase) {}

  void OnEnable() override { UpdateView(); }
  void UpdateView();

  const std::string& ItemName() const { return _itemName; }
  void SetItemName(std::string name) { _itemName = std::move(name); }
  bool IsUpperCase() const { return _isUpperCase; }
  const std::string& Text() const { return _text; }
  Event<const std::string&> TextChanged;

 private:
  std::string _itemName;
  bool _isUpperCase = false;
  std::string _text;
};

}  // namespace doz

#pragma once
// A message over the menu that says what happened and what to do (a room
// that could not be joined, a service that does not answer), on a backing,
// closed with its OK button.
#include <string>

#include "engine/Ref.h"
#include "ui/Panel.h"

namespace doz {

class Text;

class NoticePanel : public Panel {
 public:
  void Build();
  // Shows the text of a localization key.
  void ShowKey(const std::string& key);
  const std::string& Key() const { return _key; }

 private:
  Ref<Text> _message;
  std::string _key;
};

}  // namespace doz

#pragma once
// "Reconnecting… (attempt N)" over the match while this client tries to get
// back to its room. Made on the match display the first time it is wanted;
// it draws what it is told.
#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace doz {

class GameObject;
class Text;

class ReconnectingPanel : public Component {
 public:
  static ReconnectingPanel& Build(GameObject& parent);

  void ShowAttempt(uint32_t attempt);
  void Hide();
  bool IsShown() const;
  std::string Line() const;

 private:
  Ref<Text> _text;
};

}  // namespace doz

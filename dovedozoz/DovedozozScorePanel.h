#pragma once
// The Dozivaduv's kill counter on the in-match display, fed by the roster:
// "kills/required".
#include "engine/Component.h"

namespace doz {

class Text;

class DovedozozScorePanel : public Component {
 public:
  // Configuration.
  Ref<Text> _text;
  int32_t DovedozozKillsRequired = 3;

  void UpdateView(int32_t kills);
};

}  // namespace doz

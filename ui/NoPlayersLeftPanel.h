#pragma once
// Every human left the match: the Dozivaduv is told so, and continue leads
// to its board.
#include <functional>

#include "ui/Panel.h"

namespace doz {

class NoPlayersLeftPanel : public Panel {
 public:
  void Build();
  std::function<void()> onContinue;
};

}  // namespace doz

#pragma once
// Shown to a dead human: its button asks the match controller for a respawn,
// in a locked cage or an open one as configured.
#include "ui/Panel.h"

namespace doz {

class RespawnPanel : public Panel {
 public:
  // Configuration.
  bool _lockCage = true;

  void Build();
  void OnRespawnButton();
};

}  // namespace doz

#pragma once
// The in-match menu: respawn (out of a stuck spot), settings, leave, back.
#include <functional>

#include "engine/Ref.h"
#include "ui/Panel.h"

namespace doz {

class GameMenuPanel : public Panel {
 public:
  Ref<Panel> settingsPanel;

  void Build();
  void OnRespawn();
  void OnSettings();
  void OnLeave();
  void OnBack();
};

}  // namespace doz

#pragma once
// Shown while the device has no network; it checks every frame and, once the
// network is back, gives way to the initial panel.
#include "ui/Panel.h"

namespace doz {

class NoInternetPanel : public Panel {
 public:
  void Build();
  void Update() override;
};

}  // namespace doz

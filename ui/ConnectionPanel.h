#pragma once
// The waiting screen shown while a room request runs; it keeps the screens
// under it from taking clicks.
#include "ui/Panel.h"

namespace doz {

class ConnectionPanel : public Panel {
 public:
  void Build();
};

}  // namespace doz

#pragma once
// The notice when the master refused a carry request: another player already
// carries the part. Names him when his nickname is known.
#include <string>

#include "ui/TimedPanel.h"

namespace doz {

class CarryRefusedPanel : public TimedPanel {
 public:
  // Configuration.
  std::string _namedKey = "carryRefused";
  std::string _somebodyKey = "carryRefusedSomebody";

  // Shows the notice for its show time; an empty name says "somebody".
  void ShowFor(const std::string& carrierName);
  void Refresh() override;

 private:
  std::string _carrierName;
};

}  // namespace doz

#pragma once
// The notice when the lift's countdown starts: "{first} <red bold>{time}</> {last}".
#include <string>

#include "ui/TimedPanel.h"

namespace doz {

class FinalLiftPanel : public TimedPanel {
 public:
  // Configuration.
  std::string _firstPartKey = "finalLiftFirst";
  std::string _lastPartKey = "finalLiftLast";

  void SetTimeText(int time);
  void Refresh() override;

 private:
  int _time = 0;
};

}  // namespace doz

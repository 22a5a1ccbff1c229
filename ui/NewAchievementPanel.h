#pragma once
// "New achievement" with the task and its new level, for the show time.
#include "progression/Achievement.h"
#include "ui/TimedPanel.h"

namespace doz {

class NewAchievementPanel : public TimedPanel {
 public:
  using TimedPanel::Show;
  void Show(const Achievement& achievement);
  void Refresh() override;

 private:
  Achievement _shown{};
  bool _hasShown = false;
  void Compose();
};

}  // namespace doz

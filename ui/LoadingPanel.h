#pragma once
// Shown while the match scene loads: the active achievements with their
// progress, one "{task} {current}/{required}" line each.
#include "engine/Ref.h"
#include "ui/Panel.h"

namespace doz {

class Text;

class LoadingPanel : public Panel {
 public:
  void Build();
  void Show() override;
  void Refresh() override;

  // "{0} {1}/{2}\n" per active achievement, concatenated.
  static std::string AchievementLines();

 private:
  Ref<Text> _achievementsText;
};

}  // namespace doz

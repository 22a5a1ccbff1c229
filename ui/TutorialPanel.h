#pragma once
// The first screen of a match: how to play, and for the Dozivaduv how many
// humans it must kill ("777" in the text stands for the number). Hiding it
// brings up the first tasks.
#include <string>

#include "engine/Ref.h"
#include "ui/TimedPanel.h"

namespace doz {

class Text;

class TutorialPanel : public TimedPanel {
 public:
  // Configuration.
  std::string _dovedozozTextKey = "tutorialDovedozoz";
  Ref<Text> _dovedozozText;

  void Build();
  void Show() override;
  void Hide() override;
  void Refresh() override;
};

}  // namespace doz

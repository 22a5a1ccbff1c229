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
  // The Dozivaduv's own help, in place of the humans'.
  std::string _monsterTextKey = "tutorialMonster";
  Ref<Text> _dovedozozText;
  Ref<Text> _humanText;

  // Whose help it shows: the humans' or the monster's.
  void SetRole(bool dovedozoz);

  void Build();
  void Show() override;
  void Hide() override;
  void Refresh() override;

 private:
  bool _dovedozoz = false;
};

}  // namespace doz

#pragma once
// The first screen of a match: how to play, and for the Dozivaduv how many
// humans it must kill ("777" in the text stands for the number). Hiding it
// brings up the first tasks. The achievements progress panel lives here too:
// one slot per active achievement still short of its next level.
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "progression/Achievement.h"
#include "ui/TimedPanel.h"

namespace doz {

class GameObject;
class Image;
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

class AchievementsProgressPanel : public Panel {
 public:
  void Build(int slots = 4);
  void UpdateView(const std::vector<Achievement*>& achievements);

 private:
  struct Slot {
    Ref<GameObject> Root;
    Ref<Image> Icon;
    Ref<doz::Text> Text;
  };
  std::vector<Slot> _slots;
};

}  // namespace doz

#pragma once
// The in-match progress of the achievements: one slot per active achievement
// still short of its next level, hidden when none is active.
#include <vector>

#include "engine/Ref.h"
#include "progression/Achievement.h"
#include "ui/Panel.h"

namespace doz {

class GameObject;
class Image;
class Text;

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

#pragma once
// Shown over the start panel when achievements were completed: one reward
// line per completed achievement (its task, its level, a lootbox), listed
// before they are collected.
#include <vector>

#include "engine/Ref.h"
#include "progression/Achievement.h"
#include "ui/Panel.h"

namespace doz {

class GameObject;
class Image;
class Text;

class AchievementRewardsPanel : public Panel {
 public:
  static constexpr int Rows = AchievementTypeCount;

  void Build();
  void ShowFor(const std::vector<Achievement*>& completed);
  void Refresh() override;

 private:
  struct Row {
    Ref<GameObject> root;
    Ref<Image> icon;
    Ref<Text> text;
  };
  struct Entry {
    std::string taskKey;
    int level = 1;
    AchievementType type = AchievementType::GAME_START;
  };
  std::vector<Row> _rows;
  std::vector<Entry> _entries;
};

// The achievements screen: every achievement with its level, progress and
// whether it counts now.
class AchievementsPanel : public Panel {
 public:
  void Build();
  void Show() override;
  void Refresh() override;

 private:
  struct Row {
    Ref<GameObject> root;
    Ref<Text> task, progress, level;
    Ref<Image> bar;
    Ref<GameObject> activeMark;
  };
  std::vector<Row> _rows;
};

}  // namespace doz

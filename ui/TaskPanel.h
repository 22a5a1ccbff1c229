#pragma once
// The match's task list: either one simple task as a line of text, or the
// item tasks as icons (white once done). The Dozivaduv has no simple task.
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "engine/ui/Widgets.h"
#include "ui/Panel.h"

namespace doz {

class GameObject;

// One task as the list shows it.
struct TaskLine {
  std::string key;  // localization key of its text
  std::string icon;
  Color iconColor{1, 1, 1, 1};
  bool isComplete = false;
};

// A task's localized text, struck through once it is done.
class TaskView : public Component {
 public:
  Ref<Text> _text;
  Ref<GameObject> _strike;
  Ref<Image> _icon;

  void Show(const std::string& key, const std::string& icon, Color iconColor, bool isComplete);
};

class TaskPanel : public Panel {
 public:
  // True on the Dozivaduv's client: the simple-task block and the humans'
  // item tasks stay hidden; its own task shows instead.
  bool isDovedozoz = false;
  std::string _dovedozozTaskKey = "taskDovedozozHunt";

  void Build(int items = 4);
  void UpdateTasksItems(const std::vector<TaskLine>& tasks);
  void ShowTaskText(const std::string& text);
  void SetDovedozoz(bool dovedozoz);

 private:
  Ref<GameObject> _simpleTaskBlock, _itemBlock;
  Ref<Text> _simpleTaskText;
  Ref<GameObject> _dovedozozTask;
  std::vector<Ref<TaskView>> _items;
};

}  // namespace doz

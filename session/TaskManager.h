#pragma once
// The task list of the match scene: one task per lift part (in socket order),
// then the single task of going back to the lift. It tells the lift when
// every part is in place. What the task panel draws is ActiveTasks() and
// TaskText(); TasksChanged says when to redraw.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "session/Task.h"

namespace doz {

class App;
class SoundAction;

// The item tasks and the return task, kept by the client for the whole run.
struct MatchTasks {
  static constexpr int MaxLiftParts = 6;
  std::vector<std::unique_ptr<Task>> itemTasks;
  std::unique_ptr<Task> returnToLift;
  static MatchTasks& Of(App& app);
};

class TaskManager : public Component {
 public:
  static TaskManager* Instance();

  // Runs when the last lift part's task completes: the lift opens.
  std::vector<std::function<void()>> onAllTaskComplete;
  Event<> TasksChanged;
  // How many lift parts this maze has; set before the first tasks show.
  int32_t liftPartsCount = 0;
  // Played each time a part's task completes.
  Ref<SoundAction> _taskCompleteSound;

  void ShowFirstTasks();
  void AddTask(Task& task);
  const std::vector<Task*>& ActiveTasks() const { return _activeTasks; }
  // The localization key shown as the single task's text ("" with a list).
  const std::string& TaskText() const { return _taskText; }
  Task* ItemTask(int32_t index) const;
  int32_t CompletedItemTasks() const;

  void Awake() override;
  void OnDestroy() override;

 private:
  void OnItemTaskComplete();

  std::vector<Task*> _itemTasks;
  std::vector<Task*> _activeTasks;
  std::string _taskText;
  bool _allComplete = false;
};

}  // namespace doz

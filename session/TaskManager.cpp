/*
 * Runs the match's task list over Task objects that the App's services keep between matches. Awake
 * hooks this manager to each item task, ShowFirstTasks lists as many as the maze has parts, and
 * each completion is counted until the required number is reached. The handlers in
 * onAllTaskComplete then run, and AddTask can put a single task in the list's place.
 */
#include "session/TaskManager.h"

#include <algorithm>

#include "engine/App.h"
#include "services/AnalyticManager.h"
#include "services/SoundAction.h"

namespace doz {

MatchTasks& MatchTasks::Of(App& app) {
  MatchTasks& t = app.Services().GetOrEmplace<MatchTasks>();
  // Built on first use only; later calls find the list filled.
  if (t.itemTasks.empty()) {
    for (int i = 0; i < MaxLiftParts; ++i) {
      auto task = std::make_unique<Task>();
      task->description = "task_lift_part_" + std::to_string(i + 1);
      task->Icon = "icon_lift_part_" + std::to_string(i + 1);
      t.itemTasks.push_back(std::move(task));
    }
    t.returnToLift = std::make_unique<Task>();
    t.returnToLift->description = "task_return_to_lift";
    t.returnToLift->Icon = "icon_lift";
  }
  return t;
}

TaskManager* TaskManager::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<TaskManager>() : nullptr;
}

void TaskManager::Awake() {
  app().SetInstance<TaskManager>(this);
  _activeTasks.clear();
  _itemTasks.clear();
  // The tasks outlive the match: each match starts them afresh.
  for (auto& task : MatchTasks::Of(app()).itemTasks) {
    // Reset clears the handlers, so it must precede the push_back.
    task->Reset();
    task->onComplete.push_back([this] { OnItemTaskComplete(); });
    _itemTasks.push_back(task.get());
  }
}

void TaskManager::OnDestroy() {
  // The tasks outlive this manager, so the handlers capturing it must be dropped here.
  for (Task* task : _itemTasks) task->Reset();
  app().ClearInstance<TaskManager>(this);
}

Task* TaskManager::ItemTask(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(_itemTasks.size())) return nullptr;
  return _itemTasks[static_cast<size_t>(index)];
}

int32_t TaskManager::CompletedItemTasks() const {
  return static_cast<int32_t>(
      std::count_if(_itemTasks.begin(), _itemTasks.end(), [](Task* t) { return t->isComplete; }));
}

void TaskManager::ShowFirstTasks() {
  _activeTasks.clear();
  _taskText.clear();
  // With six item tasks, a count of 8 lists six.
  int32_t n = std::clamp(liftPartsCount, 0, static_cast<int32_t>(_itemTasks.size()));
  for (int32_t i = 0; i < n; ++i) _activeTasks.push_back(_itemTasks[static_cast<size_t>(i)]);
  TasksChanged.Raise();
}

void TaskManager::OnItemTaskComplete() {
  int32_t count = CompletedItemTasks();
  TasksChanged.Raise();
  if (SoundAction* s = _taskCompleteSound.Get()) s->Play();
  App::CurrentScope scope(app());
  if (AnalyticManager* analytics = AnalyticManager::Instance())
    analytics->ReportMazeProgressFunnel("PartSet_" + std::to_string(count));
  // With four parts, the fourth completion gets here; the flag keeps a later one from running the
  // handlers again. The list is emptied first, so a task added by a handler stays.
  if (count >= liftPartsCount && !_allComplete) {
    _allComplete = true;
    _activeTasks.clear();
    auto handlers = onAllTaskComplete;
    for (auto& h : handlers) h();
    TasksChanged.Raise();
  }
}

void TaskManager::AddTask(Task& task) {
  _activeTasks = {&task};
  _taskText = task.description;
  TasksChanged.Raise();
}

}  // namespace doz

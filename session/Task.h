#pragma once
// One entry of the task list: a localized description key, an icon name, and
// what runs when it is completed. Tasks are shared by the matches of a run, so
// the task manager resets them at the start of each match.
#include <functional>
#include <string>
#include <vector>

namespace doz {

class Task {
 public:
  std::string description;
  std::string Icon;
  bool isComplete = false;
  std::vector<std::function<void()>> onComplete;

  void Complete() {
    isComplete = true;
    // A handler may reset the task; run the list as it was.
    auto handlers = onComplete;
    for (auto& h : handlers) h();
  }
  void Reset() {
    isComplete = false;
    onComplete.clear();
  }
};

}  // namespace doz

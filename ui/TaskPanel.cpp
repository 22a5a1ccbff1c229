/*
 * Fills the two alternative faces of the task list, a single line of text and a fixed pool of task
 * rows. Build creates both and must run first, because the later calls only fill and toggle what
 * it made. A call that takes effect shows its own block and hides the other.
 */
#include "ui/TaskPanel.h"

#include <string>

#include "engine/App.h"
#include "ui/UiFactory.h"

namespace doz {

void TaskView::Show(const std::string& key, const std::string& icon, Color iconColor, bool isComplete) {
  if (Text* t = _text.Get()) UiFactory::SetLocalizedKey(*t, key);
  gameObject().SetActive(true);
  if (GameObject* s = _strike.Get()) s->SetActive(isComplete);
  if (Image* i = _icon.Get()) {
    i->SetSprite(icon);
    i->SetColor(isComplete ? Color{1, 1, 1, 1} : iconColor);
  }
}

void TaskPanel::Build(int items) {
  GameObject& root = gameObject();
  GameObject& simple = UiFactory::Node(root, "SimpleTaskBlock", Layout::TopBand(0, 50));
  simple.AddComponent<Image>().SetColor({0, 0, 0, 0.4f});
  _simpleTaskText = &UiFactory::AddText(simple, "TaskText", Layout::Stretch(6), "", 26);
  _simpleTaskBlock = &simple;
  simple.SetActive(false);

  GameObject& block = UiFactory::Node(root, "ItemBlock", Layout::Stretch());
  _items.clear();
  for (int i = 0; i < items; ++i) {
    // Rows are 52 high and 56 apart, which leaves a gap of 4: row 2 starts 112 below the top.
    GameObject& row = UiFactory::Node(block, "Task" + std::to_string(i), Layout::TopBand(56.0f * i, 52));
    auto& view = row.AddComponent<TaskView>();
    view._icon = &UiFactory::AddImage(row, "Icon", Layout::At({0, 0.5f}, {28, 0}, {44, 44}), UiColors::White);
    view._text = &UiFactory::AddLocalizedText(row, "Text", Layout::At({0, 0.5f}, {200, 0}, {300, 48}), "", 24);
    GameObject& strike = UiFactory::Node(row, "Strike", Layout::At({0, 0.5f}, {200, 0}, {300, 3}));
    strike.AddComponent<Image>().SetColor(UiColors::White);
    strike.SetActive(false);
    view._strike = &strike;
    row.SetActive(false);
    _items.emplace_back(&view);
  }
  _itemBlock = &block;
}

void TaskPanel::UpdateTasksItems(const std::vector<TaskLine>& tasks) {
  if (GameObject* s = _simpleTaskBlock.Get()) s->SetActive(false);
  if (GameObject* b = _itemBlock.Get()) b->SetActive(true);
  // Hiding every row first keeps a shorter list from leaving rows of the previous one on screen.
  for (auto& v : _items)
    if (TaskView* view = v.Get()) view->gameObject().SetActive(false);
  // The pool doesn't grow, so with 5 rows a list of 7 tasks shows its first 5.
  for (size_t i = 0; i < tasks.size() && i < _items.size(); ++i)
    if (TaskView* view = _items[i].Get())
      view->Show(tasks[i].key, tasks[i].icon, tasks[i].iconColor, tasks[i].isComplete);
}

void TaskPanel::ShowTaskText(const std::string& text) {
  // Returns before touching either block, so an item list already on screen stays there.
  if (isDovedozoz) return;
  if (GameObject* b = _itemBlock.Get()) b->SetActive(false);
  if (GameObject* s = _simpleTaskBlock.Get()) s->SetActive(true);
  if (Text* t = _simpleTaskText.Get()) t->SetText(text);
}

}  // namespace doz

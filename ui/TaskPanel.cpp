/*
 * Shows a match's tasks in one of three blocks: a single line of text, a list of item rows, or the
 * Dovedozoz's own task. Build creates them all, hidden or empty, and the other methods switch
 * between them and fill them. The isDovedozoz flag decides which calls have an effect, so it
 * should be set through SetDovedozoz, which also updates the blocks.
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
    // White leaves the sprite in its own colours; an unfinished task is tinted with iconColor.
    i->SetColor(isComplete ? Color{1, 1, 1, 1} : iconColor);
  }
}

void TaskPanel::Build(int items) {
  // Rows of 36 units: four fit the list's place above the bars.
  GameObject& root = gameObject();
  GameObject& simple = UiFactory::Node(root, "SimpleTaskBlock", Layout::TopBand(0, 50));
  simple.AddComponent<Image>().SetColor({0, 0, 0, 0.4f});
  _simpleTaskText = &UiFactory::AddText(simple, "TaskText", Layout::Stretch(6), "", 26);
  _simpleTaskBlock = &simple;
  simple.SetActive(false);

  GameObject& block = UiFactory::Node(root, "ItemBlock", Layout::Stretch());
  _items.clear();
  for (int i = 0; i < items; ++i) {
    // Rows 34 high at a step of 36 leave gaps of 2; the fourth covers 108 to 142.
    GameObject& row = UiFactory::Node(block, "Task" + std::to_string(i), Layout::TopBand(36.0f * i, 34));
    auto& view = row.AddComponent<TaskView>();
    view._icon = &UiFactory::AddImage(row, "Icon", Layout::At({0, 0.5f}, {4, 0}, {30, 30}), UiColors::White);
    view._text = &UiFactory::AddLocalizedText(row, "Text", Layout::At({0, 0.5f}, {44, 0}, {370, 34}), "", 22);
    // The strike has the same left edge and width as the text, so it crosses the full field and
    // not just the words.
    GameObject& strike = UiFactory::Node(row, "Strike", Layout::At({0, 0.5f}, {44, 0}, {370, 3}));
    strike.AddComponent<Image>().SetColor(UiColors::White);
    strike.SetActive(false);
    view._strike = &strike;
    row.SetActive(false);
    _items.emplace_back(&view);
  }
  _itemBlock = &block;
  GameObject& own = UiFactory::Node(root, "DovedozozTask", Layout::TopBand(0, 70));
  own.AddComponent<Image>().SetColor({0, 0, 0, 0.4f});
  // The key is read here once; changing _dovedozozTaskKey after Build has no effect on the text.
  UiFactory::AddLocalizedText(own, "Text", Layout::Stretch(6), _dovedozozTaskKey, 22);
  own.SetActive(false);
  _dovedozozTask = &own;
}

// Turning it off hides only its own task. The other blocks return with the next UpdateTasksItems
// or ShowTaskText.
void TaskPanel::SetDovedozoz(bool dovedozoz) {
  isDovedozoz = dovedozoz;
  if (GameObject* own = _dovedozozTask.Get()) own->SetActive(dovedozoz);
  if (!dovedozoz) return;
  if (GameObject* s = _simpleTaskBlock.Get()) s->SetActive(false);
  if (GameObject* b = _itemBlock.Get()) b->SetActive(false);
}

void TaskPanel::UpdateTasksItems(const std::vector<TaskLine>& tasks) {
  if (GameObject* s = _simpleTaskBlock.Get()) s->SetActive(false);
  // The humans' parts are not the monster's tasks.
  if (isDovedozoz && _dovedozozTask) {
    if (GameObject* b = _itemBlock.Get()) b->SetActive(false);
    return;
  }
  if (GameObject* b = _itemBlock.Get()) b->SetActive(true);
  // All rows go off first, so a shorter list leaves no old task behind.
  for (auto& v : _items)
    if (TaskView* view = v.Get()) view->gameObject().SetActive(false);
  // Stops at the shorter of the two: six tasks on four rows show the first four.
  for (size_t i = 0; i < tasks.size() && i < _items.size(); ++i)
    if (TaskView* view = _items[i].Get())
      view->Show(tasks[i].key, tasks[i].icon, tasks[i].iconColor, tasks[i].isComplete);
}

void TaskPanel::ShowTaskText(const std::string& text) {
  if (isDovedozoz) return;
  if (GameObject* b = _itemBlock.Get()) b->SetActive(false);
  if (GameObject* s = _simpleTaskBlock.Get()) s->SetActive(true);
  if (Text* t = _simpleTaskText.Get()) t->SetText(text);
}

}  // namespace doz

/*
 * Builds and flips a two-sided block on the start screen, one side for the human and one for the
 * monster. Build creates the widgets and keeps references to them, then Show picks the side to
 * open with, and the two buttons call the same side methods afterwards. Each side method sets the
 * full state of both sides, so they can be called in any order or repeatedly. The 3D model is
 * switched through MenuManager, if there is one.
 */
#include "session/MenuCharacterSwitchBlock.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/ui/Widgets.h"
#include "progression/PlayerData.h"
#include "session/MenuManager.h"
#include "ui/UiFactory.h"

namespace doz {

// Creates both blocks without choosing between them; Show has to follow to hide one.
void MenuCharacterSwitchBlock::Build(GameObject& namePanel) {
  GameObject& root = gameObject();
  _namePanel = &namePanel;
  // Two buttons 260 wide with a gap of 20 span 540, the width of the blocks below.
  _humanButton = &UiFactory::AddButton(root, "HumanButton", Layout::At({0, 1}, {0, 0}, {260, 80}), "characterHuman",
                                       [this] { ShowHumanBlock(); });
  _dovedozozButton = &UiFactory::AddButton(root, "DovedozozButton", Layout::At({0, 1}, {280, 0}, {260, 80}),
                                           "hudDovedozoz", [this] { ShowDovedozozBlock(); });
  GameObject& human = UiFactory::Node(root, "HumanBlock", Layout::At({0, 1}, {0, -100}, {540, 160}));
  UiFactory::AddLocalizedText(human, "Text", Layout::Stretch(6), "tutorialHuman", 24, UiColors::Muted);
  _humanBlock = &human;
  GameObject& monster = UiFactory::Node(root, "DovedozozBlock", Layout::At({0, 1}, {0, -100}, {540, 160}));
  UiFactory::AddLocalizedText(monster, "Text", Layout::At({0, 1}, {0, 0}, {540, 90}), "dovedozozBlockText", 24,
                              UiColors::Muted);
  UiFactory::AddLocalizedText(monster, "ChanceTitle", Layout::At({0, 0}, {0, 40}, {540, 40}), "dovedozozChanceTitle",
                              24);
  GameObject& bar = UiFactory::Node(monster, "ChanceBar", Layout::At({0, 0}, {0, 0}, {540, 30}));
  UiFactory::AddImage(bar, "Background", Layout::Stretch(), UiColors::Frame);
  _chanceBarFill = &UiFactory::AddFill(bar, "Fill", Layout::Stretch(3), UiColors::Bad, 0);
  _dovedozozBlock = &monster;
}

void MenuCharacterSwitchBlock::Show() {
  App::CurrentScope scope(app());
  // The monster is introduced once, on the first visit; later visits open on the human.
  if (!PlayerData::IsDovedozozShown()) {
    PlayerData::SetIsDovedozozShown(true);
    ShowDovedozozBlock();
  } else {
    ShowHumanBlock();
  }
}

// The button of the open side is disabled, which marks it as chosen and leaves only the other side
// to press.
void MenuCharacterSwitchBlock::ShowHumanBlock() {
  _dovedozozShown = false;
  if (GameObject* n = _namePanel.Get()) n->SetActive(true);
  if (Button* b = _humanButton.Get()) b->SetInteractable(false);
  if (Button* b = _dovedozozButton.Get()) b->SetInteractable(true);
  if (GameObject* h = _humanBlock.Get()) h->SetActive(true);
  if (GameObject* d = _dovedozozBlock.Get()) d->SetActive(false);
  // MenuManager::Instance looks in the current app, so this object's app must be made current
  // first.
  App::CurrentScope scope(app());
  if (MenuManager* menu = MenuManager::Instance()) menu->ShowHumanModel(true);
}

void MenuCharacterSwitchBlock::ShowDovedozozBlock() {
  _dovedozozShown = true;
  if (GameObject* n = _namePanel.Get()) n->SetActive(false);
  if (Button* b = _humanButton.Get()) b->SetInteractable(true);
  if (Button* b = _dovedozozButton.Get()) b->SetInteractable(false);
  if (GameObject* h = _humanBlock.Get()) h->SetActive(false);
  if (GameObject* d = _dovedozozBlock.Get()) d->SetActive(true);
  App::CurrentScope scope(app());
  // The chance is read when this side opens and isn't followed while it stays open. A chance of 3
  // fills 3 / 6 = 0.5 of the bar; 9 would give 1.5 and is clamped to 1.
  if (Image* fill = _chanceBarFill.Get())
    fill->SetFillAmount(std::clamp(static_cast<float>(PlayerData::DovedozozChance()) / FullChance, 0.0f, 1.0f));
  if (MenuManager* menu = MenuManager::Instance()) menu->ShowHumanModel(false);
}

}  // namespace doz

/*
 * Builds the match's help screen and words it for the player's role. Build makes the widgets and
 * keeps references to the two texts; Show and SetRole both end in Refresh, which composes the
 * wording anew from the role, the session's kill count and the current key labels. Hide passes
 * control on to the session for the first tasks.
 */
#include "ui/TutorialPanel.h"

#include <string>

#include "engine/App.h"
#include "engine/input/Input.h"
#include "services/LocalizationManager.h"
#include "ui/MatchPorts.h"
#include "ui/UiFactory.h"

namespace doz {

void TutorialPanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddImage(root, "Background", Layout::Center(0, 0, 1300, 560), UiColors::Backdrop).SetRaycastTarget(false);
  UiFactory::AddLocalizedText(root, "Title", Layout::Center(0, 220, 1200, 80), "tutorialTitle", 48, UiColors::Accent);
  _humanText = &UiFactory::AddLocalizedText(root, "HumanText", Layout::Center(0, 60, 1200, 200), "tutorialHuman", 30);
  _dovedozozText = &UiFactory::AddText(root, "DovedozozText", Layout::Center(0, -120, 1200, 140), "", 30);
  UiFactory::AddButton(root, "CloseButton", Layout::Center(0, -230, 300, 80), "closeEsc", [this] { Hide(); });
}

void TutorialPanel::Show() {
  TimedPanel::Show();
  Refresh();
}

// May come before Build: the role is kept, and Refresh passes over texts that are still null.
void TutorialPanel::SetRole(bool dovedozoz) {
  _dovedozoz = dovedozoz;
  Refresh();
}

void TutorialPanel::Refresh() {
  if (Text* human = _humanText.Get()) human->gameObject().SetActive(!_dovedozoz);
  Text* t = _dovedozozText.Get();
  if (!t) return;
  App::CurrentScope scope(app());
  IMatchSession* session = MatchPorts::Session(app());
  std::string kills = std::to_string(session ? session->DovedozozKillsRequired() : 0);
  std::string text = LocalizationManager::GetText(_dovedozoz ? _monsterTextKey : _dovedozozTextKey);
  // The search resumes behind the inserted number, so a count that itself holds 777 is not
  // replaced again without end.
  for (size_t at = text.find("777"); at != std::string::npos; at = text.find("777", at + kills.size()))
    text.replace(at, 3, kills);
  // The monster's keys as the player has them ("{E}": the key he presses for E).
  Input& input = Input::Of(app());
  for (KeyCode key : {KeyCode::E, KeyCode::Q, KeyCode::G}) {
    // The game's letter keys are their lower-case letters.
    std::string mark = {'{', static_cast<char>(static_cast<int>(key) - 'a' + 'A'), '}'};
    std::string label = input.KeyLabel(key);
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + label.size()))
      text.replace(at, mark.size(), label);
  }
  t->SetText(text);
}

void TutorialPanel::Hide() {
  // Read before the base hides the panel: hiding one that is not shown must not bring up the first
  // tasks.
  bool wasShown = IsShown();
  TimedPanel::Hide();
  if (wasShown)
    if (IMatchSession* s = MatchPorts::Session(app())) s->ShowFirstTasks();
}

}  // namespace doz

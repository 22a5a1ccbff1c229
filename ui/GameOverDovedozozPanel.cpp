/*
 * Shows the result, kills and score when a match ends. Build creates the texts and both result
 * icons, and Show chooses between the icons and writes the numbers, so Build has to run first. The
 * match session is read once per Show; later changes do not reach the board until it is shown
 * again.
 */
#include "ui/GameOverDovedozozPanel.h"

#include <string>

#include "engine/App.h"
#include "ui/MatchPorts.h"
#include "ui/UiFactory.h"

namespace doz {

void GameOverDovedozozPanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  // The losing title is only a starting value; Show sets the key that fits the result.
  _title = &UiFactory::AddLocalizedText(root, "Title", Layout::TopBand(60, 90), _loseKey, 60, UiColors::Accent);
  _winIcon = &UiFactory::AddImage(root, "WinIcon", Layout::Center(0, 160, 160, 160), UiColors::Selected, "shape:star")
                  .gameObject();
  _loseIcon = &UiFactory::AddImage(root, "LoseIcon", Layout::Center(0, 160, 160, 160), UiColors::Bad, "shape:cross")
                   .gameObject();
  UiFactory::AddLocalizedText(root, "KillsLabel", Layout::Center(-150, -20, 300, 60), "dovedozozKills", 34);
  _killsText = &UiFactory::AddText(root, "KillsText", Layout::Center(150, -20, 200, 60), "", 40);
  UiFactory::AddLocalizedText(root, "ScoreLabel", Layout::Center(-150, -100, 300, 60), "boardScore", 34);
  _scoreText = &UiFactory::AddText(root, "ScoreText", Layout::Center(150, -100, 200, 60), "", 40);
  UiFactory::AddButton(
      root, "ContinueButton", Layout::At({0.5f, 0}, {0, 60}, {420, 100}), "continue",
      [this] {
        // Hidden first, so the callback can open the next panel with this one already gone.
        Hide();
        if (onContinue) onContinue();
      },
      UiColors::Good);
}

void GameOverDovedozozPanel::Show() {
  Panel::Show();
  IMatchSession* session = MatchPorts::Session(app());
  // A missing session counts as lost, and the kills and score below then read 0.
  bool win = session && session->IsDovedozozWin();
  if (Text* t = _title.Get()) UiFactory::SetLocalizedKey(*t, win ? _winKey : _loseKey);
  if (GameObject* g = _winIcon.Get()) g->SetActive(win);
  if (GameObject* g = _loseIcon.Get()) g->SetActive(!win);
  if (Text* t = _killsText.Get()) t->SetText(std::to_string(session ? session->DovedozozKills() : 0));
  if (Text* t = _scoreText.Get()) t->SetText(std::to_string(session ? session->DovedozozScore() : 0));
}

}  // namespace doz

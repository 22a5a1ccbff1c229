/*
 * Builds the in-match menu and sends its presses to the match session or the settings panel.
 * Respawn, settings and back hide the menu, while leave only calls the session. Without a session,
 * respawn just closes the menu and leave does nothing.
 */
#include "ui/GameMenuPanel.h"

#include "engine/App.h"
#include "ui/MatchPorts.h"
#include "ui/UiFactory.h"

namespace doz {

void GameMenuPanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  UiFactory::AddLocalizedText(root, "Title", Layout::TopBand(120, 90), "gameMenuTitle", 56);
  UiFactory::AddButton(root, "RespawnButton", Layout::Center(0, 150, 520, 100), "gameMenuRespawn",
                       [this] { OnRespawn(); });
  UiFactory::AddButton(root, "SettingsButton", Layout::Center(0, 30, 520, 100), "settingsTitle",
                       [this] { OnSettings(); });
  UiFactory::AddButton(
      root, "LeaveButton", Layout::Center(0, -90, 520, 100), "gameMenuLeave", [this] { OnLeave(); }, UiColors::Bad);
  UiFactory::AddButton(root, "BackButton", Layout::Center(0, -210, 520, 100), "back", [this] { OnBack(); });
}

void GameMenuPanel::OnRespawn() {
  if (IMatchSession* s = MatchPorts::Session(app())) s->RespawnPlayer(false);
  Hide();
}

void GameMenuPanel::OnSettings() {
  // The menu closes before the settings open, so the two are not up together; with no
  // settingsPanel set, the press only closes the menu.
  Hide();
  if (Panel* p = settingsPanel.Get()) p->Show();
}

void GameMenuPanel::OnLeave() {
  if (IMatchSession* s = MatchPorts::Session(app())) s->LeaveRoom();
}

void GameMenuPanel::OnBack() { Hide(); }

}  // namespace doz

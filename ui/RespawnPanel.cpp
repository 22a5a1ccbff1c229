/*
 * Tints the screen red and offers one button, which hides the panel and asks the match session for
 * a respawn, passing on `_lockCage`; with no session, the panel just closes.
 */
#include "ui/RespawnPanel.h"

#include "engine/App.h"
#include "ui/MatchPorts.h"
#include "ui/UiFactory.h"

namespace doz {

void RespawnPanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddImage(root, "Background", Layout::Stretch(), {0.2f, 0, 0, 0.55f});
  UiFactory::AddLocalizedText(root, "Title", Layout::Center(0, 120, 1200, 90), "respawnTitle", 56, UiColors::Bad);
  UiFactory::AddButton(
      root, "RespawnButton", Layout::Center(0, -60, 460, 110), "respawnButton", [this] { OnRespawnButton(); },
      UiColors::Good);
}

void RespawnPanel::OnRespawnButton() {
  Hide();
  if (IMatchSession* s = MatchPorts::Session(app())) s->RespawnPlayer(_lockCage);
}

}  // namespace doz

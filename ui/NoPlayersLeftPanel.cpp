/*
 * Builds a blocking message with one continue button, which hides the panel first and then runs
 * the onContinue callback if one has been set.
 */
#include "ui/NoPlayersLeftPanel.h"

#include "engine/App.h"
#include "ui/UiFactory.h"

namespace doz {

void NoPlayersLeftPanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  UiFactory::AddLocalizedText(root, "Title", Layout::Center(0, 80, 1200, 90), "noPlayersLeft", 48);
  UiFactory::AddButton(
      root, "ContinueButton", Layout::Center(0, -100, 420, 100), "continue",
      [this] {
        Hide();
        if (onContinue) onContinue();
      },
      UiColors::Good);
}

}  // namespace doz

/*
 * Builds the waiting screen from a click blocker, a localized title and a ring-shaped image, with
 * no state to refresh.
 */
#include "ui/ConnectionPanel.h"

#include "ui/UiFactory.h"

namespace doz {

void ConnectionPanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  UiFactory::AddLocalizedText(root, "Title", Layout::Center(0, 40, 900, 80), "connecting", 44);
  UiFactory::AddImage(root, "Spinner", Layout::Center(0, -60, 80, 80), UiColors::Accent, "shape:ring");
}

}  // namespace doz

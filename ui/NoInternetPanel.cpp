/*
 * Covers the screen with a click blocker, a cross and a message, then polls the device's
 * reachability and hands over to the menu's initial panel once the network returns.
 */
#include "ui/NoInternetPanel.h"

#include "engine/App.h"
#include "ui/MenuPanel.h"
#include "ui/UiFactory.h"

namespace doz {

void NoInternetPanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  UiFactory::AddImage(root, "Icon", Layout::Center(0, 120, 120, 120), UiColors::Bad, "shape:cross");
  UiFactory::AddLocalizedText(root, "Title", Layout::Center(0, -20, 1000, 80), "noInternet", 44);
}

void NoInternetPanel::Update() {
  if (!app().Device().internetReachable) return;
  Hide();
  if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->initialPanel);
}

}  // namespace doz

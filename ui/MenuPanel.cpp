/*
 * Finds the menu panel through the UI manager and picks its first screen. Instance returns null
 * when there is no UI manager, so callers check it.
 */
#include "ui/MenuPanel.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "ui/UIManager.h"
#include "ui/UiPorts.h"

namespace doz {

MenuPanel* MenuPanel::Instance() {
  UIManager* ui = UIManager::Instance();
  return ui ? ui->menuPanel.Get() : nullptr;
}

void MenuPanel::ShowPanel(const Ref<Panel>& panel) {
  if (Panel* p = panel.Get()) p->Show();
}
void MenuPanel::HidePanel(const Ref<Panel>& panel) {
  if (Panel* p = panel.Get()) p->Hide();
}

void MenuPanel::Show() {
  Panel::Show();
  IMenuSession* session = UiPorts::MenuSession(app());
  // The network is checked first, so a session that still reports a connection cannot open the
  // start panel offline. A missing session leads to the initial panel.
  if (!app().Device().internetReachable)
    ShowPanel(noInternetPanel);
  else if (session && session->IsServiceConnected())
    ShowPanel(startPanel);
  else
    ShowPanel(initialPanel);
}

}  // namespace doz

#include "ui/MenuPanel.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "session/NetworkManager.h"
#include "ui/UIManager.h"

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
  NetworkManager* network = app().GetInstance<NetworkManager>();
  if (!app().device().internetReachable)
    ShowPanel(noInternetPanel);
  else if (network && network->IsServiceConnected())
    ShowPanel(startPanel);
  else
    ShowPanel(initialPanel);
}

}  // namespace doz

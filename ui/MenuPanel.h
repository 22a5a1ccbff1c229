#pragma once
// The registry of the menu's screens, reached through UIManager::Instance().
// Showing it shows exactly one first screen: the no-internet panel without a
// network, the start panel when already connected, else the initial panel.
#include "engine/Ref.h"
#include "ui/Panel.h"

namespace doz {

class GameObject;

class MenuPanel : public Panel {
 public:
  static MenuPanel* Instance();

  Ref<Panel> noInternetPanel;
  Ref<Panel> initialPanel;
  Ref<Panel> startPanel;
  Ref<Panel> namePanel;
  Ref<Panel> regionPanel;
  Ref<Panel> settingsPanel;
  Ref<Panel> lobbyPanel;
  Ref<Panel> loadingPanel;
  Ref<Panel> connectionPanel;
  Ref<Panel> privateKeyPanel;
  Ref<Panel> privateGamePanel;
  Ref<Panel> roomListPanel;
  Ref<Panel> practicePanel;
  // Says what went wrong (NoticePanel), over every other screen.
  Ref<Panel> noticePanel;
  Ref<Panel> openLootboxPanel;
  Ref<Panel> shopPanel;
  Ref<GameObject> addMoneyPanel;
  Ref<Panel> boostPanel;
  Ref<Panel> boostPackPanel;
  Ref<Panel> achievementRewardsPanel;
  Ref<Panel> achievementsPanel;

  void Show() override;

  // Show or hide one of the registered panels (null-safe).
  static void ShowPanel(const Ref<Panel>& panel);
  static void HidePanel(const Ref<Panel>& panel);
};

}  // namespace doz

#pragma once
// The rules of the lootbox opening screen: its flags, what it shows, the
// 10-minute timer, tap-to-open, the reveal two seconds later and the wear
// button. The screen widget calls these and draws View().
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "progression/LootboxManager.h"
#include "services/IShowAd.h"

namespace doz {

class OpenLootboxScreen : public Component, public IShowAd {
 public:
  static constexpr float RevealDelaySeconds = 2.0f;

  struct View {
    bool panelShown = false;
    bool startPanelShown = true;
    bool openLabel = false;
    bool backButton = true;
    bool watchButton = false;
    bool timerText = false;
    bool rewardBlock = false;
    bool wearButton = false;
    bool continueLabel = false;
    bool noPrizeNotice = false;
    std::string timer;
    std::string amountText;
    std::string rewardTitle;
    std::string rewardSprite;
  };

  // "{0:0}:{1:00}" of whole minutes and seconds: 65.7 gives "1:05".
  static std::string FormatTime(float seconds);

  explicit OpenLootboxScreen(LootboxManager& manager);

  // From the start screen's lootbox button, shown only when a box is held.
  static bool IsLootboxButtonVisible();
  void EnterFromStartScreen();

  void Show();
  // The screen calls it every frame: the timer (until it has run out) and the pending reveal.
  void Tick(float deltaTime);
  void TapToPanel();
  void WatchAd();
  void OnAdShown() override;
  void OpenLootbox();
  void OnWearButton();
  void Continue();
  void BackToMenu();

  const View& GetView() const { return _view; }
  bool isLootboxOpened = false;
  bool isReadyToContinue = false;
  bool isReadyToOpen = false;
  bool isOnTime = false;

 private:
  void Reveal();
  void UpdateAmountText();

  // The menu scene's manager; the screen does nothing once it is gone.
  Ref<LootboxManager> _manager;
  RewardItem* _prize = nullptr;
  std::optional<float> _revealIn;
  View _view;
};

}  // namespace doz

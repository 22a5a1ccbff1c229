#pragma once
// The menu's start screen: the player's name and region, quick join, the
// room list and the private game, and the ways to the shop, boosts,
// achievements, lootboxes and settings, and the switch between the human and
// the Dozivaduv presentation. The three play buttons first offer boosts once
// per menu visit.
#include <functional>

#include "engine/Ref.h"
#include "session/JoinFlow.h"
#include "ui/Panel.h"

namespace doz {

class MenuCharacterSwitchBlock;

class Button;
class Text;

class StartPanel : public Panel {
 public:
  void Build();
  void Show() override;
  void Hide() override;
  void Refresh() override;

  void OnJoinButtonClick();
  void OnRoomListClick();
  void OnPrivateGameClick();
  void OnPracticeClick();
  void Update() override;
  void OnShopClick();
  void OnBoostsClick();
  void OnSettingsClick();
  void OnAchievementsClick();
  void OnNameClick();
  void OnRegionClick();
  void OnLootboxesClick();

  void RefreshLootboxButton();

 private:
  // Runs `action` now, or after the boost offer when it is due.
  void WithBoostOffer(const std::function<void()>& action);
  void QuickJoin();

  Ref<Text> _nickNameText;
  Ref<Text> _regionText;
  Ref<GameObject> _offlineText;
  Ref<Button> _lootboxesBtn;
  Ref<Text> _lootboxCountText;
  Ref<MenuCharacterSwitchBlock> _characterSwitch;
  JoinFlow _join;
};

}  // namespace doz

#pragma once
// The lootbox opening screen over the opening view: the count, the timer to
// the next free opening (or a video to open now), tap to open, the prize
// revealed two seconds later, and wear for clothes.
#include <memory>

#include "engine/Ref.h"
#include "progression/OpenLootboxScreen.h"
#include "ui/Panel.h"

namespace doz {

class Button;
class GameObject;
class Image;
class Text;

class OpenLootboxPanel : public Panel {
 public:
  void Build();
  void Show() override;
  void Update() override;
  void Refresh() override { Redraw(); }

  void OnTap();
  void OnWatch();
  void OnWear();
  void OnBack();
  OpenLootboxScreen* Screen() { return _screen.Get(); }

 private:
  void Redraw();
  void DropScreen();
  // One opening's rules, a component on this panel for as long as the opening lasts.
  Ref<OpenLootboxScreen> _screen;
  Ref<Text> _amountText, _timerText, _rewardTitle;
  Ref<GameObject> _openLabel, _continueLabel, _rewardBlock, _noPrizeNotice;
  Ref<Button> _watchButton, _wearButton, _backButton;
  Ref<Image> _rewardImage;
};

}  // namespace doz

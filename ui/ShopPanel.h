#pragma once
// The shop: six categories; each lists the owned items (latest first) and the
// offers (cheapest first) with their price and required level, drawn locked
// when out of reach. Buying goes through a confirmation, or offers money for
// a video when money is short, or says the level is too low.
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Ref.h"
#include "progression/ShopRules.h"
#include "ui/Panel.h"

namespace doz {

class Button;
class GameObject;
class Image;
class Text;

class ShopPanel : public Panel {
 public:
  static constexpr int Rows = 8;

  void Build();
  void Show() override;
  void Hide() override;
  void OnEnable() override;
  void OnDisable() override;
  void Refresh() override { Redraw(); }

  void OnCategory(ShopItemType type);
  void OnOwnedRow(int index);
  void OnOfferRow(int index);
  void OnBuy();
  void OnConfirm();
  void OnApply();
  void OnWatchForMoney();
  void OnBack();

  const ShopScreen& Rules() const { return _shop; }

 private:
  struct Row {
    Ref<Button> button;
    Ref<Image> background, icon;
    Ref<Text> name, price, level;
    Ref<GameObject> equippedMark;
  };
  void Redraw();
  void Preview(const std::string& id);

  ShopScreen _shop;
  Ref<NotEnoughMoneyOffer> _moneyOffer;
  std::vector<Ref<Button>> _tabs;
  std::vector<Row> _owned, _offers;
  Ref<Button> _buyButton, _applyButton;
  Ref<GameObject> _confirmPanel, _notEnoughMoneyPanel, _notEnoughLevelPanel;
  Ref<Image> _confirmIcon;
  Ref<Text> _confirmPrice, _moneyRewardText, _levelNeededText;
  Subscription _moneyChanged;
};

}  // namespace doz

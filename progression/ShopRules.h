#pragma once
// The purchase rules of the shop screens: what a category lists and in which
// order, what is locked, what the buy button opens, the confirmation, apply,
// and the not-enough-money offer. The screens call these and draw the result.
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "progression/ShopItemData.h"
#include "services/IShowAd.h"

namespace doz {

struct ShopCategory {
  // Ascending price (equal prices keep catalogue order).
  std::vector<ShopItemData> offers;
  // Most recently acquired first.
  std::vector<ShopItemData> owned;
};

struct OfferLocks {
  bool showsRequiredLevel = false;
  bool levelLocked = false;
  bool priceLocked = false;
  bool backgroundLocked = false;
};

enum class BuyDecision { NotEnoughLevel, NotEnoughMoney, Confirm };

ShopCategory BuildCategory(ShopItemType type);
OfferLocks GetOfferLocks(const ShopItemData& item);
BuyDecision DecideBuy(const ShopItemData& item);

// The state of the shop screen: the open category and the selection.
class ShopScreen {
 public:
  // Opening shows the Hat category and marks the shop as opened.
  void Open();
  void OpenCategory(ShopItemType type);
  const ShopCategory& Category() const { return _category; }
  ShopItemType CategoryType() const { return _type; }

  // Selecting an owned item previews it; the selected id is kept.
  void SelectOwned(const std::string& id);
  void SelectOffer(const std::string& id);
  const std::optional<std::string>& SelectedOwned() const { return _selectedOwned; }
  const std::optional<std::string>& SelectedOffer() const { return _selectedOffer; }

  // Offered only for a selected owned item that is not the one worn.
  bool IsApplyOffered() const;
  void Apply();

  // None when no offer is selected.
  std::optional<BuyDecision> Buy() const;
  // Pays, records, rebuilds the category, selects and equips the new item.
  // False when the money no longer covers the price (refused silently).
  bool Confirm();

 private:
  ShopItemType _type = ShopItemType::Hat;
  ShopCategory _category;
  std::optional<std::string> _selectedOwned;
  std::optional<std::string> _selectedOffer;
};

// The panel offering money for a rewarded video when money is short.
class NotEnoughMoneyOffer : public Component, public IShowAd {
 public:
  static constexpr int MinimalRewardAmount = 1000;
  static constexpr int MaximalRewardAmount = 3000;
  static constexpr float RewardRatio = 0.2f;

  static int RewardFor(int money);
  // Computes the amount shown.
  void Open();
  int Reward() const { return _reward; }
  void Watch();
  void OnAdShown() override;
  bool IsOpen() const { return _open; }
  void Close() { _open = false; }

 private:
  int _reward = 0;
  bool _open = false;
};

}  // namespace doz

/*
 * Decides what the shop lists, locks and sells, on top of ShopDataManager for items, PlayerData
 * for money and level, and IEquipment for what is worn. ShopScreen keeps a category built by
 * BuildCategory() and at most one selection, either an owned item or an offer. Buy() only tells
 * which panel to open; Confirm() makes the payment, then records the item, rebuilds the category
 * and equips the item. NotEnoughMoneyOffer fixes its reward when opened and pays it once when the
 * advertisement has been shown.
 */
#include "progression/ShopRules.h"

#include <algorithm>
#include <cmath>

#include "engine/App.h"
#include "progression/EquipmentPort.h"
#include "progression/PlayerData.h"
#include "progression/ShopDataManager.h"
#include "services/AdsManager.h"

namespace doz {

ShopCategory BuildCategory(ShopItemType type) {
  std::vector<ShopItemData> items = ShopDataManager::ShopData().GetItemsOfType(type);
  std::stable_sort(items.begin(), items.end(), [](auto& a, auto& b) { return a.Price < b.Price; });
  ShopCategory category;
  for (auto& item : items) (ShopDataManager::IsItemBought(item.Id) ? category.owned : category.offers).push_back(item);
  // Ranks come from the record, not from the item. The sort is stable, so items of equal rank stay
  // in the price order made above.
  std::stable_sort(category.owned.begin(), category.owned.end(),
                   [](auto& a, auto& b) { return ShopDataManager::ItemRank(a.Id) > ShopDataManager::ItemRank(b.Id); });
  return category;
}

OfferLocks GetOfferLocks(const ShopItemData& item) {
  OfferLocks locks;
  locks.showsRequiredLevel = item.RequiredLevel > 0;
  // The two locks are worked out independently, so an item can show both; DecideBuy() reports only
  // one of them.
  locks.levelLocked = PlayerData::Level() < item.RequiredLevel;
  locks.priceLocked = PlayerData::Money() < item.Price;
  locks.backgroundLocked = locks.levelLocked || locks.priceLocked;
  return locks;
}

BuyDecision DecideBuy(const ShopItemData& item) {
  // Level goes before money: a player short of both is told about the level.
  if (PlayerData::Level() < item.RequiredLevel) return BuyDecision::NotEnoughLevel;
  if (PlayerData::Money() < item.Price) return BuyDecision::NotEnoughMoney;
  return BuyDecision::Confirm;
}

void ShopScreen::Open() {
  PlayerData::SetIsShopOpened(true);
  OpenCategory(ShopItemType::Hat);
}

void ShopScreen::OpenCategory(ShopItemType type) {
  _type = type;
  _category = BuildCategory(type);
  _selectedOwned.reset();
  _selectedOffer.reset();
  // The worn item starts selected when it is listed.
  IEquipment* equipment = IEquipment::Instance();
  const ShopItemData* wornItem = equipment ? equipment->GetSlotItem(type) : nullptr;
  // With nothing worn, the id is empty and nothing gets selected.
  std::string worn = wornItem ? wornItem->Id : "";
  for (auto& item : _category.owned)
    if (item.Id == worn) _selectedOwned = worn;
}

void ShopScreen::SelectOwned(const std::string& id) {
  // Selecting on one side clears the other, so Apply() and Buy() never both have an item to act
  // on.
  _selectedOffer.reset();
  _selectedOwned = id;
}

void ShopScreen::SelectOffer(const std::string& id) {
  _selectedOwned.reset();
  _selectedOffer = id;
}

bool ShopScreen::IsApplyOffered() const {
  if (!_selectedOwned) return false;
  IEquipment* equipment = IEquipment::Instance();
  const ShopItemData* worn = equipment ? equipment->GetSlotItem(_type) : nullptr;
  // With an empty slot any selected owned item may be applied.
  return !worn || worn->Id != *_selectedOwned;
}

void ShopScreen::Apply() {
  if (!IsApplyOffered()) return;
  const ShopItemData* item = ShopDataManager::ShopData().GetItem(*_selectedOwned);
  if (IEquipment* equipment = IEquipment::Instance(); item && equipment) equipment->EquipItem(*item);
}

std::optional<BuyDecision> ShopScreen::Buy() const {
  const ShopItemData* item = _selectedOffer ? ShopDataManager::ShopData().GetItem(*_selectedOffer) : nullptr;
  // Also none when the selected id is no longer found in the catalogue.
  if (!item) return std::nullopt;
  return DecideBuy(*item);
}

bool ShopScreen::Confirm() {
  const ShopItemData* found = _selectedOffer ? ShopDataManager::ShopData().GetItem(*_selectedOffer) : nullptr;
  if (!found) return false;
  ShopItemData item = *found;
  // The money is checked again here because it may have changed since Buy() gave its answer.
  if (PlayerData::Money() < item.Price) return false;
  {
    // The payment and the note of what it bought commit together.
    auto change = PlayerData::BeginChange();
    PlayerData::SetMoney(PlayerData::Money() - item.Price);
    ShopDataManager::NoteAcquisition(item.Id);
  }
  ShopDataManager::AddState(item.Id, true);
  // Rebuilding moves the item from offers to owned and clears the selection, so the item has to be
  // selected after this.
  OpenCategory(_type);
  bool listed = std::any_of(_category.owned.begin(), _category.owned.end(), [&](auto& o) { return o.Id == item.Id; });
  if (!listed) {
    App::Current().Log().Error("Can't find bought item {}.", item.Id);
    // Still true, because the money has been taken; only selecting and equipping are left out.
    return true;
  }
  SelectOwned(item.Id);
  if (IEquipment* equipment = IEquipment::Instance()) equipment->EquipItem(item);
  return true;
}

int NotEnoughMoneyOffer::RewardFor(int money) {
  // A fifth of the money, rounded down to tens and held between the two bounds: 12345 gives 2469,
  // then 2460; 3000 gives 600, raised to 1000; 20000 gives 4000, lowered to 3000.
  int reward = static_cast<int>(std::trunc(static_cast<double>(money) * RewardRatio)) / 10 * 10;
  return std::clamp(reward, MinimalRewardAmount, MaximalRewardAmount);
}

void NotEnoughMoneyOffer::Open() {
  // Computed once, so the amount paid is the amount shown even if the money changes while the
  // video runs.
  _reward = RewardFor(PlayerData::Money());
  _open = true;
}

void NotEnoughMoneyOffer::Watch() {
  if (AdsManager* ads = AdsManager::Instance()) ads->ShowRewardedVideo(this);
}

void NotEnoughMoneyOffer::OnAdShown() {
  // Nothing is paid if the panel was closed meanwhile, and clearing the flag below keeps a second
  // call from paying again.
  if (!_open) return;
  PlayerData::SetMoney(PlayerData::Money() + _reward);
  _open = false;
}

}  // namespace doz

#pragma once
// The game ships no art: every icon is a plain generated shape in a colour
// that says what it is at a glance. An icon image carries the shape as its
// sprite ("shape:circle", "shape:square", "shape:triangle", "shape:diamond",
// "shape:star", "shape:ring", "shape:cross", "shape:heart", "shape:bolt",
// "shape:box") and the colour as its tint; the drawer makes the shape.
#include <string>

#include "engine/ui/Widgets.h"
#include "progression/Achievement.h"
#include "progression/BoostManager.h"
#include "progression/ShopItemData.h"

namespace doz {

class RewardItem;

struct Icon {
  std::string sprite;
  Color color{1, 1, 1, 1};
};

namespace Icons {
// Shape by slot, tint from the id so items of one slot stay apart.
Icon ForShopItem(const ShopItemData& item);
Icon ForShopCategory(ShopItemType type);
Icon ForBoost(BoostType type);
Icon ForAchievement(AchievementType type);
Icon ForReward(const RewardItem& reward);
Icon Money();
Icon Lootbox();
Icon Lock();
void Apply(Image& image, const Icon& icon);
}  // namespace Icons

}  // namespace doz

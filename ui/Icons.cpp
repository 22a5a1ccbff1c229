/*
 * Turns game data into icons, each a shape name and a tint, and puts them on images. Types map to
 * fixed pairs, while a shop item takes its shape from its slot and its tint from a hash of its id.
 * ForReward chooses by the concrete class of the reward and hands over to the other functions.
 */
#include "ui/Icons.h"

#include "progression/RewardItem.h"
#include "progression/ShopDataManager.h"

namespace doz {

namespace Icons {

namespace {
const char* ShapeOf(ShopItemType type) {
  switch (type) {
    case ShopItemType::Hat: return "shape:triangle";
    case ShopItemType::Hair: return "shape:ring";
    case ShopItemType::Outerwear: return "shape:square";
    case ShopItemType::Pants: return "shape:diamond";
    case ShopItemType::Shoes: return "shape:circle";
    case ShopItemType::Weapon: return "shape:cross";
  }
  // Reached only by a value outside the listed types; the other switches end in a plain white icon
  // for the same reason.
  return "shape:square";
}

// A steady, fairly bright tint from a text (FNV-1a).
Color TintOf(const std::string& s) {
  uint32_t h = 2166136261u;
  // Unsigned bytes keep characters above 127 from being sign-extended, so an id gives the same
  // tint on every platform. The product is meant to wrap at 32 bits.
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  // Maps one byte of the hash to 0.35 to 0.95: 0 gives 0.35, 128 about 0.65, 255 gives 0.95. No
  // channel gets quite dark.
  auto part = [&](int shift) { return 0.35f + 0.6f * static_cast<float>((h >> shift) & 0xFF) / 255.0f; };
  return {part(0), part(8), part(16), 1};
}
}  // namespace

Icon ForShopItem(const ShopItemData& item) { return {ShapeOf(item.ItemType), TintOf(item.Id)}; }
Icon ForShopCategory(ShopItemType type) { return {ShapeOf(type), {1, 1, 1, 1}}; }

Icon ForBoost(BoostType type) {
  switch (type) {
    case BoostType::Damage: return {"shape:bolt", {0.95f, 0.3f, 0.2f, 1}};
    case BoostType::Armor: return {"shape:square", {0.5f, 0.6f, 0.75f, 1}};
    case BoostType::Regeneration: return {"shape:heart", {0.3f, 0.85f, 0.4f, 1}};
    case BoostType::Vampirism: return {"shape:heart", {0.6f, 0.1f, 0.3f, 1}};
    case BoostType::Money: return {"shape:circle", {1.0f, 0.8f, 0.15f, 1}};
    case BoostType::Exp: return {"shape:star", {0.4f, 0.7f, 1.0f, 1}};
  }
  return {"shape:square", {1, 1, 1, 1}};
}

Icon ForAchievement(AchievementType type) {
  switch (type) {
    case AchievementType::GAME_START: return {"shape:star", {1.0f, 0.85f, 0.3f, 1}};
    case AchievementType::ZOMBIE_KILLS: return {"shape:cross", {0.5f, 0.8f, 0.3f, 1}};
    case AchievementType::LIFT_PARTS: return {"shape:box", {0.6f, 0.6f, 0.65f, 1}};
    case AchievementType::KEYS: return {"shape:diamond", {0.95f, 0.75f, 0.2f, 1}};
  }
  return {"shape:star", {1, 1, 1, 1}};
}

Icon ForReward(const RewardItem& reward) {
  if (dynamic_cast<const RewardMoney*>(&reward)) return Money();
  if (auto* boost = dynamic_cast<const RewardBoost*>(&reward)) return ForBoost(boost->Boost());
  // A garment whose id the shop data does not know falls through to the lootbox icon, as does any
  // other kind of reward.
  if (auto* cloth = dynamic_cast<const RewardCloth*>(&reward))
    if (const ShopItemData* item = ShopDataManager::ShopData().GetItem(cloth->Id())) return ForShopItem(*item);
  return Lootbox();
}

// The same shape and tint as the money boost in ForBoost; change both to keep them alike.
Icon Money() { return {"shape:circle", {1.0f, 0.8f, 0.15f, 1}}; }
Icon Lootbox() { return {"shape:box", {0.75f, 0.45f, 0.2f, 1}}; }
Icon Lock() { return {"shape:square", {0.4f, 0.4f, 0.45f, 1}}; }

void Apply(Image& image, const Icon& icon) {
  image.SetSprite(icon.sprite);
  image.SetColor(icon.color);
}

}  // namespace Icons

}  // namespace doz

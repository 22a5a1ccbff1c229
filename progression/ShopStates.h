#pragma once
// The ownership record: what the player owns and in which order it came.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/Result.h"

namespace doz {

struct ShopItemState {
  std::string Id;
  bool IsBought = false;
  // Order of acquisition; higher = later.
  int BoughtRank = 0;
  ShopItemState() = default;
  ShopItemState(std::string id, bool bought, int boughtRank)
      : Id(std::move(id)), IsBought(bought), BoughtRank(boughtRank) {}
};

struct ShopStates {
  std::vector<ShopItemState> ItemStates;

  ShopItemState* GetItemState(std::string_view id);
  const ShopItemState* GetItemState(std::string_view id) const;
  void AddItemState(ShopItemState state) { ItemStates.push_back(std::move(state)); }

  // Compact JSON, members in the order "Id", "IsBought", "BoughtRank".
  std::string ToJson() const;
  // None when the text is not JSON of that layout (the reason goes to `error`).
  static Result<ShopStates> FromJson(std::string_view text);
};

}  // namespace doz

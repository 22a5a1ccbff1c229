#pragma once
// The lootboxes of the menu scene: the count (kept in the profile), the slot
// models, the weighted prize draw and the opening.
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "glm/vec3.hpp"
#include "progression/Lootbox.h"
#include "progression/RewardItem.h"

namespace doz {

class LootboxManager : public Component {
 public:
  static constexpr int MaxLootBoxAmount = 3;

  LootboxManager() = default;
  // Prizes given here replace the resource "LootboxRewards" (tests, tools).
  explicit LootboxManager(std::vector<std::unique_ptr<RewardItem>> prizes)
      : rewards(std::move(prizes)), _configured(true) {}

  static LootboxManager* Instance();

  void Awake() override;
  void OnDestroy() override;

  int LootboxAmount() const;
  void SetLootboxAmount(int value);
  int AvailableSlots() const { return MaxLootBoxAmount - LootboxAmount(); }

  void AddLootbox();
  // False (nothing used up) when no prize can be drawn.
  bool OpenLootbox();
  void CloseLootbox();
  RewardItem* GetRandomReward();
  bool IsPlayerHaveLootbox() const { return LootboxAmount() > 0; }
  void UpdateLootboxesVisual();
  void ShowLootboxes() { UpdateLootboxesVisual(); }
  void HideLootboxes();
  void SetLootboxesScenePosition(glm::vec3 position);
  void ShowOpenLootboxHolder();
  void HideOpenLootboxHolder();

  RewardItem* Reward() const { return reward; }

  Ref<GameObject> _lootboxesHolder;
  Ref<GameObject> openLootboxHolder;
  Ref<Lootbox> currentLootbox;
  std::vector<Ref<GameObject>> lootboxesVisual;
  std::vector<std::unique_ptr<RewardItem>> rewards;
  RewardItem* reward = nullptr;

 private:
  bool _configured = false;
};

}  // namespace doz

/*
 * Opens lootboxes and keeps their models in the menu in step with the stored count. Opening draws
 * a weighted prize among the available rewards, then takes a box, restarts the timer and activates
 * achievements for the free places. The count lives in the profile and is reached under this
 * client's scope, so the models must be refreshed after each change. The drawn prize stays in
 * reward.
 */
#include "progression/LootboxManager.h"

#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "engine/PersistentInstance.h"
#include "engine/Resources.h"
#include "engine/Transform.h"
#include "engine/WallClock.h"
#include "progression/AchievementManager.h"
#include "progression/PlayerData.h"

namespace doz {

LootboxManager* LootboxManager::Instance() { return CurrentInstance<LootboxManager>(); }

void LootboxManager::Awake() {
  app().SetInstance<LootboxManager>(this);
  if (!_configured)
    if (auto j = app().Resources().LoadJson("LootboxRewards")) rewards = RewardsFromJson(*j, app().Log());
}

void LootboxManager::OnDestroy() { app().ClearInstance<LootboxManager>(this); }

int LootboxManager::LootboxAmount() const {
  App::CurrentScope scope(app());
  return PlayerData::LootboxCount();
}

void LootboxManager::SetLootboxAmount(int value) {
  App::CurrentScope scope(app());
  PlayerData::SetLootboxCount(value);
}

void LootboxManager::AddLootbox() {
  // A fourth box is lost to the clamp of the count.
  SetLootboxAmount(LootboxAmount() + 1);
  UpdateLootboxesVisual();
}

void LootboxManager::UpdateLootboxesVisual() {
  int amount = LootboxAmount();
  // With a count of 2, slots 0 and 1 show and the later ones are hidden.
  for (size_t i = 0; i < lootboxesVisual.size(); ++i)
    if (GameObject* slot = lootboxesVisual[i].Get()) slot->SetActive(static_cast<int>(i) < amount);
}

// Touches only the models; the count stays, and UpdateLootboxesVisual brings them back.
void LootboxManager::HideLootboxes() {
  for (auto& v : lootboxesVisual)
    if (GameObject* slot = v.Get()) slot->SetActive(false);
}

void LootboxManager::SetLootboxesScenePosition(glm::vec3 position) {
  if (GameObject* holder = _lootboxesHolder.Get()) holder->transform().SetPosition(position);
}

void LootboxManager::ShowOpenLootboxHolder() {
  if (GameObject* holder = openLootboxHolder.Get()) holder->SetActive(true);
}
void LootboxManager::HideOpenLootboxHolder() {
  if (GameObject* holder = openLootboxHolder.Get()) holder->SetActive(false);
}

// Null when no reward is available. The result still belongs to rewards, so it must not be used
// after that list is gone.
RewardItem* LootboxManager::GetRandomReward() {
  App::CurrentScope scope(app());
  std::vector<RewardItem*> candidates;
  // Wider than the weights, so the sum can be compared with INT32_MAX, the limit of the draw,
  // before it is narrowed.
  int64_t sum = 0;
  for (auto& r : rewards)
    if (r->IsAvailable()) {
      candidates.push_back(r.get());
      sum += r->weight;
    }
  if (sum > 0 && sum <= INT32_MAX) {
    int r = app().Random().Range(0, static_cast<int32_t>(sum));
    for (RewardItem* c : candidates) {
      // With weights 50, 30 and 20 and a draw of 65, the first is passed and leaves 15, which is
      // below 30, so the second wins. Each reward's chance is thus its weight divided by the sum.
      if (r < c->weight) return c;
      r -= c->weight;
    }
  }
  app().Log().Error("Something went wrong. There is no reward appropriate for the conditions");
  return nullptr;
}

// Expects a box to be there; the count is not tested here.
bool LootboxManager::OpenLootbox() {
  App::CurrentScope scope(app());
  // Drawn first: a box that cannot hold any prize is not used up, and its
  // timer does not restart (the draw depends on neither).
  reward = GetRandomReward();
  if (!reward) return false;
  if (Lootbox* box = currentLootbox.Get()) box->Open();
  // The box taken, its timer and the achievements it frees are one change.
  auto change = PlayerData::BeginChange();
  SetLootboxAmount(LootboxAmount() - 1);
  UpdateLootboxesVisual();
  PlayerData::SetLastLootboxOpenTime(WallClock::Current().Now());
  // Comes after the count was lowered, since the free places follow from it: with a maximum of 3
  // and 2 boxes left, one achievement may be active.
  if (AchievementManager* achievements = AchievementManager::Instance())
    achievements->ActivateAchievements(MaxLootBoxAmount - LootboxAmount());
  return true;
}

// Plays the model's closing only; the count and the drawn reward stay as they are.
void LootboxManager::CloseLootbox() {
  if (Lootbox* box = currentLootbox.Get()) box->Close();
}

}  // namespace doz

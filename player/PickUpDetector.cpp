/*
 * Handles trigger contacts for the local player: PickUpDetector takes keys and first-aid kits, and
 * FallOutDetector sends back players and items that drop out of the level. Both sort the contact
 * by tag first, then act only for a player or item this client owns, so that other clients do not
 * handle the same contact again.
 */
#include "player/PickUpDetector.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "player/PlayerController.h"
#include "player/PlayerPorts.h"
#include "player/PlayerStates.h"
#include "progression/AchievementManager.h"
#include "services/AnalyticManager.h"

namespace doz {

PlayerController* PickUpDetector::PlayerComponent() {
  if (!_player) _player = gameObject().GetComponentInParent<PlayerController>();
  return _player.Get();
}

void PickUpDetector::OnTriggerEnter(Collider& other) {
  PlayerController* player = PlayerComponent();
  if (!player || !player->IsOwner()) return;
  GameObject& go = other.gameObject();
  bool key = go.CompareTag(_keyTag);
  if (!key && !go.CompareTag(_firstAidKitTag)) return;
  // The tag only sorts the contact; the pickup itself works through IBoostPickup, so a tagged
  // object without it is logged and left.
  auto* item = go.GetComponent<IBoostPickup>();
  if (!item) {
    app().Log().Error("Object " + go.name() + " with one of BoostItems tag has no BoostItem component attached.");
    return;
  }
  if (!item->IsPickupActive()) return;
  App::CurrentScope scope(app());
  if (key) {
    if (IPlayerMatchRules* match = PlayerPorts::Match(app())) match->AddKey();
    item->CmdOnPickUp();
    if (AchievementManager* achievements = app().GetInstance<AchievementManager>())
      achievements->HandleAchievementAction(AchievementType::KEYS);
  } else if (!player->IsHealthFull()) {
    // At full health the kit stays for someone who needs it.
    player->States()->OnFirstAidKitPickUp();
    item->CmdOnPickUp();
  }
}

void FallOutDetector::OnTriggerEnter(Collider& other) {
  GameObject& go = other.gameObject();
  if (go.CompareTag(_playerTag)) {
    PlayerController* player = go.GetComponent<PlayerController>();
    // A dead player is left out, so a body falling through the trigger asks for no respawn and
    // sends no report.
    if (!player || !player->IsOwner() || player->IsDead()) return;
    if (IPlayerMatchRules* match = PlayerPorts::Match(app())) match->RespawnPlayer(false);
    if (_reportToAnalytics)
      if (AnalyticManager* analytics = app().GetInstance<AnalyticManager>()) analytics->ReportEvent("Player Fall Out");
    return;
  }
  if (go.CompareTag(_itemTag))
    if (auto* item = go.GetComponent<ICarriable>(); item && item->IsMine()) item->MasterRespawn();
}

}  // namespace doz

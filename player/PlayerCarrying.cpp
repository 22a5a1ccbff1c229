/*
 * Moves a lift part through reach, hands and socket, and keeps the weapon, the buttons and the
 * socket's blinking in step with it. PickUpObject stores the item and shows a copy of its look;
 * from there either RpcDropObject puts the item back into the world or SetObjectInSocket destroys
 * it. Both ends remove the copy, clear the reference and bring the weapon back. Display changes
 * are made only for the owner's character, while the item and its copy change wherever the method
 * runs.
 */
#include "player/PlayerCarrying.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/ReplicatedView.h"
#include "player/PlayerAttacker.h"
#include "player/PlayerController.h"
#include "player/PlayerPorts.h"
#include "progression/PlayerData.h"
#include "services/AnalyticManager.h"

namespace doz {

ICarriable* PlayerCarrying::Carried() const { return dynamic_cast<ICarriable*>(_carryingObject.Get()); }

void PlayerCarrying::Awake() {
  _player = GetComponent<PlayerController>();
  _attacker = GetComponent<PlayerAttacker>();
  net::ReplicatedView* view = GetComponent<net::ReplicatedView>();
  // A second Awake must not register the handler twice.
  if (!view || _callsRegistered) return;
  _callsRegistered = true;
  view->On<>("RpcDropObject", net::SenderRule::Controller(), [this] { RpcDropObject(); });
}

void PlayerCarrying::OnDestroy() { RemoveCarriedCopy(); }

void PlayerCarrying::RemoveCarriedCopy() {
  if (GameObject* copy = _carriedCopy.Get()) app().Destroy(*copy);
  _carriedCopy.Reset();
}

void PlayerCarrying::ShowWeapon() {
  // Sets the weapon it already has, just to run the show call; SetWeapon returns at once on
  // clients that do not own the character.
  if (PlayerAttacker* a = _attacker.Get()) a->SetWeapon(a->currentWeapon.Get());
}

void PlayerCarrying::ForgetReach() {
  _interactableObject.Reset();
  _liftSocket.Reset();
}

void PlayerCarrying::CmdDropObject() {
  PlayerController* player = Player();
  net::ReplicatedView* view = player ? player->View() : nullptr;
  // Without a room, a controller or a view the drop cannot be sent, so it runs here directly.
  if (!player || !player->InRoom() || !view) {
    RpcDropObject();
    return;
  }
  if (!player->IsOwner()) return;
  view->RPC("RpcDropObject", net::RpcTarget::All);
}

void PlayerCarrying::RpcDropObject() {
  PlayerController* player = Player();
  ICarriable* carried = Carried();
  if (player && player->IsOwner() && player->InRoom()) {
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) {
      d->ShowButton(PlayerButton::Drop, false);
      d->ShowButton(PlayerButton::Axe, true);
      d->SetLiftGuide(false);
    }
    if (carried)
      if (IPlayerMatchRules* match = PlayerPorts::Match(app())) match->BlinkSocket(carried->ItemName(), false);
  }
  // With nothing carried this part is skipped, but the buttons above and the weapon below are
  // still put back.
  if (carried) {
    RemoveCarriedCopy();
    Transform* holder = _pickableHolder.Get();
    carried->CmdDrop(holder ? holder->position() : transform().position());
    _carryingObject.Reset();
  }
  ShowWeapon();
}

void PlayerCarrying::PickUpObject(Component* pickableObject) {
  auto* carriable = dynamic_cast<ICarriable*>(pickableObject);
  if (!carriable) {
    app().Log().Error("PickUpObject on {}: {} is not an item that can be carried", gameObject().name(),
                      pickableObject ? pickableObject->gameObject().name() : std::string("nothing"));
    return;
  }
  // One item at a time. The old one must go before the new one is stored, or the drop would act on
  // the new one; the buttons and the weapon it puts back are then changed again below. The body is
  // called directly because picking up already runs on every client.
  if (_carryingObject) RpcDropObject();
  _carryingObject = pickableObject;
  if (Transform* holder = _pickableHolder.Get()) {
    if (GameObject* copy =
            app().Instantiate(carriable->CarriedLookTemplate(), holder->position(), holder->rotation())) {
      copy->transform().SetParent(holder, true);
      _carriedCopy = copy;
    }
  }
  _interactableObject.Reset();
  if (PlayerAttacker* a = _attacker.Get()) a->HideWeapon();
  App::CurrentScope scope(app());
  AnalyticManager* analytics = app().GetInstance<AnalyticManager>();
  PlayerController* player = Player();
  if (player && player->IsOwner() && player->InRoom()) {
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) {
      d->ShowButton(PlayerButton::Drop, true);
      d->ShowButton(PlayerButton::Axe, false);
      // The hint shows until SetObjectInSocket records the first part set.
      if (!PlayerData::IsLiftPartHistory()) d->ShowPanel(PlayerPanel::LiftPartHint, true);
      d->SetLiftGuide(true);
    }
    if (IPlayerMatchRules* match = PlayerPorts::Match(app())) match->BlinkSocket(carriable->ItemName(), true);
    if (analytics) analytics->ReportPlayerProgressFunnel("FirstItemFound");
  }
  // Unlike the player funnel, this is reported without asking who owns the character.
  if (analytics) analytics->ReportMazeProgressFunnel("FirstItemFound");
}

void PlayerCarrying::SetObjectInSocket() {
  ICarriable* carried = Carried();
  App::CurrentScope scope(app());
  PlayerController* player = Player();
  if (player && player->IsOwner()) {
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) {
      d->ShowButton(PlayerButton::Drop, false);
      d->SetLiftGuide(false);
      d->ShowButton(PlayerButton::Axe, true);
    }
    PlayerData::SetIsLiftPartHistory(true);
    IPlayerMatchRules* match = PlayerPorts::Match(app());
    if (match) {
      match->OnItemSet();
      if (carried) match->BlinkSocket(carried->ItemName(), false);
    }
    if (AnalyticManager* analytics = app().GetInstance<AnalyticManager>())
      analytics->ReportPlayerProgressFunnel("FirstPartSet");
  }
  if (carried) {
    RemoveCarriedCopy();
    // Destroyed through the stored component, so before the reference is reset; the part is used
    // up, not dropped.
    if (Component* item = _carryingObject.Get()) app().Destroy(item->gameObject());
    _carryingObject.Reset();
    _liftSocket.Reset();
  }
  ShowWeapon();
}

}  // namespace doz

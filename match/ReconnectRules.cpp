/*
 * Follows dropped connections during a match, other players' and this client's own, through the
 * room service's events. Another player's id stays in the held set until he returns or leaves, and
 * his characters' animators are put at rest when he drops. For the local player the first
 * reconnecting event takes the human's controls and stops the Dozivaduv's mover, remembering what
 * it changed; coming back undoes just that, while giving up leaves a notice for the menu. The
 * _reconnecting flag governs the local side: it decides whether the panel shows and whether a
 * rejoin or leave event means anything.
 */
#include "match/ReconnectRules.h"

#include "dovedozoz/DovedozozController.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/AnimatorStream.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "engine/physics/CharacterController.h"
#include "match/GameController.h"
#include "player/PlayerController.h"
#include "session/MenuNotice.h"
#include "ui/GamePanel.h"
#include "ui/ReconnectingPanel.h"

namespace doz {

ReconnectRules* ReconnectRules::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<ReconnectRules>() : nullptr;
}

void ReconnectRules::Awake() {
  app().SetInstance<ReconnectRules>(this);
  auto& service = net::RoomService::Of(app());
  _subscriptions.push_back(
      service.playerReconnecting.Subscribe([this](const rooms::PlayerRecord& p) { OnOtherReconnecting(p); }));
  _subscriptions.push_back(
      service.playerReturned.Subscribe([this](const rooms::PlayerRecord& p) { OnOtherReturned(p); }));
  _subscriptions.push_back(service.playerLeft.Subscribe([this](const rooms::PlayerRecord& p) {
    // erase() returns 1 only if the seat was held, so a player who leaves without a dropped
    // connection logs nothing here.
    if (_held.erase(p.id)) app().Log().Info("Player {} ({}) did not come back in time: he left", p.id, p.nickname);
  }));
  _subscriptions.push_back(service.reconnecting.Subscribe([this](uint32_t attempt) { OnLocalReconnecting(attempt); }));
  _subscriptions.push_back(service.rejoined.Subscribe([this] { OnRejoined(); }));
  _subscriptions.push_back(service.leftRoom.Subscribe([this] { OnLeftRoom(); }));
  // Seats held before this scene began (a late joiner, a restarted client's return).
  for (const rooms::PlayerRecord& p : service.Client().Players())
    if (p.reconnecting) _held.insert(p.id);
}

void ReconnectRules::OnDestroy() {
  _subscriptions.clear();
  app().ClearInstance<ReconnectRules>(this);
}

void ReconnectRules::OnOtherReconnecting(const rooms::PlayerRecord& player) {
  _held.insert(player.id);
  app().Log().Info("Player {} ({}) lost his connection: his seat is held while he reconnects", player.id,
                   player.nickname);
  StandStill(player.id);
}

void ReconnectRules::OnOtherReturned(const rooms::PlayerRecord& player) {
  _held.erase(player.id);
  app().Log().Info("Player {} ({}) is back in the match", player.id, player.nickname);
}

void ReconnectRules::StandStill(PlayerId player) {
  for (net::ReplicatedView* v : net::RoomService::Of(app()).Views()) {
    if (v->OwnerId() != player) continue;
    GameObject& go = v->gameObject();
    // A player may own views that are not characters; those are passed over.
    if (!go.GetComponent<PlayerController>() && !go.GetComponent<DovedozozController>()) continue;
    if (auto* anim = go.GetComponent<net::AnimatorStream>()) anim->Rest();
  }
}

void ReconnectRules::OnLocalReconnecting(uint32_t attempt) {
  // The event comes again with a new attempt number, but the state is saved on the first one only.
  // A second pass would read the controls as already off, store that in _controlsBefore, and leave
  // the player without controls after his return.
  if (!_reconnecting) {
    _reconnecting = true;
    app().Log().Info("The connection to the match dropped: reconnecting");
    GameController* match = app().GetInstance<GameController>();
    if (PlayerController* own = match ? match->playerController.Get() : nullptr) {
      _controlsBefore = own->States()->ControlsEnabled();
      _controlsTaken = true;
      own->States()->SetControlsEnabled(false);
    }
    // The Dozivaduv stands as well: its owner's loop moves nothing without its mover.
    PlayerId local = net::RoomService::Of(app()).LocalPlayerId();
    // Only a mover that is enabled now is stopped and remembered, so one that was off for another
    // reason stays off after the return.
    for (net::ReplicatedView* v : net::RoomService::Of(app()).Views())
      if (v->OwnerId() == local && v->GetComponent<DovedozozController>())
        if (auto* mover = v->GetComponent<CharacterController>(); mover && mover->enabled()) {
          mover->SetEnabled(false);
          _stoppedMover = mover;
        }
  }
  _attempt = attempt;
  DrawPanel();
}

void ReconnectRules::OnRejoined() {
  if (!_reconnecting) return;
  _reconnecting = false;
  ++_returns;
  app().Log().Info("Back in the match after {} attempt(s)", _attempt);
  GameController* match = app().GetInstance<GameController>();
  // Controls are given back only if they were taken: with no human character at the moment of the
  // drop, nothing was saved to restore. They return to their earlier state, which may be off.
  if (PlayerController* own = match ? match->playerController.Get() : nullptr; own && _controlsTaken)
    own->States()->SetControlsEnabled(_controlsBefore);
  _controlsTaken = false;
  if (CharacterController* mover = _stoppedMover.Get()) mover->SetEnabled(true);
  // Forgotten once restarted, so a later drop that stops no mover cannot switch this one on.
  _stoppedMover = {};
  _attempt = 0;
  DrawPanel();
}

void ReconnectRules::OnLeftRoom() {
  // Out of the room while trying to get back: the seat was not held long enough.
  if (!_reconnecting) return;
  // Cleared before the panel is drawn, since DrawPanel hides the panel on this flag. It also makes
  // giving up happen once: the leftRoom event and the check in Update can both lead here, and the
  // second finds the flag down.
  _reconnecting = false;
  app().Log().Warning("Reconnecting to the match gave up after {} attempt(s)", _attempt);
  MenuNotice::Of(app()).Set(GaveUpNoticeKey);
  DrawPanel();
}

void ReconnectRules::Update() {
  // The room service may also stop trying without leaving the room first (a refused token, a lost service).
  if (_reconnecting && !net::RoomService::Of(app()).Reconnecting() && !net::RoomService::Of(app()).InRoom())
    OnLeftRoom();
}

void ReconnectRules::DrawPanel() {
  ReconnectingPanel* panel = _panel.Get();
  if (!_reconnecting) {
    if (panel) panel->Hide();
    return;
  }
  // The panel is built on first need and reused for later drops. Without a GamePanel nothing is
  // drawn, and the next attempt's event tries again.
  if (!panel) {
    GamePanel* game = GamePanel::Instance();
    if (!game) return;
    panel = &ReconnectingPanel::Build(game->gameObject());
    _panel = panel;
  }
  panel->ShowAttempt(_attempt);
}

}  // namespace doz

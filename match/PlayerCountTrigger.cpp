/*
 * Keeps a list of the player characters inside a trigger volume, fed by the enter and exit
 * callbacks and trimmed when a player leaves the room or Prune is called. Every path raises
 * PlayersListUpdateEvent after the list has changed, and only if it did, so a listener that calls
 * Players() sees the new content. The entries are Refs that can go empty when a character is
 * destroyed, which is why Players() skips the empty ones.
 */
#include "match/PlayerCountTrigger.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/RoomService.h"
#include "player/PlayerController.h"

namespace doz {

std::vector<PlayerController*> PlayerCountTrigger::Players() const {
  std::vector<PlayerController*> out;
  for (auto& p : _playersIn)
    if (PlayerController* pc = p.Get()) out.push_back(pc);
  return out;
}

bool PlayerCountTrigger::Contains(const PlayerController& player) const {
  return std::any_of(_playersIn.begin(), _playersIn.end(),
                     [&](const Ref<PlayerController>& p) { return p == &player; });
}

void PlayerCountTrigger::Start() {
  auto& s = net::RoomService::Of(app());
  // The leaver's character goes with him; whatever no longer exists is dropped.
  _subscriptions.push_back(s.playerLeft.Subscribe([this](const rooms::PlayerRecord& p) {
    size_t before = _playersIn.size();
    // The empty test comes first, so OwnerId() is not called on a character that is already gone.
    std::erase_if(_playersIn, [&](const Ref<PlayerController>& r) { return !r || r->OwnerId() == p.id; });
    if (_playersIn.size() != before) PlayersListUpdateEvent.Raise();
  }));
}

void PlayerCountTrigger::OnDestroy() { _subscriptions.clear(); }

void PlayerCountTrigger::Prune() {
  size_t before = _playersIn.size();
  std::erase_if(_playersIn, [](const Ref<PlayerController>& r) { return !r; });
  if (_playersIn.size() != before) PlayersListUpdateEvent.Raise();
}

void PlayerCountTrigger::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().CompareTag(_playerTag)) return;
  auto* pc = other.gameObject().GetComponentInParent<PlayerController>();
  // A character with several tagged colliders can enter more than once; the Contains check keeps
  // him to one entry and one event.
  if (!pc || Contains(*pc)) return;
  _playersIn.emplace_back(pc);
  PlayersListUpdateEvent.Raise();
}

void PlayerCountTrigger::OnTriggerExit(Collider& other) {
  if (!other.gameObject().CompareTag(_playerTag)) return;
  auto* pc = other.gameObject().GetComponentInParent<PlayerController>();
  if (!pc) return;
  size_t before = _playersIn.size();
  std::erase_if(_playersIn, [&](const Ref<PlayerController>& r) { return r == pc || !r; });
  if (_playersIn.size() != before) PlayersListUpdateEvent.Raise();
}

}  // namespace doz

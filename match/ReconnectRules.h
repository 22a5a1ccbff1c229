#pragma once
// A dropped connection during the match, on each client.
//
// Another player's seat is held (he is reconnecting): he is present but idle.
// His character, a human or the Dozivaduv, stands where his last state put
// it, its gait at rest, until he is back; the player list marks him. He is
// still one of the room's players, so the rules count him as the room counts
// him: the lift does not leave at once because he dropped (IsAllIn), his
// carried part stays with him (the master puts back only the parts of players
// no longer in the room), and the Dozivaduv's kills and the no-humans-left
// rule count him alive. When the grace ends the room service says he left,
// and the rules for any leaver apply (his part goes back; a Dozivaduv who
// leaves leaves the humans to play on).
//
// This client lost its connection: its player is idle (the human's controls
// are off, and whatever the client would send is dropped by the room
// service), "Reconnecting… (attempt N)" shows over the match, and back in
// the room it plays on with what it had. When it gives up, the menu says so.
#include <cstdint>
#include <set>
#include <vector>

#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"

namespace rooms {
struct PlayerRecord;
}

namespace doz {

class CharacterController;
class ReconnectingPanel;

class ReconnectRules : public Component {
 public:
  static constexpr const char* GaveUpNoticeKey = "reconnectFailed";

  static ReconnectRules* Instance();

  bool LocalReconnecting() const { return _reconnecting; }
  uint32_t Attempt() const { return _attempt; }
  // The players whose seats this client sees held.
  const std::set<PlayerId>& Held() const { return _held; }
  // Times this client came back to the match.
  int Returns() const { return _returns; }

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void OnOtherReconnecting(const rooms::PlayerRecord& player);
  void OnOtherReturned(const rooms::PlayerRecord& player);
  void OnLocalReconnecting(uint32_t attempt);
  void OnRejoined();
  void OnLeftRoom();
  // His character's copies here stand still.
  void StandStill(PlayerId player);
  void DrawPanel();

  std::set<PlayerId> _held;
  bool _reconnecting = false;
  uint32_t _attempt = 0;
  int _returns = 0;
  // The human's controls as they were when the connection dropped.
  bool _controlsBefore = true;
  bool _controlsTaken = false;
  // The local Dozivaduv's mover, stopped while cut off.
  Ref<CharacterController> _stoppedMover;
  Ref<ReconnectingPanel> _panel;
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz

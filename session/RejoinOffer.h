#pragma once
// The way back to a held seat for a game that was closed or killed during a
// match. While the match runs, the room service's rejoin ticket is kept in
// the device store beside the profile, with the last moment the game was seen
// running; the menu of a game started again within the seat's grace offers
// the return to the match (Return). The ticket is a short-lived secret: it is
// single use, bound to the room, the player and the client key, kept only
// until the grace would have ended, the match ended or the player left, and
// never written to the log.
//
// One per match scene (RejoinOffer, keeping the ticket) and the statics the
// menu asks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "rooms/Client.h"

namespace doz {

class RejoinOffer : public Component {
 public:
  static constexpr const char* StoreKey = "rejoinTicket";
  // How often the kept ticket's last-seen moment is renewed while the match runs.
  static constexpr double AliveEverySeconds = 5;

  // The ticket the menu may offer now: kept, and its grace not over (by the
  // wall clock); a kept one that is over or does not read is forgotten.
  static std::optional<rooms::RejoinTicket> Pending(App& app);
  // Asks the room service for the held seat; the match scene follows as for
  // any join. False (the ticket forgotten) when it cannot start.
  static bool Return(App& app);
  static void Forget(App& app);

  // The kept form (tests): the ticket and the moment until which it holds, in wall-clock seconds.
  static std::string Encode(const rooms::RejoinTicket& ticket, double validUntil);
  static std::optional<std::pair<rooms::RejoinTicket, double>> Decode(const std::string& text);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void Keep();
  double _sinceKept = 0;
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz

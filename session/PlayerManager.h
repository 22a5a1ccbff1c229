#pragma once
// The roster of a match scene, one per client on a replicated scene object
// every client has. This part chooses which participant plays the Dozivaduv
// ("RpcSetDovedozoz") and creates the local player's character, a human or
// the Dozivaduv, by network instantiation of the configured templates.
#include <cstdint>
#include <string>

#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Transform.h"

namespace doz {

namespace net {
class ReplicatedView;
}

class PlayerManager : public Component {
 public:
  // Configuration: what is network-instantiated for a human and for the Dozivaduv.
  std::string playerTemplate;
  std::string dovedozozTemplate;

  static PlayerManager* Instance();
  // This client's record of the match's Dozivaduv: kept until the next choice (0 before any).
  static PlayerId DovedozozPlayerId();
  // Raised on every client by "RpcSetDovedozoz", once the id is stored; the
  // maze generator starts generating on the master from here.
  static Event<PlayerId>& DovedozozSetEvent();

  // The local player is the Dozivaduv.
  bool IsDovedozoz() const;

  // Master, once all players have loaded the scene: the participant with the
  // highest "dovedozozChance" (a missing one counts 0; among equal ones the
  // lowest id; all 0: the master) is announced to everybody.
  void MasterChooseDovedozoz();
  void MasterSetDovedozoz(PlayerId id);
  void RpcSetDovedozoz(PlayerId id);

  // Network-instantiate the local player's character; null (logged) when refused.
  GameObject* CreatePlayer(const Transform& spawnPoint);
  GameObject* CreateDovedozoz(Vec3 position);

  void Awake() override;
  void OnDestroy() override;

 private:
  net::ReplicatedView* _view = nullptr;
};

}  // namespace doz

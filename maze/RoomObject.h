#pragma once
// One room of the maze: a replicated object the master creates from a room
// template, owned by the room. It keeps the room's door slots and its
// furnishings with their replicated state: which doors are open, which
// furnishing is active, which traps are armed, whether the local player has
// found the room and how many players stand in it. When it starts, the master
// stocks it with a key, maybe a first-aid kit and, after a random delay, a
// group of zombies.
//
// Remote calls on its view: "RpcSyncPasses" (bool[]), "RpcEnableTraps"
// (int32[]), "RpcSyncPlayersCount" (int32), for its cages "RpcSetOccupied"
// (cage, prisoner id, lock), "RpcUnlock" (cage) and "RpcOnPlayerLeave"
// (cage), and for the doors in its doorways "RpcOpen" (door slot, opener
// position). Calls that only the master may make are refused from anybody
// else; a cage's calls come only from the player they concern.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/Types.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/net/ReplicatedView.h"
#include "engine/physics/Collider.h"
#include "maze/Pass.h"
#include "maze/RoomInteriorSet.h"

namespace doz {

class RespawnCage;

class RoomObject : public Component, public net::NetworkInstantiateHandler, public TriggerListener {
 public:
  static constexpr const char* KeyTemplateName = "boost_Key";
  static constexpr const char* FirstAidKitTemplateName = "boost_FirstAidKit";
  static constexpr float ZombieSpawnMaxDelay = 10.0f;

  int32_t PassCount = 0;
  bool IsVisited = false;
  bool IsRespawn = false;
  int32_t PlayersCount = 0;

  // --- template configuration ---
  void SetSize(Int2 size) { _bounds.width = size.x, _bounds.height = size.y; }
  void AddPass(Pass& pass) { _passes.emplace_back(&pass); }
  void AddSet(RoomInteriorSet& set) { _sets.emplace_back(&set); }

  Int2 Size() const { return {_bounds.width, _bounds.height}; }
  // The cell at the floor of the room's centre.
  Int2 Location() const { return {_bounds.x, _bounds.y}; }
  void SetLocation(Int2 cell) { _bounds.x = cell.x, _bounds.y = cell.y; }
  // The room's lowest cell.
  Int2 CellLocation() const { return Location() - Int2{Size().x / 2, Size().y / 2}; }
  doz::ViewId ViewId() const { return _view ? _view->Id() : kNoView; }
  net::ReplicatedView* View() const { return _view; }

  std::vector<Pass*> Passes() const;
  Pass* GetPass(int32_t index) const;
  int32_t SetCount() const { return static_cast<int32_t>(_sets.size()); }
  RoomInteriorSet* GetSet(int32_t index) const;
  RoomInteriorSet* ActiveSet() const { return GetSet(_activeSet); }
  int32_t ActiveSetIndex() const { return _activeSet; }
  bool IsTrapsInit() const { return _isTrapsInit; }

  // --- furnishing and doors ---
  // Master, on the template's room: the furnishing of a new room.
  int32_t GetRandomSetIndex();
  void ActivateSet(int32_t index);
  // Master: shows the door of slot `index` (the layout chose it).
  void UsePass(int32_t index);
  // Master: sends every slot's state to the others, buffered.
  void MasterSyncPasses();
  void RpcSyncPasses(const std::vector<bool>& flags);

  // --- state ---
  void SetAsRespawn();
  void SetRoomVisited();

  // --- stocking (master only; nothing happens elsewhere) ---
  void MasterSpawnKey();
  void MasterSpawnFirstAidKit();
  void MasterSpawnZombies();
  void MasterSpawnLiftPart(int32_t partIndex);
  // The lift part lying in this room, parented under item spawn point `spawnPointIndex`.
  void SetRoomItem(GameObject* item, int32_t spawnPointIndex);
  GameObject* RoomItem() const { return _roomItem.Get(); }

  // --- traps ---
  void MasterEnableTraps();
  void RpcEnableTraps(const std::vector<int32_t>& indices);
  void DisableAllTraps();
  // How many traps MasterEnableTraps arms of `trapCount`: a draw over
  // [1, clamp(trapCount div 2, 2, 4)).
  static int32_t DrawTrapCount(int32_t trapCount, Random& random);

  // --- points ---
  RespawnCage* GetCage(int32_t index) const;
  RespawnCage* GetPlayerRespawn() const;
  // The cages of the active furnishing, in order.
  std::vector<RespawnCage*> Cages() const;
  // A random free enemy spawn point's position; the floor's middle when there is none.
  Vec3 GetHunterSpawnPosition();
  Transform* GetZombieSpawnPoint(int32_t index) const;
  // The middle of the room's floor.
  Vec3 WorldCenter() const;

  // The cages' calls go through this view (see RespawnCage).
  template <class... A>
  void SendCageCall(const std::string& method, net::RpcTarget target, int32_t cage, A&&... args) {
    if (_view) _view->Command(method, target, cage, std::forward<A>(args)...);
  }
  // "RpcOpen" of the door in door slot `passIndex`, to everybody.
  void SendDoorCall(int32_t passIndex, Vec3 opener);
  int32_t IndexOfPass(const Pass& pass) const;

  void Awake() override;
  void Start() override;
  void OnNetworkInstantiate(const net::InstantiateInfo& info) override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

 private:
  bool IsOwner() const { return !_view || _view->IsMine(); }
  // A call only the master may send: true when the sender is the master (or the call is local).
  GameObject* SpawnAtItemPoint(const std::string& templateName, float up, bool withData, int32_t* pointIndex);
  Routine SpawnZombiesLater(float delay);
  void RpcSyncPlayersCount(int32_t players);
  RespawnCage* ActiveCage(int32_t index, const char* method) const;

  IntRect _bounds{0, 0, 1, 1};
  std::vector<Ref<Pass>> _passes;
  std::vector<Ref<RoomInteriorSet>> _sets;
  Ref<GameObject> _roomItem;
  int32_t _activeSet = 0;
  bool _isTrapsInit = false;
  net::ReplicatedView* _view = nullptr;
};

}  // namespace doz

/*
 * Runs one room on each client: the master decides its doors, traps, stock and head count, and
 * calls through the room's view carry doors, traps, count and cages between clients. Awake()
 * registers the handlers, OnNetworkInstantiate() reads the cell and furnishing index and activates
 * that furnishing, and Start() switches the cages off in ordinary rooms and stocks the room.
 * Traps, cages and spawn points are reached through ActiveSet(), so their numbers mean something
 * only for the active furnishing, which has to be the same on all clients. The Master methods do
 * nothing unless IsOwner() holds, which it also does for a room without a view.
 */
#include "maze/RoomObject.h"

#include <algorithm>
#include <cmath>

#include "enemies/ZombieManager.h"
#include "engine/App.h"
#include "engine/net/CallBounds.h"
#include "engine/net/RoomService.h"
#include "maze/Generator2D.h"
#include "maze/LiftParts.h"
#include "maze/MazeLayout.h"
#include "maze/Pass.h"
#include "maze/PassDoor.h"
#include "maze/RespawnCage.h"
#include "maze/RespawnController.h"
#include "maze/RoomInteriorSet.h"
#include "maze/SpawnManager.h"
#include "services/AnalyticManager.h"
#include "session/WireTypes.h"

namespace doz {

std::vector<Pass*> RoomObject::Passes() const {
  // Slots whose door object is gone are left out, so a position in this list is not a slot number;
  // GetPass() and IndexOfPass() work with slot numbers.
  std::vector<Pass*> out;
  for (auto& p : _passes)
    if (Pass* pass = p.Get()) out.push_back(pass);
  return out;
}

Pass* RoomObject::GetPass(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < _passes.size() ? _passes[static_cast<size_t>(index)].Get()
                                                                   : nullptr;
}

RoomInteriorSet* RoomObject::GetSet(int32_t index) const {
  // Null both for a number out of range and for a furnishing that is gone. ActiveSet() goes
  // through here, which is why its callers test the result.
  return index >= 0 && static_cast<size_t>(index) < _sets.size() ? _sets[static_cast<size_t>(index)].Get() : nullptr;
}

void RoomObject::Awake() {
  _view = GetComponent<net::ReplicatedView>();
  // Without a view no handler is registered and sends are skipped, yet IsOwner() is true, so this
  // client then treats the room as its own.
  if (!_view) {
    app().Log().Error("Room object {} has no replicated view: its state cannot be shared", gameObject().name());
    return;
  }
  using net::SenderRule;
  // The master furnishes the rooms and counts who is in them.
  _view->On<std::vector<bool>>("RpcSyncPasses", SenderRule::Master(),
                               [this](const std::vector<bool>& flags) { RpcSyncPasses(flags); });
  _view->On<std::vector<int32_t>>("RpcEnableTraps", SenderRule::Master(),
                                  [this](const std::vector<int32_t>& indices) { RpcEnableTraps(indices); });
  _view->On<int32_t>("RpcSyncPlayersCount", SenderRule::Master(), [this](int32_t players) -> Result<void> {
    auto& service = net::RoomService::Of(app());
    // The limit is one above the number of players because the count may equal it: with 4 players,
    // 0 to 4 are valid.
    if (Result<void> ok = net::CallBounds::Index("the player count", players, service.Client().Players().size() + 1);
        !ok)
      return ok;
    RpcSyncPlayersCount(players);
    return Success();
  });
  // A player puts only himself into a cage.
  _view->On<int32_t, int32_t, bool>("RpcSetOccupied", SenderRule::PlayerInArgument(1),
                                    [this](int32_t cage, int32_t prisonerId, bool lockCage) {
                                      // Argument 0 is the cage and argument 1 the prisoner, the
                                      // one the sender rule compares with the caller. ActiveCage()
                                      // logs and drops a cage number the active furnishing does
                                      // not have.
                                      if (RespawnCage* c = ActiveCage(cage, "RpcSetOccupied"))
                                        c->RpcSetOccupied(prisonerId, lockCage);
                                    });
  // Only the prisoner's client opens his cage or says he walked out of it.
  auto prisoner = SenderRule::OwnerOf("the cage's prisoner", [this](std::span<const rooms::Value> args) -> PlayerId {
    const int32_t* index = args.empty() ? nullptr : args[0].As<int32_t>();
    RoomInteriorSet* set = ActiveSet();
    RespawnController* cages = set ? set->Respawns() : nullptr;
    // The range is tested here because RespawnController::GetCage() answers a bad index with the
    // first cage, and the call would then be judged by the wrong cage's prisoner. An unknown cage
    // yields kNoPlayer, as a cage without a prisoner does.
    if (!index || !cages || *index < 0 || *index >= cages->CageCount()) return kNoPlayer;
    RespawnCage* c = cages->GetCage(*index);
    return c ? c->PrisonerId() : kNoPlayer;
  });
  _view->On<int32_t>("RpcUnlock", prisoner, [this](int32_t cage) {
    if (RespawnCage* c = ActiveCage(cage, "RpcUnlock")) c->RpcUnlock();
  });
  _view->On<int32_t>("RpcOnPlayerLeave", prisoner, [this](int32_t cage) {
    if (RespawnCage* c = ActiveCage(cage, "RpcOnPlayerLeave")) c->RpcOnPlayerLeave();
  });
  RegisterWireTypes(net::RoomService::Of(app()).Types());
  _view->On<int32_t, Vec3>("RpcOpen", SenderRule::Anyone("whoever walks up to a door opens it"),
                           [this](int32_t passIndex, Vec3 opener) -> Result<void> {
                             // The position comes from another client, so it is checked before it
                             // reaches the door.
                             if (Result<void> at = net::CallBounds::Of(app()).Position("the opener's position", opener);
                                 !at)
                               return at;
                             // A bad slot number, a slot without a door object and a doorway
                             // without a door all end in the same failure below, and nothing is
                             // opened.
                             Pass* pass = GetPass(passIndex);
                             GameObject* doorway = pass ? pass->DoorObject() : nullptr;
                             IPassDoor* door = doorway ? doorway->GetComponentInChildren<IPassDoor>(true) : nullptr;
                             if (!door) return Failure(fmt::format("door slot {} has no door", passIndex));
                             door->RpcOpen(opener);
                             return Success();
                           });
}

void RoomObject::SendDoorCall(int32_t passIndex, Vec3 opener) {
  // The target includes the sender, so his own door opens through the same handler as everybody
  // else's.
  if (_view) _view->Command("RpcOpen", net::RpcTarget::All, passIndex, opener);
}

int32_t RoomObject::IndexOfPass(const Pass& pass) const {
  // Compares addresses, the reverse of GetPass(). The -1 for a foreign door is harmless as a slot
  // number, since GetPass() turns it into null.
  for (size_t i = 0; i < _passes.size(); ++i)
    if (_passes[i].Get() == &pass) return static_cast<int32_t>(i);
  return -1;
}

RespawnCage* RoomObject::ActiveCage(int32_t index, const char* method) const {
  RoomInteriorSet* set = ActiveSet();
  RespawnController* cages = set ? set->Respawns() : nullptr;
  // Stricter than GetCage(), which falls back to the first cage: a remote call with a wrong number
  // must not act on another cage.
  if (!cages || index < 0 || index >= cages->CageCount()) {
    app().Log().Error("\"{}\" on room {} names cage {}, which it does not have", method, ViewId(), index);
    return nullptr;
  }
  return cages->GetCage(index);
}

// ---------------------------------------------------------------- furnishing and doors

int32_t RoomObject::GetRandomSetIndex() { return MazeLayout::RandomSetIndex(SetCount(), app().Random()); }

void RoomObject::ActivateSet(int32_t index) {
  if (!GetSet(index)) {
    app().Log().Error("Room {} has no furnishing {}; the first one is used", gameObject().name(), index);
    // The replacement index is used for the rest of the method, so _activeSet never keeps the
    // refused number. A room with no furnishing at all leaves at the null test below.
    index = 0;
  }
  for (size_t i = 0; i < _sets.size(); ++i)
    if (RoomInteriorSet* set = _sets[i].Get()) set->gameObject().SetActive(static_cast<int32_t>(i) == index);
  // Has to be set before the next lines, because DisableAllTraps() and ActiveSet() both work on
  // the furnishing it names.
  _activeSet = index;
  // Once RpcEnableTraps() has armed traps, activating a furnishing must not switch them off again.
  if (!_isTrapsInit) DisableAllTraps();
  RoomInteriorSet* active = ActiveSet();
  if (!active) return;
  std::vector<GameObject*> plugs = active->Walls();
  // Gives each door slot the wall plug closest to it. Slots and plugs are matched by place and not
  // by list order, so the template may add them in any order.
  for (Pass* pass : Passes()) {
    GameObject* nearest = nullptr;
    float best = 0;
    glm::vec3 at = pass->transform().position();
    for (GameObject* plug : plugs) {
      glm::vec3 d = plug->transform().position() - at;
      // The squared distance is enough for a comparison and saves the root: plugs 2 and 3 units
      // away compare as 4 and 9. On a tie the earlier plug stays.
      float distance = glm::dot(d, d);
      if (!nearest || distance < best) nearest = plug, best = distance;
    }
    // Null when the furnishing has no plugs.
    pass->SetWallObject(nearest);
  }
}

void RoomObject::UsePass(int32_t index) {
  if (Pass* pass = GetPass(index)) pass->Use(true);
}

void RoomObject::MasterSyncPasses() {
  if (!IsOwner()) return;
  std::vector<bool> flags;
  // A slot whose door is gone is sent as unused and not skipped, because RpcSyncPasses() refuses a
  // list whose length differs from its own slot count.
  for (auto& p : _passes) flags.push_back(p && p->IsUsed);
  // The master counts for itself, since the call below goes only to the others.
  PassCount = static_cast<int32_t>(std::count(flags.begin(), flags.end(), true));
  if (_view) _view->RPC("RpcSyncPasses", net::RpcTarget::OthersBuffered, flags);
}

void RoomObject::RpcSyncPasses(const std::vector<bool>& flags) {
  // Flags are matched to slots by position, so a list of another length cannot be applied in part.
  if (flags.size() != _passes.size()) {
    app().Log().Error("\"RpcSyncPasses\" on room {} has {} door states for {} door slots; ignored", ViewId(),
                      flags.size(), _passes.size());
    return;
  }
  // Only opens slots: a false flag leaves the slot as it is and does not close a door already in
  // use.
  for (size_t i = 0; i < flags.size(); ++i)
    if (flags[i])
      if (Pass* pass = _passes[i].Get()) pass->Use(true);
  PassCount = static_cast<int32_t>(std::count(flags.begin(), flags.end(), true));
}

// ---------------------------------------------------------------- state

void RoomObject::SetAsRespawn() {
  // The flag makes Start() leave the cages on if this runs first; if Start() has already switched
  // them off, the call below brings them back.
  IsRespawn = true;
  if (RoomInteriorSet* set = ActiveSet())
    if (RespawnController* cages = set->Respawns()) cages->EnableCages(true);
}

void RoomObject::SetRoomVisited() {
  IsVisited = true;
  // The flag is set before the event, so listeners already see the room as visited.
  if (Generator2D* generator = Generator2D::Instance()) generator->RoomVisitedEvent.Raise(*this);
}

void RoomObject::RpcSyncPlayersCount(int32_t players) { PlayersCount = players; }

void RoomObject::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().CompareTag("Player")) return;
  auto* view = other.gameObject().GetComponentInParent<net::ReplicatedView>();
  if (!view) return;
  auto* service = net::RoomService::Find(app());
  PlayerId local = service ? service->LocalPlayerId() : kNoPlayer;
  // Only this client's own character counts as a find, so IsVisited and LastRespawnRoom can differ
  // between clients.
  if (view->OwnerId() == local && !view->IsRoomObject()) {
    Generator2D* generator = Generator2D::Instance();
    // Outside the first-visit test on purpose: walking back into an older respawn room makes it
    // the last one again.
    if (IsRespawn && generator) generator->LastRespawnRoom = this;
    if (!IsVisited) {
      SetRoomVisited();
      if (AnalyticManager* analytics = AnalyticManager::Instance()) analytics->ReportPlayerProgressFunnel("RoomFound");
    }
  }
  // Each client may see the trigger, but only the view's owner counts; otherwise one entry would
  // be added several times. The full number is sent, not the change, so a receiver simply
  // overwrites its own.
  if (_view && _view->IsMine()) {
    ++PlayersCount;
    _view->RPC("RpcSyncPlayersCount", net::RpcTarget::Others, PlayersCount);
  }
}

void RoomObject::OnTriggerExit(Collider& other) {
  if (!other.gameObject().CompareTag("Player") || !other.gameObject().GetComponentInParent<net::ReplicatedView>())
    return;
  // Mirrors OnTriggerEnter(): the same tag and view tests decide who counts, so an entry and its
  // exit cancel out.
  if (_view && _view->IsMine()) {
    --PlayersCount;
    _view->RPC("RpcSyncPlayersCount", net::RpcTarget::Others, PlayersCount);
  }
}

// ---------------------------------------------------------------- creation and start

void RoomObject::OnNetworkInstantiate(const net::InstantiateInfo& info) {
  auto& types = net::RoomService::Of(app()).Types();
  std::optional<Int2> location;
  std::optional<int32_t> setIndex;
  // Both values stay empty when the data has another length, and the single test below then covers
  // wrong length, wrong type and an unknown furnishing.
  if (info.data.size() == 2) {
    location = net::ArgTraits<Int2>::FromValue(info.data[0], types);
    setIndex = net::ArgTraits<int32_t>::FromValue(info.data[1], types);
  }
  if (!location || !setIndex || !GetSet(*setIndex)) {
    app().Log().Error(
        "Room object \"{}\" from player {}: its creation data is not [Location, furnishing index of {}]; it is not "
        "part of the maze",
        info.templateName, info.sender, SetCount());
    return;
  }
  // The cell is set before the generator gets the room, so the room is already placed when it is
  // listed.
  SetLocation(*location);
  if (Generator2D* generator = Generator2D::Instance()) {
    if (Transform* root = generator->MazeRoot()) transform().SetParent(root, true);
    generator->AddRoomObjectToList(*this);
  } else {
    app().Log().Warning("Room object {} arrived in a scene without a maze generator", ViewId());
  }
  ActivateSet(*setIndex);
}

void RoomObject::Start() {
  // Cages stay on only if SetAsRespawn() has already run; a later call switches them on again.
  if (!IsRespawn)
    if (RoomInteriorSet* set = ActiveSet())
      if (RespawnController* cages = set->Respawns()) cages->EnableCages(false);
  MasterSpawnKey();
  MasterSpawnFirstAidKit();
  // The random delay of up to ZombieSpawnMaxDelay seconds spreads the rooms' zombie groups over
  // time.
  StartRoutine(SpawnZombiesLater(app().Random().Range(0.0f, ZombieSpawnMaxDelay)));
}

Routine RoomObject::SpawnZombiesLater(float delay) {
  co_await Wait(delay);
  // Ownership is tested inside this call, after the wait, so it depends on who owns the room then
  // and not when the room started.
  MasterSpawnZombies();
}

// ---------------------------------------------------------------- stocking

GameObject* RoomObject::SpawnAtItemPoint(const std::string& templateName, float up, bool withData,
                                         int32_t* pointIndex) {
  RoomInteriorSet* set = ActiveSet();
  SpawnManager* spawns = set ? set->ItemSpawns() : nullptr;
  int32_t index = -1;
  Transform* point = spawns ? spawns->GetSpawnPoint(&index) : nullptr;
  if (!point) {
    app().Log().Error("Room {} has no free item spawn point for \"{}\"", gameObject().name(), templateName);
    return nullptr;
  }
  auto& service = net::RoomService::Of(app());
  std::vector<rooms::Value> data;
  // The data names this room and the spawn point, the same pair SetRoomItem() needs to hang a part
  // under its point. Keys and first-aid kits are created without it.
  if (withData) data = net::ToValues(service.Types(), ViewId(), index);
  // Items without data stand upright with no rotation; items with data take the point's rotation.
  Quat rotation = withData ? point->rotation() : Quat(1, 0, 0, 0);
  GameObject* item = service.InstantiateRoomObject(templateName, point->position() + Mathf::Up * up, rotation, data);
  if (!item) return nullptr;
  item->transform().SetParent(point, true);
  // Written only on success; the caller's variable is untouched when null is returned.
  if (pointIndex) *pointIndex = index;
  return item;
}

void RoomObject::MasterSpawnKey() {
  if (IsOwner()) SpawnAtItemPoint(KeyTemplateName, 0.5f, false, nullptr);
}

void RoomObject::MasterSpawnFirstAidKit() {
  if (!IsOwner()) return;
  // About half of the rooms get a kit: a draw of 0.3 leaves the room without one, 0.7 places one.
  if (app().Random().Range(0.0f, 1.0f) < 0.5f) return;
  SpawnAtItemPoint(FirstAidKitTemplateName, 0.5f, false, nullptr);
}

void RoomObject::MasterSpawnZombies() {
  if (!IsOwner()) return;
  ZombieManager* zombies = ZombieManager::Instance();
  if (!zombies) return;
  float fraction = 0;
  if (!zombies->CanSpawn(&fraction)) return;
  RoomInteriorSet* set = ActiveSet();
  SpawnManager* spawns = set ? set->ZombieSpawns() : nullptr;
  if (!spawns) return;
  // Rounded up, so any fraction above zero gives at least one zombie if there are points: 0.25 of
  // 6 points is 1.5, which makes 2.
  auto count = static_cast<int32_t>(std::ceil(fraction * static_cast<float>(spawns->SpawnsCount())));
  auto& service = net::RoomService::Of(app());
  for (int32_t i = 0; i < count; ++i) {
    int32_t index = -1;
    Transform* point = spawns->GetSpawnPoint(&index);
    if (!point) {
      app().Log().Error("Room {} has no free zombie spawn point for zombie {} of {}", gameObject().name(), i + 1,
                        count);
      // With no free point left, further tries are given up; zombies already placed stay.
      return;
    }
    auto yaw = static_cast<float>(app().Random().Range(0, 360));
    // The random turn is about the world's up axis and is applied on top of the point's own
    // rotation.
    Quat rotation = Rotation::AngleAxis(yaw, Mathf::Up) * point->rotation();
    GameObject* zombie = service.InstantiateRoomObject(zombies->ZombieTemplate(), point->position(), rotation,
                                                       net::ToValues(service.Types(), ViewId(), index));
    if (zombie) zombie->transform().SetParent(point, true);
  }
}

void RoomObject::MasterSpawnLiftPart(int32_t partIndex) {
  if (!IsOwner()) return;
  ILiftParts* lift = LiftParts::Find(app());
  std::string name = lift ? lift->GetLiftPartTemplate(partIndex) : std::string();
  // An empty name stands for both cases: no lift service in the scene, or no template for this
  // part.
  if (name.empty()) {
    app().Log().Error("No template for lift part {}: the room {} stays without it", partIndex, gameObject().name());
    return;
  }
  if (GameObject* part = SpawnAtItemPoint(name, 1.0f, true, nullptr)) _roomItem = part;
}

void RoomObject::SetRoomItem(GameObject* item, int32_t spawnPointIndex) {
  RoomInteriorSet* set = ActiveSet();
  // The point is looked up by its number and not drawn at random, so the part hangs where the
  // caller says.
  Transform* point = set && set->ItemSpawns() ? set->ItemSpawns()->GetSpawnPoint(spawnPointIndex) : nullptr;
  if (!item || !point) {
    app().Log().Error("Room {} has no item spawn point {} for its lift part", ViewId(), spawnPointIndex);
    return;
  }
  item->transform().SetParent(point, true);
  _roomItem = item;
}

// ---------------------------------------------------------------- traps

int32_t RoomObject::DrawTrapCount(int32_t trapCount, Random& random) {
  // The upper end is exclusive. Up to 5 slots give 1 trap, 6 or 7 give 1 or 2, and 8 or more give
  // 1 to 3.
  return random.Range(1, std::clamp(trapCount / 2, 2, 4));
}

void RoomObject::MasterEnableTraps() {
  if (!IsOwner()) return;
  RoomInteriorSet* set = ActiveSet();
  auto n = static_cast<int32_t>(set ? set->Traps().size() : 0);
  if (n == 0) {
    app().Log().Error("Room {} was chosen for traps but its furnishing has no trap slot", gameObject().name());
    return;
  }
  int32_t count = std::min(DrawTrapCount(n, app().Random()), n);
  // Draws without repetition: chosen slots are taken out of the remaining ones. With slots 0, 1,
  // 2, 3 and a draw of 1, slot 1 is chosen and 0, 2, 3 remain, so a second draw of 1 picks slot 2.
  std::vector<int32_t> remaining(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) remaining[static_cast<size_t>(i)] = i;
  std::vector<int32_t> chosen;
  for (int32_t i = 0; i < count; ++i) {
    auto at = static_cast<size_t>(app().Random().Range(0, static_cast<int32_t>(remaining.size())));
    chosen.push_back(remaining[at]);
    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(at));
  }
  // The master arms its own traps through this call too. It is buffered so that players who join
  // later get the same traps.
  if (_view) _view->Command("RpcEnableTraps", net::RpcTarget::AllBuffered, chosen);
}

void RoomObject::RpcEnableTraps(const std::vector<int32_t>& indices) {
  RoomInteriorSet* set = ActiveSet();
  std::vector<GameObject*> traps = set ? set->Traps() : std::vector<GameObject*>{};
  // All numbers are checked before anything changes, so a bad list leaves the present traps as
  // they are.
  for (int32_t i : indices)
    if (i < 0 || static_cast<size_t>(i) >= traps.size()) {
      app().Log().Error("\"RpcEnableTraps\" on room {} names trap {} of {}; ignored", ViewId(), i, traps.size());
      return;
    }
  // The list is the whole new state and not an addition: traps it does not name end up off, and an
  // empty list disarms them all.
  DisableAllTraps();
  for (int32_t i : indices) traps[static_cast<size_t>(i)]->SetActive(true);
  _isTrapsInit = true;
}

void RoomObject::DisableAllTraps() {
  if (RoomInteriorSet* set = ActiveSet())
    for (GameObject* trap : set->Traps()) trap->SetActive(false);
}

// ---------------------------------------------------------------- points

RespawnCage* RoomObject::GetCage(int32_t index) const {
  RoomInteriorSet* set = ActiveSet();
  // A bad index gives the first cage here, not null; null means the furnishing has no cages.
  return set && set->Respawns() ? set->Respawns()->GetCage(index) : nullptr;
}

std::vector<RespawnCage*> RoomObject::Cages() const {
  std::vector<RespawnCage*> out;
  RoomInteriorSet* set = ActiveSet();
  RespawnController* cages = set ? set->Respawns() : nullptr;
  for (int32_t i = 0; cages && i < cages->CageCount(); ++i)
    if (RespawnCage* c = cages->GetCage(i)) out.push_back(c);
  return out;
}

RespawnCage* RoomObject::GetPlayerRespawn() const {
  RoomInteriorSet* set = ActiveSet();
  return set && set->Respawns() ? set->Respawns()->GetRespawn() : nullptr;
}

Vec3 RoomObject::GetHunterSpawnPosition() {
  RoomInteriorSet* set = ActiveSet();
  // Null covers a missing furnishing, missing enemy points and no free point alike; the caller
  // gets a usable position in each case.
  Transform* point = set && set->EnemySpawns() ? set->EnemySpawns()->GetSpawnPoint() : nullptr;
  if (!point) {
    app().Log().Error("Room {} has no free enemy spawn point; the middle of its floor is used", gameObject().name());
    return WorldCenter();
  }
  return point->position();
}

Transform* RoomObject::GetZombieSpawnPoint(int32_t index) const {
  RoomInteriorSet* set = ActiveSet();
  return set && set->ZombieSpawns() ? set->ZombieSpawns()->GetSpawnPoint(index) : nullptr;
}

Vec3 RoomObject::WorldCenter() const {
  const Transform& t = transform();
  // A cell is 4 units wide and the room extends from its transform along right and forward: a size
  // of 3 by 2 puts the middle 6 units right and 4 forward. Using the room's own axes keeps this
  // correct for a rotated room.
  return t.position() + t.right() * (static_cast<float>(Size().x) * 4 * 0.5f) +
         t.forward() * (static_cast<float>(Size().y) * 4 * 0.5f);
}

}  // namespace doz

/*
 * Connects the match scene to the player, enemy and Dozivaduv code through small port objects, and
 * respawns, cages and frees the local human. Awake installs the ports, which look the managers up
 * again on each call and hold no pointer to them. A respawn runs from RespawnPlayer through
 * ChooseRespawnCage to a claim on a cage. A lost claim comes back through OnCageTaken, and a lack
 * of free cages starts a coroutine that keeps looking. CurrentCage links these steps and is the
 * cage UnlockCage opens. Room events make the master return the lift parts of leavers.
 */
#include "match/GameController.h"

#include "dovedozoz/DovedozozController.h"
#include "dovedozoz/DovedozozPorts.h"
#include "enemies/EnemyPorts.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/CallBounds.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "match/LiftSocketsHolder.h"
#include "match/PickableObject.h"
#include "maze/CagePanel.h"
#include "maze/Generator2D.h"
#include "maze/RespawnCage.h"
#include "maze/RoomObject.h"
#include "player/Health.h"
#include "player/PlayerCarrying.h"
#include "player/PlayerController.h"
#include "player/PlayerPorts.h"
#include "player/PlayerStates.h"
#include "player/Prey.h"
#include "progression/AchievementManager.h"
#include "services/AnalyticManager.h"
#include "services/SoundAction.h"
#include "session/MatchHud.h"
#include "session/MatchWatchers.h"
#include "session/NetworkManager.h"
#include "session/PlayerManager.h"

namespace doz {

namespace {

// The character's and the enemies' view of the match rules, forwarding to the
// scene's managers as they are when asked.
class MatchRulesPorts : public IPlayerMatchRules, public IEnemyRoster {
 public:
  explicit MatchRulesPorts(App& app) : _app(app) {}

  void RespawnPlayer(bool lockCage) override {
    if (GameController* gc = _app.GetInstance<GameController>()) gc->RespawnPlayer(lockCage);
  }
  void UnlockCage() override {
    if (GameController* gc = _app.GetInstance<GameController>()) gc->UnlockCage();
  }
  // Goes through SetKeysAmount rather than touching the count, so KeysChanged is raised for the
  // new total.
  void AddKey() override {
    if (GameController* gc = _app.GetInstance<GameController>()) gc->SetKeysAmount(gc->KeysAmount() + 1);
  }
  // An accepted release costs one key. SetKeysAmount stops at zero, so a release with no keys left
  // keeps the count at 0 instead of making it -1.
  void OnAllyReleaseAccepted() override {
    if (GameController* gc = _app.GetInstance<GameController>()) gc->SetKeysAmount(gc->KeysAmount() - 1);
    App::CurrentScope scope(_app);
    if (PlayerManager* roster = PlayerManager::Instance()) roster->OnAllyReleased();
  }
  bool IsFinalCutscene() const override {
    GameController* gc = _app.GetInstance<GameController>();
    return gc && gc->IsFinalCutscene();
  }
  PlayerId DovedozozPlayerId() const override {
    App::CurrentScope scope(_app);
    return PlayerManager::DovedozozPlayerId();
  }
  bool IsDovedozoz() const override {
    PlayerManager* pm = _app.GetInstance<PlayerManager>();
    return pm && pm->IsDovedozoz();
  }
  bool IsDovedozozWin() const override {
    PlayerManager* pm = _app.GetInstance<PlayerManager>();
    return pm && pm->IsDovedozozWin;
  }
  // The registered Dozivaduv is found through the reference SetDovedozoz stored. Before that call,
  // or when the object has no Health, the answer is false, the same as for armor of zero.
  bool DovedozozHasArmor() const override {
    GameController* gc = _app.GetInstance<GameController>();
    Component* d = gc ? gc->_dovedozoz.Get() : nullptr;
    Health* h = d ? d->GetComponent<Health>() : nullptr;
    return h && h->Armor() > 0;
  }
  void OnKilledByDovedozoz() override {
    if (PlayerManager* pm = _app.GetInstance<PlayerManager>()) pm->OnKilledByDovedozoz();
  }
  void OnItemSet() override {
    if (PlayerManager* pm = _app.GetInstance<PlayerManager>()) pm->OnItemSet();
  }
  void BlinkSocket(const std::string& itemName, bool blink) override {
    if (LiftSocketsHolder* h = _app.GetInstance<LiftSocketsHolder>()) h->BlinkSocket(itemName, blink);
  }

  Result<void> CheckRespawnPoint(PlayerId player, Vec3 position) const override {
    Generator2D* generator = Generator2D::Instance();
    // A scene without a maze respawns at its own points.
    if (!generator) return Success();
    // A point exactly at this distance still counts as being at the cage.
    float reach = net::CallBounds::Of(_app).Get("respawnReach");
    for (RoomObject* room : generator->GetRoomObjects()) {
      std::vector<RespawnCage*> cages = room->Cages();
      // Worked out over the whole room before any position is compared, because the verdict on one
      // cage depends on the state of all the others. A room without cages starts as not taken.
      bool allTaken = !cages.empty();
      for (RespawnCage* c : cages) allTaken = allTaken && c->IsOccupied;
      for (RespawnCage* c : cages) {
        Transform* point = c->RespawnPoint();
        // The first cage within reach decides the verdict and later ones are not looked at. In a
        // room with cage A held by player 2 and cage B free, player 3 asking for A's point is
        // refused; if B were held too, the same request would pass.
        if (!point || glm::distance(point->position(), position) > reach) continue;
        // Every cage of the room taken: the first one takes a second prisoner.
        if (!c->IsOccupied || c->CheckPrisoner(player) || allTaken) return Success();
        return Failure(fmt::format("the cage there holds player {}", c->PrisonerId()));
      }
    }
    return Failure(fmt::format("no cage within {} \"respawnReach\" ({} m) of it", net::CallBounds::kFile, reach));
  }
  Result<void> AcceptRescuer(PlayerId rescuer, Vec3 prisonerPosition, bool firstTry) override {
    App::CurrentScope scope(_app);
    if (rescuer == PlayerManager::DovedozozPlayerId()) return Failure("the Dozivaduv frees nobody");
    NetworkManager* network = NetworkManager::Instance();
    auto* pc = network ? dynamic_cast<PlayerController*>(network->GetPlayerTag(rescuer)) : nullptr;
    // One check covers a missing network manager, an unknown player and a tag that is not a
    // PlayerController. Like the refusal of the Dozivaduv above, it comes before the attempt is
    // recorded, so neither leaves a trace in the roster.
    if (!pc) return Failure(fmt::format("player {} has no character here", rescuer));
    // Whether he stands close enough is this client's view, which may lag:
    // his final line is held to every prisoner he tried, not to this verdict.
    if (firstTry)
      if (PlayerManager* pm = _app.GetInstance<PlayerManager>()) pm->SeeAllyReleased(rescuer);
    if (pc->IsDead() || pc->IsPrisoner()) return Failure("the rescuer is dead or caged");
    float reach = net::CallBounds::Of(_app).Get("rescueReach");
    if (glm::distance(pc->Position(), prisonerPosition) > reach)
      return Failure(fmt::format("the rescuer is {:.1f} m away, over {} \"rescueReach\" ({} m)",
                                 glm::distance(pc->Position(), prisonerPosition), net::CallBounds::kFile, reach));
    return Success();
  }

  // The prey list: rebuilt when the participants other than the Dozivaduv
  // number differently from the cache.
  const std::vector<Prey*>& GetPreyList() override {
    auto& s = net::RoomService::Of(_app);
    // Dead references go first so that the size comparison below notices them: with three humans
    // and three cached entries, one destroyed character leaves two, and 2 against 3 forces a
    // rebuild.
    _preys.erase(std::remove_if(_preys.begin(), _preys.end(), [](const Ref<Prey>& p) { return !p; }), _preys.end());
    // Outside a room there is no participant list to count, so the local human alone is the prey
    // and the cache is left unused.
    if (!s.InRoom()) {
      _out.clear();
      GameController* gc = _app.GetInstance<GameController>();
      PlayerController* pc = gc ? gc->playerController.Get() : nullptr;
      if (pc && pc->PreyComponent()) _out.push_back(pc->PreyComponent());
      return _out;
    }
    App::CurrentScope scope(_app);
    PlayerId dovedozoz = PlayerManager::DovedozozPlayerId();
    size_t humans = 0;
    for (const auto& p : s.Client().Players())
      if (p.id != dovedozoz) ++humans;
    // A human whose character or Prey is not there yet leaves the cache short, so the rebuild
    // repeats on each call until the numbers agree. With three humans and two characters present,
    // 2 differs from 3 every time.
    if (_preys.size() != humans) {
      _preys.clear();
      NetworkManager* network = NetworkManager::Instance();
      for (const auto& p : s.Client().Players()) {
        if (p.id == dovedozoz || !network) continue;
        auto* pc = dynamic_cast<PlayerController*>(network->GetPlayerTag(p.id));
        if (!pc) continue;
        if (Prey* prey = pc->PreyComponent())
          _preys.emplace_back(prey);
        else
          _app.Log().Error("{} has no prey component.", pc->gameObject().name());
      }
    }
    // The caller gets a reference to this buffer, which the next call empties and refills. Results
    // needed beyond that must be copied.
    _out.clear();
    for (auto& p : _preys) _out.push_back(p.Get());
    return _out;
  }
  void OnMasterZombieKilled(PlayerId playerId) override {
    if (PlayerManager* pm = _app.GetInstance<PlayerManager>()) pm->OnMasterZombieKilled(playerId);
  }
  void OnZombieDeathSeen() override {
    if (PlayerManager* pm = _app.GetInstance<PlayerManager>()) pm->SeeZombieDeath();
  }
  void OnDovedozozHitSeen(PlayerId playerId) override {
    if (PlayerManager* pm = _app.GetInstance<PlayerManager>()) pm->SeeDovedozozHit(playerId);
  }
  void OnMasterDovedozozHit(PlayerId playerId) override {
    if (PlayerManager* pm = _app.GetInstance<PlayerManager>()) pm->OnMasterDovedozozHit(playerId);
  }

 private:
  App& _app;
  std::vector<Ref<Prey>> _preys;
  std::vector<Prey*> _out;
};

// The Dozivaduv's view of the match controller.
class DovedozozMatchPorts : public IDovedozozMatchRules {
 public:
  explicit DovedozozMatchPorts(App& app) : _app(app) {}
  bool IsFirstDoorOpen() const override {
    GameController* gc = _app.GetInstance<GameController>();
    return gc && gc->IsFirstDoorOpen;
  }
  void SetDovedozoz(DovedozozController& dovedozoz) override {
    if (GameController* gc = _app.GetInstance<GameController>()) gc->SetDovedozoz(dovedozoz.gameObject());
  }

 private:
  App& _app;
};

}  // namespace

// Null when no app is current on entry as well as when no controller is registered, so code
// outside the engine's own calls has to open an App::CurrentScope first.
GameController* GameController::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<GameController>() : nullptr;
}

namespace {
// A character's death as this client's copy of it saw it.
class CharacterDeathWitness : public IDeathWitness {
 public:
  explicit CharacterDeathWitness(App& app) : _app(app) {}
  std::optional<DeathSeen> DeathOf(PlayerId player) const override {
    NetworkManager* network = _app.GetInstance<NetworkManager>();
    Component* character = network ? network->GetPlayerTag(player) : nullptr;
    Health* health = character ? character->GetComponent<Health>() : nullptr;
    // No value means this client has no copy of the character to judge by, which is different from
    // a copy that was seen alive.
    if (!health) return std::nullopt;
    return DeathSeen{health->IsDead(), health->Killer(), health->Deaths()};
  }

 private:
  App& _app;
};
}  // namespace

void GameController::Awake() {
  app().SetInstance<GameController>(this);
  MatchController::Register(app(), *this);
  // The HUD state belongs to the app and not to this scene, so it is reset here to keep panels of
  // an earlier match from showing.
  MatchHud::Of(app()) = MatchHud{};
  PlayerPorts::Of(app()).match = std::make_unique<MatchRulesPorts>(app());
  // Each holder owns its ports object, so the enemies get a second instance with a prey cache of
  // its own.
  SetEnemyRoster(app(), std::make_unique<MatchRulesPorts>(app()));
  PlayerManager::SetDeathWitness(app(), std::make_unique<CharacterDeathWitness>(app()));
  DovedozozPorts::Of(app()).match = std::make_unique<DovedozozMatchPorts>(app());
}

void GameController::Start() {
  App::CurrentScope scope(app());
  // Covers a character that appeared without SetPlayer having been called. A copy owned by another
  // player is not accepted, and this path starts no tutorial timer.
  if (!playerController)
    if (auto* pc = app().FindObjectOfType<PlayerController>(); pc && pc->IsOwner()) playerController = pc;
  if (AnalyticManager* analytics = AnalyticManager::Instance()) {
    analytics->ReportMenuProgressFunnel("MazeLoaded");
    analytics->ReportEvent("MazeLoaded");
  }
  StartRoutine(StartAchievementLater());
  auto& s = net::RoomService::Of(app());
  _subscriptions.push_back(s.playerLeft.Subscribe([this](const rooms::PlayerRecord& p) {
    OnPlayerLeave(NetPlayer{p.id, p.nickname, p.properties, false});
  }));
  // A client that becomes master takes over: a leaver's parts are put back by it.
  _subscriptions.push_back(s.masterSwitched.Subscribe([this](PlayerId) { MasterReturnLeaversParts(); }));
}

void GameController::OnDestroy() {
  // The room handlers capture this controller, so their subscriptions are dropped before it goes
  // away.
  _subscriptions.clear();
  app().ClearInstance<GameController>(this);
}

Routine GameController::StartAchievementLater() {
  co_await Wait(StartAchievementShowDelay);
  if (AchievementManager* a = app().GetInstance<AchievementManager>())
    a->HandleAchievementAction(AchievementType::GAME_START);
}

Routine GameController::ShowTutorialLater() {
  // Checked after the wait, so what counts is whether the player is a watcher when the panel would
  // open, not when the character was registered.
  co_await Wait(TutorialDelay);
  // A watcher plays nothing: no help to read.
  if (MatchWatchers::IsLocalWatcher(app())) co_return;
  MatchHud::Of(app()).tutorialPanel = true;
}

// With neither character registered the result is the origin, which a caller can't tell from a
// real position there.
Vec3 GameController::PlayerTransformPosition() const {
  if (Component* d = _dovedozoz.Get()) return d->transform().position();
  if (PlayerController* pc = playerController.Get()) return pc->Position();
  return Vec3(0);
}

Component* GameController::PlayerInteractable() const {
  PlayerController* pc = playerController.Get();
  return pc ? pc->Carrying()->InteractableObject() : nullptr;
}

void GameController::SetPlayer(PlayerController& controller) {
  playerController = &controller;
  StartRoutine(ShowTutorialLater());
}

// The form used through IMatchController; an object without a PlayerController changes nothing.
void GameController::SetPlayer(GameObject& character) {
  if (auto* pc = character.GetComponent<PlayerController>()) SetPlayer(*pc);
}

void GameController::SetDovedozoz(GameObject& character) {
  // Any component would do here: the reference serves only to reach the object's position and its
  // Health.
  _dovedozoz = &character.transform();
  StartRoutine(ShowTutorialLater());
}

void GameController::SetKeysAmount(int32_t keys) {
  // Negative totals become 0. The event is raised even when the clamped value equals the old one,
  // so listeners can't take it as proof of a change.
  _keysAmount = std::max(0, keys);
  KeysChanged.Raise(_keysAmount);
}

void GameController::EnablePlayerControls(bool enable) {
  if (PlayerController* pc = playerController.Get()) pc->States()->SetControlsEnabled(enable);
}

// Adding the same part twice keeps one entry, so the master handles it once per pass. Entries are
// never removed here; a destroyed part leaves an empty reference that the loops skip.
void GameController::AddLiftPart(PickableObject& part) {
  for (auto& p : _liftParts)
    if (p.Get() == &part) return;
  _liftParts.emplace_back(&part);
}

void GameController::PlayerPickUp(PickableObject& part) {
  if (PlayerController* pc = playerController.Get()) pc->Carrying()->PickUpObject(&part);
}

// Moves the local human to a respawn point and, with lockCage, makes him a prisoner there. An
// early return leaves him where he is; only the lack of a free cage is tried again later.
void GameController::RespawnPlayer(bool lockCage) {
  PlayerManager* roster = PlayerManager::Instance();
  if ((roster && roster->IsDovedozoz()) || _isFinalCutscene) return;
  PlayerController* pc = playerController.Get();
  if (!pc) return;
  IPlayerDisplay* display = PlayerPorts::Display(app());
  // Hidden before a cage is looked for, so the respawn panel is gone during a wait for a free cage
  // too.
  if (display) {
    display->ShowDovedozozBars(false, false);
    display->ShowPanel(PlayerPanel::Respawn, false);
  }
  // No generator means a scene without a maze: one of the listed points is drawn at random, no
  // cage is claimed and CurrentCage keeps its value.
  Generator2D* generator = Generator2D::Instance();
  if (!generator) {
    if (respawnPoints.empty()) {
      app().Log().Error("No respawn point in a scene without a maze");
      return;
    }
    const RespawnPoint& p =
        respawnPoints[static_cast<size_t>(app().Random().Range(0, static_cast<int32_t>(respawnPoints.size())))];
    pc->States()->CmdRespawn(p.position, Vec3(0));
  } else {
    RoomObject* room = generator->LastRespawnRoom.Get();
    if (!room) room = generator->StartRoomObject();
    if (!room) {
      app().Log().Error("No respawn room: the player is not respawned");
      return;
    }
    RespawnCage* cage = ChooseRespawnCage(*generator, *room);
    if (!cage) {
      // Every cage of every respawn room holds somebody: wait for one to be freed.
      if (!_respawnWaiting) {
        app().Log().Info("Every respawn cage is taken: the respawn waits for a free one");
        // Allows one waiting coroutine at a time. Further calls during the wait return without
        // effect, and the running one keeps the lockCage value it was started with.
        _respawnWaiting = true;
        StartRoutine(RespawnWhenFree(lockCage));
      }
      return;
    }
    if (!cage->RespawnPoint()) {
      app().Log().Error("Respawn room {} has no cage: the player is not respawned", room->gameObject().name());
      return;
    }
    // Set before the claim is sent, because OnCageTaken ignores an answer about a cage that is not
    // the current one.
    CurrentCage = cage;
    Transform* point = cage->RespawnPoint();
    pc->States()->CmdRespawn(point->position(), Rotation::EulerAngles(point->rotation()));
    // This is the claim itself. Another client may have chosen the same cage at the same moment,
    // in which case OnCageTaken undoes the choice.
    cage->CmdSetOccupied(net::RoomService::Of(app()).LocalPlayerId(), lockCage);
  }
  // The state set here (prisoner flag, both cage panels' display, disabled controls) lasts until
  // UnlockCage, so a new effect added here needs its counterpart there.
  if (lockCage) {
    pc->States()->CmdSetPrisoner(true);
    MatchHud::Of(app()).cagePanel = true;
    if (CagePanel* panel = app().GetInstance<CagePanel>()) panel->Show();
    if (display) display->ShowPanel(PlayerPanel::Cage, true);
    EnablePlayerControls(false);
  }
  if (pc->IsMarked() && display) display->ShowPanel(PlayerPanel::Mark, true);
  if (SoundAction* s = _respawnSound.Get()) s->Play();
}

RespawnCage* GameController::ChooseRespawnCage(Generator2D& generator, RoomObject& room) const {
  PlayerId local = net::RoomService::Of(app()).LocalPlayerId();
  // His own cage when it is still his, then a free one of the room.
  RespawnCage* own = CurrentCage.Get();
  if (own && own->IsOccupied && own->CheckPrisoner(local) && own->GetComponentInParent<RoomObject>() == &room)
    return own;
  if (RespawnCage* free = room.GetPlayerRespawn()) return free;
  // A free cage of another respawn room, the nearest first (the same choice on any client).
  std::vector<RoomObject*> others;
  for (RoomObject* r : generator.GetRoomObjects())
    if (r != &room && (r->IsRespawn || r == generator.StartRoomObject())) others.push_back(r);
  // Distances are measured from the wanted room's center. The sort is stable, so equal distances
  // keep the generator's order: rooms at 20, 10 and 10 m are tried as the first 10, the second 10,
  // then the 20.
  Vec3 from = room.WorldCenter();
  std::stable_sort(others.begin(), others.end(), [&](RoomObject* a, RoomObject* b) {
    return glm::distance(a->WorldCenter(), from) < glm::distance(b->WorldCenter(), from);
  });
  for (RoomObject* r : others)
    if (RespawnCage* free = r->GetPlayerRespawn()) return free;
  // Null tells RespawnPlayer to start waiting and RespawnWhenFree to go on waiting.
  return nullptr;
}

// Looks for a free cage every half second and stops early when the player is gone, no longer dead,
// or the final cut-scene runs. Finding a cage reserves nothing: RespawnPlayer chooses again.
Routine GameController::RespawnWhenFree(bool lockCage) {
  while (true) {
    co_await Wait(RespawnRetryDelay);
    PlayerController* pc = playerController.Get();
    if (!pc || !pc->IsDead() || _isFinalCutscene) break;
    Generator2D* generator = Generator2D::Instance();
    RoomObject* room = generator ? generator->LastRespawnRoom.Get() : nullptr;
    if (!room && generator) room = generator->StartRoomObject();
    // A room is found only when there is a generator, so the dereference holds.
    if (room && ChooseRespawnCage(*generator, *room)) break;
  }
  // Cleared before RespawnPlayer is called, otherwise that call could not start a new wait if it
  // found no cage.
  _respawnWaiting = false;
  // The loop ends both for a free cage and for a reason to give up, so the conditions are tested
  // once more to tell the two apart.
  PlayerController* pc = playerController.Get();
  if (pc && pc->IsDead() && !_isFinalCutscene) RespawnPlayer(lockCage);
}

void GameController::OnCageTaken(Component& cage) {
  // Another player's claim won the cage this client had just claimed: go to another.
  if (CurrentCage.Get() != &cage) return;
  PlayerController* pc = playerController.Get();
  // Forgotten before the new respawn so that the lost cage is not considered his own by
  // ChooseRespawnCage.
  CurrentCage = nullptr;
  if (!pc) return;
  app().Log().Info("The respawn cage was taken by another player at the same time: respawning in another");
  // The prisoner flag stands in for the lockCage of the first attempt: a caged player goes to the
  // next cage locked, a free one does not.
  RespawnPlayer(pc->IsPrisoner());
}

// Reverses what RespawnPlayer did for a prisoner. Only the first step needs a cage; controls, flag
// and panels are restored without one. CurrentCage is kept, since ChooseRespawnCage tests again
// whether it is still his.
void GameController::UnlockCage() {
  if (RespawnCage* cage = CurrentCage.Get()) cage->CmdUnlock();
  EnablePlayerControls(true);
  if (PlayerController* pc = playerController.Get()) pc->States()->CmdSetPrisoner(false);
  MatchHud::Of(app()).cagePanel = false;
  if (CagePanel* panel = app().GetInstance<CagePanel>()) panel->Hide();
}

void GameController::OnPlayerLeave(const NetPlayer& player) {
  if (IPlayerDisplay* d = PlayerPorts::Display(app())) {
    d->RemoveOtherPlayerView(player.ActorNumber);
    d->RemovePrisonerView(player.ActorNumber);
  }
  // Runs on each client, but the callee returns at once on those that are not the master.
  MasterReturnLeaversParts();
}

void GameController::OnPlayersEscaped() {
  // From here on RespawnPlayer refuses, and a running RespawnWhenFree gives up at its next look.
  _isFinalCutscene = true;
  _isPlayersWin = true;
}

// Compares the present carriers with the present participants instead of asking who left, so it
// serves both the leave event and a change of master, in whichever order they come.
void GameController::MasterReturnLeaversParts() {
  auto& s = net::RoomService::Of(app());
  if (!s.InRoom() || !s.Client().IsMaster()) return;
  // With parts carried by a player who left, by one still here and by nobody, only the first is
  // put back.
  for (auto& ref : _liftParts)
    if (PickableObject* part = ref.Get())
      if (part->CarryId() != kNoPlayer && !s.Client().FindPlayer(part->CarryId())) part->MasterRespawn();
}

}  // namespace doz

#include "bots/GameSenses.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <string_view>

#include "dovedozoz/DovedozozAttackController.h"
#include "dovedozoz/DovedozozController.h"
#include "dovedozoz/DovedozozGhostStatusController.h"
#include "dovedozoz/DovedozozVisibilityController.h"
#include "enemies/Zombie.h"
#include "enemies/ZombieManager.h"
#include "engine/App.h"
#include "engine/Transform.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastHit.h"
#include "match/BoostItem.h"
#include "match/Door.h"
#include "match/GameController.h"
#include "match/Lift.h"
#include "match/LiftControl.h"
#include "match/LiftSocket.h"
#include "match/LiftSocketsHolder.h"
#include "match/PickableObject.h"
#include "match/PlayerCountTrigger.h"
#include "maze/Generator2D.h"
#include "maze/HitTrigger.h"
#include "maze/PhysicsRotator.h"
#include "maze/RespawnCage.h"
#include "maze/RoomObject.h"
#include "maze/SpikesHitCollider.h"
#include "player/Health.h"
#include "player/PlayerCarrying.h"
#include "player/PlayerController.h"
#include "player/PlayerMotor.h"
#include "player/PlayerPorts.h"
#include "player/Prey.h"
#include "session/MatchPorts.h"

namespace doz::bots {

namespace {

// The agreed template names of the pick-ups a bot looks for.
constexpr std::string_view kKey = "boost_Key";
constexpr std::string_view kFirstAidKit = "boost_FirstAidKit";
// Closer than this to a cage's centre is inside it; its way out ends this far in front of it.
constexpr float kInCage = 0.9f;
constexpr float kCageExitDistance = 2.0f;
// How far in front of the cabin's door its doorstep is.
constexpr float kCabinDoorstep = 1.4f;
// How far from a deadly trap's centre a character keeps: the spikes' plate and
// the spinner's blade, and a body's width.
constexpr float kSpikesKeepOut = 1.3f;
constexpr float kSpinnerKeepOut = 2.0f;
// Zombies closer than this are looked for with a sight ray from this height.
constexpr float kZombieSightCheck = 8.0f;
constexpr float kChestHeight = 1.2f;

float Flat(Vec3 a, Vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// The axes the controller moves along: its camera's, else (a scene without a
// camera rig) the human's world axes or the Dozivaduv's own facing.
void CameraAxes(Transform* cam, Vec3 fallbackForward, Vec3 fallbackRight, BotWorld& world) {
  glm::vec3 f = cam ? cam->forward() : fallbackForward;
  f.y = 0;
  if (glm::length(f) < 1e-3f) return;
  f = glm::normalize(f);
  world.cameraForward = f;
  // The controllers move along the camera's own right; only its height is dropped.
  glm::vec3 r = cam ? cam->right() : fallbackRight;
  r.y = 0;
  world.cameraRight = glm::length(r) > 1e-3f ? glm::normalize(r) : glm::vec3(f.z, 0, -f.x);
}

float HealthPart(Health* health) { return health && health->MaxHp() > 0 ? health->Hp() / health->MaxHp() : 1.0f; }

bool Mine(net::ReplicatedView* view) { return view && view->IsMine() && !view->IsRoomObject(); }

int32_t IdOf(Component& c) {
  auto* view = c.GetComponent<net::ReplicatedView>();
  return view ? view->Id() : 0;
}

// The first thing a ray from the character's chest to the zombie's meets is that zombie.
bool InSight(App& app, Vec3 from, Zombie& zombie) {
  Vec3 eye = from + Vec3(0, kChestHeight, 0);
  Vec3 to = zombie.MainCollider() ? zombie.MainCollider()->WorldCenter() : zombie.transform().position();
  Vec3 d = to - eye;
  float length = glm::length(d);
  if (length < 1e-3f) return true;
  RaycastHit hit;
  if (!PhysicsWorld::Of(app).Raycast(eye, d / length, &hit, length + 0.5f, DefaultRaycastLayers,
                                     QueryTriggerInteraction::Ignore))
    return true;
  return hit.collider && hit.collider->gameObject().GetComponentInParent<Zombie>() == &zombie;
}

template <class T>
void Keep(std::vector<Ref<T>>& list, T* item) {
  if (item) list.emplace_back(item);
}

}  // namespace

void GameSenses::SurveyMaze(App& app, Generator2D& maze) {
  _surveyedMaze = &maze;
  _cages.clear();
  _doors.clear();
  _traps.clear();
  _rooms.clear();
  for (RespawnCage* cage : app.FindObjectsOfType<RespawnCage>(true)) {
    Transform& t = cage->transform();
    Vec3 point = cage->RespawnPoint() ? cage->RespawnPoint()->position() : t.position();
    _cages.push_back({Ref<RespawnCage>(cage), t.position(), t.forward(), point});
  }
  // The deadly traps: spikes on their plate, the spinner's blade sweeping round its pillar.
  for (SpikesHitCollider* spikes : app.FindObjectsOfType<SpikesHitCollider>(true))
    _traps.push_back({Ref<Component>(spikes), {spikes->transform().position(), kSpikesKeepOut}});
  for (HitTrigger* spinner : app.FindObjectsOfType<HitTrigger>(true)) {
    TrapSeen seen{Ref<Component>(spinner), {spinner->transform().position(), kSpinnerKeepOut}};
    if (auto* rotor = spinner->gameObject().GetComponentInChildren<PhysicsRotator>(true))
      seen.blade = &rotor->transform();
    _traps.push_back(seen);
  }
  for (Door* door : app.FindObjectsOfType<Door>(true))
    _doors.push_back({Ref<Door>(door), door->View() ? door->View()->Id() : 0, door->transform().position()});
  for (RoomObject* room : maze.GetRoomObjects()) _rooms.push_back(room->WorldCenter());
}

void GameSenses::Survey(App& app) {
  ++_surveys;
  _characters.clear();
  _monsters.clear();
  _keys.clear();
  _kits.clear();
  _human = nullptr;
  _monster = nullptr;
  // Characters and pick-ups are all replicated objects: their views are the short list to look over.
  for (net::ReplicatedView* view : net::RoomService::Of(app).Views()) {
    if (!view->gameObject().activeInHierarchy()) continue;
    GameObject& go = view->gameObject();
    if (auto* pc = go.GetComponent<PlayerController>()) {
      Keep(_characters, pc);
      if (Mine(view)) _human = pc;
    } else if (auto* dc = go.GetComponent<DovedozozController>()) {
      Keep(_monsters, dc);
      if (Mine(view)) _monster = dc;
    } else if (auto* item = go.GetComponent<BoostItem>()) {
      const std::string& name = view->Instantiation().templateName;
      if (name == kKey)
        Keep(_keys, item);
      else if (name == kFirstAidKit)
        Keep(_kits, item);
    }
  }
}

bool GameSenses::Sense(App& app, BotWorld& world) {
  App::CurrentScope scope(app);
  world.time = app.Time().time();
  Generator2D* maze = app.GetInstance<Generator2D>();
  if (!maze || !maze->IsMazeBuilt()) {
    _surveyedMaze = nullptr;
    _human = nullptr;
    _monster = nullptr;
    return false;
  }
  if (_surveyedMaze != maze || _rooms.size() != maze->GetRoomObjects().size()) SurveyMaze(app, *maze);
  // The own character is looked for at once until it exists; the rest waits for the next survey.
  if (world.time >= _nextSurvey || (!_human && !_monster)) {
    Survey(app);
    _nextSurvey = world.time + _surveyEvery;
  }
  PlayerController* human = _human.Get();
  DovedozozController* monster = _monster.Get();
  if (!human && !monster) return false;

  IMatchController* match = MatchController::Find(app);
  world.inPlay = !(match && match->IsFinalCutscene());
  world.localId = net::RoomService::Of(app).LocalPlayerId();
  world.startRoom = maze->LiftPosition();
  if (human)
    SenseHuman(app, *human, world);
  else
    SenseDozivaduv(app, *monster, world);
  SenseThings(app, world);
  for (TrapSeen& t : _traps) {
    Component* trap = t.trap.Get();
    if (!trap || !trap->gameObject().activeInHierarchy()) continue;
    Hazard h = t.hazard;
    if (Transform* blade = t.blade.Get()) {
      // The blade is a bar through the centre: its line now, and its turn from the last frame.
      Vec3 along = blade->right();
      float angle = std::atan2(along.z, along.x);
      if (world.time > t.lastTime) {
        if (t.lastTime >= 0) t.spin = std::remainder(angle - t.lastAngle, glm::pi<float>()) / (world.time - t.lastTime);
        t.lastAngle = angle;
        t.lastTime = world.time;
      }
      if (t.spin != 0) {
        h.bladeAngle = angle;
        h.bladeSpin = t.spin;
      }
    }
    world.hazards.push_back(h);
  }
  world.explorePoints = _rooms;
  return true;
}

void GameSenses::SenseHuman(App& app, PlayerController& human, BotWorld& world) {
  world.role = BotRole::Human;
  world.position = human.Position();
  CameraAxes(human.Motor() ? human.Motor()->Camera() : nullptr, Mathf::Forward, Mathf::Right, world);
  world.health = HealthPart(human.HealthComponent());
  world.dead = human.IsDead();
  world.prisoner = human.IsPrisoner();
  world.frozen = human.IsFrozen();
  world.marked = human.IsMarked();
  world.carrying = human.CarryingObject() != nullptr;
  world.canInteract = human.Carrying()->InteractableObject() != nullptr;
  if (Component* thing = human.Carrying()->InteractableObject()) world.interactableAt = thing->transform().position();
  if (GameController* gc = app.GetInstance<GameController>()) world.keys = gc->KeysAmount();

  // The lift: its sockets for the carried part, its button once it opens, its cabin.
  world.liftCabin = app.GetInstance<Generator2D>()->LiftPosition();
  if (Lift* lift = app.GetInstance<Lift>()) {
    if (PlayerCountTrigger* cabin = lift->_counterTrigger.Get()) {
      Transform& t = cabin->transform();
      world.liftCabin = t.position();
      world.inCabin = cabin->Contains(human);
      // The door is in the cabin's front wall, along its forward axis.
      glm::vec3 f = t.forward();
      f.y = 0;
      auto* box = cabin->GetComponent<BoxCollider>();
      float halfDepth = box ? box->size().z / 2 : 1.0f;
      if (glm::length(f) > 1e-3f) world.liftEntrance = t.position() + glm::normalize(f) * (halfDepth + kCabinDoorstep);
    }
    LiftControl* button = lift->_liftControl.Get();
    world.liftButtonActive = lift->IsOpen() && button && button->IsActive && !lift->IsButtonPressed();
    if (button) world.liftButton = button->transform().position();
    world.liftCountdown = lift->IsButtonPressed() && !lift->IsMoving() && !lift->IsEnd();
  }
  ICarriable* carried = human.Carried();
  if (carried)
    if (LiftSocketsHolder* holder = app.GetInstance<LiftSocketsHolder>())
      for (const Ref<LiftSocket>& ref : holder->Sockets())
        if (LiftSocket* socket = ref.Get();
            socket && !socket->IsSet() && socket->IsActive && socket->requiredItemData.name == carried->ItemName())
          world.sockets.push_back({socket->View() ? socket->View()->Id() : 0, socket->transform().position()});

  PlayerId me = net::RoomService::Of(app).LocalPlayerId();
  for (const CageSeen& seen : _cages) {
    RespawnCage* cage = seen.cage.Get();
    if (!cage) continue;
    if (Flat(seen.centre, world.position) < kInCage && !world.prisoner) {
      // The door is the cage's front.
      world.cageExit = seen.centre + glm::vec3(seen.forward.x, 0, seen.forward.z) * kCageExitDistance;
    }
    bool locked = cage->IsOccupied && cage->Trigger() && cage->Trigger()->activeSelf();
    if (locked && cage->PrisonerId() != me) world.lockedCages.push_back({cage->PrisonerId(), seen.point});
  }
  for (const DoorSeen& seen : _doors)
    if (Door* door = seen.door.Get(); door && !door->isOpen && door->IsActive)
      world.closedDoors.push_back({seen.id, seen.at});
  for (const Ref<DovedozozController>& ref : _monsters)
    if (DovedozozController* dc = ref.Get(); dc && !dc->IsGhost() && !dc->IsDead())
      world.dozivaduv = SeenThing{dc->OwnerId(), dc->transform().position()};
  // The people among the allies: their marks are on every human's mini-map.
  Lift* lift = app.GetInstance<Lift>();
  PlayerCountTrigger* cabin = lift ? lift->_counterTrigger.Get() : nullptr;
  for (const Ref<PlayerController>& ref : _characters)
    if (PlayerController* pc = ref.Get(); pc && pc != &human && !pc->IsDead())
      world.allies.push_back({pc->OwnerId(), pc->Position()});
  for (const Ref<PlayerController>& ref : _characters) {
    PlayerController* pc = ref.Get();
    if (!pc || pc == &human || std::find(_people.begin(), _people.end(), pc->OwnerId()) == _people.end()) continue;
    world.people.push_back({pc->OwnerId(), pc->Position(), pc->IsDead(), pc->IsPrisoner(),
                            pc->CarryingObject() != nullptr, cabin && cabin->Contains(*pc)});
  }
}

void GameSenses::SenseDozivaduv(App& app, DovedozozController& monster, BotWorld& world) {
  world.role = BotRole::Dozivaduv;
  if (Lift* lift = app.GetInstance<Lift>()) world.liftOpen = lift->IsOpen() && !lift->IsMoving();
  world.position = monster.transform().position();
  CameraAxes(monster.Motor() ? monster.Motor()->Camera() : nullptr, monster.transform().forward(),
             monster.transform().right(), world);
  world.health = HealthPart(monster.HealthComponent());
  world.dead = monster.IsDead();
  world.ghost = monster.IsGhost();
  // The ghost status as the respawn block shows it: asked afresh each frame,
  // as the block does (the status machine only moves on when asked).
  if (DovedozozGhostStatusController* g = monster.GhostStatus()) {
    GhostStatus status = world.ghost ? g->GetStatus() : g->Status();
    world.canTakeSolid = status == GhostStatus::CanRespawn;
    world.formBlocked = status == GhostStatus::PlayersClose || status == GhostStatus::PlayerSeeYou;
  }
  if (DovedozozVisibilityController* v = monster.Visibility())
    world.canHide = v->Status() == DovedozozVisibilityStatus::CanHide;
  world.casting = monster.States()->IsAoeCast();
  world.aoeReady = !world.ghost && !monster.States()->IsAoeCooldown() && !monster.States()->IsAoeCast() &&
                   !monster.States()->IsAoeAttack();
  if (DovedozozAttackController* a = monster.AttackController()) {
    world.headReady = !world.ghost && !a->IsCooldown() && a->AttackType() == HeadAttackType::None;
    world.aimLocked = a->IsAimActive() && a->AimedPrey() != nullptr;
    Vec3 origin, direction;
    if (a->IsAimActive() && a->ScreenPointToRay(a->CrosshairPixel(), origin, direction)) {
      world.aimOrigin = origin;
      world.aimDirection = direction;
    }
  }
  for (const Ref<PlayerController>& ref : _characters) {
    PlayerController* pc = ref.Get();
    if (!pc) continue;
    Prey* prey = pc->PreyComponent();
    if (pc->IsPrisoner() && !pc->IsDead()) world.prisoners.push_back({pc->OwnerId(), pc->Position()});
    bool available = prey ? !prey->IsUnavailable() : !pc->IsDead() && !pc->IsPrisoner() && !pc->IsMarked();
    if (!available) continue;
    SeenThing seen{pc->OwnerId(), pc->Position()};
    if (Transform* head = prey ? prey->Head() : nullptr) seen.aimPoint = head->position();
    world.prey.push_back(seen);
    if (pc->CarryingObject()) world.carriers.push_back(pc->OwnerId());
  }
}

void GameSenses::SenseThings(App& app, BotWorld& world) {
  if (ZombieManager* zombies = app.GetInstance<ZombieManager>())
    for (Component* c : zombies->Zombies())
      if (auto* z = dynamic_cast<Zombie*>(c); z && !z->IsDead() && z->gameObject().activeInHierarchy()) {
        Vec3 at = z->transform().position();
        // One close by counts only in sight: a zombie behind a wall is no fight.
        if (Flat(at, world.position) < kZombieSightCheck && !InSight(app, world.position, *z)) continue;
        world.zombies.push_back({z->View() ? z->View()->Id() : 0, at});
      }
  if (world.role != BotRole::Human) return;
  if (GameController* gc = app.GetInstance<GameController>())
    for (const Ref<PickableObject>& ref : gc->LiftParts())
      if (PickableObject* part = ref.Get(); part && part->CarryId() == kNoPlayer && part->IsActive)
        world.liftParts.push_back({part->View() ? part->View()->Id() : 0, part->transform().position()});
  for (const Ref<BoostItem>& ref : _keys)
    if (BoostItem* key = ref.Get(); key && key->IsActive)
      world.keysOnFloor.push_back({IdOf(*key), key->transform().position()});
  for (const Ref<BoostItem>& ref : _kits)
    if (BoostItem* kit = ref.Get(); kit && kit->IsActive)
      world.firstAidKits.push_back({IdOf(*kit), kit->transform().position()});
}

}  // namespace doz::bots

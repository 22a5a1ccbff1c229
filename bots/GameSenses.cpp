#include "bots/GameSenses.h"

#include <glm/geometric.hpp>
#include <string_view>

#include "engine/App.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "maze/Generator2D.h"
#include "maze/LiftParts.h"
#include "maze/RespawnCage.h"
#include "maze/RoomObject.h"
#include "player/Health.h"
#include "player/PlayerController.h"

namespace doz::bots {

namespace {

// The agreed template names of what a bot looks for.
constexpr std::string_view kZombie = "Zombie";
constexpr std::string_view kKey = "boost_Key";
constexpr std::string_view kFirstAidKit = "boost_FirstAidKit";
constexpr std::string_view kDozivaduv = "Dovedozoz";
// Closer than this to a cage's centre is inside it; its way out ends this far in front of it.
constexpr float kInCage = 0.9f;
constexpr float kCageExitDistance = 2.0f;

PlayerController* LocalHuman(App& app) {
  for (PlayerController* pc : app.FindObjectsOfType<PlayerController>())
    if (pc->View() && pc->View()->IsMine() && !pc->View()->IsRoomObject()) return pc;
  return nullptr;
}

void CameraAxes(Transform* cam, BotWorld& world) {
  if (!cam) return;
  glm::vec3 f = cam->forward();
  f.y = 0;
  if (glm::length(f) < 1e-3f) return;
  f = glm::normalize(f);
  world.cameraForward = f;
  // The controller moves along the camera's own right; only its height is dropped.
  glm::vec3 r = cam->right();
  r.y = 0;
  world.cameraRight = glm::length(r) > 1e-3f ? glm::normalize(r) : glm::vec3(f.z, 0, -f.x);
}

bool IsLiftPartTemplate(App& app, const std::string& name) {
  ILiftParts* parts = LiftParts::Find(app);
  if (!parts) return false;
  for (int32_t i = 0; i < 16; ++i) {
    std::string t = parts->GetLiftPartTemplate(i);
    if (t.empty()) return false;
    if (t == name) return true;
  }
  return false;
}

}  // namespace

bool GameSenses::Sense(App& app, BotWorld& world) {
  world.time = app.Time().time();
  Generator2D* maze = app.GetInstance<Generator2D>();
  if (!maze || !maze->IsMazeBuilt()) return false;

  PlayerController* human = LocalHuman(app);
  net::ReplicatedView* monster = nullptr;
  for (net::ReplicatedView* view : app.FindObjectsOfType<net::ReplicatedView>())
    if (view->Instantiation().templateName == kDozivaduv && view->IsMine() && !view->IsRoomObject()) monster = view;
  if (!human && !monster) return false;

  world.inPlay = true;
  PlayerId me = net::RoomService::Of(app).LocalPlayerId();
  if (human) {
    world.role = BotRole::Human;
    world.position = human->Position();
    CameraAxes(human->camTform.Get(), world);
    if (Health* health = human->HealthComponent(); health && health->MaxHp() > 0)
      world.health = health->Hp() / health->MaxHp();
    world.dead = human->IsDead();
    world.prisoner = human->IsPrisoner();
    world.frozen = human->IsFrozen();
    world.marked = human->IsMarked();
    world.carrying = human->CarryingObject() != nullptr;
    world.canInteract = human->InteractableObject() != nullptr;
  } else {
    world.role = BotRole::Dozivaduv;
    world.position = monster->transform().position();
  }

  for (net::ReplicatedView* view : app.FindObjectsOfType<net::ReplicatedView>()) {
    const std::string& name = view->Instantiation().templateName;
    SeenThing thing{view->Id(), view->transform().position()};
    if (name == kZombie)
      world.zombies.push_back(thing);
    else if (name == kKey)
      world.keysOnFloor.push_back(thing);
    else if (name == kFirstAidKit)
      world.firstAidKits.push_back(thing);
    else if (!name.empty() && IsLiftPartTemplate(app, name))
      world.liftParts.push_back(thing);
  }
  for (PlayerController* pc : app.FindObjectsOfType<PlayerController>()) {
    if (pc == human) continue;
    if (!pc->IsDead() && !pc->IsPrisoner() && !pc->IsMarked()) world.prey.push_back({pc->OwnerId(), pc->Position()});
  }
  for (RespawnCage* cage : app.FindObjectsOfType<RespawnCage>()) {
    Vec3 centre = cage->transform().position();
    if (human && glm::length(glm::vec2(centre.x - world.position.x, centre.z - world.position.z)) < kInCage) {
      // The door is the cage's front.
      glm::vec3 out = cage->transform().forward();
      world.cageExit = centre + glm::vec3(out.x, 0, out.z) * kCageExitDistance;
    }
    bool locked = cage->IsOccupied && cage->Trigger() && cage->Trigger()->activeSelf();
    if (locked && cage->PrisonerId() != me && cage->RespawnPoint())
      world.lockedCages.push_back({cage->PrisonerId(), cage->RespawnPoint()->position()});
  }
  for (RoomObject* room : maze->GetRoomObjects()) world.explorePoints.push_back(room->WorldCenter());
  world.liftCabin = maze->LiftPosition();
  return true;
}

}  // namespace doz::bots

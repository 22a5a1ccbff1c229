#pragma once
// What a bot knows of the match in one frame: what a player at this client
// could see on the screen and the mini-map, gathered by the bot's senses. The
// brains decide from this alone, so they can be tested on a hand-made world.
#include <cstdint>
#include <optional>
#include <vector>

#include "common/Types.h"

namespace doz::bots {

enum class BotRole { None, Human, Dozivaduv };

struct SeenThing {
  int32_t id = 0;  // the thing's view id (or player id for characters)
  Vec3 position{0};
  // Where to aim at it (a human's head); unset: its position.
  std::optional<Vec3> aimPoint;
  Vec3 AimPoint() const { return aimPoint.value_or(position); }
};

// A spot that kills on touch (an armed trap): kept out of by this much from its centre.
struct Hazard {
  Vec3 centre{0};
  float radius = 1;
  // A spinner: its blade's line through the centre now (world yaw, radians)
  // and its turn (radians per second, signed), once seen moving. A player
  // times the blade and crosses behind it; without these the disc is kept out of.
  std::optional<float> bladeAngle;
  float bladeSpin = 0;
};

// A human ally played by a person (not a bot): the bots leave him tasks, wait for him and free him.
struct Person {
  int32_t id = 0;  // player id
  Vec3 position{0};
  bool dead = false;
  bool prisoner = false;
  bool carrying = false;
  bool inCabin = false;
};

struct BotWorld {
  BotRole role = BotRole::None;
  // The local character exists and the match runs (not in the final cut-scene).
  bool inPlay = false;
  float time = 0;  // match-scene seconds

  // --- the local character ---
  Vec3 position{0};
  // The gameplay camera's horizontal forward and right: movement input is camera-relative.
  Vec3 cameraForward{0, 0, 1};
  Vec3 cameraRight{1, 0, 0};
  float health = 1;  // fraction of the maximum
  bool dead = false;

  // --- a human ---
  bool prisoner = false;
  bool frozen = false;
  bool marked = false;
  bool carrying = false;
  int32_t keys = 0;
  // Something usable is in reach (its hint or the action button shows).
  bool canInteract = false;
  // Where the thing the button would use stands (of two sockets side by side, the one entered last).
  std::optional<Vec3> interactableAt;
  // Standing in an open cage (the match starts so): the way out is through its door.
  std::optional<Vec3> cageExit;
  std::vector<SeenThing> liftParts;    // on the floor, free to take
  std::vector<SeenThing> sockets;      // empty lift sockets that take the carried part
  std::vector<SeenThing> keysOnFloor;  // key pick-ups
  std::vector<SeenThing> firstAidKits;
  std::vector<SeenThing> lockedCages;  // cages holding an ally
  std::vector<SeenThing> closedDoors;
  std::vector<SeenThing> zombies;
  // The other human characters (their marks are on the mini-map), by player id.
  std::vector<SeenThing> allies;
  // The Dozivaduv when it stands solid and alive (a ghost is invisible): fought at hand.
  std::optional<SeenThing> dozivaduv;
  // The lift: its call button is usable once every part is set.
  std::optional<Vec3> liftCabin;     // the middle of the cabin's floor
  std::optional<Vec3> liftEntrance;  // in front of the cabin's door
  bool inCabin = false;              // the local character counts as inside
  std::optional<Vec3> liftButton;
  bool liftButtonActive = false;
  bool liftCountdown = false;

  // --- the Dozivaduv ---
  bool ghost = false;
  bool canTakeSolid = false;  // ghost status CanRespawn
  bool canHide = false;       // visibility status CanHide
  // A ghost kept from taking form by humans close by or in sight (it should move off).
  bool formBlocked = false;
  // The head attack's crosshair is on an available human this frame.
  bool aimLocked = false;
  // The crosshair's ray (from the camera through the aim point of the screen), while it is active.
  std::optional<Vec3> aimOrigin, aimDirection;
  bool aoeReady = false;
  bool headReady = false;
  bool casting = false;
  std::vector<SeenThing> prey;  // humans that can be hunted (not dead, caged or marked)
  // Caged humans, by player id, where their prisoner marks show on the mini-map.
  std::vector<SeenThing> prisoners;
  // Of the prey, the player ids of those carrying a lift part (the monster's map shows carried parts).
  std::vector<int32_t> carriers;
  // Every part is set and the lift stands open: the humans are bound for the start room.
  bool liftOpen = false;

  // The start room's middle (where the lift stands): the humans' start cages are there.
  std::optional<Vec3> startRoom;
  // The people in the match (not bots), as the local character's screen shows them.
  std::vector<Person> people;
  int32_t localId = 0;  // the local player's id

  // Armed traps that kill on touch, wherever they are.
  std::vector<Hazard> hazards;

  // Places worth a visit: room centres, nearest first is not implied.
  std::vector<Vec3> explorePoints;
};

}  // namespace doz::bots

// The bots' decisions on hand-made worlds, and their controls on a real input.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <optional>

#include "bots/BotControls.h"
#include "bots/BotDriver.h"
#include "bots/DozivaduvBrain.h"
#include "bots/HumanBrain.h"
#include "bots/NavRoute.h"
#include "engine/App.h"
#include "engine/input/Input.h"
#include "tests/support/TestClient.h"

namespace doz::bots {
namespace {

// A living human in play with nothing around but two places to explore. The position keeps its
// default, so coordinates in the cases read as offsets from the bot. The clock starts at 10, which
// tests measuring a pause must subtract.
BotWorld Human() {
  BotWorld w;
  w.role = BotRole::Human;
  w.inPlay = true;
  w.time = 10;
  w.explorePoints = {{20, 0, 0}, {-20, 0, 0}};
  return w;
}

// Looks at single presses only; keys held down are in the intent's hold set.
bool Taps(const BotIntent& i, KeyCode k) { return std::find(i.tap.begin(), i.tap.end(), k) != i.tap.end(); }

// One row per situation: what the human bot is after first.
TEST(HumanBrain, PutsTroubleFirstThenTheMatchsWork) {
  // The setters are lambdas without captures, so they convert to plain function pointers. They run
  // on a fresh Human world and change just what the row is about.
  struct Case {
    const char* name;
    void (*set)(BotWorld&);
    const char* goal;
  } cases[] = {
      {"a zombie at hand is fought",
       [](BotWorld& w) {
         w.zombies = {{1, {2, 0, 0}}};
       },
       "fight"},
      {"the solid Dozivaduv at hand is struck",
       [](BotWorld& w) {
         // The lift part is slightly nearer, about 1.41 against 1.5, so distance alone would pick
         // the part; the threat must win.
         w.dozivaduv = SeenThing{5, {1.5f, 0, 0}}, w.liftParts = {{8, {1, 0, 1}}};
       },
       "fight the Dozivaduv"},
      {"the Dozivaduv farther off does not stop the work",
       [](BotWorld& w) {
         // The same part as above with the Dozivaduv moved from 1.5 to 9, so the distance is what
         // flips the decision.
         w.dozivaduv = SeenThing{5, {9, 0, 0}}, w.liftParts = {{8, {1, 0, 1}}};
       },
       "take part"},
      {"too weak, it runs",
       [](BotWorld& w) {
         // At 3 away there is still room to run; the next row puts the same weak bot 1 away.
         w.zombies = {{1, {3, 0, 0}}}, w.health = 0.1f;
       },
       "flee"},
      {"cornered, it fights even weak",
       [](BotWorld& w) {
         w.zombies = {{1, {1, 0, 0}}}, w.health = 0.1f;
       },
       "fight"},
      {"hurt, a known kit is fetched",
       [](BotWorld& w) {
         // A health of 0.4 sends it for a kit, with no enemy about to make it flee or fight.
         w.health = 0.4f, w.firstAidKits = {{2, {5, 0, 5}}};
       },
       "heal"},
      {"a carried part goes to its socket",
       [](BotWorld& w) {
         w.carrying = true, w.sockets = {{3, {0, 0, 9}}};
       },
       "set part"},
      {"the open lift: first to its door",
       [](BotWorld& w) {
         // The bot is outside the cabin, so the entrance comes before the button even though the
         // button is active.
         w.liftButtonActive = true, w.liftCabin = Vec3(10, 0, 0), w.liftEntrance = Vec3(10, 0, 3),
         w.liftButton = Vec3(10, 1, -1);
       },
       "go to the lift"},
      {"in the open lift its button is pressed",
       [](BotWorld& w) {
         // Now inCabin is set, and the button in front of it becomes the goal.
         w.liftButtonActive = true, w.liftCabin = Vec3(0, 0, 0.5f), w.liftEntrance = Vec3(0, 0, 3),
         w.liftButton = Vec3(0, 1, -1), w.inCabin = true;
       },
       "press lift button"},
      {"the countdown: inside, it waits for the ride",
       [](BotWorld& w) {
         // A part 1.41 away would normally be taken; during the countdown it must not lure the bot
         // out of the cabin.
         w.liftCountdown = true, w.liftCabin = Vec3(0, 0, 0.5f), w.liftEntrance = Vec3(0, 0, 3), w.inCabin = true,
         w.liftParts = {{8, {1, 0, 1}}};
       },
       "ride the lift"},
      {"the countdown: a zombie a few steps off does not keep it from the lift",
       [](BotWorld& w) {
         // The lift is 20 away and the zombie 3, yet the ride wins, because missing the countdown
         // costs more than a zombie nearby.
         w.liftCountdown = true, w.liftCabin = Vec3(20, 0, 0), w.liftEntrance = Vec3(20, 0, 3),
         w.zombies = {{1, {3, 0, 0}}};
       },
       "ride the lift"},
      {"with a key a caged ally is freed",
       [](BotWorld& w) {
         // The cage is 6 away and the part 1.41, so holding a key outranks the shorter walk.
         w.keys = 1, w.lockedCages = {{7, {6, 0, 0}}}, w.liftParts = {{8, {1, 0, 1}}};
       },
       "free ally"},
      {"without a key the part comes first",
       [](BotWorld& w) {
         // The same world without the key: the cage is of no use and the part is taken.
         w.lockedCages = {{7, {6, 0, 0}}}, w.liftParts = {{8, {1, 0, 1}}};
       },
       "take part"},
      {"standing in a start cage, it walks out", [](BotWorld& w) { w.cageExit = Vec3(0, 0, 2); }, "leave cage"},
      {"nothing known: explore", [](BotWorld&) {}, "explore"},
      {"caged: it waits",
       [](BotWorld& w) {
         // The zombie stands where the first row has it fought, so being a prisoner must override
         // even a fight.
         w.prisoner = true, w.zombies = {{1, {2, 0, 0}}};
       },
       "caged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BotWorld w = Human();
    c.set(w);
    // A new brain for the row keeps timers and dropped targets of earlier rows from leaking in.
    HumanBrain brain(1);
    EXPECT_EQ(brain.Think(w).goal, c.goal);
  }
}

// The button is off the door's line, behind the front wall: from the doorstep
// the bot walks into the cabin first, and only inside steers to the button.
TEST(HumanBrain, AtTheDoorItWalksIntoTheCabinBeforeSteeringToTheButton) {
  BotWorld w = Human();
  w.liftButtonActive = true, w.liftCabin = Vec3(0, 0, 0), w.liftEntrance = Vec3(0, 0, 3.1f);
  w.liftButton = Vec3(1.5f, 1.2f, -1.5f);
  w.position = Vec3(0, 0, 3.0f);  // on the doorstep
  HumanBrain brain(1);
  BotIntent at = brain.Think(w);
  EXPECT_EQ(at.goal, "press lift button");
  ASSERT_TRUE(at.steerStraight);
  EXPECT_EQ(*at.steerStraight, *w.liftCabin) << "through the door, not through the wall";
  w.position = Vec3(0, 0, 0.5f);
  w.inCabin = true;
  BotIntent inside = brain.Think(w);
  ASSERT_TRUE(inside.steerStraight);
  EXPECT_EQ(*inside.steerStraight, *w.liftButton);
}

// A part left over once the lift is open is dropped, so its carrier can ride.
TEST(HumanBrain, DropsASparePartWhenTheLiftIsOpenAndRidesIt) {
  BotWorld w = Human();
  w.liftButtonActive = true, w.liftCabin = Vec3(0, 0, 0), w.liftEntrance = Vec3(0, 0, 3.1f);
  w.liftButton = Vec3(1.5f, 1.2f, -1.5f);
  w.position = Vec3(0, 0, 8.0f);
  w.carrying = true;
  HumanBrain brain(1);
  BotIntent carrying = brain.Think(w);
  EXPECT_EQ(carrying.goal, "drop a spare part");
  EXPECT_TRUE(Taps(carrying, KeyCode::Q));
  w.carrying = false;
  EXPECT_NE(brain.Think(w).goal, "drop a spare part");
}

TEST(HumanBrain, UsesThingsOnlyInReachAndNotEveryFrame) {
  HumanBrain brain(1);
  BotWorld w = Human();
  w.liftParts = {{8, {1, 0, 0}}};
  // The part is within reach, but a press needs canInteract as well.
  EXPECT_FALSE(Taps(brain.Think(w), KeyCode::E)) << "no hint shows yet";
  w.canInteract = true;
  EXPECT_TRUE(Taps(brain.Think(w), KeyCode::E));
  // 0.1 s after the press is too soon; a further second is enough.
  w.time += 0.1f;
  EXPECT_FALSE(Taps(brain.Think(w), KeyCode::E)) << "a pause between two presses";
  w.time += 1.0f;
  EXPECT_TRUE(Taps(brain.Think(w), KeyCode::E));
  w.liftParts = {{8, {10, 0, 0}}};
  // Moves past the pause, so that distance is the sole reason left for not pressing.
  w.time += 1.0f;
  EXPECT_FALSE(Taps(brain.Think(w), KeyCode::E)) << "out of reach";
}

// Two lift sockets side by side: standing in both, the button uses the one
// entered last. A carrier presses it only when that is the socket his part
// goes in; else he steps back and comes in again.
TEST(HumanBrain, SetsItsPartOnlyWhenTheButtonWouldUseItsOwnSocket) {
  HumanBrain brain(1);
  BotWorld w = Human();
  w.carrying = true;
  w.sockets = {{5, {0.8f, 0, 0}}};
  w.canInteract = true;
  w.interactableAt = Vec3(-0.8f, 0, 0);  // the neighbour, entered last
  for (int i = 0; i < 60; ++i, w.time += 0.1f) {
    BotIntent intent = brain.Think(w);
    ASSERT_FALSE(Taps(intent, KeyCode::E)) << "the neighbour would take it, at " << w.time;
    if (intent.goal == "walk off a jam") break;
  }
  EXPECT_EQ(brain.Think(w).goal, "walk off a jam") << "a step back to come in again";
  w.time += 5;
  w.interactableAt = Vec3(0.8f, 0, 0);
  EXPECT_TRUE(Taps(brain.Think(w), KeyCode::E));
}

TEST(HumanBrain, AClosedDoorOnTheWayIsOpenedAndWithoutItsHintItStepsBackAndComesAgain) {
  HumanBrain brain(1);
  BotWorld w = Human();
  w.closedDoors = {{30, {1.2f, 0, 0}}};
  w.canInteract = true;
  // Opening a door is a side action: the key is pressed while the goal stays the one it was
  // walking for.
  BotIntent open = brain.Think(w);
  EXPECT_EQ(open.goal, "explore") << "the way goes on";
  EXPECT_TRUE(Taps(open, KeyCode::E));
  // No hint at the door (the use volume was left by a limb): a moment, then a step back.
  w.canInteract = false;
  BotIntent i;
  // 70 frames at 1/60 make about 1.17 s without a hint, and i keeps the last decision, which must
  // be the step back.
  for (int f = 0; f < 70; ++f, w.time += 1.0f / 60) i = brain.Think(w);
  ASSERT_TRUE(i.steerStraight);
  // The door is at positive x, so a negative x leads away from it.
  EXPECT_LT(i.steerStraight->x, 0) << "away from the door";
  EXPECT_FALSE(Taps(i, KeyCode::E));
  // Far from any door nothing changes the way.
  HumanBrain other(1);
  BotWorld far = Human();
  far.closedDoors = {{30, {9, 0, 0}}};
  // The hint is on, which leaves the distance of 9 as the reason not to press.
  far.canInteract = true;
  EXPECT_FALSE(Taps(other.Think(far), KeyCode::E));
}

TEST(HumanBrain, ATargetThatCannotBeReachedIsDroppedForAnother) {
  HumanBrain brain(1);
  BotWorld w = Human();
  // The nearer part, at 5, is chosen first, and the one at 30 is the fallback.
  w.liftParts = {{8, {5, 0, 0}}, {9, {30, 0, 0}}};
  BotIntent first = brain.Think(w);
  ASSERT_TRUE(first.goTo);
  EXPECT_FLOAT_EQ(first.goTo->x, 5);
  // The position never changes, so half a minute passes with no progress toward the part.
  w.time += 30;
  brain.Think(w);  // the frame it gives up
  w.time += 0.1f;
  // Both parts are still listed; the brain itself must remember that the near one was given up.
  BotIntent later = brain.Think(w);
  ASSERT_TRUE(later.goTo);
  EXPECT_FLOAT_EQ(later.goTo->x, 30);
}

TEST(HumanBrain, RespawnsAfterASeededPauseAndTheSameSeedDecidesAlike) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    HumanBrain a(seed), b(seed);
    // Both brains read the same world and clock, so a difference could only come from their own
    // state.
    BotWorld w = Human();
    w.dead = true;
    // -1 marks a press not seen yet. If none comes, the lower bound below fails with -11.
    float tapA = -1, tapB = -1;
    // 300 frames are 5 s, well past the longest pause allowed below.
    for (int f = 0; f < 300 && (tapA < 0 || tapB < 0); ++f, w.time += 1.0f / 60) {
      if (tapA < 0 && Taps(a.Think(w), KeyCode::R)) tapA = w.time;
      if (tapB < 0 && Taps(b.Think(w), KeyCode::R)) tapB = w.time;
    }
    // The clock starts at 10, so the subtraction gives the pause itself.
    EXPECT_GE(tapA - 10, 1.0f);
    EXPECT_LE(tapA - 10, 3.05f);
    EXPECT_FLOAT_EQ(tapA, tapB);
  }
}

// The monster's counterpart of Human: in play and solid unless a test sets ghost, with one place
// to explore.
BotWorld Monster() {
  BotWorld w;
  w.role = BotRole::Dozivaduv;
  w.inPlay = true;
  w.time = 50;
  w.explorePoints = {{20, 0, 0}};
  return w;
}

TEST(DozivaduvBrain, TakesFormOnlyWhenAllowedAndHuntsSolid) {
  DozivaduvBrain brain(4);
  BotWorld w = Monster();
  w.ghost = true;
  w.prey = {{2, {40, 0, 0}}};
  // Five seconds as a ghost without permission, and the form key must not be pressed in a single
  // frame.
  for (int f = 0; f < 300; ++f, w.time += 1.0f / 60) EXPECT_FALSE(Taps(brain.Think(w), KeyCode::G));
  EXPECT_EQ(brain.Think(w).goal, "stalk");
  w.canTakeSolid = true;
  bool formed = false;
  // Allows up to 3.3 s for the press instead of expecting it at once; the loop ends at the first
  // one.
  for (int f = 0; f < 200 && !formed; ++f, w.time += 1.0f / 60) formed = Taps(brain.Think(w), KeyCode::G);
  EXPECT_TRUE(formed);

  // The same brain goes on as a solid monster, with a human 2 away and the area attack ready.
  w.ghost = false;
  w.prey = {{2, {2, 0, 0}}};
  w.aoeReady = true;
  BotIntent cast = brain.Think(w);
  EXPECT_TRUE(cast.hold.count(KeyCode::Q)) << "a human at hand: the area attack";
  // While casting, aoeReady is already false, so the hold must follow casting and not readiness.
  w.casting = true;
  w.aoeReady = false;
  EXPECT_TRUE(brain.Think(w).hold.count(KeyCode::Q)) << "held until it fires";
  w.casting = false;
  EXPECT_FALSE(brain.Think(w).hold.count(KeyCode::Q)) << "fired: let go";

  // Farther off, the crosshair is put on the human's head; the head goes once it locks on.
  w.prey = {{2, {0, 0, 8}, Vec3(0, 1.8f, 8)}};
  w.headReady = true;
  // The head is ready but the crosshair has not locked, so it aims without throwing.
  BotIntent aim = brain.Think(w);
  EXPECT_FALSE(Taps(aim, KeyCode::E));
  ASSERT_TRUE(aim.aimAt);
  EXPECT_FLOAT_EQ(aim.aimAt->y, 1.8f) << "aimed at the head";
  w.aimLocked = true;
  EXPECT_TRUE(Taps(brain.Think(w), KeyCode::E));
  // The lock is still on, which shows that a lock alone does not throw.
  w.headReady = false;
  EXPECT_FALSE(Taps(brain.Think(w), KeyCode::E)) << "the head is out or cooling down";
}

TEST(DozivaduvBrain, AGhostBlockedByHumansMovesOffToARoomFarFromThemThenTakesForm) {
  DozivaduvBrain brain(9);
  BotWorld w = Monster();
  // With the human at 8, these points lie 3, 52 and 58 away from him, so the first one is no
  // escape.
  w.explorePoints = {{5, 0, 0}, {60, 0, 0}, {-50, 0, 0}};
  w.ghost = true;
  w.formBlocked = true;
  w.prey = {{2, {8, 0, 0}}};
  BotIntent i;
  // Four seconds blocked; the last decision is the one checked.
  for (int f = 0; f < 60 * 4; ++f, w.time += 1.0f / 60) i = brain.Think(w);
  EXPECT_EQ(i.goal, "move off");
  ASSERT_TRUE(i.goTo);
  // 25 separates the near room from both far ones without fixing which of them is picked.
  EXPECT_GE(std::abs(i.goTo->x - 8), 25.0f) << "a room far from the human";
  // There, nobody blocks it: it takes form.
  w.position = *i.goTo;
  w.formBlocked = false;
  w.canTakeSolid = true;
  bool formed = false;
  for (int f = 0; f < 200 && !formed; ++f, w.time += 1.0f / 60) formed = Taps(brain.Think(w), KeyCode::G);
  EXPECT_TRUE(formed);
}

TEST(DozivaduvBrain, SolidAndAloneForAWhileItTurnsGhostToTravel) {
  DozivaduvBrain brain(2);
  BotWorld w = Monster();
  // Prey at 100 is known but far, so the monster counts as alone.
  w.prey = {{2, {100, 0, 0}}};
  w.canHide = true;
  EXPECT_EQ(brain.Think(w).goal, "hunt");
  // 13 s after its first solid decision the lonely spell is long enough to hide.
  w.time += 13;
  BotIntent hide = brain.Think(w);
  EXPECT_EQ(hide.goal, "hide");
  EXPECT_TRUE(Taps(hide, KeyCode::G));
  // Hiding no longer being possible must lead back to the hunt and not to repeated presses.
  w.canHide = false;
  w.time += 1;
  EXPECT_EQ(brain.Think(w).goal, "hunt") << "hiding is refused: it keeps hunting";
}

TEST(DozivaduvBrain, AHumanTooCloseForTheCrosshairMakesItStepBackThenRoundThenPastHim) {
  DozivaduvBrain brain(3);
  BotWorld w = Monster();
  w.headReady = true;
  // The human is 2 away, too close for the crosshair, with his head at 1.8.
  w.prey = {{2, {2, 0, 0}, Vec3(2, 1.8f, 0)}};
  BotIntent back = brain.Think(w);
  EXPECT_EQ(back.goal, "back off to aim");
  ASSERT_TRUE(back.steerStraight);
  EXPECT_LT(back.steerStraight->x, 0) << "away from the human";
  ASSERT_TRUE(back.aimAt);
  EXPECT_FALSE(Taps(back, KeyCode::E));
  // He follows (or a wall is behind): a sidestep round him, then past him.
  w.time += 1.2f;
  BotIntent side = brain.Think(w);
  EXPECT_EQ(side.goal, "sidestep to aim");
  ASSERT_TRUE(side.steerStraight);
  EXPECT_GT(std::abs(side.steerStraight->z), 2.0f) << "mostly sideways";
  w.time += 1.0f;
  BotIntent past = brain.Think(w);
  EXPECT_EQ(past.goal, "go past to aim");
  ASSERT_TRUE(past.goTo);
  // The human stands at x = 2, so a greater x lies beyond him as seen from the origin.
  EXPECT_GT(past.goTo->x, 2) << "on his other side";
  w.time += 2.0f;
  EXPECT_EQ(brain.Think(w).goal, "back off to aim") << "and round again";
  // Locked on after all, it does not wait: the head goes.
  w.aimLocked = true;
  EXPECT_TRUE(Taps(brain.Think(w), KeyCode::E));
  // Without the head to throw, a close human is simply chased, to hand for the area attack.
  w.aimLocked = false;
  w.headReady = false;
  BotIntent chase = brain.Think(w);
  // The short arrive distance brings it within range of the area attack, which needs no crosshair.
  EXPECT_EQ(chase.goal, "chase");
  EXPECT_LE(chase.arriveDistance, 1.0f);
}

TEST(DozivaduvBrain, WithTheHeadReadyItKeepsItsDistanceAndCirclesWhenTheCrosshairWillNotLock) {
  DozivaduvBrain brain(5);
  BotWorld w = Monster();
  w.headReady = true;
  // At 8 away the human is far enough to aim at, unlike in the test above.
  w.prey = {{2, {8, 0, 0}, Vec3(8, 1.8f, 0)}};
  BotIntent aim = brain.Think(w);
  EXPECT_EQ(aim.goal, "chase");
  EXPECT_GE(aim.arriveDistance, 5.0f) << "where the crosshair works, not at hand";
  ASSERT_TRUE(aim.aimAt);
  // Aimed for a while with no lock (a wall in the line): round him to another side.
  BotIntent i;
  // Three seconds of aiming without a lock, with both sides standing still.
  for (int f = 0; f < 60 * 3; ++f, w.time += 1.0f / 60) i = brain.Think(w);
  EXPECT_EQ(i.goal, "circle to aim");
  ASSERT_TRUE(i.goTo);
  EXPECT_NEAR(glm::length(*i.goTo - w.prey[0].position), 6.0f, 0.01f) << "at the stand-off distance";
  // On a circle of radius 6, a sideways offset above 3 means a turn of more than 30 degrees off
  // the old line.
  EXPECT_GT(std::abs(i.goTo->z), 3.0f) << "off the line it aimed along";
  ASSERT_TRUE(i.aimAt) << "still aiming while it goes";
  // A spell as a ghost starts the aiming afresh.
  w.ghost = true;
  // One decision as a ghost is enough to reset the aiming, so the next solid one chases again
  // instead of circling at once.
  brain.Think(w);
  w.ghost = false;
  EXPECT_EQ(brain.Think(w).goal, "chase");
  // After the reset, the whole wait without a lock has to pass again.
  for (int f = 0; f < 60 * 3; ++f, w.time += 1.0f / 60) i = brain.Think(w);
  EXPECT_EQ(i.goal, "circle to aim");
  // A lock ends the circling, and the head goes.
  w.aimLocked = true;
  BotIntent fire = brain.Think(w);
  EXPECT_TRUE(Taps(fire, KeyCode::E));
  EXPECT_EQ(fire.goal, "chase");
}

// One row per way of walking near a spinner at the origin (kept out of by 2 m).
TEST(AvoidHazards, WalksRoundAnArmedTrapAndLeavesOtherWalksAlone) {
  // Expectations are kinds of direction rather than exact vectors: unchanged, out of the ring, or
  // along its rim.
  struct Case {
    const char* name;
    Vec3 position, direction;
    enum { Unchanged, Outward, Round } expect;
  };
  const Case cases[] = {
      {"inside the ring, walking in", {1, 0, 0}, {-1, 0, 0}, Case::Outward},
      {"on the centre", {0, 0, 0}, {0, 0, 1}, Case::Outward},
      {"just outside, walking toward it", {2.5f, 0, 0.3f}, {-1, 0, 0}, Case::Round},
      {"just outside, walking away", {2.5f, 0, 0}, {1, 0, 0}, Case::Unchanged},
      {"beside it, walking past", {0, 0, 2.5f}, {1, 0, 0}, Case::Unchanged},
      {"far off, walking toward it", {10, 0, 0}, {-1, 0, 0}, Case::Unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BotWorld w = Human();
    w.position = c.position;
    // One hazard at the origin with radius 2, so a position is also its offset from the trap.
    w.hazards = {{Vec3(0), 2.0f}};
    Vec3 got = AvoidHazards(w, c.direction);
    // The result must stay a unit direction, or avoiding a trap would change the walking speed.
    ASSERT_NEAR(glm::length(got), 1.0f, 1e-4f);
    glm::vec3 away(c.position.x, 0, c.position.z);
    switch (c.expect) {
      case Case::Unchanged: EXPECT_NEAR(glm::length(got - c.direction), 0, 1e-5f); break;
      case Case::Outward:
        // On the centre there is no outward direction to compare with, so that row relies on the
        // check after this one.
        if (glm::length(away) > 1e-3f) {
          // Above 0.5 means within 60 degrees of straight out.
          EXPECT_GT(glm::dot(got, glm::normalize(away)), 0.5f);
        }
        EXPECT_LT(glm::dot(got, c.direction), 0) << "not on into it";
        break;
      case Case::Round:
        // A zero dot product with the outward direction is a walk along the tangent, neither in
        // nor out.
        EXPECT_NEAR(glm::dot(got, glm::normalize(away)), 0, 1e-4f) << "along the rim";
        // From (2.5, 0, 0.3) walking toward -x, the tangent pointing to +z has a small positive
        // part along the walk, about 0.12, and the opposite one a negative part.
        EXPECT_GT(got.z, 0) << "on the side the walk already leans to";
        break;
    }
  }
  // No direction (standing) stays none; a disarmed trap is not listed and bends nothing.
  BotWorld w = Human();
  w.position = {1, 0, 0};
  w.hazards = {{Vec3(0), 2.0f}};
  // Normalizing a zero vector would give NaN, and this comparison would catch it.
  EXPECT_EQ(glm::length(AvoidHazards(w, Vec3(0))), 0);
  w.hazards.clear();
  EXPECT_NEAR(AvoidHazards(w, {-1, 0, 0}).x, -1, 1e-6f);
}

// A spinner at the origin (kept out of by 2 m) whose blade turns at 120 °/s:
// crossed just behind the blade, waited for at the rim, run from inside.
TEST(AvoidHazards, CrossesASpinnerJustBehindItsBlade) {
  constexpr float kSpin = 2.094f;  // radians per second
  struct Case {
    const char* name;
    Vec3 position;
    std::optional<float> blade;  // the blade's line now; unset: not yet seen turning
    float spin;
    enum { Unchanged, Wait, OutAhead, Round } expect;
  };
  const Case cases[] = {
      {"at the rim, the blade just passed", {2.3f, 0, 0}, 0.6f, kSpin, Case::Unchanged},
      {"at the rim, the blade comes", {2.3f, 0, 0}, -0.3f, kSpin, Case::Wait},
      {"at the rim, the bar's other end comes", {2.3f, 0, 0}, glm::pi<float>() - 0.3f, kSpin, Case::Wait},
      {"at the rim, turning the other way, it comes", {2.3f, 0, 0}, 0.3f, -kSpin, Case::Wait},
      {"at the rim, the blade on the spot", {2.3f, 0, 0}, 0.0f, kSpin, Case::Wait},
      {"inside, the blade just passed (wide by the pillar)", {1, 0, 0}, 1.2f, kSpin, Case::Unchanged},
      {"inside, the blade comes", {1, 0, 0}, -0.3f, kSpin, Case::OutAhead},
      {"at the rim, not yet seen turning", {2.3f, 0, 0.3f}, std::nullopt, 0, Case::Round},
  };
  const Vec3 in(-1, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BotWorld w = Human();
    w.position = c.position;
    Hazard h{Vec3(0), 2.0f};
    h.bladeAngle = c.blade;
    h.bladeSpin = c.spin;
    w.hazards = {h};
    Vec3 got = AvoidHazards(w, in);
    switch (c.expect) {
      case Case::Unchanged: EXPECT_NEAR(glm::length(got - in), 0, 1e-5f); break;
      case Case::Wait: EXPECT_EQ(glm::length(got), 0); break;
      case Case::OutAhead:
        EXPECT_GT(got.x, 0.3f) << "out of the disc";
        EXPECT_GT(got.z * c.spin, 0.3f) << "the way the blade turns, ahead of it";
        break;
      case Case::Round:
        EXPECT_NEAR(glm::dot(got, glm::normalize(glm::vec3(c.position))), 0, 1e-4f) << "along the rim";
        break;
    }
  }
}

// A bot pinned in place (a doorway full of players) on a straight way to +x:
// the ways out it tries, as unit directions, one per jam.
std::vector<Vec3> WaysOutOfJams(uint64_t seed, int jams) {
  // Stands in for the navigation mesh: the path is always the straight line between the two
  // points.
  NavRoute route(
      [](Vec3 from, Vec3 to, NavMeshPath& path) {
        path.corners = {from, to};
        return true;
      },
      seed);
  std::vector<Vec3> ways;
  float t = 0;
  Vec3 last = route.Steer(Vec3(0), {20, 0, 0}, 0.5f, t);
  EXPECT_NEAR(last.x, 1, 1e-5f) << "free: straight along the way";
  // The time limit ends the loop if the route stops reporting jams; the caller then sees too few
  // ways.
  while (static_cast<int>(ways.size()) < jams && t < 200) {
    t += 0.1f;
    // A rise in the stuck counter marks the very call that chose a way out, and its direction is
    // the one recorded.
    int stuckBefore = route.StuckCount();
    // The position passed in never changes, which is what makes the bot look pinned.
    Vec3 d = route.Steer(Vec3(0), {20, 0, 0}, 0.5f, t);
    if (route.StuckCount() > stuckBefore) ways.push_back(d);
  }
  return ways;
}

TEST(NavRoute, APinnedBotTriesSeededWaysOutSidestepsAndStepsBack) {
  std::vector<Vec3> ways = WaysOutOfJams(11, 12);
  ASSERT_EQ(ways.size(), 12u);
  int left = 0, right = 0, back = 0;
  for (Vec3 d : ways) {
    ASSERT_NEAR(glm::length(d), 1, 1e-4f);
    // Straight back is nearly pure -x, and a sidestep has a z beyond 0.5 either way. Other
    // directions are not counted, so the sum below would fall short of 12.
    if (d.x < -0.99f)
      ++back;
    else if (d.z > 0.5f)
      ++left;
    else if (d.z < -0.5f)
      ++right;
  }
  EXPECT_EQ(left + right + back, 12) << "every jam gets a step aside or back, never straight on";
  EXPECT_GT(left, 0);
  EXPECT_GT(right, 0);
  EXPECT_GT(back, 0) << "a step back lets one coming the other way through";
  // The same seed gets out the same way; two bots pressed together do not mirror each other.
  std::vector<Vec3> again = WaysOutOfJams(11, 12), other = WaysOutOfJams(12, 12);
  // Indexing by ways.size() relies on the other runs also reaching 12 jams.
  for (size_t i = 0; i < ways.size(); ++i) EXPECT_NEAR(glm::length(again[i] - ways[i]), 0, 1e-6f);
  int differ = 0;
  for (size_t i = 0; i < ways.size(); ++i) differ += glm::length(other[i] - ways[i]) > 1e-3f;
  EXPECT_GT(differ, 0);
}

TEST(BotControls, TapsLastOneFrameHoldsUntilLetGoAndTheStickIsCameraRelative) {
  test::TestClient client({.name = "controls", .fixedFrameTime = 0.02f});
  App& app = client.app();
  Input& input = Input::Of(app);
  BotControls controls(input);
  // Controls set before the tick are what the input reports during it.
  controls.Tap(KeyCode::E);
  controls.Hold({KeyCode::Space});
  // The camera looks along +x: walking toward +x is stick forward.
  controls.Steer({1, 0, 0}, {1, 0, 0}, {0, 0, -1});
  app.Tick();
  EXPECT_TRUE(input.GetKeyDown(KeyCode::E));
  EXPECT_TRUE(input.GetKeyDown(KeyCode::Space));
  EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1);
  // The direction has no part along the camera's sideways axis, so the horizontal stick stays
  // centred.
  EXPECT_NEAR(input.GetAxis("Horizontal"), 0, 1e-6);
  // A new frame drops the tap, so E comes up, while Space stays down because it is held again.
  controls.BeginFrame();
  controls.Hold({KeyCode::Space});
  app.Tick();
  EXPECT_TRUE(input.GetKeyUp(KeyCode::E));
  EXPECT_TRUE(input.GetKey(KeyCode::Space));
  // Lets go of the held key and centres the stick too, so no bot input lingers.
  controls.ReleaseAll();
  app.Tick();
  EXPECT_TRUE(input.GetKeyUp(KeyCode::Space));
  EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0);

  // Tapped every frame, a key is a fresh press every other frame, never a hold.
  int presses = 0;
  // Q goes down in one frame and has to come up in the next before it can count as pressed again,
  // so ten taps give five presses.
  for (int f = 0; f < 10; ++f) {
    controls.BeginFrame();
    controls.Tap(KeyCode::Q);
    app.Tick();
    presses += input.GetKeyDown(KeyCode::Q);
  }
  EXPECT_EQ(presses, 5);
}

}  // namespace
}  // namespace doz::bots

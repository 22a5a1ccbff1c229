// Skill levels and the bots' play with and against a person, on hand-made worlds.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "bots/BotDriver.h"
#include "bots/BotSkill.h"
#include "bots/DozivaduvBrain.h"
#include "bots/HumanBrain.h"
#include "engine/Logger.h"
#include "engine/Resources.h"

namespace doz::bots {
namespace {

// Checks how bot skill levels load and how the two brains and KeepApart act on them. Skill tests
// read the shipped levels or parse JSON built in memory. Brain tests fill a BotWorld by hand, pass
// it to Think and judge the returned BotIntent by its goal, target, and tapped or held keys. World
// time moves only when a test changes it, and a brain remembers what it saw earlier, so the order
// of Think calls on one brain is part of each test.
bool Taps(const BotIntent& i, KeyCode k) { return std::find(i.tap.begin(), i.tap.end(), k) != i.tap.end(); }

TEST(BotSkill, TheShippedLevelsLoadInOrderOfSkill) {
  Logger log("skill", false, LogLevel::Off);
  Resources resources(Resources::DefaultRoot(), log);
  std::vector<BotSkill> levels;
  for (std::string_view name : kBotSkillNames) {
    Result<BotSkill> s = LoadBotSkill(resources, name);
    ASSERT_TRUE(s) << s.Error();
    EXPECT_EQ(s->name, name);
    levels.push_back(*s);
  }
  // Each level is compared with the one before it, so kBotSkillNames has to list the names from
  // weakest to strongest. Reaction time and aim error must strictly shrink; the other three values
  // may stay equal between neighbours.
  for (size_t i = 1; i < levels.size(); ++i) {
    EXPECT_LT(levels[i].reactionTime, levels[i - 1].reactionTime) << levels[i].name << " reacts faster";
    EXPECT_LT(levels[i].aimError, levels[i - 1].aimError);
    EXPECT_GE(levels[i].taskSpeed, levels[i - 1].taskSpeed);
    EXPECT_LE(levels[i].openingGrace, levels[i - 1].openingGrace);
    EXPECT_LE(levels[i].partnerWait, levels[i - 1].partnerWait);
  }
  EXPECT_FALSE(LoadBotSkill(resources, "expert")) << "only the three levels";
}

TEST(BotSkill, AFileWithAValueMissingOrOutOfRangeIsRefusedWithFileKeyAndRange) {
  // Builds a fresh valid object on each call, so what one case spoils cannot leak into the next.
  auto good = [] {
    return nlohmann::json{{"easy",
                           {{"reactionTime", 1},
                            {"aimError", 5},
                            {"planHorizon", 50},
                            {"rescueRate", 0.5},
                            {"taskSpeed", 0.5},
                            {"partnerWait", 60},
                            {"allyWait", 0},
                            {"openingGrace", 30},
                            {"carrierPull", 0},
                            {"guardLift", 0},
                            {"watchCages", 0},
                            {"monsterFightRange", 2},
                            {"abilities", {"head"}}}}};
  };
  Result<BotSkill> ok = BotSkillFromJson(good(), "easy", "bots.json");
  ASSERT_TRUE(ok) << ok.Error();
  // The abilities list holds only "head", so the flags of the two abilities left out must come
  // back false.
  EXPECT_TRUE(ok->useHead);
  EXPECT_FALSE(ok->useFreeze);
  EXPECT_FALSE(ok->useGhost);
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*spoil)(nlohmann::json&);
    const char* reason;
  } cases[] = {
      {"missing", [](nlohmann::json& j) { j["easy"].erase("aimError"); }, "easy.aimError\" is missing"},
      {"a rate above 1", [](nlohmann::json& j) { j["easy"]["rescueRate"] = 2; }, "from 0 to 1"},
      {"text for a number", [](nlohmann::json& j) { j["easy"]["reactionTime"] = "fast"; }, "easy.reactionTime"},
      {"an unknown ability", [](nlohmann::json& j) { j["easy"]["abilities"] = {"laser"}; }, "laser"},
      {"no level", [](nlohmann::json& j) { j.erase("easy"); }, "no object \"easy\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json j = good();
    c.spoil(j);
    Result<BotSkill> r = BotSkillFromJson(j, "easy", "bots.json");
    ASSERT_FALSE(r);
    // The JSON never comes from disk here; "bots.json" is just the name handed to the parser, and
    // the error must repeat it along with the cause.
    EXPECT_NE(r.Error().find("bots.json"), std::string::npos) << r.Error();
    EXPECT_NE(r.Error().find(c.reason), std::string::npos) << r.Error();
  }
}

// The bot already stands in the cabin, able to interact, with the lift button active. The people
// list is left empty for the caller to fill, so a person is the one thing the cases vary.
BotWorld HumanAtTheOpenLift(float time) {
  BotWorld w;
  w.role = BotRole::Human;
  w.inPlay = true;
  w.time = time;
  w.liftButtonActive = true;
  w.liftCabin = Vec3(0, 0, 0.5f);
  w.liftEntrance = Vec3(0, 0, 3);
  w.liftButton = Vec3(0, 1, -1);
  w.inCabin = true;
  w.canInteract = true;
  return w;
}

// The partner wait at the lift: a person alive and outside is waited for
// until the last seconds of the wait; one inside, dead, or none at all is not.
TEST(HumanBrain, AtTheOpenLiftAPersonOutsideIsWaitedForUntilTheLastSecondsOfTheWait) {
  HumanTuning t;
  t.partnerWait = 90;
  // The last call starts at 90 - 15 = 75 s after the lift is seen open; the cases at 74 and 76 s
  // sit on either side of it.
  t.partnerLastCall = 15;
  struct Case {
    const char* name;
    float after;  // seconds since the lift opened
    Person person;
    bool withPerson;
    const char* goal;
  } cases[] = {
      {"outside, early", 10, {.id = 5, .position = {30, 0, 0}}, true, "wait for the person at the lift"},
      {"outside, just before the last call",
       74,
       {.id = 5, .position = {30, 0, 0}},
       true,
       "wait for the person at the lift"},
      {"outside, in the last seconds", 76, {.id = 5, .position = {30, 0, 0}}, true, "press lift button"},
      {"inside", 10, {.id = 5, .position = {0, 0, 0}, .inCabin = true}, true, "press lift button"},
      {"dead", 10, {.id = 5, .position = {30, 0, 0}, .dead = true}, true, "press lift button"},
      {"caged: still waited for",
       10,
       {.id = 5, .position = {30, 0, 0}, .prisoner = true},
       true,
       "wait for the person at the lift"},
      {"bots alone", 10, {}, false, "press lift button"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new brain for each case, since the moment the lift was first seen open is remembered
    // between calls.
    HumanBrain brain(1, t);
    BotWorld w = HumanAtTheOpenLift(100);
    if (c.withPerson) w.people = {c.person};
    brain.Think(w);  // the lift is seen open
    // The wait counts from the first Think at time 100, so the 76 s case is judged at 176.
    w.time += c.after;
    BotIntent i = brain.Think(w);
    EXPECT_EQ(i.goal, c.goal);
    EXPECT_EQ(Taps(i, KeyCode::E), std::string(c.goal) == "press lift button");
    if (std::string(c.goal) != "press lift button") {
      EXPECT_TRUE(i.waiting) << "waiting is no still fault";
    }
  }
}

TEST(HumanBrain, LeavesThePersonThePartNearestHimAndFreesHimFirst) {
  HumanTuning t;
  t.partnerWait = 60;
  HumanBrain brain(1, t);
  BotWorld w;
  w.role = BotRole::Human;
  w.inPlay = true;
  w.time = 10;
  // The person at x = 8 is 3 m from the first part and 32 m from the second, so the first is left
  // to him.
  w.liftParts = {{8, {5, 0, 0}}, {9, {40, 0, 0}}};
  w.people = {{.id = 5, .position = {8, 0, 0}}};
  BotIntent i = brain.Think(w);
  EXPECT_EQ(i.goal, "take part");
  ASSERT_TRUE(i.goTo);
  EXPECT_FLOAT_EQ(i.goTo->x, 40) << "the part nearest the person is his";
  // 61 s is just past the partnerWait of 60, so the part left to him is now fair game.
  w.time += 61;
  i = brain.Think(w);
  ASSERT_TRUE(i.goTo);
  EXPECT_FLOAT_EQ(i.goTo->x, 5) << "a person who never comes for it gets help after the wait";

  // Caged, with an ally bot's cage nearer: the person's comes first.
  HumanBrain rescuer(2, t);
  BotWorld r;
  r.role = BotRole::Human;
  r.inPlay = true;
  r.time = 10;
  r.keys = 1;
  // The second cage shares the person's number and position, which marks it as his.
  r.lockedCages = {{3, {4, 0, 0}}, {5, {30, 0, 0}}};
  r.people = {{.id = 5, .position = {30, 0, 0}, .prisoner = true}};
  i = rescuer.Think(r);
  EXPECT_EQ(i.goal, "free the person");
  ASSERT_TRUE(i.goTo);
  EXPECT_FLOAT_EQ(i.goTo->x, 30);
}

// Prey stands 2 m away and every attack is ready and aimed, so when the monster holds back, the
// cause lies in its tuning or its memory, not in this world.
BotWorld MonsterBesideAHuman(float time) {
  BotWorld w;
  w.role = BotRole::Dozivaduv;
  w.inPlay = true;
  w.time = time;
  w.position = Vec3(0, 0, 0);
  w.startRoom = Vec3(0, 0, 0);
  // Only the last two points, 80 and 90 m out, pass the opening test's 28 m limit; the first, at 5
  // m, would still count as the start room.
  w.explorePoints = {{5, 0, 0}, {80, 0, 0}, {0, 0, 90}};
  w.prey = {{2, {2, 0, 0}, Vec3(2, 1.8f, 0)}};
  w.aoeReady = w.headReady = w.aimLocked = true;
  return w;
}

// Its opening: however near a human stands, it strikes nobody and leaves the
// start room; once the opening is over it attacks.
TEST(DozivaduvBrain, InItsOpeningItStrikesNobodyAndLeavesTheStartRoom) {
  DozivaduvTuning t;
  t.openingGrace = 20;
  DozivaduvBrain brain(3, t);
  // Runs from time 100 to 119, inside the 20 s grace that starts with the first Think. The later
  // call at 121 is 21 s in.
  for (float s = 0; s < 19.5f; s += 0.5f) {
    BotIntent i = brain.Think(MonsterBesideAHuman(100 + s));
    EXPECT_FALSE(Taps(i, KeyCode::E) || i.hold.count(KeyCode::Q)) << "at " << s << " s";
    EXPECT_EQ(i.goal, "leave the start room");
    ASSERT_TRUE(i.goTo);
    EXPECT_GT(glm::length(*i.goTo), 28.0f) << "a room away from the start room";
  }
  BotIntent later = brain.Think(MonsterBesideAHuman(121));
  EXPECT_TRUE(later.hold.count(KeyCode::Q)) << "after the opening: the area attack";
}

TEST(DozivaduvBrain, PlaysOnlyTheAbilitiesOfItsSkillAndReactsAfterItsReactionTime) {
  DozivaduvTuning t;
  // openingGrace keeps its default here, and the test relies on that not holding the monster back
  // 0.6 s after its first Think.
  t.useFreeze = false;
  t.reactionTime = 0.5f;
  DozivaduvBrain brain(3, t);
  BotWorld w = MonsterBesideAHuman(100);
  // The prey is 8 m straight ahead along the aim direction, a target for the head rather than the
  // area attack.
  w.prey = {{2, {0, 0, 8}, Vec3(0, 1.8f, 8)}};
  w.aimOrigin = Vec3(0, 2, 0);
  w.aimDirection = Vec3(0, 0, 1);
  EXPECT_FALSE(Taps(brain.Think(w), KeyCode::E)) << "just seen: not yet";
  w.time += 0.6f;
  EXPECT_TRUE(Taps(brain.Think(w), KeyCode::E)) << "after its reaction time the head goes";
  // The same prey is back at 2 m, where the opening test expects Q to be held, so its absence here
  // comes from useFreeze alone.
  w.prey = {{2, {2, 0, 0}, Vec3(2, 1.8f, 0)}};
  w.time += 5;
  EXPECT_FALSE(brain.Think(w).hold.count(KeyCode::Q)) << "no freezing at this skill";
}

TEST(KeepApart, AWalkBendsAwayFromAnAllyPressingCloseAndTwoOnOneSpotGoOppositeWays) {
  BotWorld w;
  w.localId = 1;
  w.position = Vec3(0, 0, 0);
  Vec3 ahead(0, 0, 1);
  EXPECT_EQ(KeepApart(w, ahead), ahead) << "nobody near";
  w.allies = {{2, {0.5f, 0, 0}}};
  EXPECT_LT(KeepApart(w, ahead).x, -0.1f) << "bends away from the ally on its right";
  // On one spot there is no direction pointing away from the ally, so the side has to come from
  // something that differs between the two bots, such as their ids.
  w.allies = {{2, {0, 0, 0}}};
  BotWorld other = w;
  other.localId = 2;
  other.allies = {{1, {0, 0, 0}}};
  // The product is negative only if both bend sideways and to opposite sides; a zero from either
  // one fails.
  EXPECT_LT(KeepApart(w, ahead).x * KeepApart(other, ahead).x, 0) << "one goes left, the other right";
}

}  // namespace
}  // namespace doz::bots

// A practice match at easy skill with a person who does nothing: the bots
// leave him his share, wait for him at the lift, free him when he is caged,
// and the Dozivaduv bot leaves the humans in their start room alone at first.
//
// The wait at the lift: from its opening the bots give a person outside the
// cabin the skill's partner wait; before its last 15 s nobody presses the
// button (the lift's own countdown then still gives him time to come in).
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "bots/BotControls.h"
#include "bots/BotIntent.h"
#include "bots/BotSeats.h"
#include "content/Content.h"
#include "engine/App.h"
#include "engine/input/Input.h"
#include "match/GameController.h"
#include "match/Lift.h"
#include "match/PlayerCountTrigger.h"
#include "maze/Generator2D.h"
#include "player/Health.h"
#include "player/PlayerController.h"
#include "session/NetworkManager.h"
#include "session/PlayerManager.h"

namespace doz::bots {
namespace {

constexpr float kFrame = 1.0f / 30;

PlayerController* CharacterOf(App& app) {
  App::CurrentScope scope(app);
  GameController* gc = app.GetInstance<GameController>();
  return gc ? gc->playerController.Get() : nullptr;
}

float Flat(Vec3 a, Vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

TEST(PartnerScenario, AtEasySkillTheBotsWaitForAnIdlePersonFreeHimAndTheMonsterSparesTheStartRoomAtFirst) {
  BotClientConfig c;
  c.name = "person";
  c.seed = 7;
  c.fixedFrameTime = kFrame;
  c.prepare = RegisterContent;
  BotClient person(std::move(c));
  person.Bot().SetActive(false);  // the person's thumbs are off the screen
  // One bot's seat has played before and asks for the monster first; the person is a human.
  BotSeats seats(person.app(), {.matchSize = 4,
                                .seed = 11,
                                .logLevel = LogLevel::Off,
                                .prepare = RegisterContent,
                                .skill = "easy",
                                .seatChances = {0, 3, 0}});
  const BotSkill& easy = seats.Skill();
  ASSERT_EQ(easy.name, "easy");
  BotControls thumbs(Input::Of(person.app()));
  std::vector<std::string> callouts;
  Subscription heard = seats.Callout.Subscribe(
      [&](const std::string& who, const std::string& key) { callouts.push_back(who + " " + key); });

  auto frame = [&] {
    thumbs.BeginFrame();
    person.Tick();
    seats.Tick(kFrame);
  };
  person.Tick();
  ASSERT_TRUE(person.Connect());
  for (int f = 0; f < 300 && !person.Network()->IsServiceConnected(); ++f) frame();
  {
    App::CurrentScope scope(person.app());
    person.Network()->CreatePrivateRoom("PRACTICE");
  }
  for (int f = 0; f < 300 && !person.Network()->InRoom(); ++f) frame();
  ASSERT_TRUE(person.Network()->InRoom());
  ASSERT_TRUE(seats.StartWithBots());
  auto built = [&] {
    Generator2D* g = person.app().GetInstance<Generator2D>();
    return g && g->IsMazeBuilt() && CharacterOf(person.app());
  };
  for (int f = 0; f < 3000 && !built(); ++f) frame();
  ASSERT_TRUE(built()) << "the match did not start";
  {
    App::CurrentScope scope(person.app());
    ASSERT_NE(PlayerManager::DovedozozPlayerId(), net::RoomService::Of(person.app()).LocalPlayerId())
        << "the person plays a human";
  }
  const Vec3 startRoom = person.app().GetInstance<Generator2D>()->LiftPosition();
  const float start = person.app().Time().time();
  auto now = [&] { return person.app().Time().time() - start; };

  bool struckInStartRoom = false, caged = false, freed = false, pressedEarly = false, pressed = false;
  bool trapped = false;
  float openedAt = -1, cagedAt = -1, freedAt = -1;
  const float limit = 25 * 60;
  while (now() < limit) {
    frame();
    PlayerController* me = CharacterOf(person.app());
    Lift* lift = person.app().GetInstance<Lift>();
    if (!me || !lift || lift->IsMoving() || lift->IsEnd()) break;
    // The monster's opening: nobody in the start room is hurt or frozen.
    if (now() < easy.openingGrace - 1 && Flat(me->Position(), startRoom) < 14) {
      Health* h = me->HealthComponent();
      if ((h && h->Hp() < h->MaxHp()) || me->IsFrozen() || me->IsDead()) struckInStartRoom = true;
    }
    // Once the opening is over the person falls to a trap (no kill of the
    // Dozivaduv's) and chooses to respawn, into a cage, as a player taps the button.
    if (!trapped && now() > easy.openingGrace + 20 && !me->IsDead() && !me->IsPrisoner()) {
      trapped = true;
      App::CurrentScope scope(person.app());
      if (Health* h = me->HealthComponent()) h->CmdDamage(h->MaxHp() * 10, -1);
    }
    if (me->IsDead()) thumbs.Tap(KeyCode::R);
    if (me->IsPrisoner() && !caged) caged = true, cagedAt = now();
    if (caged && !freed && !me->IsPrisoner() && !me->IsDead()) freed = true, freedAt = now();
    if (lift->IsOpen() && openedAt < 0) openedAt = now();
    if (lift->IsButtonPressed() && !pressed) {
      pressed = true;
      App::CurrentScope scope(person.app());
      bool inside = lift->_counterTrigger && lift->_counterTrigger->Contains(*me);
      if (!inside && !me->IsDead() && now() - openedAt < easy.partnerWait - 15) pressedEarly = true;
    }
  }
  EXPECT_FALSE(struckInStartRoom) << "the Dozivaduv struck in the start room in its opening seconds";
  ASSERT_GE(openedAt, 0) << "the bots never set every part (after " << now() << " s)";
  EXPECT_FALSE(pressedEarly) << "the lift was started "
                             << "before the last 15 s of the wait for the person";
  EXPECT_TRUE(pressed) << "the bots never started the lift";
  ASSERT_TRUE(caged) << "the person never respawned into a cage";
  EXPECT_TRUE(freed) << "caged at " << cagedAt << " s, never freed";
  bool tookPart = std::any_of(callouts.begin(), callouts.end(), [](const std::string& l) {
    return l.find(bots::CalloutTookLiftPart) != std::string::npos;
  });
  EXPECT_TRUE(tookPart) << "a bot tells its partner when it takes a part";
  bool waits = std::any_of(callouts.begin(), callouts.end(),
                           [](const std::string& l) { return l.find(bots::CalloutWaitsAtLift) != std::string::npos; });
  EXPECT_TRUE(waits);
  std::printf("opened at %.0f s, pressed %d, caged %d at %.0f s, freed %d at %.0f s, %zu callouts, end at %.0f s\n",
              openedAt, pressed, caged, cagedAt, freed, freedAt, callouts.size(), now());
}

}  // namespace
}  // namespace doz::bots

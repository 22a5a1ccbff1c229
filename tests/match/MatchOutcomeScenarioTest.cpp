// How a match ends, over the loopback: the lift's countdown with a partial
// cabin, the master leaving during it, the Dozivaduv's victory by kills and by
// an empty room; every client must agree on the outcome, the final score lines
// and pay the reward once.
#include "player/PlayerCarrying.h"
#include "progression/PlayerData.h"
#include "tests/match/MatchFixture.h"

namespace doz::test {
namespace {

// The carrier fetches the only part and sets it: the lift opens on every client.
void SetTheOnlyPart(MatchRig& rig, size_t carrier) {
  ViewId part = rig.SpawnPart(0, Vec3(3.0f * carrier, 0, 2));
  ASSERT_TRUE(rig.WalkTo(carrier, Vec3(3.0f * carrier, 0, 2), 0.5f));
  rig.Tap(carrier, KeyCode::E);
  ASSERT_TRUE(
      rig.TickUntil([&] { return rig.Part(0, part) && rig.Part(0, part)->CarryId() == rig.Own(carrier).OwnerId(); }));
  ASSERT_TRUE(rig.WalkTo(carrier, Vec3(8, 0, -4), 0.5f));
  rig.Tap(carrier, KeyCode::E);
  for (size_t i = 0; i < rig.clients.size(); ++i)
    ASSERT_TRUE(rig.TickUntil([&] { return rig.clients[i].lift->IsOpen(); })) << "client " << i;
  rig.Tick(110);  // the doors slide open
}

// Client i walks into the cabin at its own spot.
void IntoCabin(MatchRig& rig, size_t i, float x) { ASSERT_TRUE(rig.WalkTo(i, Vec3(x, 0, 0.3f), 0.3f)) << i; }

// The presser, inside the cabin, reaches the button and presses it.
void PressButton(MatchRig& rig, size_t presser) {
  ASSERT_TRUE(rig.WalkTo(presser, Vec3(12, 0, 1.6f), 0.3f));
  ASSERT_TRUE(rig.TickUntil(
      [&] { return rig.Own(presser).Carrying()->InteractableObject() == rig.clients[presser].button.Get(); }));
  rig.Tap(presser, KeyCode::E);
}

PlayerController& Seen(MatchRig& rig, size_t owner, size_t viewer) {
  return owner == viewer ? rig.Own(owner) : *rig.CopyOf(owner, viewer);
}

TEST(MatchOutcome, TheCountdownLeavesWithWhoeverIsInsideAndEveryClientAgreesOnTheOutcomesAndTheLines) {
  MatchRig rig;
  rig.Fill({"a", "b", "c"});
  SetTheOnlyPart(rig, 1);
  IntoCabin(rig, 0, 11);
  PressButton(rig, 1);
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(rig.TickUntil([&] { return rig.clients[i].lift->IsButtonPressed(); })) << "client " << i;
    EXPECT_TRUE(MatchHud::Of(rig.A(i)).liftNotice);
    EXPECT_FALSE(rig.clients[i].button->IsActive) << "no second press anywhere";
  }
  // The others show the master's time as it streams in.
  rig.Tick(200);
  float master = rig.clients[0].lift->EndTimer();
  EXPECT_NEAR(master, 30.0f - 4.0f, 0.6f);
  for (size_t i = 1; i < 3; ++i) EXPECT_NEAR(MatchHud::Of(rig.A(i)).liftTimer, master, 0.5f) << "client " << i;
  EXPECT_FALSE(rig.clients[0].lift->IsMoving()) << "client 2 is outside: the lift waits";
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(rig.TickUntil([&] { return rig.clients[i].lift->IsEnd(); }, 2000)) << "client " << i;
    std::optional<GameOverVariant> expected = i == 2 ? GameOverVariant::Left : GameOverVariant::Escaped;
    EXPECT_EQ(MatchHud::Of(rig.A(i)).gameOver, expected) << "client " << i;
  }
  // Every client's beeper ticked the countdown's seconds and beeped the last ones (5 to 0), then stopped.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_GE(Heard(rig.A(i), "beep"), 5u) << "client " << i;
    EXPECT_LE(Heard(rig.A(i), "beep"), 6u) << "client " << i;
    EXPECT_GE(Heard(rig.A(i), "tick"), 20u) << "client " << i;
    EXPECT_FALSE(rig.clients[i].lift->_beeper->IsActive()) << "client " << i;
    EXPECT_EQ(Heard(rig.A(i), "task_complete"), 1u) << "client " << i << ": the part's task";
  }
  // Every client holds every human's final line, the escapes marked.
  for (size_t i = 0; i < 3; ++i) {
    auto lines = rig.clients[i].roster->GetLeaderboardInfo();
    ASSERT_EQ(lines.size(), 3u) << "client " << i;
    for (const auto& line : lines) {
      bool escaped = line.PlayerId != rig.Own(2).OwnerId();
      EXPECT_EQ(line.IsGetLift, escaped) << "client " << i << " line of " << line.PlayerId;
    }
    EXPECT_EQ(lines.front().PlayerId, rig.Own(1).OwnerId()) << "the part and the lift: the best score";
    EXPECT_TRUE(rig.A(i).GetInstance<MatchEnd>()->IsShown());
  }

  // The reward is paid once, into the profile.
  App& a = rig.A(1);
  App::CurrentScope scope(a);
  MatchEnd& end = *a.GetInstance<MatchEnd>();
  int money = PlayerData::Money(), exp = PlayerData::Experience(), chance = PlayerData::DovedozozChance();
  int reward = rig.clients[1].roster->MoneyReward();
  EXPECT_EQ(reward, (rig.clients[1].roster->points.itemSet + rig.clients[1].roster->points.getLift) / 2);
  end.ShowReward();
  ASSERT_TRUE(end.Reward()->IsOpen());
  end.Reward()->OnNormalButton();
  end.Reward()->OnNormalButton();
  end.ShowReward();
  EXPECT_FALSE(end.Reward()->IsOpen()) << "the reward opens once per match";
  EXPECT_EQ(PlayerData::Money(), money + reward);
  EXPECT_EQ(PlayerData::Experience(), exp + reward);
  EXPECT_EQ(PlayerData::DovedozozChance(), chance + 1);
}

TEST(MatchOutcome, TheMasterLeavingDuringTheCountdownChangesNeitherItsEndNorTheOutcomes) {
  MatchRig rig;
  rig.Fill({"a", "b", "c", "d"});
  SetTheOnlyPart(rig, 1);
  IntoCabin(rig, 2, 11);
  PressButton(rig, 1);
  int pressed = 0;
  ASSERT_TRUE(rig.TickUntil([&] { return rig.clients[3].lift->IsButtonPressed(); }));
  rig.Tick(250);
  pressed += 250;
  rig.players.net.C(rig.A(0)).LeaveRoom();
  int frames = 0;
  for (; frames < 2000 && !rig.clients[1].lift->IsMoving(); ++frames) rig.Tick();
  // 30 s from the press (50 frames a second), not restarted by the new master.
  EXPECT_NEAR(pressed + frames, 1500, 60);
  for (size_t i = 1; i < 4; ++i) {
    ASSERT_TRUE(rig.TickUntil([&] { return rig.clients[i].lift->IsEnd(); }, 600)) << "client " << i;
    std::optional<GameOverVariant> expected = i == 3 ? GameOverVariant::Left : GameOverVariant::Escaped;
    EXPECT_EQ(MatchHud::Of(rig.A(i)).gameOver, expected) << "client " << i;
    EXPECT_EQ(rig.clients[i].roster->GetLeaderboardInfo().size(), 3u) << "client " << i;
  }
  // The new master sent the end once: nobody refused a second one.
  for (size_t i = 1; i < 4; ++i) EXPECT_FALSE(rig.A(i).Log().Contains("only the master runs the lift")) << i;
}

TEST(MatchOutcome, TheDozivaduvWinsAtItsRequiredKillsAndTheHumansAreLeftOnEveryClient) {
  MatchRig rig;
  rig.Fill({"a", "b", "c"});
  size_t monster = 2;
  PlayerId monsterId = rig.Own(monster).OwnerId();
  {
    App::CurrentScope scope(rig.A(0));
    rig.clients[0].roster->MasterSetDovedozoz(monsterId);
  }
  rig.Tick(5);
  for (size_t i = 0; i < 2; ++i)
    rig.clients[i].controller->respawnPoints = {RespawnPoint{Vec3(3.0f * i, 0, 0), Vec3(0)}};
  // The Dozivaduv's blows come from its own client, in its name.
  for (int kill = 0; kill < PlayerManager::DovedozozKillsRequired; ++kill) {
    size_t victim = static_cast<size_t>(kill % 2);
    {
      App::CurrentScope scope(rig.A(monster));
      rig.CopyOf(victim, monster)->HealthComponent()->CmdDamage(100, monsterId);
    }
    ASSERT_TRUE(rig.TickUntil([&] { return rig.clients[monster].roster->DovedozozKills == kill + 1; })) << kill;
    if (kill + 1 == PlayerManager::DovedozozKillsRequired) break;
    App::CurrentScope scope(rig.A(victim));
    rig.clients[victim].controller->RespawnPlayer(false);
    ASSERT_TRUE(rig.TickUntil([&] { return !Seen(rig, victim, monster).IsDead(); }));
  }
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(rig.TickUntil([&] { return rig.clients[i].roster->IsDovedozozWin; })) << "client " << i;
    EXPECT_EQ(rig.clients[i].roster->DovedozozKills, PlayerManager::DovedozozKillsRequired) << "client " << i;
  }
  EXPECT_TRUE(MatchHud::Of(rig.A(monster)).dovedozozGameOver);
  EXPECT_EQ(rig.clients[monster].roster->DovedozozScore(),
            5 * rig.clients[monster].roster->points.playerKilled + rig.clients[monster].roster->points.dovedozozWin);
  // The humans see that they were left, 3 s later; their lines reach everybody.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(rig.TickUntil([&] { return MatchHud::Of(rig.A(i)).gameOver.has_value(); }, 200)) << i;
    EXPECT_EQ(MatchHud::Of(rig.A(i)).gameOver, GameOverVariant::Left);
    EXPECT_FALSE(rig.Own(i).CanMove());
  }
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(rig.clients[i].roster->GetLeaderboardInfo().size(), 2u) << "client " << i;
  // A later kill counts no more.
  {
    App::CurrentScope scope(rig.A(1));
    rig.clients[1].roster->OnKilledByDovedozoz();
  }
  rig.Tick(5);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(rig.clients[i].roster->DovedozozKills, PlayerManager::DovedozozKillsRequired);
}

// A human inside the cabin presses the button, the one outside takes the
// Dozivaduv's last kill during the countdown: the match has its outcome and
// the lift's end no longer gives it another.
struct KillDuringCountdown {
  MatchRig rig;
  static constexpr size_t outside = 0, inside = 1, monster = 2;
  PlayerId monsterId = 0;

  void Build() {
    rig.Fill({"a", "b", "c"});
    monsterId = rig.Own(monster).OwnerId();
    {
      App::CurrentScope scope(rig.A(0));
      rig.clients[0].roster->MasterSetDovedozoz(monsterId);
    }
    rig.Tick(5);
    SetTheOnlyPart(rig, inside);
    PressButton(rig, inside);
    for (size_t i = 0; i < 3; ++i)
      ASSERT_TRUE(rig.TickUntil([&] { return rig.clients[i].lift->IsButtonPressed(); })) << "client " << i;
    // Four kills before: the next one wins. Each is a real death by the
    // Dozivaduv's blow (a living player's report counts nowhere), then a respawn.
    rig.clients[outside].controller->respawnPoints = {RespawnPoint{rig.Own(outside).Position(), Vec3(0)}};
    for (int k = 0; k + 1 < PlayerManager::DovedozozKillsRequired; ++k) {
      Kill();
      ASSERT_TRUE(rig.TickUntil([&] { return rig.clients[monster].roster->DovedozozKills == k + 1; })) << k;
      App::CurrentScope scope(rig.A(outside));
      rig.clients[outside].controller->RespawnPlayer(false);
      ASSERT_TRUE(rig.TickUntil([&] { return !Seen(rig, outside, monster).IsDead(); }));
    }
    for (size_t i = 0; i < 3; ++i)
      ASSERT_TRUE(rig.TickUntil([&] {
        return rig.clients[i].roster->DovedozozKills == PlayerManager::DovedozozKillsRequired - 1;
      })) << "client "
          << i;
  }
  // The Dozivaduv's blow on the human outside, from its own client.
  void Kill() {
    App::CurrentScope scope(rig.A(monster));
    rig.CopyOf(outside, monster)->HealthComponent()->CmdDamage(100, monsterId);
  }
  void LastKill() { Kill(); }
  bool PlayersWin(size_t i) { return rig.clients[i].controller->IsPlayersWin(); }
  bool DozivaduvWin(size_t i) { return rig.clients[i].roster->IsDovedozozWin; }
};

TEST(MatchOutcome, AKillDuringTheCountdownWinsForTheDozivaduvAndTheLiftNoLongerLeaves) {
  KillDuringCountdown m;
  m.Build();
  m.LastKill();
  for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(m.rig.TickUntil([&] { return m.DozivaduvWin(i); })) << "client " << i;
  // Past the end of the countdown and the lift's move.
  m.rig.Tick(static_cast<int>(50 * (m.rig.clients[0].lift->_liftWaitingTime + m.rig.clients[0].lift->_liftMoveTime)) +
             100);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(m.PlayersWin(i)) << "client " << i;
    EXPECT_FALSE(m.rig.clients[i].lift->IsMoving() || m.rig.clients[i].lift->IsEnd()) << "client " << i;
    EXPECT_FALSE(MatchHud::Of(m.rig.A(i)).liftTimerShown) << "client " << i;
  }
  EXPECT_FALSE(m.rig.clients[m.inside].roster->IsGetLift()) << "nobody is paid for an escape";
  EXPECT_EQ(MatchHud::Of(m.rig.A(m.inside)).gameOver, GameOverVariant::Left);
  EXPECT_EQ(MatchHud::Of(m.rig.A(m.outside)).gameOver, GameOverVariant::Left);
  EXPECT_TRUE(MatchHud::Of(m.rig.A(m.monster)).dovedozozGameOver);
}

// The kill and the countdown's end sent in the same frame, from two clients:
// whichever the master took first is the outcome on every client.
TEST(MatchOutcome, AKillAtTheEndOfTheCountdownIsDecidedOnceForEveryClient) {
  for (int lead = 0; lead < 3; ++lead) {
    SCOPED_TRACE(lead);
    KillDuringCountdown m;
    m.Build();
    Lift& masterLift = *m.rig.clients[0].lift;
    ASSERT_TRUE(m.rig.TickUntil([&] { return masterLift.EndTimer() < 0.02f * (lead + 1); }, 2000));
    m.LastKill();
    m.rig.Tick(static_cast<int>(50 * masterLift._liftMoveTime) + 300);
    bool dozivaduv = m.DozivaduvWin(0);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(m.DozivaduvWin(i), dozivaduv) << "client " << i;
      EXPECT_NE(m.PlayersWin(i), dozivaduv) << "client " << i << ": one outcome, never two";
      if (i != m.monster) {
        EXPECT_EQ(m.rig.clients[i].roster->IsGetLift(), !dozivaduv && i == m.inside) << i;
      }
    }
  }
}

TEST(MatchOutcome, TheDozivaduvWinsWhenNoHumanIsLeftInTheRoom) {
  MatchRig rig;
  rig.Fill({"a", "b", "c"});
  {
    App::CurrentScope scope(rig.A(0));
    rig.clients[0].roster->MasterSetDovedozoz(rig.Own(0).OwnerId());
  }
  rig.Tick(5);
  rig.players.net.C(rig.A(1)).LeaveRoom();
  rig.Tick(10);
  EXPECT_FALSE(rig.clients[0].roster->IsDovedozozWin) << "one human is still here";
  rig.players.net.C(rig.A(2)).LeaveRoom();
  ASSERT_TRUE(rig.TickUntil([&] { return rig.clients[0].roster->IsDovedozozWin; }));
  EXPECT_TRUE(MatchHud::Of(rig.A(0)).noPlayersLeftPanel);
  EXPECT_TRUE(rig.A(0).GetInstance<MatchEnd>()->IsShown());
}

}  // namespace
}  // namespace doz::test

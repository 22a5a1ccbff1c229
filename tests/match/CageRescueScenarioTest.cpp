// The cages of a real maze over the loopback: a dead player comes back locked
// in a cage of the start room, and gets out by an ally's key, by his own key
// or by the release game; every client sees the same cage.
#include "match/BoostItem.h"
#include "maze/CagePanel.h"
#include "maze/CageReleaseButton.h"
#include "maze/RespawnController.h"
#include "player/PlayerCarrying.h"
#include "tests/match/MazeMatchRig.h"

namespace doz::test {
namespace {

struct CageMatch : MazeMatchRig {
  size_t ally = 0, prisoner = 1;

  // Two humans and the Dozivaduv; the humans stand outside their start cages.
  // With `humans` humans (up to three) and the Dozivaduv last.
  void Begin(size_t humans = 2) {
    std::vector<int32_t> chances(humans, 0);
    chances.push_back(5);
    Room(chances);
    ASSERT_TRUE(Start(5));
    for (size_t i = 0; i < humans; ++i) ASSERT_TRUE(IsHuman(i));
    ASSERT_FALSE(IsHuman(humans));
    Vec3 middle = Gen(A(0))->StartRoomObject()->WorldCenter();
    const Vec3 spots[] = {Vec3(-5, 0, -5), Vec3(5, 0, -5), Vec3(0, 0, -6)};
    std::vector<Goal> goals;
    for (size_t i = 0; i < humans; ++i) goals.push_back({i, middle + spots[i], 0.5f});
    ASSERT_TRUE(WalkAll(goals));
  }
  // The cage (of any room) client `viewer` sees holding player `id`, or null.
  RespawnCage* CageOf(size_t viewer, PlayerId id) {
    for (RoomObject* room : Gen(A(viewer))->GetRoomObjects()) {
      RespawnController* cages = room->ActiveSet() ? room->ActiveSet()->Respawns() : nullptr;
      for (int32_t i = 0; cages && i < cages->CageCount(); ++i)
        if (RespawnCage* c = cages->GetCage(i); c->IsOccupied && c->PrisonerId() == id) return c;
    }
    return nullptr;
  }
  // Dies (a hit from no player) and comes back through the respawn panel's button: locked in a cage.
  void KillAndLockIn(size_t i) {
    {
      App::CurrentScope scope(A(i));
      Own(i)->HealthComponent()->CmdDamage(999, kNoPlayer);
    }
    ASSERT_TRUE(TickUntil([&] { return Own(i)->IsDead(); }));
    {
      App::CurrentScope scope(A(i));
      GC(i).RespawnPlayer(true);
    }
    for (size_t viewer = 0; viewer < apps.size(); ++viewer)
      ASSERT_TRUE(TickUntil([&] {
        RespawnCage* c = CageOf(viewer, IdOf(i));
        PlayerController* pc = CharacterOf(viewer, IdOf(i));
        return c && c->IsLocked() && pc && pc->IsPrisoner() && !pc->IsDead();
      })) << "client "
          << viewer;
  }
  size_t Count() const { return apps.size(); }
  // Walks to the key nearest to the character and takes it.
  void FetchKey(size_t i) {
    BoostItem* nearest = nullptr;
    for (BoostItem* item : A(i).FindObjectsOfType<BoostItem>())
      if (item->gameObject().CompareTag("Key") && item->IsActive &&
          (!nearest || glm::distance(item->transform().position(), Own(i)->Position()) <
                           glm::distance(nearest->transform().position(), Own(i)->Position())))
        nearest = item;
    ASSERT_NE(nearest, nullptr);
    int32_t before = GC(i).KeysAmount();
    Vec3 at = nearest->transform().position();
    ASSERT_TRUE(WalkAll({{i, at, 0.4f}}));
    ASSERT_TRUE(TickUntil([&] { return GC(i).KeysAmount() == before + 1; }));
  }
  // The ally's place in front of the prisoner's cage door, in the allies' volume.
  Vec3 FrontOf(RespawnCage& cage) { return cage.transform().position() + cage.transform().forward() * 1.4f; }
  void ExpectFreedEverywhere(bool walkOut = true) {
    for (size_t viewer = 0; viewer < apps.size(); ++viewer)
      EXPECT_TRUE(TickUntil([&] {
        RespawnCage* c = CageOf(viewer, IdOf(prisoner));
        PlayerController* pc = CharacterOf(viewer, IdOf(prisoner));
        return c && !c->IsLocked() && pc && !pc->IsPrisoner();
      })) << "client "
          << viewer;
    EXPECT_TRUE(Own(prisoner)->CanMove());
    EXPECT_FALSE(A(prisoner).GetInstance<CagePanel>()->IsShown());
    EXPECT_FALSE(MatchHud::Of(A(prisoner)).cagePanel);
    Tick(40);  // the door swings open
    if (!walkOut) return;
    // Out of the cage: it is free again on every client.
    Vec3 middle = Gen(A(prisoner))->StartRoomObject()->WorldCenter();
    ASSERT_TRUE(WalkAll({{prisoner, middle + Vec3(5, 0, -5), 0.5f}}));
    for (size_t viewer = 0; viewer < apps.size(); ++viewer)
      EXPECT_TRUE(TickUntil([&] { return CageOf(viewer, IdOf(prisoner)) == nullptr; })) << "client " << viewer;
  }
};

TEST(CageRescue, AnAllyWithoutAKeySeesTheNeedKeyPanelThenFreesThePrisonerWithHisKey) {
  CageMatch m;
  m.Begin();
  m.KillAndLockIn(m.prisoner);
  EXPECT_TRUE(m.A(m.prisoner).GetInstance<CagePanel>()->IsShown());
  EXPECT_FALSE(m.Own(m.prisoner)->CanMove());
  RespawnCage* cage = m.CageOf(m.ally, m.IdOf(m.prisoner));
  ASSERT_TRUE(m.WalkAll({{m.ally, m.FrontOf(*cage), 0.3f}}));
  ASSERT_TRUE(m.TickUntil([&] { return m.Own(m.ally)->Carrying()->InteractableObject() == cage; }));
  m.Tap(m.ally, KeyCode::E);
  m.Tick(5);
  EXPECT_TRUE(MatchHud::Of(m.A(m.ally)).needKeyPanel);
  for (size_t viewer = 0; viewer < 3; ++viewer) EXPECT_TRUE(m.CageOf(viewer, m.IdOf(m.prisoner))->IsLocked());

  m.FetchKey(m.ally);
  ASSERT_TRUE(m.WalkAll({{m.ally, m.FrontOf(*cage), 0.3f}}));
  ASSERT_TRUE(m.TickUntil([&] { return m.Own(m.ally)->Carrying()->InteractableObject() == cage; }));
  m.Tap(m.ally, KeyCode::E);
  m.ExpectFreedEverywhere();
  EXPECT_EQ(m.GC(m.ally).KeysAmount(), 0);
  EXPECT_EQ(m.Roster(m.ally).AllyReleased(), 1);
  EXPECT_EQ(m.Roster(m.ally).Score(), m.Roster(m.ally).points.allyReleased);
  // The opened cage no longer offers itself to the ally.
  EXPECT_NE(m.Own(m.ally)->Carrying()->InteractableObject(), cage);
}

TEST(CageRescue, APrisonerWithAKeyOfHisOwnOpensTheCageAtOnce) {
  CageMatch m;
  m.Begin();
  m.FetchKey(m.prisoner);
  m.KillAndLockIn(m.prisoner);
  CagePanel& panel = *m.A(m.prisoner).GetInstance<CagePanel>();
  ASSERT_TRUE(panel.IsShown());
  EXPECT_TRUE(panel.IsKeyButtonShown());
  // With a key the release buttons wait before they pop up.
  for (auto& b : panel._releaseButtons) EXPECT_FALSE(b->IsVisible());
  {
    App::CurrentScope scope(m.A(m.prisoner));
    panel.OnKeyButtonClick();
  }
  m.ExpectFreedEverywhere();
  EXPECT_EQ(m.GC(m.prisoner).KeysAmount(), 0);
}

TEST(CageRescue, APrisonerWithoutHelpFillsTheReleaseBarByTappingTheButtonsThatPopUp) {
  CageMatch m;
  m.Begin();
  m.KillAndLockIn(m.prisoner);
  CagePanel& panel = *m.A(m.prisoner).GetInstance<CagePanel>();
  ASSERT_TRUE(panel.IsShown());
  EXPECT_FALSE(panel.IsKeyButtonShown());
  int taps = 0;
  for (int frame = 0; frame < 400 && panel.IsShown(); ++frame) {
    for (auto& b : panel._releaseButtons)
      if (b->IsVisible() && frame % 3 == 0) {
        App::CurrentScope scope(m.A(m.prisoner));
        b->OnClick();
        ++taps;
        break;
      }
    m.Tick();
  }
  EXPECT_FALSE(panel.IsShown());
  // Each tap adds its share of the release time; waiting added the rest.
  float share = panel.Tuning().buttonBoostPercent;
  EXPECT_LE(taps, static_cast<int>(std::ceil(1.0f / share)));
  EXPECT_GE(taps, static_cast<int>(1.0f / share) - 1);
  m.ExpectFreedEverywhere();
}

// A respawn room with a single cage: the second player to die there is put
// into a free cage of another respawn room, and the first keeps his own.
TEST(CageRescue, ARespawnIntoAFullRoomTakesAFreeCageOfAnotherRoomAndTheFirstPrisonerStillGetsOut) {
  CageMatch m;
  m.Begin();
  size_t first = m.ally, second = m.prisoner;
  // The same room on every client: the one-cage respawn room.
  int roomIndex = -1;
  auto rooms = m.Gen(m.A(0))->GetRoomObjects();
  for (size_t r = 0; r < rooms.size(); ++r)
    if (rooms[r]->IsRespawn && rooms[r] != m.Gen(m.A(0))->StartRoomObject() && rooms[r]->ActiveSet() &&
        rooms[r]->ActiveSet()->Respawns() && rooms[r]->ActiveSet()->Respawns()->CageCount() == 1)
      roomIndex = static_cast<int>(r);
  ASSERT_GE(roomIndex, 0) << "the seed has a respawn room with one cage";
  for (size_t i : {first, second})
    m.Gen(m.A(i))->LastRespawnRoom = m.Gen(m.A(i))->GetRoomObjects()[static_cast<size_t>(roomIndex)];
  m.KillAndLockIn(first);
  RespawnCage* held = m.CageOf(0, m.IdOf(first));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->GetComponentInParent<RoomObject>(), rooms[static_cast<size_t>(roomIndex)]);
  {
    App::CurrentScope scope(m.A(second));
    m.Own(second)->HealthComponent()->CmdDamage(999, kNoPlayer);
  }
  ASSERT_TRUE(m.TickUntil([&] { return m.Own(second)->IsDead(); }));
  {
    App::CurrentScope scope(m.A(second));
    m.GC(second).RespawnPlayer(true);
  }
  m.Tick(30);
  for (size_t viewer = 0; viewer < 3; ++viewer) {
    RespawnCage* a = m.CageOf(viewer, m.IdOf(first));
    RespawnCage* b = m.CageOf(viewer, m.IdOf(second));
    ASSERT_NE(a, nullptr) << "client " << viewer << ": the first prisoner keeps his cage";
    ASSERT_NE(b, nullptr) << "client " << viewer;
    EXPECT_NE(a, b) << "client " << viewer;
    EXPECT_TRUE(a->IsLocked() && b->IsLocked()) << "client " << viewer;
  }
  // The first prisoner's own key opens his cage everywhere.
  {
    App::CurrentScope scope(m.A(first));
    m.GC(first).SetKeysAmount(1);
    m.A(first).GetInstance<CagePanel>()->OnKeyButtonClick();
  }
  for (size_t viewer = 0; viewer < 3; ++viewer)
    EXPECT_TRUE(m.TickUntil([&] {
      RespawnCage* c = m.CageOf(viewer, m.IdOf(first));
      return c && !c->IsLocked();
    })) << "client "
        << viewer;
  EXPECT_FALSE(m.A(0).Log().Contains("refused")) << "nobody's cage call was refused";
}

// Two players claim one free cage in the same frame: on every client the lower
// id holds it and the other is moved to another cage.
TEST(CageRescue, TwoClaimsOnOneCageInOneFrameLeaveOnePrisonerPerCageOnEveryClient) {
  CageMatch m;
  m.Begin();
  RoomObject* start = m.Gen(m.A(0))->StartRoomObject();
  RespawnCage* freeCage = start->GetPlayerRespawn();
  ASSERT_NE(freeCage, nullptr);
  int32_t index = start->ActiveSet()->Respawns()->IndexOf(*freeCage);
  for (size_t i : {m.ally, m.prisoner}) {
    App::CurrentScope scope(m.A(i));
    m.Own(i)->HealthComponent()->CmdDamage(999, kNoPlayer);
  }
  ASSERT_TRUE(m.TickUntil([&] { return m.Own(m.ally)->IsDead() && m.Own(m.prisoner)->IsDead(); }));
  for (size_t i : {m.ally, m.prisoner}) {
    App::CurrentScope scope(m.A(i));
    m.Gen(m.A(i))->LastRespawnRoom = m.Gen(m.A(i))->StartRoomObject();
    m.GC(i).RespawnPlayer(true);
    // Both chose the same cage before hearing of the other.
    EXPECT_EQ(m.Gen(m.A(i))->StartRoomObject()->ActiveSet()->Respawns()->IndexOf(*m.GC(i).CurrentCage.Get()), index);
  }
  m.Tick(30);
  for (size_t viewer = 0; viewer < 3; ++viewer) {
    RespawnCage* a = m.CageOf(viewer, m.IdOf(m.ally));
    RespawnCage* b = m.CageOf(viewer, m.IdOf(m.prisoner));
    ASSERT_TRUE(a && b) << "client " << viewer;
    EXPECT_NE(a, b) << "client " << viewer;
    RespawnCage* lower = m.IdOf(m.ally) < m.IdOf(m.prisoner) ? a : b;
    EXPECT_EQ(m.Gen(m.A(viewer))->StartRoomObject()->ActiveSet()->Respawns()->IndexOf(*lower), index)
        << "client " << viewer;
  }
  for (size_t i : {m.ally, m.prisoner}) {
    RespawnCage* mine = m.CageOf(i, m.IdOf(i));
    EXPECT_EQ(m.GC(i).CurrentCage.Get(), mine) << "client " << i;
  }
}

// Two allies with a key each press at one cage in the same frame, and one of
// them presses twice: the prisoner is freed once, one key is spent and one
// release scored.
TEST(CageRescue, TwoAlliesFreeingOnePrisonerInOneFrameSpendOneKeyAndScoreOneRelease) {
  CageMatch m;
  m.Begin(3);
  size_t allyA = 0, allyB = 2;
  m.KillAndLockIn(m.prisoner);
  RespawnCage* cageA = m.CageOf(allyA, m.IdOf(m.prisoner));
  RespawnCage* cageB = m.CageOf(allyB, m.IdOf(m.prisoner));
  Vec3 side = cageA->transform().right() * 0.5f;
  ASSERT_TRUE(m.WalkAll({{allyA, m.FrontOf(*cageA) + side, 0.3f}, {allyB, m.FrontOf(*cageB) - side, 0.3f}}));
  ASSERT_TRUE(m.TickUntil([&] {
    return m.Own(allyA)->Carrying()->InteractableObject() == cageA &&
           m.Own(allyB)->Carrying()->InteractableObject() == cageB;
  }));
  for (size_t i : {allyA, allyB}) {
    App::CurrentScope scope(m.A(i));
    m.GC(i).SetKeysAmount(2);
  }
  {
    App::CurrentScope scope(m.A(allyA));
    cageA->Interact(m.IdOf(allyA));
    cageA->Interact(m.IdOf(allyA));
  }
  {
    App::CurrentScope scope(m.A(allyB));
    cageB->Interact(m.IdOf(allyB));
  }
  m.ExpectFreedEverywhere(false);
  EXPECT_EQ(m.GC(allyA).KeysAmount() + m.GC(allyB).KeysAmount(), 3) << "one key of the four is spent";
  EXPECT_EQ(m.Roster(allyA).AllyReleased() + m.Roster(allyB).AllyReleased(), 1);
}

// A prisoner who leaves the room: his cage opens and is free on every client,
// and an ally no longer tries to free him.
TEST(CageRescue, APrisonerLeavingTheRoomFreesHisCageForEveryone) {
  CageMatch m;
  m.Begin(3);
  m.KillAndLockIn(m.prisoner);
  std::vector<RespawnCage*> cages;
  for (size_t v = 0; v < m.Count(); ++v) cages.push_back(m.CageOf(v, m.IdOf(m.prisoner)));
  m.rig.C(m.A(m.prisoner)).LeaveRoom();
  for (size_t v = 0; v < m.Count(); ++v) {
    if (v == m.prisoner) continue;
    EXPECT_TRUE(m.TickUntil([&] { return !cages[v]->IsOccupied && !cages[v]->IsLocked(); })) << "client " << v;
    EXPECT_FALSE(cages[v]->IsInteractableActive()) << "client " << v;
  }
  EXPECT_FALSE(m.A(m.ally).Log().Contains("who has no character here"));
}

// Only the prisoner's own client opens his cage or says he left it.
TEST(CageRescue, ACageCallFromAnotherPlayerIsRefusedAndTheCageStaysAsItWas) {
  CageMatch m;
  m.Begin();
  m.KillAndLockIn(m.prisoner);
  size_t hostile = 2;
  RespawnCage* cage = m.CageOf(hostile, m.IdOf(m.prisoner));
  RoomObject* room = cage->GetComponentInParent<RoomObject>();
  int32_t index = room->ActiveSet()->Respawns()->IndexOf(*cage);
  {
    App::CurrentScope scope(m.A(hostile));
    room->View()->RPC("RpcUnlock", net::RpcTarget::All, index);
    room->View()->RPC("RpcOnPlayerLeave", net::RpcTarget::All, index);
    room->View()->RPC("RpcSetOccupied", net::RpcTarget::AllBuffered, index, m.IdOf(m.ally), false);
  }
  m.Tick(10);
  for (size_t viewer = 0; viewer < 3; ++viewer) {
    RespawnCage* c = m.CageOf(viewer, m.IdOf(m.prisoner));
    ASSERT_NE(c, nullptr) << "client " << viewer;
    EXPECT_TRUE(c->IsLocked()) << "client " << viewer;
  }
  for (const char* call : {"RpcUnlock", "RpcOnPlayerLeave", "RpcSetOccupied"})
    EXPECT_TRUE(m.A(0).Log().Contains(fmt::format("RPC \"{}\" on view {}", call, room->View()->Id()))) << call;
  EXPECT_EQ(m.A(0).Log().Count("only the cage's prisoner sends it"), 2u);
}

}  // namespace
}  // namespace doz::test

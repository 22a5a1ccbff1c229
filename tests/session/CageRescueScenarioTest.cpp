// The cages of a real maze over the loopback: a dead player comes back locked
// in a cage of the start room, and gets out by an ally's key, by his own key
// or by the release game; every client sees the same cage.
#include "maze/CagePanel.h"
#include "maze/CageReleaseButton.h"
#include "maze/RespawnController.h"
#include "session/BoostItem.h"
#include "tests/session/MazeMatchRig.h"

namespace doz::test {
namespace {

struct CageMatch : MazeMatchRig {
  size_t ally = 0, prisoner = 1;

  // Two humans and the Dozivaduv; the humans stand outside their start cages.
  void Begin() {
    Room({0, 0, 5});
    ASSERT_TRUE(Start(5));
    ASSERT_TRUE(IsHuman(0) && IsHuman(1) && !IsHuman(2));
    Vec3 middle = Gen(A(0))->StartRoomObject()->WorldCenter();
    ASSERT_TRUE(WalkAll({{0, middle + Vec3(-5, 0, -5), 0.5f}, {1, middle + Vec3(5, 0, -5), 0.5f}}));
  }
  // The cage client `viewer` sees holding player `id`, or null.
  RespawnCage* CageOf(size_t viewer, PlayerId id) {
    RoomObject* start = Gen(A(viewer))->StartRoomObject();
    RespawnController* cages = start->ActiveSet()->Respawns();
    for (int32_t i = 0; i < cages->CageCount(); ++i)
      if (RespawnCage* c = cages->GetCage(i); c->IsOccupied && c->PrisonerId() == id) return c;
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
  void ExpectFreedEverywhere() {
    for (size_t viewer = 0; viewer < apps.size(); ++viewer)
      EXPECT_TRUE(TickUntil([&] {
        RespawnCage* c = CageOf(viewer, IdOf(prisoner));
        PlayerController* pc = CharacterOf(viewer, IdOf(prisoner));
        return c && !c->IsLocked() && pc && !pc->IsPrisoner();
      })) << "client "
          << viewer;
    EXPECT_TRUE(Own(prisoner)->canMove);
    EXPECT_FALSE(A(prisoner).GetInstance<CagePanel>()->IsShown());
    EXPECT_FALSE(MatchHud::Of(A(prisoner)).cagePanel);
    Tick(40);  // the door swings open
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
  EXPECT_FALSE(m.Own(m.prisoner)->canMove);
  RespawnCage* cage = m.CageOf(m.ally, m.IdOf(m.prisoner));
  ASSERT_TRUE(m.WalkAll({{m.ally, m.FrontOf(*cage), 0.3f}}));
  ASSERT_TRUE(m.TickUntil([&] { return m.Own(m.ally)->InteractableObject() == cage; }));
  m.Tap(m.ally, KeyCode::E);
  m.Tick(5);
  EXPECT_TRUE(MatchHud::Of(m.A(m.ally)).needKeyPanel);
  for (size_t viewer = 0; viewer < 3; ++viewer) EXPECT_TRUE(m.CageOf(viewer, m.IdOf(m.prisoner))->IsLocked());

  m.FetchKey(m.ally);
  ASSERT_TRUE(m.WalkAll({{m.ally, m.FrontOf(*cage), 0.3f}}));
  ASSERT_TRUE(m.TickUntil([&] { return m.Own(m.ally)->InteractableObject() == cage; }));
  m.Tap(m.ally, KeyCode::E);
  m.ExpectFreedEverywhere();
  EXPECT_EQ(m.GC(m.ally).KeysAmount(), 0);
  EXPECT_EQ(m.Roster(m.ally).AllyReleased(), 1);
  EXPECT_EQ(m.Roster(m.ally).Score(), m.Roster(m.ally).points.allyReleased);
  // The opened cage no longer offers itself to the ally.
  EXPECT_NE(m.Own(m.ally)->InteractableObject(), cage);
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
  float share = panel._buttonBoostPercent;
  EXPECT_LE(taps, static_cast<int>(std::ceil(1.0f / share)));
  EXPECT_GE(taps, static_cast<int>(1.0f / share) - 1);
  m.ExpectFreedEverywhere();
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

// One room on its own: players and the master, views and the cache, held seats and their tokens.
#include <gtest/gtest.h>

#include <memory>

#include "rooms/Room.h"

namespace rooms {
namespace {

SharedBytes Blob(size_t n) { return std::make_shared<const Bytes>(n, 1); }

Room Make(RoomBounds bounds = {}) { return Room("r", RoomOptions{}, bounds); }

TEST(Room, TheMasterIsTheLowestConnectedPlayerAndMovesAwayFromAHeldSeatAtOnce) {
  Room room = Make();
  for (ConnId c : {11u, 12u, 13u}) room.Add(c, "p", {}, 10);
  EXPECT_EQ(room.MasterId(), 1);
  EXPECT_TRUE(room.Hold(1, 60, room.Seq()));  // the master drops: 2 takes over
  EXPECT_EQ(room.MasterId(), 2);
  EXPECT_FALSE(room.Hold(3, 60, room.Seq()));  // not the master: nothing moves
  EXPECT_FALSE(room.Resume(1, 21, nullptr));   // back, but 2 stays master
  EXPECT_EQ(room.MasterId(), 2);
  EXPECT_EQ(room.Find(1)->conn, 21u);
  // Everyone connected drops: the role stays where it was, and the first back takes it.
  EXPECT_TRUE(room.Hold(2, 60, room.Seq()));
  EXPECT_EQ(room.MasterId(), 1);
  EXPECT_TRUE(room.Hold(1, 60, room.Seq()));
  EXPECT_EQ(room.MasterId(), 2);  // nobody connected: the lowest other seat keeps the role
  EXPECT_TRUE(room.Resume(3, 23, nullptr));
  EXPECT_EQ(room.MasterId(), 3);
  EXPECT_EQ(room.PlayerCount(), 3u);
  EXPECT_EQ(room.Expired(59.9), std::vector<int32_t>{});
  EXPECT_EQ(room.Expired(60), (std::vector<int32_t>{1, 2}));
}

TEST(Room, ALeaversViewsAndEventsGoButTheRoomsObjectsStay) {
  Room room = Make();
  room.Add(1, "a", {}, 10);
  room.Add(2, "b", {}, 10);
  room.AddCreation(2, 200001, 2, false, Blob(30));
  room.AddCreation(1, 5, 0, true, Blob(20));
  room.AddBufferedCall(2, 5, Blob(7));
  room.AddBufferedCall(1, 5, Blob(8));
  Room::Departure d = room.Remove(2);
  EXPECT_EQ(d.destroyed, std::vector<int32_t>{200001});
  EXPECT_FALSE(d.masterMoved);
  EXPECT_FALSE(d.empty);
  EXPECT_FALSE(room.HasView(200001));
  EXPECT_TRUE(room.HasView(5));
  EXPECT_EQ(room.BufferedCalls(), 1u);
  EXPECT_EQ(room.CacheBytes(), 28u);
  EXPECT_TRUE(room.Controls(1, 5));
  EXPECT_TRUE(room.Remove(1).empty);
}

TEST(Room, AReturningSeatGetsWhatItMissedInOrderButNotItsOwnEvents) {
  Room room = Make();
  room.Add(1, "a", {}, 10);
  room.Add(2, "b", {}, 10);
  room.AddCreation(1, 100001, 1, false, Blob(10));  // seen before the drop
  room.AddCreation(1, 100002, 1, false, Blob(10));
  const uint64_t heard = room.Seq();
  room.AddCreation(2, 200001, 2, false, Blob(10));  // its own, made before the node noticed
  room.Hold(2, 60, heard);
  room.AddCreation(1, 100003, 1, false, Blob(10));
  room.RemoveView(100001);
  room.AddBufferedCall(1, 100003, Blob(5));
  room.AddCreation(1, 100004, 1, false, Blob(10));
  room.RemoveView(100004);  // made and gone while away
  Room::Missed missed;
  room.Resume(2, 22, &missed);
  std::vector<std::string> order;
  for (auto& [seq, view] : missed.destroys) order.push_back("destroy " + std::to_string(view));
  for (const Room::CachedEvent* e : missed.events)
    order.push_back((e->isCreation ? "create " : "call ") + std::to_string(e->viewId));
  EXPECT_EQ(order, (std::vector<std::string>{"destroy 100001", "destroy 100004", "create 100003", "call 100003"}));
  // The destroys precede the events of later seq: the server merges them by seq.
  EXPECT_LT(missed.destroys[0].first, missed.events[1]->seq);
}

TEST(Room, OnlyTheSeatsCurrentTokenShownWithItsKeyTakesIt) {
  Room room = Make(RoomBounds{.maxDestroysRemembered = 2});
  room.Add(1, "a", {}, 10);
  room.Add(2, "b", {}, 10);
  const Bytes key(16, 7), token(16, 1), renewed(16, 2);
  room.SetToken(2, token, key);
  room.Hold(2, 60, room.Seq());
  struct Case {
    int32_t player;
    Bytes token, key;
    SeatRefusal want;
  };
  const std::vector<Case> cases = {
      {2, token, key, SeatRefusal::None},
      {2, token, Bytes(16, 8), SeatRefusal::WrongKey},
      {2, Bytes(16, 9), key, SeatRefusal::WrongToken},
      {1, token, key, SeatRefusal::NoSeat},  // player 1 was handed none
      {3, token, key, SeatRefusal::NoSeat},
  };
  for (const Case& c : cases) EXPECT_EQ(room.CheckToken(c.player, c.token, c.key), c.want) << c.player;
  room.Resume(2, 22, nullptr);
  room.SetToken(2, renewed, key);
  EXPECT_EQ(room.CheckToken(2, token, key), SeatRefusal::Spent);
  EXPECT_EQ(room.CheckToken(2, renewed, key), SeatRefusal::None);
  // More destroys while away than the room remembers: the seat cannot be resumed as it was.
  room.Hold(2, 60, room.Seq());
  for (int32_t v : {100001, 100002, 100003}) {
    room.AddCreation(1, v, 1, false, Blob(4));
    room.RemoveView(v);
  }
  EXPECT_EQ(room.CheckToken(2, renewed, key), SeatRefusal::Missed);
  EXPECT_LT(room.HeldSeatBytes(2), 512u);
}

}  // namespace
}  // namespace rooms

// The lobby on its own: deltas of this node's and the other nodes' rooms, pieces under the bound, the random filter.
#include <gtest/gtest.h>

#include "rooms/Lobby.h"

namespace rooms {
namespace {

// A delta comes back from Changed as an optional: empty means the list needs no update. The second
// argument says that the room is going away.
TEST(Lobby, AVisibleRoomIsAddedChangedAndRemovedAndAHiddenOneNeverShows) {
  Lobby lobby{Limits{}};
  Room open("open", RoomOptions{}, {});
  RoomOptions hiddenOptions;
  hiddenOptions.isVisible = false;
  Room hidden("QxWvKrPm", hiddenOptions, {});
  ASSERT_TRUE(lobby.Changed(open, false));
  // An unchanged visible room still yields a delta, so a caller must not take a value to mean that
  // something differs.
  EXPECT_FALSE(lobby.Changed(open, false)->removedFromList);
  EXPECT_FALSE(lobby.Changed(hidden, false));
  EXPECT_FALSE(lobby.Changed(hidden, true));
  open.options.isVisible = false;  // hidden now: it leaves the list once
  auto removed = lobby.Changed(open, false);
  ASSERT_TRUE(removed);
  EXPECT_TRUE(removed->removedFromList);
  // The delta before this one already took the room off the list, so its end has nothing left to
  // announce.
  EXPECT_FALSE(lobby.Changed(open, true));
  std::map<std::string, std::unique_ptr<Room>> rooms;
  rooms.emplace("hidden", std::make_unique<Room>("QxWvKrPm", hiddenOptions, RoomBounds{}));
  EXPECT_TRUE(lobby.Snapshot(rooms).empty());
}

TEST(Lobby, TheOtherNodesRoomsComeAsDeltasAndALocalRoomIsNeverListedTwice) {
  Lobby lobby{Limits{}};
  auto local = [](const std::string& name) { return name == "here"; };
  auto listing = [](const std::string& name, int players) {
    return RoomListing{name, players, 6, true, true, false, {}};
  };
  // The predicate tells which names are local. "here" is passed over although the remote list
  // carries it, which leaves one delta out of two entries.
  auto d = lobby.SyncRemote({{"far", listing("far", 1)}, {"here", listing("here", 2)}}, local);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].name, "far");
  EXPECT_TRUE(lobby.SyncRemote({{"far", listing("far", 1)}}, local).empty());  // nothing changed
  d = lobby.SyncRemote({{"far", listing("far", 3)}}, local);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].playerCount, 3);
  // SyncRemote compares with what the previous call left behind, so a name missing from the new
  // list becomes a removal.
  d = lobby.SyncRemote({}, local);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_TRUE(d[0].removedFromList);
}

TEST(Lobby, ALongListGoesInPiecesAndTheFilterNeedsEveryNamedEntry) {
  Limits limits;
  limits.maxRoomListEntries = 10;
  Lobby lobby{limits};
  std::vector<RoomListing> many(25, RoomListing{"r", 1, 6, true, true, false, {}});
  auto pieces = lobby.Pieces(many, false);
  // 25 entries at 10 a piece give 10, 10 and 5.
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[2].rooms.size(), 5u);
  EXPECT_TRUE(lobby.Pieces({}, false).empty());
  EXPECT_EQ(lobby.Pieces({}, true).size(), 1u);  // a newcomer is told the list is empty
  const PropertyTable room = {{"map", Value("crypt")}, {"mode", Value(2)}};
  // An empty value in the filter matches an entry the room lacks, whereas "size" below asks for a
  // real value and fails.
  EXPECT_TRUE(Lobby::Matches(room, {{"map", Value("crypt")}, {"gone", Value()}}));
  EXPECT_FALSE(Lobby::Matches(room, {{"map", Value("crypt")}, {"mode", Value(3)}}));
  EXPECT_FALSE(Lobby::Matches(room, {{"size", Value(1)}}));
}

}  // namespace
}  // namespace rooms

// The region picked in the menu reaches the connection the client makes;
// a stored value that is no region code is refused with a line.
#include <gtest/gtest.h>

#include "engine/KeyValueStore.h"
#include "engine/net/RoomService.h"
#include "progression/PlayerData.h"
#include "session/NetworkManager.h"
#include "tests/support/TestClient.h"

namespace doz::test {
namespace {

std::string RegionOfNewConnection(const std::optional<std::string>& stored) {
  TestClient client({.name = "region"});
  App& app = client.app();
  if (stored) {
    auto change = PlayerData::BeginChange();
    PlayerData::SetIsRegionSelected(true);
    PlayerData::SetRegionSelected(*stored);
  }
  client.Add<NetworkManager>();
  return net::RoomService::Of(app).config().fixedRegion;
}

TEST(RegionChoice, ThePickedRegionIsAskedForAndAFaultyOneFallsBackToTheConfiguredRegion) {
  EXPECT_EQ(RegionOfNewConnection(std::nullopt), "eu");
  EXPECT_EQ(RegionOfNewConnection("us"), "us");
  EXPECT_EQ(RegionOfNewConnection("asia"), "asia");
  EXPECT_EQ(RegionOfNewConnection("u\ns"), "eu");
  EXPECT_EQ(RegionOfNewConnection("EU; rm"), "eu");
  EXPECT_EQ(RegionOfNewConnection("averyverylongregion"), "eu");
}

}  // namespace
}  // namespace doz::test

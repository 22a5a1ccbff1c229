// The characters the bots drive must pass the maze's doorways: a capsule as
// tall as the doorway sticks under its lintel and never leaves its room.
#include <gtest/gtest.h>

#include "content/RoomTemplateData.h"
#include "dovedozoz/DovedozozTuning.h"
#include "engine/App.h"
#include "player/PlayerTuning.h"
#include "tests/support/TestClient.h"

namespace doz {
namespace {

TEST(DoorwayFit, TheHumanAndTheDozivaduvFitUnderTheShippedDoorways) {
  test::TestClient client({.name = "fit"});
  Resources& resources = client.app().Resources();
  auto maze = MazeWorldSettings::Load(resources);
  ASSERT_TRUE(maze) << maze.Error();
  auto human = PlayerTuning::Load(resources);
  ASSERT_TRUE(human) << human.Error();
  auto monster = DovedozozTuning::Load(resources);
  ASSERT_TRUE(monster) << monster.Error();
  // A little headroom: the mover keeps a skin around its capsule.
  constexpr float kHeadroom = 0.1f;
  EXPECT_LE(human->capsuleHeight + kHeadroom, maze->doorHeight);
  EXPECT_LE(monster->capsuleHeight + kHeadroom, maze->doorHeight);
}

}  // namespace
}  // namespace doz

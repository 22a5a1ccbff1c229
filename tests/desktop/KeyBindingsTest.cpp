// The player's keys: what the game reads for each pressed key, moving an
// action to another key, and what the profile keeps.
#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include "engine/KeyValueStore.h"
#include "engine/Logger.h"
#include "engine/TempDirectory.h"
#include "platform/desktop/KeyBindings.h"
#include "platform/desktop/Window.h"

namespace doz::desktop {
namespace {

size_t ActionIndex(const KeyBindings& k, const std::string& id) {
  for (size_t i = 0; i < k.Actions().size(); ++i)
    if (k.Actions()[i].id == id) return i;
  ADD_FAILURE() << "no action " << id;
  return 0;
}

TEST(KeyBindings, AMovedActionPressesItsOwnKeyAndItsOldKeyPressesNothing) {
  KeyBindings k;
  // The defaults: every key is itself, keys outside the table pass.
  EXPECT_EQ(k.Translate(SDLK_w), SDLK_w);
  EXPECT_EQ(k.Translate(SDLK_UP), SDLK_UP);
  EXPECT_EQ(k.Translate(SDLK_ESCAPE), SDLK_ESCAPE);
  EXPECT_EQ(k.Translate(SDLK_i), SDLK_i);
  size_t forward = ActionIndex(k, "forward");
  ASSERT_TRUE(k.Bind(forward, SDLK_i));
  EXPECT_EQ(k.Translate(SDLK_i), SDLK_w);
  EXPECT_EQ(k.Translate(SDLK_w), SDLK_UNKNOWN);
  // A key another action has: the two swap.
  size_t use = ActionIndex(k, "use");
  ASSERT_TRUE(k.Bind(use, SDLK_i));
  EXPECT_EQ(k.Translate(SDLK_i), SDLK_e);
  EXPECT_EQ(k.BoundKey(forward), SDLK_e);
  EXPECT_EQ(k.Translate(SDLK_e), SDLK_w);
}

TEST(KeyBindings, KeysTheShellNeedsCannotBeTaken) {
  KeyBindings k;
  size_t forward = ActionIndex(k, "forward");
  for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_F1, SDLK_F11, SDLK_TAB, SDLK_UP, SDLK_UNKNOWN}) {
    EXPECT_FALSE(k.Bind(forward, key)) << SDL_GetKeyName(key);
    EXPECT_EQ(k.BoundKey(forward), SDLK_w);
  }
}

TEST(KeyBindings, TheProfileKeepsTheKeysAndRefusesWhatItCannotUse) {
  TempDirectory dir("keybindings");
  Logger log("keys", false);
  {
    KeyValueStore store(dir.path() / "store.db", log);
    KeyBindings k;
    k.Bind(ActionIndex(k, "sprint"), SDLK_c);
    k.Save(store);
  }
  KeyValueStore reopened(dir.path() / "store.db", log);
  KeyValueStore* store = &reopened;
  KeyBindings k;
  EXPECT_TRUE(k.Load(*store).empty());
  EXPECT_EQ(k.Translate(SDLK_c), SDLK_LSHIFT);
  // Back to the default: nothing of it stays stored.
  k.ResetAll();
  k.Save(*store);
  EXPECT_FALSE(store->HasKey("KeyBinding_sprint"));

  struct Case {
    std::vector<std::pair<std::string, std::string>> stored;
    size_t refused;
  };
  for (const Case& c : {Case{{{"KeyBinding_use", "No Such Key"}}, 1}, Case{{{"KeyBinding_use", "Escape"}}, 1},
                        Case{{{"KeyBinding_use", "W"}}, 1}, Case{{{"KeyBinding_use", "K"}}, 0}}) {
    store->DeleteAll();
    for (auto& [key, value] : c.stored) store->SetString(key, value);
    KeyBindings loaded;
    EXPECT_EQ(loaded.Load(*store).size(), c.refused) << c.stored[0].second;
    // Whatever was refused, no two actions share a key.
    for (size_t i = 0; i < loaded.Actions().size(); ++i)
      for (size_t j = i + 1; j < loaded.Actions().size(); ++j) EXPECT_NE(loaded.BoundKey(i), loaded.BoundKey(j));
  }
}

}  // namespace
}  // namespace doz::desktop

namespace doz::desktop {
namespace {

TEST(WindowPlacement, AWindowGoesToTheScreenItFitsOrShrinksOntoTheFirst) {
  std::vector<ScreenArea> laptopAndMonitor = {{0, 0, 1366, 740}, {1366, 0, 2560, 1400}};
  struct Case {
    int w, h;
    WindowPlacement want;
  };
  for (const Case& c : {Case{1280, 720, {0, 1280, 720, false}}, Case{1600, 900, {1, 1600, 900, false}},
                        Case{3840, 2160, {0, 1249, 703, true}}}) {
    WindowPlacement p = PlaceWindow(c.w, c.h, laptopAndMonitor);
    EXPECT_EQ(p.display, c.want.display) << c.w;
    EXPECT_EQ(p.width, c.want.width) << c.w;
    EXPECT_EQ(p.height, c.want.height) << c.w;
    EXPECT_EQ(p.shrunk, c.want.shrunk) << c.w;
  }
  // One small screen: 1600x900 comes down to it, its shape kept.
  WindowPlacement small = PlaceWindow(1600, 900, {{0, 0, 1280, 720}});
  EXPECT_TRUE(small.shrunk);
  EXPECT_LE(small.width, 1280);
  EXPECT_LE(small.height, 720);
  EXPECT_NEAR(static_cast<double>(small.width) / small.height, 16.0 / 9, 0.01);
  // No screen known: as asked.
  EXPECT_EQ(PlaceWindow(800, 600, {}).width, 800);
}

}  // namespace
}  // namespace doz::desktop

/*
 * Loads scenes in an app ticked by hand and checks what survives the change. LoadScene only
 * records the request; the next Tick removes the old scene's objects and services and runs the
 * builder registered for the new one. Objects marked with DontDestroyOnLoad stay.
 */
#include <gtest/gtest.h>

#include "TestLog.h"

namespace doz::test {
namespace {

// A program-wide singleton: the first survives loads, later copies remove themselves.
struct Singleton : Component {
  void Awake() override {
    // A copy must return before SetInstance, or it would take the survivor's place and then be
    // destroyed.
    if (app().GetInstance<Singleton>()) {
      app().Destroy(gameObject());
      return;
    }
    app().SetInstance(this);
    app().DontDestroyOnLoad(gameObject());
  }
};

TEST(Scene, LoadAtFrameBoundaryKeepsPersistentObjectsAndRemovesTheRest) {
  // Declared before the app so that it outlives the probes writing to it.
  CallLog log;
  App app(TestConfig());
  int menuBuilds = 0;
  app.Scenes().Register("Menu", [&](App& a, Scene&) {
    ++menuBuilds;
    a.CreateGameObject("NetworkManager").AddComponent<Singleton>();
    a.CreateGameObject("menuPanel").AddComponent<Probe>(log, "panel");
  });
  app.Scenes().Register("Maze", [&](App& a, Scene&) { a.CreateGameObject("generator"); });
  // Build indices follow the order of registration: Menu is 0, Maze is 1.
  EXPECT_EQ(app.Scenes().BuildIndexOf("Maze"), 1);
  EXPECT_FALSE(app.Scenes().LoadScene("Nowhere"));
  ASSERT_TRUE(app.Scenes().LoadScene(0));
  EXPECT_EQ(app.ObjectCount(), 0u);  // nothing before the boundary
  app.Tick(0.016f);
  ASSERT_NE(app.Scenes().ActiveScene(), nullptr);
  EXPECT_EQ(app.Scenes().ActiveScene()->buildIndex(), 0);
  Singleton* first = app.GetInstance<Singleton>();
  ASSERT_NE(first, nullptr);

  app.Scenes().LoadScene("Maze");
  EXPECT_TRUE(app.Scenes().IsLoading());
  EXPECT_NE(app.Find("menuPanel"), nullptr);  // still there during this frame
  app.Tick(0.016f);
  EXPECT_FALSE(app.Scenes().IsLoading());
  EXPECT_EQ(app.Scenes().ActiveScene()->name(), "Maze");
  EXPECT_EQ(app.Find("menuPanel"), nullptr);
  EXPECT_EQ(log.Count("panel.OnDestroy"), 1u);
  EXPECT_NE(app.Find("generator"), nullptr);
  EXPECT_EQ(app.GetInstance<Singleton>(), first);

  // Back to the menu: its builder makes a second singleton, which removes itself.
  app.Scenes().LoadScene(0);
  app.Tick(0.016f);
  // The first tick builds the menu again; the second leaves time for the copy's own Destroy to
  // take effect before the count.
  app.Tick(0.016f);
  EXPECT_EQ(menuBuilds, 2);
  EXPECT_EQ(app.FindObjectsOfType<Singleton>().size(), 1u);
  EXPECT_EQ(app.GetInstance<Singleton>(), first);
}

TEST(Scene, PerSceneServicesGoWithTheScene) {
  App app(TestConfig());
  struct World {
    int* alive;
    explicit World(int* a) : alive(a) { ++*alive; }
    ~World() { --*alive; }
  };
  int alive = 0;
  app.Scenes().Register("A", [&](App&, Scene& s) { s.Services().Emplace<World>(&alive); });
  app.Scenes().LoadScene("A");
  app.Tick(0.01f);
  EXPECT_EQ(alive, 1);
  // Loading the active scene again is a full reload. A leaked World would leave the counter at 2,
  // a skipped build at 0.
  app.Scenes().LoadScene("A");
  app.Tick(0.01f);
  EXPECT_EQ(alive, 1);  // the old one died, the new one lives
}

}  // namespace
}  // namespace doz::test

/*
 * Runs small apps tick by tick and checks when components wake, start, update, switch off and die,
 * what handles and registered instances read afterwards, and how transforms keep their world poses
 * under parents. Probe components and hooks write into a shared CallLog, and the tests compare
 * that list or count its entries. Most tests build objects between ticks, so waking shows up in
 * the log before the first frame does. Destruction is only requested there, and the next Tick
 * carries it out. The later tests keep several apps side by side, where the current app decides
 * what a static lookup finds.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "TestLog.h"

namespace doz::test {
namespace {

TEST(Lifecycle, FrameOrderOfOneComponentOverItsLife) {
  CallLog log;
  App app(TestConfig());
  // The expected list below holds exactly one fixed step per frame, so it depends on this frame
  // time.
  app.SetFixedFrameTime(0.02f);
  app.Hooks().input.SubscribeForever([&] { log.Add("hook.input"); });
  app.Hooks().dispatch.SubscribeForever([&] { log.Add("hook.dispatch"); });
  app.Hooks().physicsStep.SubscribeForever([&] { log.Add("hook.physics"); });
  app.Hooks().flush.SubscribeForever([&] { log.Add("hook.flush"); });
  app.Hooks().draw.SubscribeForever([&] { log.Add("hook.draw"); });
  GameObject& go = app.CreateGameObject("a");
  go.AddComponent<Probe>(log, "a");
  app.Tick();
  GameObject* g = &go;
  app.Destroy(*g);
  app.Tick();
  const std::vector<std::string> expected = {// created outside a frame: wakes at once
                                             "a.Awake", "a.OnEnable",
                                             // frame 1
                                             "hook.input", "hook.dispatch", "a.Start", "a.FixedUpdate", "hook.physics",
                                             "a.Update", "a.LateUpdate", "hook.flush", "hook.draw",
                                             // frame 2: destroyed at its end
                                             "hook.input", "hook.dispatch", "a.FixedUpdate", "hook.physics", "a.Update",
                                             "a.LateUpdate", "a.OnDisable", "a.OnDestroy", "hook.flush", "hook.draw"};
  // Start is missing from frame 2 because it runs once. The doomed object still gets its full set
  // of updates, and OnDisable comes before OnDestroy.
  EXPECT_EQ(log.calls, expected);
}

// Makes one probe from inside its own first Update, which is the middle of a frame. The done flag
// stops later frames from adding more, so every "mid" entry in the log belongs to the same probe.
struct Spawner : Component {
  CallLog* log;
  explicit Spawner(CallLog& l) : log(&l) {}
  bool done = false;
  void Update() override {
    if (done) return;
    done = true;
    app().CreateGameObject("child").AddComponent<Probe>(*log, "mid");
  }
};

TEST(Lifecycle, ObjectMadeMidFrameWakesAtOnceAndStartsBeforeItsFirstUpdate) {
  CallLog log;
  App app(TestConfig());
  app.SetFixedFrameTime(0.01f);  // shorter than the fixed step: some frames run no fixed step
  app.CreateGameObject("s").AddComponent<Spawner>(log);
  app.Tick();
  // The child came too late for this frame's starts, so it has only woken: no Start, Update or
  // LateUpdate yet.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"mid.Awake", "mid.OnEnable"}));
  for (int i = 0; i < 4; ++i) app.Tick();
  // One Start in the log means the search below lands on a real entry and not on end().
  EXPECT_EQ(log.Count("mid.Start"), 1u);
  auto start = std::find(log.calls.begin(), log.calls.end(), "mid.Start");
  auto firstUpdate = std::find(log.calls.begin(), log.calls.end(), "mid.Update");
  auto firstFixed = std::find(log.calls.begin(), log.calls.end(), "mid.FixedUpdate");
  EXPECT_LT(start, firstUpdate);
  EXPECT_LT(start, firstFixed);
}

TEST(Lifecycle, TemplateBuildWakesAfterTheWholeHierarchyExists) {
  CallLog log;
  App app(TestConfig());
  struct Seeker : Component {
    CallLog* log;
    explicit Seeker(CallLog& l) : log(&l) {}
    // Looks downward for a Probe that the builder attaches only after this component has been
    // added. It logs "found" only if waking is held back until the builder has returned; waking at
    // once would log "missing".
    void Awake() override { log->Add(GetComponentInChildren<Probe>() ? "found" : "missing"); }
  };
  app.Templates().Register("Thing", [&](App& a) -> GameObject& {
    GameObject& root = a.CreateGameObject("Thing");
    root.AddComponent<Seeker>(log);
    GameObject& child = a.CreateGameObject("Child");
    child.transform().SetParent(&root.transform());
    child.AddComponent<Probe>(log, "c");
    return root;
  });
  GameObject* made = app.Instantiate("Thing", {1, 2, 3}, Rotation::Euler(0, 90, 0));
  ASSERT_NE(made, nullptr);
  // The root's entry is also the first one, ahead of the child probe's own Awake.
  EXPECT_EQ(log.calls.front(), "found");
  EXPECT_NEAR(made->transform().position().y, 2.0f, 1e-6f);
  EXPECT_NEAR(made->transform().forward().x, 1.0f, 1e-5f);
  // An unknown name gives null and a log line instead of an exception.
  EXPECT_EQ(app.Instantiate("Nope"), nullptr);
  EXPECT_TRUE(app.Log().Contains("no template named \"Nope\""));
}

TEST(Lifecycle, DestroyIsDeferredCallsOnDestroyOnceAndNullsRefs) {
  CallLog log;
  App app(TestConfig());
  GameObject& go = app.CreateGameObject("a");
  Probe& p = go.AddComponent<Probe>(log, "a");
  GameObject& child = app.CreateGameObject("kid");
  child.transform().SetParent(&go.transform());
  child.AddComponent<Probe>(log, "kid");
  Ref<GameObject> ref(go);
  Ref<Probe> pref(p);
  Ref<GameObject> kidRef(child);
  app.Destroy(go);
  app.Destroy(go);   // twice: still one OnDestroy
  EXPECT_TRUE(ref);  // alive until the end of the frame
  EXPECT_EQ(log.Count("a.OnDestroy"), 0u);
  // The tick carries out the destruction. Only the parent was passed to Destroy, and the child
  // goes with it.
  app.Tick(0.016f);
  EXPECT_EQ(log.Count("a.OnDestroy"), 1u);
  EXPECT_EQ(log.Count("kid.OnDestroy"), 1u);
  EXPECT_TRUE(ref == nullptr);
  EXPECT_TRUE(pref == nullptr);
  EXPECT_TRUE(kidRef == nullptr);
  // A new object may reuse the slot; the old handle must stay null.
  GameObject& again = app.CreateGameObject("b");
  // A handle that remembered only the slot could now point at "b".
  EXPECT_TRUE(ref == nullptr);
  EXPECT_TRUE(Ref<GameObject>(again));
}

struct Greeter {
  virtual ~Greeter() = default;
  virtual int Greet() = 0;
};
// Greeter is a second base that knows nothing of components, so a handle to it has to learn of the
// object's end through the component side.
struct GreeterComponent : Component, Greeter {
  int Greet() override { return 7; }
};

TEST(Lifecycle, AHandleToAnInterfaceReadsItsComponentUntilTheObjectIsGone) {
  App app(TestConfig());
  GameObject& go = app.CreateGameObject("g");
  auto& c = go.AddComponent<GreeterComponent>();
  // The two handles are made by different routes, from a plain pointer and from a typed handle,
  // and must compare equal.
  Ref<Greeter> byPointer(&c);
  Ref<Greeter> byHandle = Ref<GreeterComponent>(c);
  ASSERT_TRUE(byPointer);
  EXPECT_EQ(byPointer->Greet(), 7);
  // The Greeter part may lie at another address than the component itself, so the handle must give
  // back the converted pointer.
  EXPECT_EQ(byPointer.Get(), static_cast<Greeter*>(&c));
  EXPECT_TRUE(byHandle == byPointer);
  app.Destroy(go);
  app.Tick(0.016f);
  EXPECT_TRUE(byPointer == nullptr);
  EXPECT_TRUE(byHandle == nullptr);
  // A new component of the same type must not bring the old handle back to life.
  app.CreateGameObject("reuses the slot").AddComponent<GreeterComponent>();
  EXPECT_TRUE(byPointer == nullptr);
}

TEST(Lifecycle, DeactivatingAParentStopsChildrenAndDisablesOnce) {
  CallLog log;
  App app(TestConfig());
  GameObject& parent = app.CreateGameObject("p");
  GameObject& child = app.CreateGameObject("c");
  child.transform().SetParent(&parent.transform());
  child.AddComponent<Probe>(log, "c");
  // Lets Start run before the log is cleared; the count of zero at the end relies on it.
  app.Tick(0.016f);
  log.calls.clear();
  parent.SetActive(false);
  parent.SetActive(false);
  child.SetActive(false);  // already inactive in the hierarchy: no second OnDisable
  for (int i = 0; i < 3; ++i) app.Tick(0.016f);
  // The exact list also shows that three ticks brought no update to the child.
  EXPECT_EQ(log.calls, std::vector<std::string>{"c.OnDisable"});
  EXPECT_FALSE(child.activeInHierarchy());
  // This sets only the child's own flag. It becomes active in the hierarchy once its parent is
  // active too.
  child.SetActive(true);
  EXPECT_TRUE(log.calls.size() == 1u);  // parent still inactive
  parent.SetActive(true);
  app.Tick(0.016f);
  EXPECT_EQ(log.Count("c.OnEnable"), 1u);
  EXPECT_EQ(log.Count("c.Update"), 1u);
  EXPECT_EQ(log.Count("c.Start"), 0u);  // started before it was deactivated
}

TEST(Lifecycle, InactiveObjectsWakeWhenFirstActivated) {
  CallLog log;
  App app(TestConfig());
  GameObject& go = app.CreateGameObject("x");
  go.SetActive(false);
  go.AddComponent<Probe>(log, "x");
  EXPECT_TRUE(log.calls.empty());
  go.SetActive(true);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"x.Awake", "x.OnEnable"}));
}

TEST(Lifecycle, DisabledComponentSkipsUpdatesAndStartsWhenEnabled) {
  CallLog log;
  App app(TestConfig());
  GameObject& go = app.CreateGameObject("x");
  Probe& p = go.AddComponent<Probe>(log, "x");
  // The probe woke when it was added, so OnDisable is logged although Start has not run. Start
  // stays pending until the component is enabled.
  p.SetEnabled(false);
  app.Tick(0.016f);
  EXPECT_EQ(log.Count("x.Start"), 0u);
  EXPECT_EQ(log.Count("x.Update"), 0u);
  EXPECT_EQ(log.Count("x.OnDisable"), 1u);
  p.SetEnabled(true);
  app.Tick(0.016f);
  EXPECT_EQ(log.Count("x.Start"), 1u);
  EXPECT_EQ(log.Count("x.Update"), 1u);
}

TEST(Transform, SetParentKeepsWorldPoseAndAxesFollowTheConvention) {
  App app(TestConfig());
  GameObject& parent = app.CreateGameObject("p");
  parent.transform().SetPosition({10, 0, 0});
  parent.transform().SetRotation(Rotation::Euler(0, 90, 0));
  parent.transform().SetLocalScale({2, 2, 2});
  GameObject& child = app.CreateGameObject("c");
  child.transform().SetPosition({10, 0, 4});
  child.transform().SetParent(&parent.transform());
  glm::vec3 wp = child.transform().position();
  EXPECT_NEAR(wp.x, 10, 1e-4f);
  EXPECT_NEAR(wp.z, 4, 1e-4f);
  // Yaw +90 turns forward (+z) to +x; the child's local offset is along the parent's -x.
  EXPECT_NEAR(parent.transform().forward().x, 1, 1e-5f);
  EXPECT_NEAR(parent.transform().right().z, -1, 1e-5f);
  // The child lies 4 along world z from the parent. The parent's right axis is now -z, which gives
  // -4, and its scale of 2 halves that to -2.
  EXPECT_NEAR(child.transform().localPosition().x, -2, 1e-4f);
  // To keep its world size under a parent scaled by 2, the child's local scale must have become
  // 0.5.
  EXPECT_NEAR(child.transform().lossyScale().x, 1, 1e-4f);
  // With false the local values are kept instead, so the local x of -2 becomes the world x.
  child.transform().SetParent(nullptr, false);
  EXPECT_NEAR(child.transform().position().x, -2, 1e-4f);
  // Cycles are refused.
  child.transform().SetParent(&parent.transform());
  // The child already hangs under this parent, so the call must leave both links as they were.
  parent.transform().SetParent(&child.transform());
  EXPECT_EQ(parent.transform().parent(), nullptr);
  EXPECT_EQ(parent.transform().Find("c"), &child.transform());
}

// The world pose of a chain computed afresh from the local values, to check
// the kept one against after every kind of change to an ancestor.
void ExpectWorldPoseOfChain(const Transform& t) {
  glm::vec3 p = t.localPosition();
  Quat r = t.localRotation();
  for (const Transform* a = t.parent(); a; a = a->parent()) {
    // Each step up scales first, then rotates, then moves. Another order would give a different
    // point under a scaled or turned ancestor.
    p = a->localRotation() * (p * a->localScale()) + a->localPosition();
    r = glm::normalize(a->localRotation() * r);
  }
  glm::vec3 wp = t.position();
  Quat wr = t.rotation();
  EXPECT_NEAR(glm::length(wp - p), 0, 1e-4f);
  // A quaternion and its negative are the same turn, so the dot product may be 1 or -1.
  EXPECT_NEAR(std::abs(glm::dot(wr, r)), 1, 1e-5f);
}

TEST(Transform, WorldPoseFollowsEveryChangeOfAnAncestorAndTheStampTellsOfIt) {
  App app(TestConfig());
  Transform& root = app.CreateGameObject("root").transform();
  Transform& mid = app.CreateGameObject("mid").transform();
  Transform& leaf = app.CreateGameObject("leaf").transform();
  Transform& other = app.CreateGameObject("other").transform();
  mid.SetParent(&root);
  leaf.SetParent(&mid);
  // Off mid's origin, so that turning or scaling an ancestor moves the leaf's position as well.
  leaf.SetLocalPosition({0, 1, 2});
  // Moved and turned, so that going under it while keeping the pose needs new local values.
  other.SetPosition({-3, 0, 7});
  other.SetRotation(Rotation::Euler(0, -30, 0));
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  std::vector<Change> changes = {
      {"root moves",
       [&] {
         root.SetPosition({5, 0, 1});
       }},
      {"mid turns", [&] { mid.SetLocalRotation(Rotation::Euler(0, 90, 0)); }},
      {"root scales",
       [&] {
         root.SetLocalScale({2, 1, 3});
       }},
      {"mid rotates about its axes",
       [&] {
         mid.Rotate({0, 45, 10});
       }},
      {"root looks at a point",
       [&] {
         root.LookAt({0, 0, 20});
       }},
      {"mid moves in local terms",
       [&] {
         mid.SetLocalPosition({1, 2, 3});
       }},
      {"mid turns by euler",
       [&] {
         mid.SetLocalEulerAngles({10, 20, 30});
       }},
      {"mid goes under another, keeping its pose", [&] { mid.SetParent(&other); }},
      {"mid goes back, keeping its local values", [&] { mid.SetParent(&root, false); }},
      {"the new parent's parent turns", [&] { root.SetRotation(Rotation::Euler(0, 180, 0)); }},
      {"the leaf itself moves in world terms",
       [&] {
         leaf.SetPosition({1, 1, 1});
       }},
  };
  // The changes add up: each one starts from the pose the previous one left.
  for (auto& c : changes) {
    SCOPED_TRACE(c.what);
    ExpectWorldPoseOfChain(leaf);  // read, so the change below finds a kept pose
    uint32_t before = leaf.worldStamp();
    c.apply();
    // Only a difference is asked for, not how far the stamp moves.
    EXPECT_NE(leaf.worldStamp(), before);
    ExpectWorldPoseOfChain(leaf);
    ExpectWorldPoseOfChain(mid);
  }
  // Reading changes nothing; a sibling's or a stranger's move leaves the stamp be.
  uint32_t stamp = leaf.worldStamp();
  leaf.position();
  // mid hung under this transform for a while. Having gone back to root, the leaf must no longer
  // hear of its moves.
  other.SetPosition({9, 9, 9});
  EXPECT_EQ(leaf.worldStamp(), stamp);
}

struct Copyable : Cloneable<Copyable> {
  int value = 0;
};

TEST(Lifecycle, InstantiateOfAnObjectCopiesHierarchyAndCopyableComponents) {
  CallLog log;
  App app(TestConfig());
  GameObject& original = app.CreateGameObject("orig");
  // Differs from the default of 0, so a freshly built component could not pass for a copy.
  original.AddComponent<Copyable>().value = 7;
  original.AddComponent<Probe>(log, "not-copyable");
  GameObject& kid = app.CreateGameObject("kid");
  kid.transform().SetParent(&original.transform());
  kid.transform().SetLocalPosition({0, 1, 0});
  GameObject& copy = app.Instantiate(original, {5, 0, 0}, Rotation::Identity());
  ASSERT_NE(copy.GetComponent<Copyable>(), nullptr);
  EXPECT_EQ(copy.GetComponent<Copyable>()->value, 7);
  EXPECT_NE(copy.GetComponent<Copyable>(), original.GetComponent<Copyable>());
  // The component that cannot be copied is left out and logged, and the rest of the object is
  // still copied.
  EXPECT_EQ(copy.GetComponent<Probe>(), nullptr);
  EXPECT_TRUE(app.Log().Contains("cannot be copied"));
  ASSERT_EQ(copy.transform().childCount(), 1);
  // The child keeps its local (0, 1, 0) under the copy placed at (5, 0, 0), which puts it at (5,
  // 1, 0).
  EXPECT_NEAR(copy.transform().GetChild(0)->position().y, 1, 1e-5f);
  EXPECT_NEAR(copy.transform().GetChild(0)->position().x, 5, 1e-5f);
}

// Registers itself with the app it lives in, while Instance() asks whichever app is current. The
// same call can therefore give different answers in different scopes.
struct Manager : Component {
  void Awake() override { app().SetInstance(this); }
  static Manager* Instance() { return App::Current().GetInstance<Manager>(); }
};

TEST(App, TwoAppsSeeOnlyTheirOwnInstanceStoreAndRandom) {
  App a(TestConfig("a")), b(TestConfig("b"));
  Manager* ma;
  {
    App::CurrentScope s(a);
    ma = &a.CreateGameObject("m").AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), ma);
  }
  {
    App::CurrentScope s(b);
    EXPECT_EQ(Manager::Instance(), nullptr);
  }
  a.Store().SetInt("Money", 5);
  // Getting the fallback of -1 back shows that b has no such key.
  EXPECT_EQ(b.Store().GetInt("Money", -1), -1);
  EXPECT_NE(a.DataDir(), b.DataDir());
  // Same seed, separate sources: drawing from one does not move the other.
  int first = b.Random().Range(0, 1000);
  for (int i = 0; i < 10; ++i) a.Random().Range(0, 1000);
  App c(TestConfig("c"));
  EXPECT_EQ(c.Random().Range(0, 1000), first);
  // A destroyed instance reads as gone.
  a.Destroy(ma->gameObject());
  a.Tick(0.01f);
  // Instance() depends on the current app, and c has been built since, so a is made current
  // explicitly.
  App::CurrentScope s(a);
  EXPECT_EQ(Manager::Instance(), nullptr);
}

}  // namespace
}  // namespace doz::test

namespace doz::test {
namespace {
struct CountsUpdates : Component {
  int updates = 0;
  void Update() override { ++updates; }
};
// A check that looked for Update only in the final class would miss this one and leave its count
// at 0.
struct InheritsUpdate : CountsUpdates {};  // overrides nothing itself

TEST(Lifecycle, AnUpdateInheritedFromAnIntermediateBaseStillRuns) {
  App app(TestConfig());
  auto& c = app.CreateGameObject("x").AddComponent<InheritsUpdate>();
  app.Tick(0.01f);
  app.Tick(0.01f);
  EXPECT_EQ(c.updates, 2);
}
}  // namespace
}  // namespace doz::test

namespace doz::test {
namespace {
TEST(App, ADestroyedAppIsNeverLeftCurrentAndTakesItsMadeUpDataDirectory) {
  // Held by pointer so that the app can be destroyed in the middle of the test.
  auto first = std::make_unique<App>(TestConfig("first"));
  EXPECT_EQ(App::CurrentOrNull(), first.get());
  first->Store().SetInt("x", 1);
  // Puts a real file into the directory, so its removal is tested on a directory with contents.
  ASSERT_TRUE(first->Store().Save());
  // A copy of the path, because the app can no longer be asked for it after the reset.
  std::filesystem::path dir = first->DataDir();
  EXPECT_TRUE(std::filesystem::exists(dir / "store.sqlite"));
  first.reset();
  EXPECT_FALSE(std::filesystem::exists(dir));
  EXPECT_EQ(App::CurrentOrNull(), nullptr);
  // With no app current, the newly built one takes the place without needing a scope.
  App second(TestConfig("second"));
  EXPECT_EQ(App::CurrentOrNull(), &second);
}
}  // namespace
}  // namespace doz::test

// The look of the match without a window: the figures' feet, the lamps that
// fail, the shadow plan, the quality levels and the surface patterns.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "engine/KeyValueStore.h"
#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "platform/desktop/FrameBuilder.h"
#include "platform/desktop/ProceduralTextures.h"

namespace doz::desktop {
namespace {

MaterialLibrary Materials() {
  // Each test picks its material by these names. Only "Lamp" glows and only "Spring" asks for a
  // coil, so a test that sees either effect knows which material caused it.
  auto lib = MaterialLibrary::FromJson(nlohmann::json::parse(R"({"materials": [
      {"name": "Default"}, {"name": "Skin"}, {"name": "Shirt", "pattern": "cloth"},
      {"name": "Lamp", "emission": [1, 1, 1]}, {"name": "Spring", "coil": true}]})"));
  EXPECT_TRUE(lib) << lib.Error();
  return *lib;
}

// The position is local to the parent, so the parent is set first. The piece is returned so that
// the caller can still change it, as Human does to switch the torso off.
GameObject& Piece(App& app, Transform& parent, const char* name, glm::vec3 at, const char* material = "Skin") {
  GameObject& go = app.CreateGameObject(name);
  go.transform().SetParent(&parent, false);
  go.transform().SetLocalPosition(at);
  go.AddComponent<MeshRenderer>(PrimitiveMesh::Box, glm::vec3(0.3f), material);
  return go;
}

// A human as the templates shape one: the body's pieces under Model/Body, a shirt.
GameObject& Human(App& app) {
  // Five of the six pieces are active. Drawn as built they would give five boxes, which is why the
  // count of more than 12 opaque items in FeetThatAreDownDoNotSlide shows that a figure was drawn
  // instead.
  GameObject& root = app.CreateGameObject("Player");
  root.AddComponent<Animator>();
  GameObject& model = app.CreateGameObject("Model");
  model.transform().SetParent(&root.transform(), false);
  Piece(app, model.transform(), "trshirt01", {0, 1.25f, 0}, "Shirt");
  GameObject& body = app.CreateGameObject("Body");
  body.transform().SetParent(&model.transform(), false);
  Piece(app, body.transform(), "Torso", {0, 1.25f, 0}).SetActive(false);  // under the shirt
  Piece(app, body.transform(), "Pelvis", {0, 0.8f, 0});
  Piece(app, body.transform(), "Legs", {0, 0.38f, 0});
  Piece(app, body.transform(), "Foot", {0, 0.05f, 0});
  Piece(app, body.transform(), "Head", {0, 1.68f, 0});
  return root;
}

// The parameter is the speed in metres per second. GoogleTest makes a new fixture for each value,
// so no stride carries over from one speed to the next. The materials must stay declared above the
// builder, which is constructed from them.
class FigureTest : public ::testing::TestWithParam<float> {
 protected:
  App app;
  MaterialLibrary materials = Materials();
  FrameBuilder builder{materials, RenderSettings{}};
  FrameData frame;
};

// At the game's speeds (slowed 1, run 10, sprint 14 m/s) a foot that is down
// stays where it was put while the body passes over it; both feet take turns.
TEST_P(FigureTest, FeetThatAreDownDoNotSlide) {
  const float speed = GetParam(), dt = 1.0f / 60.0f;
  GameObject& h = Human(app);
  GameObject& cam = app.CreateGameObject("Eye");
  cam.AddComponent<Camera>();
  cam.transform().SetPosition({0, 2, -5});
  // The clock gets the same step as the position below. If the two differed, the figure would move
  // at another speed than the one under test.
  app.SetFixedFrameTime(dt);
  glm::vec3 at(0);
  glm::vec3 planted[2];
  bool wasDown[2] = {false, false};
  int landings[2] = {0, 0};
  float worstSlide = 0, farthest = 0;
  for (int f = 0; f < 240; ++f) {
    // No speed is handed over, only a new position each frame. The move comes before Tick and
    // Build so that the feet read afterwards belong to this position.
    at.z += speed * dt;
    h.transform().SetPosition(at);
    app.Tick();
    builder.Build(app, 1.0f, frame);
    // The feet are asked for after Build, and the test stops here if there are none, since the
    // result is dereferenced next.
    auto feet = builder.Figures().FeetOf(h.transform());
    ASSERT_TRUE(feet);
    const glm::vec3 now[2] = {feet->left, feet->right};
    const bool down[2] = {feet->leftDown, feet->rightDown};
    for (int i = 0; i < 2; ++i) {
      // This has to run before planted is overwritten below. As planted is renewed on every frame
      // the foot is down, the slide is measured from one frame to the next.
      if (down[i] && wasDown[i]) worstSlide = std::max(worstSlide, glm::length(now[i] - planted[i]));
      // wasDown starts out false, so a foot that is down in the first frame already counts as one
      // landing. The two landings asked for below therefore need at least one real step after it.
      if (down[i] && !wasDown[i]) ++landings[i];
      if (down[i]) {
        planted[i] = now[i];
        // Only z counts, because the body travels along z; how far apart the feet stand sideways
        // does not matter here.
        farthest = std::max(farthest, std::abs(now[i].z - at.z));
      }
      wasDown[i] = down[i];
    }
    // The first half second is left out so the run can get going. At speed 1 the check is skipped,
    // since a walker may have both feet down.
    if (f > 30 && speed >= 10) {
      EXPECT_FALSE(down[0] && down[1]) << "a runner is never on both feet, frame " << f;
    }
  }
  // Even at 1 m/s the body moves 1/60 = 0.0167 m a frame, over a hundred times this limit, so a
  // foot dragged along for a single frame fails.
  EXPECT_LT(worstSlide, 1e-4f);
  // Four seconds of walking or running: many steps of each foot.
  EXPECT_GE(landings[0], 2);
  EXPECT_GE(landings[1], 2);
  // A foot that is down stays within a leg's reach of the hip (0.88 m legs, hip ~0.9 m).
  EXPECT_LT(farthest, 0.45f);
  // The figure took the pieces' place: the shirt is carried, the bare pieces are not drawn as built.
  EXPECT_GT(frame.opaque.size(), 12u);
}

// A TEST_P runs only for the values listed here. Of these, 10 and 14 reach the runner's check and
// 1 does not.
INSTANTIATE_TEST_SUITE_P(Speeds, FigureTest, ::testing::Values(1.0f, 10.0f, 14.0f));

TEST(FigureLookTest, TheLimbsMoveBetweenFramesAStrideApartAndStandStillWhenIdle) {
  App app;
  MaterialLibrary materials = Materials();
  FrameBuilder builder{materials, RenderSettings{}};
  // Frames a and b are the two compared; c takes all the others and is never read.
  FrameData a, b, c;
  GameObject& h = Human(app);
  app.CreateGameObject("Eye").AddComponent<Camera>().transform().SetPosition({3, 1.5f, 0});
  app.SetFixedFrameTime(1.0f / 60);
  auto limbs = [](const FrameData& f) {
    std::vector<glm::mat4> out;
    for (const auto& d : f.opaque) out.push_back(d.model);
    return out;
  };
  auto moved = [&](const FrameData& x, const FrameData& y) {
    // Relative to the body, which itself moved.
    auto l1 = limbs(x), l2 = limbs(y);
    float most = 0;
    // Column 1 of a model matrix is the piece's own up axis with its scale. Moving the piece
    // leaves it unchanged, so only turning or stretching counts. Pieces are paired by index, which
    // relies on both frames listing them in the same order.
    for (size_t i = 0; i < std::min(l1.size(), l2.size()); ++i)
      most = std::max(most, glm::length(glm::vec3(l1[i][1]) - glm::vec3(l2[i][1])));
    return most;
  };
  for (int f = 0; f < 40; ++f) {
    h.transform().SetPosition({0, 0, f * 10.0f / 60});
    app.Tick();
    // Every frame is built, not just the two compared, so the builder sees the run in even steps
    // of 10/60 m. Frames 30 and 39 lie 0.15 s apart.
    builder.Build(app, 1.0f, f == 30 ? a : (f == 39 ? b : c));
  }
  EXPECT_GT(moved(a, b), 0.05f);
  // Standing: after a moment nothing moves but the breath.
  for (int f = 0; f < 90; ++f) {
    app.Tick();
    // The position is no longer set, so the figure stands at z = 6.5. Frame 80 leaves it 1.3 s to
    // settle before the same gap of nine frames is compared.
    builder.Build(app, 1.0f, f == 80 ? a : (f == 89 ? b : c));
  }
  EXPECT_LT(moved(a, b), 0.02f);
}

// ------------------------------------------------------------ lamps

TEST(LampRuleTest, SomeRoomsAreDarkSomeLampsFlickerTheSameEverywhere) {
  LampRule rule;
  rule.darkRoomShare = 0.25f;
  rule.flickerShare = 0.3f;
  rule.alwaysLit = {"StartRoom"};
  int dark = 0, flickering = 0, rooms = 400;
  for (int i = 0; i < rooms; ++i) {
    // The rooms form a 20 by 20 grid with 16 m between them, so each has a position of its own: i
    // = 21 gives (16, 0, 16).
    glm::vec3 room(static_cast<float>(i % 20) * 16, 0, static_cast<float>(i / 20) * 16);
    glm::vec3 lamp = room + glm::vec3(4, 2.9f, 4);
    float f0 = FrameBuilder::LampFactor(rule, "Room4x4", room, lamp, 0);
    // The same inputs give the same answer: every client agrees.
    EXPECT_EQ(f0, FrameBuilder::LampFactor(rule, "Room4x4", room, lamp, 0));
    if (f0 == 0) {
      ++dark;
      // Only the name differs from the call that came out dark, so it is the alwaysLit entry that
      // keeps this lamp on.
      EXPECT_GT(FrameBuilder::LampFactor(rule, "StartRoom", room, lamp, 0), 0) << "the start room is never dark";
      continue;
    }
    bool varies = false;
    // Four seconds are sampled 20 times a second. One sample more than 0.05 away from the value at
    // time 0 makes the lamp a flickering one.
    for (float t = 0; t < 4; t += 0.05f)
      if (std::abs(FrameBuilder::LampFactor(rule, "Room4x4", room, lamp, t) - f0) > 0.05f) varies = true;
    flickering += varies;
  }
  EXPECT_NEAR(dark / static_cast<double>(rooms), 0.25, 0.07);
  // Dark rooms left the loop early, so the share is taken of the lit ones: with 100 dark, 66 to
  // 114 of the other 300 may flicker. The dark count itself may lie between 72 and 128.
  EXPECT_NEAR(flickering / static_cast<double>(rooms - dark), 0.3, 0.08);
}

TEST(LampRuleTest, ADeadRoomLampNeitherLightsNorGlows) {
  App app;
  MaterialLibrary materials = Materials();
  RenderSettings settings;
  settings.lamps.darkRoomShare = 1;  // every room dark
  FrameBuilder builder{materials, settings};
  FrameData frame;
  app.CreateGameObject("Eye").AddComponent<Camera>();
  GameObject& room = app.CreateGameObject("Room4x4");
  GameObject& lamp = app.CreateGameObject("Lamp_0");
  lamp.transform().SetParent(&room.transform(), false);
  lamp.transform().SetLocalPosition({0, 2, 4});
  lamp.AddComponent<MeshRenderer>(PrimitiveMesh::Box, glm::vec3(0.5f, 0.1f, 0.5f), "Lamp");
  lamp.AddComponent<Light>(Light::Type::Point, glm::vec3(1), 9, 1);
  // What a player carries never fails.
  GameObject& carried = app.CreateGameObject("CarriedLight");
  // Both lights hang under the same dark room, so being inside one must not be enough to put a
  // light out.
  carried.transform().SetParent(&room.transform(), false);
  carried.transform().SetLocalPosition({0, 1, 2});
  carried.AddComponent<Light>(Light::Type::Point, glm::vec3(1), 8, 1);
  builder.Build(app, 1, frame);
  ASSERT_EQ(frame.lights.size(), 1u);
  EXPECT_EQ(frame.lights[0].position, glm::vec3(0, 1, 2));
  ASSERT_EQ(frame.transparent.size() + frame.opaque.size(), 1u);
  // The fixture is still drawn, only without its glow. Its material emits (1, 1, 1), so the zero
  // can only come from the lamp rule.
  EXPECT_EQ(frame.opaque[0].emission, glm::vec3(0));
}

// ------------------------------------------------------------ shadows

TEST(ShadowPlanTest, TheFlashlightFirstThenTheNearestLampsUpToTheLevel) {
  App app;
  MaterialLibrary materials = Materials();
  FrameBuilder builder{materials, RenderSettings{}};
  FrameData frame;
  GameObject& eye = app.CreateGameObject("Eye");
  eye.AddComponent<Camera>();
  auto& torch = eye.AddComponent<Light>(Light::Type::Spot, glm::vec3(1), 18, 1);
  torch.SetSpotAngle(60);
  // The lamps stand at x = -6, -3, 0, 3 and 6. With the torch that makes six lights, more than the
  // four shadows of the highest level, so the level sets the count and not the scene.
  for (int i = 0; i < 5; ++i) {
    GameObject& l = app.CreateGameObject("lamp");
    l.transform().SetPosition({static_cast<float>(i) * 3 - 6, 2.9f, 8});
    l.AddComponent<Light>(Light::Type::Point, glm::vec3(1), 9, 1);
  }
  GameObject& box = app.CreateGameObject("crate");
  box.transform().SetPosition({0, 0.5f, 6});
  box.AddComponent<MeshRenderer>(PrimitiveMesh::Box, glm::vec3(1), "Default");
  GameObject& glow = app.CreateGameObject("fixture");
  glow.transform().SetPosition({0, 2.95f, 8});
  glow.AddComponent<MeshRenderer>(PrimitiveMesh::Box, glm::vec3(0.5f, 0.05f, 0.5f), "Lamp");
  struct Case {
    RenderQuality q;
    size_t shadows;
  } cases[] = {{RenderQuality::Low, 1}, {RenderQuality::Medium, 2}, {RenderQuality::High, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(RenderQualityName(c.q));
    builder.SetQuality(c.q);
    // The same frame is filled three times, so the exact sizes hold only if Build replaces the
    // lists instead of adding to them.
    builder.Build(app, 1, frame);
    ASSERT_EQ(frame.shadows.size(), c.shadows);
    // The torch owns the first map; every shadow names a light that has it.
    int torchShadow = -2;
    // torchShadow starts at -2 so that a frame without any spot light fails the check as well. The
    // value found is an index into frame.shadows.
    for (const LightItem& l : frame.lights)
      if (l.type == LightItem::Spot) torchShadow = l.shadow;
    EXPECT_EQ(torchShadow, 0);
    // Glowing fixtures throw no shadow (a lamp would be hidden by its own shade); the crate does.
    ASSERT_EQ(frame.casters.size(), 1u);
    // The crate is 6 m ahead and 0.5 m up, about 5 degrees off the torch's axis, so it falls
    // inside the 60 degree cone and has to be in that shadow's own list.
    EXPECT_FALSE(frame.shadows[0].casters.empty());
  }
}

// ------------------------------------------------------------ settings

TEST(RenderSettingsTest, QualityLevelsAreReadAndBadOnesRefusedByName) {
  auto ok = RenderSettings::FromJson(nlohmann::json::parse(
      R"({"quality": {"low": {"renderScale": 0.5, "shadowLights": 0, "maxLights": 4, "textures": false}}})"));
  ASSERT_TRUE(ok) << ok.Error();
  EXPECT_FLOAT_EQ(ok->levels[0].renderScale, 0.5f);
  EXPECT_FALSE(ok->levels[0].textures);
  EXPECT_EQ(ok->levels[1].shadowLights, 2);  // the others keep their defaults
  struct Bad {
    const char* json;
    const char* says;
  } bad[] = {
      {R"({"quality": {"high": {"shadowSize": 1000}}})", "quality high: \"shadowSize\" must be a power of two"},
      {R"({"quality": {"medium": {"shadowLights": 9}}})", "quality medium: \"shadowLights\""},
      {R"({"quality": {"low": {"maxLights": 2, "shadowLights": 3}}})", "must not exceed"},
      {R"({"grain": 3})", "\"grain\" must be a number in"},
      {R"({"lamps": {"darkRoomShare": -1}})", "lamps: \"darkRoomShare\""},
      {R"({"lamps": {"alwaysLit": "StartRoom"}})", "\"alwaysLit\" must be a list"},
  };
  // Only a part of each message is looked for, but that part names the key or the rule broken. The
  // case with 3 shadow lights and 2 lights in all tests the two values against each other.
  for (const Bad& b : bad) {
    auto r = RenderSettings::FromJson(nlohmann::json::parse(b.json));
    ASSERT_FALSE(r) << b.json;
    EXPECT_NE(r.Error().find(b.says), std::string::npos) << r.Error();
  }
}

TEST(RenderSettingsTest, TheStoredLevelIsReadBackAndNonsenseIsMedium) {
  App app;
  KeyValueStore& store = app.Store();
  EXPECT_EQ(StoredRenderQuality(store), RenderQuality::Medium);
  // The stored number is the enum's own value, so reordering RenderQuality would change what a
  // saved setting means.
  for (int v : {0, 1, 2}) {
    store.SetInt(RenderQualityKey, v);
    EXPECT_EQ(static_cast<int>(StoredRenderQuality(store)), v);
  }
  // The loop left 2 in the store, so getting Medium here shows a fixed fallback and not the last
  // good level.
  store.SetInt(RenderQualityKey, 7);
  EXPECT_EQ(StoredRenderQuality(store), RenderQuality::Medium);
}

// ------------------------------------------------------------ patterns

TEST(ProceduralTexturesTest, EveryPatternRepeatsWithoutASeamAndIsTheSameEachTime) {
  EXPECT_EQ(PatternLayer(""), 0);
  EXPECT_FALSE(PatternLayer("marble"));
  for (size_t layer = 1; layer < PatternNames().size(); ++layer) {
    SCOPED_TRACE(std::string(PatternNames()[layer]));
    // A layer number is the name's index in PatternNames, so the order of that list decides which
    // layer a material gets.
    EXPECT_EQ(PatternLayer(PatternNames()[layer]), static_cast<int>(layer));
    const int n = 64;
    PatternImage a = MakePattern(static_cast<int>(layer), n), b = MakePattern(static_cast<int>(layer), n);
    EXPECT_EQ(a.albedo, b.albedo);
    EXPECT_EQ(a.surface, b.surface);
    // Across the wrap (last column to the first) the pattern changes no more
    // than between neighbours inside it.
    auto at = [&](int x, int y, int c) { return static_cast<int>(a.albedo[(y * n + x) * 4 + c]); };
    double inside = 0, seam = 0;
    for (int y = 0; y < n; ++y)
      for (int c = 0; c < 3; ++c) {
        seam += std::abs(at(n - 1, y, c) - at(0, y, c));
        inside += std::abs(at(n / 2, y, c) - at(n / 2 + 1, y, c));
      }
    // Each sum holds 64 rows times 3 channels = 192 differences. The added 3 * n allows one colour
    // step for each of them, so a pattern that is nearly flat in the middle does not fail over
    // rounding.
    EXPECT_LT(seam, inside * 2.5 + 3 * n);
    // It is not blank: there is grain to see.
    int lo = 255, hi = 0;
    for (int i = 0; i < n * n; ++i) lo = std::min(lo, at(i % n, i / n, 1)), hi = std::max(hi, at(i % n, i / n, 1));
    EXPECT_GT(hi - lo, 10);
  }
}

TEST(MeshLibraryTest, ASpringMaterialDrawsACoil) {
  App app;
  MaterialLibrary materials = Materials();
  FrameBuilder builder{materials, RenderSettings{}};
  FrameData frame;
  app.CreateGameObject("Eye").AddComponent<Camera>();
  GameObject& spring = app.CreateGameObject("Spring");
  spring.transform().SetPosition({0, 0, 4});
  spring.AddComponent<MeshRenderer>(PrimitiveMesh::Cylinder, glm::vec3(0.2f, 1.5f, 0.2f), "Spring");
  builder.Build(app, 1, frame);
  ASSERT_EQ(frame.opaque.size(), 1u);
  // The renderer asks for a cylinder, so the coil can only come from the material's flag.
  EXPECT_EQ(frame.opaque[0].mesh, builder.Meshes().CoilMesh());
  // Stretched to the spring's length, as wide as asked.
  EXPECT_NEAR(glm::length(glm::vec3(frame.opaque[0].model[1])), 1.5f, 1e-4f);
  // The spring has no parent and no scale of its own, so the lengths of the matrix columns are the
  // renderer's size: 0.2 across and 1.5 along.
  EXPECT_NEAR(glm::length(glm::vec3(frame.opaque[0].model[0])), 0.2f, 1e-4f);
}

}  // namespace
}  // namespace doz::desktop

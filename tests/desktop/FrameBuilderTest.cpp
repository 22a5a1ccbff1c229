#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "platform/desktop/FrameBuilder.h"

namespace doz::desktop {
namespace {

MaterialLibrary Materials() {
  auto lib = MaterialLibrary::FromJson(nlohmann::json::parse(R"({"materials": [
      {"name": "Default", "color": [0.5, 0.5, 0.5]},
      {"name": "Red", "color": [1, 0, 0], "emission": [0.2, 0, 0]},
      {"name": "Ghost", "color": [0.6, 0.8, 1.0, 0.35]},
      {"name": "Invisible", "color": [1, 1, 1, 0]}]})"));
  EXPECT_TRUE(lib) << lib.Error();
  return *lib;
}

class FrameBuilderTest : public ::testing::Test {
 protected:
  GameObject& Mesh(const char* name, glm::vec3 at, const char* material = "Default",
                   PrimitiveMesh kind = PrimitiveMesh::Box, glm::vec3 size = glm::vec3(1)) {
    GameObject& go = app.CreateGameObject(name);
    go.transform().SetPosition(at);
    go.AddComponent<MeshRenderer>(kind, size, material);
    return go;
  }
  // At the origin looking along +z, 90 degrees, 0.1..50.
  Camera& Eye() {
    GameObject& go = app.CreateGameObject("Eye");
    return go.AddComponent<Camera>(90.0f, 0.1f, 50.0f);
  }
  const DrawItem* Drawn(const FrameData& f, glm::vec3 at) {
    for (const auto* list : {&f.opaque, &f.transparent})
      for (const auto& d : *list)
        if (glm::length(glm::vec3(d.model[3]) - at) < 1e-3f) return &d;
    return nullptr;
  }

  App app;
  MaterialLibrary materials = Materials();
  FrameBuilder builder{materials, RenderSettings{}};
  FrameData frame;
};

TEST_F(FrameBuilderTest, KeepsWhatTheCameraSeesAndCullsTheRest) {
  Eye();
  struct Case {
    glm::vec3 at;
    bool seen;
  } cases[] = {
      {{0, 0, 5}, true},      // straight ahead
      {{0, 0, -5}, false},    // behind
      {{0, 0, 60}, false},    // past the far plane
      {{5.4f, 0, 5}, true},   // sticking into the view from the right edge
      {{8, 0, 5}, false},     // wholly right of it
      {{0, 30, 10}, false},   // far above it
      {{0, 0, 50.3f}, true},  // reaching back over the far plane
  };
  for (const auto& c : cases) Mesh("piece", c.at);
  GameObject& hidden = Mesh("hidden", {0, 1, 5});
  hidden.SetActive(false);
  Mesh("off", {0, 2, 5}).GetComponent<MeshRenderer>()->SetEnabled(false);
  Mesh("clear", {0, 3, 5}, "Invisible");

  builder.Build(app, 1.0f, frame);
  EXPECT_EQ(frame.considered, std::size(cases));
  for (const auto& c : cases) EXPECT_EQ(Drawn(frame, c.at) != nullptr, c.seen) << c.at.x << "," << c.at.z;
  EXPECT_EQ(frame.culled, 4u);
  EXPECT_TRUE(frame.view.fromScene);
}

TEST_F(FrameBuilderTest, MaterialsGiveColourAndOrder) {
  Eye();
  Mesh("near", {0, 0, 3}, "Red");
  Mesh("far", {0, 0, 9}, "Red");
  Mesh("ghostNear", {1, 0, 4}, "Ghost");
  Mesh("ghostFar", {1, 0, 12}, "Ghost");
  Mesh("unknown", {-1, 0, 6}, "NoSuchMaterial");
  builder.Build(app, 1.0f, frame);
  ASSERT_EQ(frame.opaque.size(), 3u);
  ASSERT_EQ(frame.transparent.size(), 2u);
  // Opaque near to far (one mesh), see-through far to near so blending layers right.
  EXPECT_LT(frame.opaque[0].distance, frame.opaque[1].distance);
  EXPECT_GT(frame.transparent[0].distance, frame.transparent[1].distance);
  EXPECT_FLOAT_EQ(Drawn(frame, {0, 0, 3})->color.r, 1.0f);
  EXPECT_FLOAT_EQ(Drawn(frame, {0, 0, 3})->emission.r, 0.2f);
  EXPECT_FLOAT_EQ(Drawn(frame, {-1, 0, 6})->color.r, 0.5f);  // the default
  EXPECT_FLOAT_EQ(Drawn(frame, {1, 0, 4})->color.a, 0.35f);
}

TEST_F(FrameBuilderTest, WorldMatrixFollowsParentsAndSizeAndCentre) {
  Eye();
  GameObject& parent = app.CreateGameObject("parent");
  parent.transform().SetPosition({2, 0, 10});
  parent.transform().SetLocalScale({2, 2, 2});
  GameObject& child = Mesh("child", {0, 0, 0}, "Default", PrimitiveMesh::Box, {1, 3, 1});
  child.transform().SetParent(&parent.transform(), false);
  child.transform().SetLocalPosition({1, 0, 0});
  child.GetComponent<MeshRenderer>()->SetCenter({0, 0.5f, 0});
  builder.Build(app, 1.0f, frame);
  ASSERT_EQ(frame.opaque.size(), 1u);
  const glm::mat4& m = frame.opaque[0].model;
  // Origin: parent (2,0,10) + 2 * (1, 0, 0) + 2 * centre (0, 0.5, 0).
  EXPECT_NEAR(m[3].x, 4, 1e-4);
  EXPECT_NEAR(m[3].y, 1, 1e-4);
  EXPECT_NEAR(m[3].z, 10, 1e-4);
  EXPECT_NEAR(glm::length(glm::vec3(m[1])), 6, 1e-4);  // height 3 times scale 2
}

TEST_F(FrameBuilderTest, TheNearestLampsLightTheFrame) {
  Eye();
  auto lamp = [&](glm::vec3 at, float range) {
    GameObject& go = app.CreateGameObject("lamp");
    go.transform().SetPosition(at);
    go.AddComponent<Light>(Light::Type::Point, glm::vec3(1), range, 1.0f);
  };
  RenderSettings settings;
  settings.maxLights = 3;
  settings.fogStart = 4;  // clear view up to 4 m ahead
  FrameBuilder limited(materials, settings);
  lamp({0, 0, 30}, 5);
  lamp({0, 0, 4}, 3);
  lamp({0, 0, 12}, 5);
  lamp({0, 0, -30}, 5);  // behind, out of reach of the view
  lamp({0, 0, 20}, 0.0f);
  lamp({0.5f, 1, -1}, 6);  // the player's own, behind the eye but reaching into the view
  limited.Build(app, 1.0f, frame);
  // Nearest to where the fog begins, ahead of the eye: the lamp in front, the
  // player's own, then the next along the view.
  ASSERT_EQ(frame.lights.size(), 3u);
  EXPECT_FLOAT_EQ(frame.lights[0].position.z, 4);
  EXPECT_EQ(frame.lights[1].position, glm::vec3(0.5f, 1, -1));
  EXPECT_FLOAT_EQ(frame.lights[2].position.z, 12);
  // Nothing lights a frame but the scene's own lamps.
  for (const LightItem& l : frame.lights) EXPECT_EQ(l.color, glm::vec3(1));
}

TEST_F(FrameBuilderTest, WithoutACameraTheOverviewSeesEverything) {
  for (int i = 0; i < 10; ++i) Mesh("row", {static_cast<float>(i) * 10 - 50, 0, static_cast<float>(i) * 7});
  builder.Build(app, 16.0f / 9.0f, frame);
  EXPECT_FALSE(frame.view.fromScene);
  EXPECT_EQ(frame.culled, 0u);
  EXPECT_EQ(frame.opaque.size(), 10u);
  // No lamps in the scene, no light but the ambient.
  EXPECT_TRUE(frame.lights.empty());
}

TEST_F(FrameBuilderTest, TheDeepestEnabledCameraIsUsed) {
  Camera& a = Eye();
  Camera& b = Eye();
  b.transform().SetPosition({0, 0, 100});
  b.SetDepth(5);
  Mesh("seenByA", {0, 0, 5});
  builder.Build(app, 1.0f, frame);
  EXPECT_EQ(frame.view.position.z, 100);
  EXPECT_EQ(frame.opaque.size(), 0u);
  b.SetEnabled(false);
  builder.Build(app, 1.0f, frame);
  EXPECT_EQ(frame.view.position.z, a.transform().position().z);
  EXPECT_EQ(frame.opaque.size(), 1u);
}

TEST(MeshLibraryTest, CapsulesShareAMeshPerRatioAndKeepRoundEnds) {
  MeshLibrary lib;
  auto tall = lib.Choose(PrimitiveMesh::Capsule, {0.5f, 2.0f, 0.5f});
  auto sameRatio = lib.Choose(PrimitiveMesh::Capsule, {1.0f, 4.0f, 1.0f});
  auto other = lib.Choose(PrimitiveMesh::Capsule, {0.5f, 1.5f, 0.5f});
  EXPECT_EQ(tall.mesh, sameRatio.mesh);
  EXPECT_NE(tall.mesh, other.mesh);
  // Uniform scale on a ratio-4 mesh: the ends stay round.
  EXPECT_FLOAT_EQ(tall.scale.x, tall.scale.y);
  EXPECT_FLOAT_EQ(sameRatio.scale.x, 1.0f);
  // Every mesh's vertices lie in the unit box its scale assumes.
  for (uint32_t id = 0; id < lib.MeshCount(); ++id) {
    const MeshData& m = lib.Mesh(id);
    ASSERT_FALSE(m.indices.empty());
    float ratio = id == other.mesh ? 3.0f : (id == tall.mesh ? 4.0f : (id == 1 ? 2.0f : 1.0f));
    for (size_t v = 0; v < m.VertexCount(); ++v) {
      EXPECT_LE(std::abs(m.vertices[v * 6]), 0.5f + 1e-4f);
      EXPECT_LE(std::abs(m.vertices[v * 6 + 1]), ratio / 2 + 1e-4f);
      EXPECT_LE(std::abs(m.vertices[v * 6 + 2]), 0.5f + 1e-4f);
    }
    for (uint32_t i : m.indices) EXPECT_LT(i, m.VertexCount());
  }
}

// The engine's view is left-handed, so a face seen from outside winds
// clockwise: its right-hand normal points into the mesh, against the vertex
// normals. One mesh wound the other way draws unlit from the front.
TEST(MeshLibraryTest, EveryMeshIsWoundTheSameWayAgainstItsNormals) {
  MeshLibrary lib;
  for (uint32_t id = 0; id < lib.MeshCount(); ++id) {
    SCOPED_TRACE(id);
    const MeshData& m = lib.Mesh(id);
    auto pos = [&](uint32_t i) { return glm::vec3(m.vertices[i * 6], m.vertices[i * 6 + 1], m.vertices[i * 6 + 2]); };
    auto nor = [&](uint32_t i) {
      return glm::vec3(m.vertices[i * 6 + 3], m.vertices[i * 6 + 4], m.vertices[i * 6 + 5]);
    };
    int against = 0, along = 0;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
      uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
      glm::vec3 face = glm::cross(pos(b) - pos(a), pos(c) - pos(a));
      if (glm::length(face) < 1e-7f) continue;  // a pole's sliver
      (glm::dot(face, nor(a) + nor(b) + nor(c)) < 0 ? against : along)++;
    }
    EXPECT_GT(against, 0);
    EXPECT_EQ(along, 0);
  }
}

}  // namespace
}  // namespace doz::desktop

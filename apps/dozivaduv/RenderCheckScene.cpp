/*
 * Builds a test room entirely in code, from small helpers that each make one object: a mesh piece,
 * a lamp, a widget or a text label. BuildRenderCheckScene places the room, the primitives, the
 * walker and then the canvas. At run time CheckWalker moves its object from the input axes each
 * frame, and the camera and lantern follow as its children. The button's click handler is the
 * other moving part; it rewrites its own label.
 */
#include "apps/dozivaduv/RenderCheckScene.h"

#include <fmt/format.h>

#include "engine/App.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace doz::app {
namespace {

// Walks with "Horizontal"/"Vertical" and turns with "Mouse X" (a look delta,
// so degrees per unit, not per second).
class CheckWalker : public Component {
 public:
  void Update() override {
    Input& in = Input::Of(app());
    float dt = app().Time().deltaTime();
    Transform& t = transform();
    t.Rotate({0, in.GetAxis("Mouse X") * 2.0f, 0});
    // The turn comes first, so the step already uses this frame's heading. Speed is 3 units per
    // second for each axis at 1, and the two axes add up.
    glm::vec3 move = t.forward() * in.GetAxis("Vertical") + t.right() * in.GetAxis("Horizontal");
    t.SetPosition(t.position() + move * 3.0f * dt);
  }
};

// The size goes to the renderer and not to the transform's scale, so children hung on a piece,
// like the walker's camera, can use plain unit offsets.
GameObject& Piece(App& app, const char* name, PrimitiveMesh mesh, glm::vec3 size, const char* material,
                  glm::vec3 position, Transform* parent = nullptr) {
  GameObject& go = app.CreateGameObject(name);
  // Parented before it is placed, so the position counts from the parent, or from the room when
  // there is none.
  if (parent) go.transform().SetParent(parent, false);
  go.transform().SetLocalPosition(position);
  go.AddComponent<MeshRenderer>(mesh, size, material);
  return go;
}

void Lamp(App& app, const char* name, glm::vec3 at, glm::vec3 color, float range) {
  // The sphere and the light share one object, which shows where the light comes from.
  GameObject& lamp = Piece(app, name, PrimitiveMesh::Sphere, glm::vec3(0.25f), "Lamp", at);
  lamp.AddComponent<Light>(Light::Type::Point, color, range, 1.6f);
}

// The position is an offset from the anchor, so widgets on the right or top edge need negative
// values: anchor {1, 1} with {-200, -150} lies 200 left of and 150 below the top right corner.
GameObject& Widget(App& app, Transform& parent, const char* name, glm::vec2 anchor, glm::vec2 position,
                   glm::vec2 size) {
  GameObject& go = app.CreateGameObject(name);
  go.transform().SetParent(&parent, false);
  auto& rt = go.AddComponent<RectTransform>();
  rt.SetAnchors(anchor);
  rt.SetAnchoredPosition(position);
  rt.SetSizeDelta(size);
  return go;
}

Text& Label(App& app, Transform& parent, const char* name, const std::string& text, int size, glm::vec2 anchor,
            glm::vec2 position, glm::vec2 box) {
  auto& t = Widget(app, parent, name, anchor, position, box).AddComponent<Text>();
  t.SetText(text);
  t.SetFontSize(size);
  return t;
}

}  // namespace

void BuildRenderCheckScene(App& app, Scene&) {
  App::BuildScope build(app);
  // The room: floor, four walls, a lamp in each half.
  Piece(app, "Floor", PrimitiveMesh::Plane, {16, 0, 16}, "Floor", {0, 0, 0});
  // Pieces are placed by their centre: a wall 3 high sits at y 1.5 to stand on the floor.
  Piece(app, "WallNorth", PrimitiveMesh::Box, {16, 3, 0.3f}, "Wall", {0, 1.5f, 8});
  Piece(app, "WallSouth", PrimitiveMesh::Box, {16, 3, 0.3f}, "Wall", {0, 1.5f, -8});
  Piece(app, "WallEast", PrimitiveMesh::Box, {0.3f, 3, 16}, "Wall", {8, 1.5f, 0});
  Piece(app, "WallWest", PrimitiveMesh::Box, {0.3f, 3, 16}, "Wall", {-8, 1.5f, 0});
  Lamp(app, "LampWarm", {-3, 2.6f, 3}, {1.0f, 0.75f, 0.45f}, 9);
  Lamp(app, "LampCold", {3.5f, 2.6f, 2}, {0.5f, 0.7f, 1.0f}, 8);

  // One of each primitive in front of the walker.
  Piece(app, "Crate", PrimitiveMesh::Box, {1, 1, 1}, "Wood", {-3, 0.5f, 4});
  Piece(app, "Ball", PrimitiveMesh::Sphere, {1, 1, 1}, "Metal", {-1, 0.5f, 4});
  Piece(app, "Barrel", PrimitiveMesh::Cylinder, {0.8f, 1.2f, 0.8f}, "Metal", {1, 0.6f, 4});
  Piece(app, "Figure", PrimitiveMesh::Capsule, {0.6f, 1.8f, 0.6f}, "Skin", {3, 0.9f, 4});
  // Nearer to the walker than the row at z 4, so there are things behind it to see through it.
  Piece(app, "Ghost", PrimitiveMesh::Capsule, {0.7f, 2.0f, 0.7f}, "Ghost", {0, 1.0f, 2});

  // The walker with the camera behind and above it.
  GameObject& walker = Piece(app, "Walker", PrimitiveMesh::Capsule, {0.6f, 1.8f, 0.6f}, "Skin", {0, 0.9f, -3});
  walker.AddComponent<CheckWalker>();
  GameObject& cam = app.CreateGameObject("CheckCamera");
  cam.transform().SetParent(&walker.transform(), false);
  // With the walker's centre at {0, 0.9, -3} the camera starts at {0, 2.5, -7}, still inside the
  // south wall, whose inner face is at z -7.85.
  cam.transform().SetLocalPosition({0, 1.6f, -4});
  cam.transform().SetLocalEulerAngles({15, 0, 0});
  cam.AddComponent<Camera>(60.0f, 0.1f, 100.0f);
  // The walker's lantern goes where it goes.
  GameObject& lantern = app.CreateGameObject("Lantern");
  lantern.transform().SetParent(&walker.transform(), false);
  lantern.transform().SetLocalPosition({0.3f, 1.0f, -0.7f});
  lantern.AddComponent<Light>(Light::Type::Point, glm::vec3(1.0f, 0.86f, 0.66f), 8.0f, 1.1f);

  // A panel with one widget of each kind.
  GameObject& canvasGo = app.CreateGameObject("CheckCanvas");
  canvasGo.AddComponent<Canvas>();
  canvasGo.AddComponent<RectTransform>();
  Transform& root = canvasGo.transform();
  Label(app, root, "Title", "<b>Render check</b> <color=#E0B050>lamps, fog, meshes</color>", 40, {0.5f, 1}, {0, -50},
        {1000, 60});
  auto& barBack = Widget(app, root, "HealthBack", {0, 0}, {260, 60}, {420, 36}).AddComponent<Image>();
  barBack.SetColor({0.15f, 0.02f, 0.02f, 0.9f});
  // Same anchor, place and size as the back, which shows in the unfilled part: 0.7 of 420 fills
  // 294.
  auto& bar = Widget(app, root, "HealthBar", {0, 0}, {260, 60}, {420, 36}).AddComponent<Image>();
  bar.SetColor({0.85f, 0.1f, 0.1f, 1});
  bar.SetType(Image::Type::Filled);
  bar.SetFillAmount(0.7f);
  Widget(app, root, "Marker", {1, 0}, {-80, 80}, {80, 80}).AddComponent<Image>().SetSprite("circle");

  GameObject& button = Widget(app, root, "ClickButton", {1, 1}, {-200, -150}, {300, 80});
  button.AddComponent<Image>().SetColor({0.25f, 0.3f, 0.4f, 1});
  auto& clicks = Label(app, button.transform(), "Label", "Clicks: 0", 30, {0.5f, 0.5f}, {0, 0}, {300, 80});
  auto& btn = button.AddComponent<Button>();
  // The handler stays subscribed for good, so it holds the label by Ref and checks it on each
  // click.
  Ref<Text> clickText(&clicks);
  // Shared, because the lambda's captures are const and it could not raise a plain int copy. The
  // first click shows 1.
  auto count = std::make_shared<int>(0);
  btn.onClick.SubscribeForever([clickText, count] {
    if (Text* t = clickText.Get()) t->SetText(fmt::format("Clicks: {}", ++*count));
  });

  GameObject& slider = Widget(app, root, "Volume", {1, 1}, {-200, -260}, {300, 40});
  slider.AddComponent<Slider>().SetValue(0.5f);
  GameObject& field = Widget(app, root, "NameField", {1, 1}, {-200, -350}, {300, 60});
  field.AddComponent<Image>().SetColor({0.05f, 0.05f, 0.08f, 0.9f});
  field.AddComponent<InputField>().SetCharacterLimit(16);
}

}  // namespace doz::app

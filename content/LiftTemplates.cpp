/*
 * Turns the lift's JSON settings into checked data and that data into game objects. FromJson stops
 * at the first fault, and RegisterLiftTemplates and BuildLift both work from the LiftData it
 * fills. A part's index in the list ties the pieces together: it gives the template names, the
 * place in the socket row and the socket's task index. BuildLift checks nothing itself, so it
 * relies on the limits FromJson has enforced, and it must create its scene views in the same order
 * on every client.
 */
#include "content/LiftTemplates.h"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "content/Builders.h"
#include "content/WorldConventions.h"
#include "engine/App.h"
#include "engine/Resources.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "match/Lift.h"
#include "match/LiftControl.h"
#include "match/LiftManager.h"
#include "match/LiftSocket.h"
#include "match/LiftSocketsHolder.h"
#include "match/PickableObject.h"
#include "match/PlayerCountTrigger.h"
#include "services/BeeperSound.h"
#include "services/SoundAction.h"
#include "session/TaskManager.h"

namespace doz {

namespace {

using build::Child;
using build::SceneView;
using build::Sound;

using nlohmann::json;

// `min` applies to each of the three components, and there is no upper limit. `what` is the full
// path shown in the message, such as "config/lift: cabin.size".
Result<Vec3> Vector(const json& j, const std::string& what, float min) {
  if (!j.is_array() || j.size() != 3) return Failure(fmt::format("{} must be an array of three numbers", what));
  Vec3 v;
  for (int i = 0; i < 3; ++i) {
    // A value that is not a number becomes NAN, so the finite test below rejects wrong types and
    // bad numbers in one step.
    double x = j[i].is_number() ? j[i].get<double>() : NAN;
    if (!std::isfinite(x) || x < min) return Failure(fmt::format("{} must hold numbers of at least {}", what, min));
    v[i] = static_cast<float>(x);
  }
  return v;
}

// Only an absent key gives the fallback; a key that is present with a wrong type, null included,
// is a fault. Both limits are allowed values.
Result<float> Number(const json& section, const char* key, const std::string& where, float min, float max,
                     float fallback) {
  if (!section.contains(key)) return fallback;
  double v = section[key].is_number() ? section[key].get<double>() : NAN;
  if (!std::isfinite(v) || v < min || v > max)
    return Failure(fmt::format("{}{} must be a number from {} to {}", where, key, min, max));
  return static_cast<float>(v);
}

// An empty text is refused just like a missing one. The key is looked up first because operator[]
// on a const json must not be given an absent key.
Result<std::string> Text(const json& j, const char* key, const std::string& where) {
  if (!j.contains(key) || !j[key].is_string() || j[key].get<std::string>().empty())
    return Failure(fmt::format("{}\"{}\" must be a non-empty text", where, key));
  return j[key].get<std::string>();
}

// The match is exact and case-sensitive, so "box" is refused.
Result<PrimitiveMesh> Mesh(const std::string& name, const std::string& where) {
  if (name == "Box") return PrimitiveMesh::Box;
  if (name == "Capsule") return PrimitiveMesh::Capsule;
  if (name == "Sphere") return PrimitiveMesh::Sphere;
  if (name == "Cylinder") return PrimitiveMesh::Cylinder;
  return Failure(fmt::format("{}\"mesh\" must be Box, Capsule, Sphere or Cylinder, not \"{}\"", where, name));
}

// A scene object every client has, with the same view id everywhere (same creation order).

// A solid piece of the cabin: it rides with the cabin, so it has a body that follows its transform.
GameObject& CabinSolid(App& app, Transform& parent, std::string name, Vec3 centre, Vec3 size,
                       const std::string& material) {
  GameObject& go = Child(app, parent, std::move(name), centre);
  go.SetLayer(world::EnvironmentLayer);
  // Collider and mesh share one size, so what is seen is also what blocks.
  go.AddComponent<BoxCollider>().SetSize(size);
  auto& body = go.AddComponent<Rigidbody>();
  body.SetIsKinematic(true);
  body.SetUseGravity(false);
  go.AddComponent<MeshRenderer>(PrimitiveMesh::Box, size, material);
  return go;
}

// The part as it lies in the world. Its item name comes from the same data as the socket's
// required name in BuildLift, which is how the two correspond.
GameObject& BuildPart(App& app, const LiftPartData& d, int index) {
  GameObject& root = app.CreateGameObject(LiftPartTemplateName(index));
  root.SetTag("Item");
  root.SetLayer(world::ItemLayer);
  root.AddComponent<net::ReplicatedView>();
  auto& use = root.AddComponent<SphereCollider>();
  use.SetRadius(1.0f);
  use.SetIsTrigger(true);
  auto& part = root.AddComponent<PickableObject>();
  part.itemData.name = d.name;
  part.itemData.action = d.action;
  part.itemData.icon = d.icon;
  // Only the name is stored, so the look template has to be registered under the same index.
  part.itemData.carryingObjectTemplate = LiftPartLookTemplateName(index);
  // The sounds sit on the part itself: its children hide while it is carried.
  part._pickSound = &Sound(root, "sfx/pick");
  part._dropSound = &Sound(root, "sfx/drop");
  GameObject& model = Child(app, root.transform(), "Model");
  model.AddComponent<MeshRenderer>(d.mesh, d.size, d.material);
  GameObject& marker = Child(app, root.transform(), "WorldMarker", Vec3(0, 1.1f, 0));
  marker.AddComponent<MeshRenderer>(PrimitiveMesh::Sphere, Vec3(0.18f), "Marker");
  part._worldCanvas = &marker;
  return root;
}

// Has the part's mesh, size and material but no view, collider or item, so it is for display only.
GameObject& BuildPartLook(App& app, const LiftPartData& d, int index) {
  GameObject& go = app.CreateGameObject(LiftPartLookTemplateName(index));
  go.AddComponent<MeshRenderer>(d.mesh, d.size, d.material);
  return go;
}

}  // namespace

// Indices start at 0. Registration, the manager's list and the carried look all get their names
// from these two functions, so a change of format here stays consistent.
std::string LiftPartTemplateName(int index) { return fmt::format("LiftPart_{}", index); }
std::string LiftPartLookTemplateName(int index) { return fmt::format("LiftPartLook_{}", index); }

// "cabin", "button" and "sockets" may be absent and then keep the struct's defaults; "parts" is
// required. Keys not read here are ignored.
Result<LiftData> LiftData::FromJson(const json& j, std::string_view file) {
  if (!j.is_object()) return Failure(fmt::format("{}: must be a JSON object", file));
  LiftData d;
  std::string where = fmt::format("{}: ", file);
  if (j.contains("cabin")) {
    const json& c = j["cabin"];
    if (!c.is_object()) return Failure(where + "\"cabin\" must be an object");
    std::string at = where + "cabin.";
    if (c.contains("size")) {
      auto size = Vector(c["size"], at + "size", 2.0f);
      if (!size) return Failure(size.Error());
      d.cabinSize = *size;
    }
    auto wall = Number(c, "wall", at, 0.02f, 0.5f, d.wall);
    auto doorWidth = Number(c, "doorWidth", at, 1.0f, 10.0f, d.doorWidth);
    auto doorHeight = Number(c, "doorHeight", at, 1.9f, 10.0f, d.doorHeight);
    if (!wall) return Failure(wall.Error());
    if (!doorWidth) return Failure(doorWidth.Error());
    if (!doorHeight) return Failure(doorHeight.Error());
    d.wall = *wall, d.doorWidth = *doorWidth, d.doorHeight = *doorHeight;
    // The doorway must fit between the side walls and under the roof, an exact fit included. With
    // a wall of 0.1, a cabin 4 wide allows a door up to 3.8, but one 2 wide allows only 1.8, so a
    // small cabin must also set a doorWidth below the default 2.4.
    if (d.doorWidth > d.cabinSize.x - 2 * d.wall || d.doorHeight > d.cabinSize.y - d.wall)
      return Failure(where + "the cabin's door must fit in its front wall");
  }
  if (j.contains("button")) {
    // The low minimum lets coordinates be negative, as cabin space has its origin in the middle of
    // the floor. The button does not follow the cabin's size: its default x of 1.5 is 0.4 short of
    // the inner wall face of a cabin 4 wide.
    auto button = Vector(j["button"], where + "button", -100.0f);
    if (!button) return Failure(button.Error());
    d.button = *button;
  }
  if (j.contains("sockets")) {
    const json& s = j["sockets"];
    if (!s.is_object()) return Failure(where + "\"sockets\" must be an object");
    auto distance = Number(s, "distance", where + "sockets.", 0.5f, 20.0f, d.socketDistance);
    auto spacing = Number(s, "spacing", where + "sockets.", 0.5f, 10.0f, d.socketSpacing);
    if (!distance) return Failure(distance.Error());
    if (!spacing) return Failure(spacing.Error());
    d.socketDistance = *distance, d.socketSpacing = *spacing;
  }
  // The order of the tests matters: the key must exist before it is indexed, and be an array
  // before its size means anything.
  if (!j.contains("parts") || !j["parts"].is_array() || j["parts"].empty() ||
      j["parts"].size() > static_cast<size_t>(MatchTasks::MaxLiftParts))
    return Failure(fmt::format("{}\"parts\" must list 1 to {} lift parts", where, MatchTasks::MaxLiftParts));
  for (size_t i = 0; i < j["parts"].size(); ++i) {
    const json& p = j["parts"][i];
    std::string at = fmt::format("{}parts[{}]: ", where, i);
    if (!p.is_object()) return Failure(at + "must be an object");
    LiftPartData part;
    auto name = Text(p, "name", at);
    auto action = Text(p, "action", at);
    auto icon = Text(p, "icon", at);
    auto mesh = Text(p, "mesh", at);
    auto material = Text(p, "material", at);
    // Reports the first bad field in this order. The results may be dereferenced only after this
    // loop.
    for (const Result<std::string>* r : {&name, &action, &icon, &mesh, &material})
      if (!*r) return Failure(r->Error());
    auto kind = Mesh(*mesh, at);
    if (!kind) return Failure(kind.Error());
    if (!p.contains("size")) return Failure(at + "\"size\" is missing");
    auto size = Vector(p["size"], at + "size", 0.02f);
    if (!size) return Failure(size.Error());
    // The name is what a socket asks for, so two parts with one name could not be told apart.
    for (const LiftPartData& other : d.parts)
      if (other.name == *name) return Failure(fmt::format("{}the name \"{}\" is taken by another part", at, *name));
    part.name = *name, part.action = *action, part.icon = *icon, part.mesh = *kind, part.size = *size;
    part.material = *material;
    d.parts.push_back(std::move(part));
  }
  return d;
}

// A missing file and malformed JSON give the same message; faults in the content come from
// FromJson, prefixed with `name`.
Result<LiftData> LiftData::Load(const Resources& resources, std::string_view name) {
  auto json = resources.LoadJson(name);
  if (!json) return Failure(fmt::format("{}: missing or not valid JSON", name));
  return FromJson(*json, name);
}

Result<void> RegisterLiftTemplates(App& app) {
  auto data = LiftData::Load(app.Resources());
  if (!data) return Failure(data.Error());
  for (size_t i = 0; i < data->parts.size(); ++i) {
    int index = static_cast<int>(i);
    // Copied so the lambdas can capture it by value: they run after this function has returned and
    // `data` is gone.
    LiftPartData part = data->parts[i];
    app.Templates().Register(LiftPartTemplateName(index),
                             [part, index](App& a) -> GameObject& { return BuildPart(a, part, index); });
    app.Templates().Register(LiftPartLookTemplateName(index),
                             [part, index](App& a) -> GameObject& { return BuildPartLook(a, part, index); });
  }
  return Success();
}

// `d` should hold the same parts as the registered templates, because the manager is given only
// template names derived from the indices.
GameObject& BuildLift(App& app, const LiftData& d) {
  auto& manager = app.CreateGameObject("LiftManager").AddComponent<LiftManager>();
  for (size_t i = 0; i < d.parts.size(); ++i) manager.liftPartTemplates.push_back(LiftPartTemplateName(int(i)));
  app.CreateGameObject("LiftSockets").AddComponent<LiftSocketsHolder>();

  // The lift stands at the origin until the start room is known (LiftManager::PlaceLift).
  GameObject& root = app.CreateGameObject("Lift");
  // An extra SceneView call before this one, or between the later ones, would shift the ids that
  // follow, and so would a different number of parts on one client.
  SceneView(app, root);
  auto& lift = root.AddComponent<Lift>();
  Transform& r = root.transform();

  // The carrier is what moves at the end: its forward axis points up, so the
  // cabin rises out of the maze; the cabin under it is turned back upright.
  GameObject& carrier = Child(app, r, "Carrier");
  // This turn and the cabin's opposite one cancel out, so at rest cabin coordinates line up with
  // the root's. The sockets and the cut-scene camera hang from the root instead, so they do not
  // move with the carrier.
  carrier.transform().SetLocalRotation(Rotation::Euler(-90, 0, 0));
  lift._rb = &carrier.transform();
  GameObject& cabinObject = Child(app, carrier.transform(), "Cabin");
  cabinObject.transform().SetLocalRotation(Rotation::Euler(90, 0, 0));
  Transform& cabin = cabinObject.transform();

  // In cabin space: the floor's top at y = 0, the door in the front wall at +z.
  const float w = d.cabinSize.x, h = d.cabinSize.y, depth = d.cabinSize.z, t = d.wall;
  CabinSolid(app, cabin, "Floor", {0, -t / 2, 0}, {w, t, depth}, "LiftCabin");
  CabinSolid(app, cabin, "Roof", {0, h + t / 2, 0}, {w, t, depth}, "LiftCabin");
  // The walls lie inside the footprint: with a depth of 4 and a wall of 0.1, the back wall spans z
  // = -2 to -1.9.
  CabinSolid(app, cabin, "Back", {0, h / 2, -depth / 2 + t / 2}, {w, h, t}, "LiftCabin");
  CabinSolid(app, cabin, "Left", {-w / 2 + t / 2, h / 2, 0}, {t, h, depth}, "LiftCabin");
  CabinSolid(app, cabin, "Right", {w / 2 - t / 2, h / 2, 0}, {t, h, depth}, "LiftCabin");
  // `side` is the width of wall left on each side of the door, `front` the middle of the front
  // wall. The defaults give 0.8 and 1.95, so the left piece spans x = -2 to -1.2, where the
  // doorway begins.
  const float side = (w - d.doorWidth) / 2, front = depth / 2 - t / 2;
  CabinSolid(app, cabin, "FrontLeft", {-w / 2 + side / 2, h / 2, front}, {side, h, t}, "LiftCabin");
  CabinSolid(app, cabin, "FrontRight", {w / 2 - side / 2, h / 2, front}, {side, h, t}, "LiftCabin");
  // Fills the gap above the door: with the defaults it is 0.6 high, centred at 2.7, from the
  // door's top at 2.4 to the roof at 3.
  CabinSolid(app, cabin, "Lintel", {0, d.doorHeight + (h - d.doorHeight) / 2, front},
             {d.doorWidth, h - d.doorHeight, t}, "LiftCabin");
  // Each leaf's pivot is its outer edge: shrinking its x scale opens the doorway from the middle.
  for (int s : {-1, 1}) {
    // The pivot is one wall thickness ahead of the front wall's middle, so the leaves sit against
    // its outer face and not inside it.
    GameObject& pivot =
        Child(app, cabin, s < 0 ? "DoorLeafLeft" : "DoorLeafRight", {s * d.doorWidth / 2, 0, front + t});
    // The offset points from the pivot back to the middle. For the left leaf, -1.2 + 0.6 puts its
    // centre at -0.6, so it spans -1.2 to 0 and meets the right leaf at x = 0.
    CabinSolid(app, pivot.transform(), "Leaf", {-s * d.doorWidth / 4, d.doorHeight / 2, 0},
               {d.doorWidth / 2, d.doorHeight, t}, "LiftDoor");
    lift._liftDoors.emplace_back(&pivot.transform());
  }
  GameObject& lamp = Child(app, cabin, "Lamp", {0, h - 0.05f, 0});
  lamp.AddComponent<MeshRenderer>(PrimitiveMesh::Box, Vec3(0.6f, 0.05f, 0.6f), "Lamp");
  lamp.AddComponent<Light>(Light::Type::Point, glm::vec3(0.9f, 0.95f, 1.0f), 5.0f, 1.0f);
  GameObject& inside = Child(app, cabin, "CabinVolume", {0, h / 2, 0});
  inside.SetLayer(world::IgnoreRaycastLayer);
  auto& volume = inside.AddComponent<BoxCollider>();
  volume.SetIsTrigger(true);
  // Keeps 0.1 clear of each inner wall face and 0.2 of floor and roof, so a body pressed against
  // the outside does not touch it. The default cabin gets 3.6 x 2.6 x 3.6.
  volume.SetSize({w - 2 * t - 0.2f, h - 0.4f, depth - 2 * t - 0.2f});
  lift._counterTrigger = &inside.AddComponent<PlayerCountTrigger>();

  lift._doorsSound = &Sound(root, "sfx/lift_doors");
  lift._buttonSound = &Sound(root, "sfx/lift_button");
  lift._liftLoopSound = &Sound(root, "sfx/lift_loop");
  lift._loopStop = &Sound(root, "sfx/lift_stop");
  auto& beeper = root.AddComponent<BeeperSound>();
  beeper.SetSounds(&Sound(root, "sfx/tick"), &Sound(root, "sfx/beep"));
  lift._beeper = &beeper;

  // The call button on the cabin's inside wall.
  GameObject& buttonObject = Child(app, cabin, "LiftButton", d.button);
  buttonObject.SetLayer(world::IgnoreRaycastLayer);
  SceneView(app, buttonObject);
  auto& reach = buttonObject.AddComponent<SphereCollider>();
  reach.SetRadius(0.9f);
  reach.SetIsTrigger(true);
  auto& button = buttonObject.AddComponent<LiftControl>();
  button.data.name = "interactLift";
  button.data.action = "interactCallLift";
  GameObject& knob = Child(app, buttonObject.transform(), "Button");
  knob.AddComponent<MeshRenderer>(PrimitiveMesh::Box, Vec3(0.16f, 0.16f, 0.06f), "LiftButton");
  button._buttonView = &knob.transform();
  GameObject& buttonMarker = Child(app, buttonObject.transform(), "Marker", {0, 0.4f, 0});
  buttonMarker.AddComponent<MeshRenderer>(PrimitiveMesh::Sphere, Vec3(0.15f), "Marker");
  button.markerUI = &buttonMarker;
  // The lift and its button point at each other, so the links are made once both exist.
  button._lift = &lift;
  lift._liftControl = &button;

  // The sockets in a row in front of the cabin, one per part, in part order.
  for (size_t i = 0; i < d.parts.size(); ++i) {
    // Centres the row on the cabin: with a spacing of 2, three parts stand at x = -2, 0 and 2, and
    // two at -1 and 1. The subtraction is unsigned, but the loop body runs only when there is at
    // least one part.
    float x = (static_cast<float>(i) - static_cast<float>(d.parts.size() - 1) / 2) * d.socketSpacing;
    GameObject& s = Child(app, r, fmt::format("Socket_{}", i), {x, 0, depth / 2 + d.socketDistance});
    s.SetLayer(world::IgnoreRaycastLayer);
    SceneView(app, s);
    auto& use = s.AddComponent<SphereCollider>();
    use.SetRadius(1.0f);
    use.SetIsTrigger(true);
    auto& socket = s.AddComponent<LiftSocket>();
    // Must equal the name BuildPart gives part i.
    socket.requiredItemData.name = d.parts[i].name;
    socket.requiredItemData.icon = d.parts[i].icon;
    socket.data.name = d.parts[i].name;
    socket.data.action = "interactSetPart";
    socket.taskIndex = static_cast<int32_t>(i);
    socket._placeItemSound = &Sound(s, "sfx/place_item");
    GameObject& stand = Child(app, s.transform(), "Stand", {0, 0.45f, 0});
    // The socket itself is only a trigger; the stand is its solid part. At 0.9 high and centred at
    // 0.45, it rests on y = 0.
    stand.SetLayer(world::EnvironmentLayer);
    stand.AddComponent<BoxCollider>().SetSize(Vec3(0.6f, 0.9f, 0.6f));
    auto& standBody = stand.AddComponent<Rigidbody>();
    standBody.SetIsKinematic(true);
    standBody.SetUseGravity(false);
    socket._viewModelRend = &stand.AddComponent<MeshRenderer>(PrimitiveMesh::Box, Vec3(0.6f, 0.9f, 0.6f), "LiftSocket");
    GameObject& emptyView = Child(app, s.transform(), "EmptyPartView", {0, 1.0f, 0});
    emptyView.AddComponent<MeshRenderer>(d.parts[i].mesh, d.parts[i].size, "SocketEmpty");
    socket.placeholderView = &emptyView;  // the part's outline, shown while the socket is empty
    GameObject& set = Child(app, s.transform(), "ItemView", {0, 1.0f, 0});
    // Same mesh, size and place as the outline and only another material, so the part appears
    // exactly where the outline was. It starts inactive because the socket starts empty.
    set.AddComponent<MeshRenderer>(d.parts[i].mesh, d.parts[i].size, d.parts[i].material);
    set.SetActive(false);
    socket.itemView = &set;
    GameObject& requirement = Child(app, s.transform(), "Requirement", {0, 1.7f, 0});
    requirement.AddComponent<MeshRenderer>(PrimitiveMesh::Sphere, Vec3(0.15f), "Marker");
    socket.requirementUI = &requirement;
  }

  // The camera of the final cut-scene looks at the cabin's front from above.
  Vec3 eye(0, h + 3, depth / 2 + 8);
  GameObject& cam = Child(app, r, "FinalCutsceneCamera", eye);
  cam.transform().SetLocalRotation(Rotation::LookRotation(glm::normalize(Vec3(0, h / 2, 0) - eye)));
  cam.AddComponent<Camera>().SetDepth(10);
  // Stays off until something activates it through the lift's pointer.
  cam.SetActive(false);
  lift._finalCutsceneCamera = &cam;
  return root;
}

}  // namespace doz

#pragma once
// The lift of the start room and its parts, built from "config/lift":
//
//   "cabin":   {"size": [w, h, d], "wall": t, "doorWidth": m, "doorHeight": m}
//   "button":  [x, y, z]  the call button inside the cabin (cabin space)
//   "sockets": {"distance": m, "spacing": m}  the row of sockets in front of the cabin
//   "parts":   [{"name", "action", "icon", "mesh", "size": [x, y, z], "material"}, ...]
//              one per lift part the maze can hold, in socket order
//
// Part i is the template "LiftPart_i" (a PickableObject the master creates in
// a room), and "LiftPartLook_i" is the copy in the carrier's hands. The lift
// itself is part of the match scene: BuildLift makes the lift manager, the
// sockets' holder and the lift with its cabin, doors, button and sockets; the
// lift, its button and each socket take scene view ids in that order, the
// same on every client.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/Result.h"
#include "common/Types.h"
#include "engine/render/MeshRenderer.h"

namespace doz {

class App;
class GameObject;
class Resources;

struct LiftPartData {
  std::string name;
  std::string action;
  std::string icon;
  PrimitiveMesh mesh = PrimitiveMesh::Box;
  Vec3 size{0.4f};
  std::string material;
};

struct LiftData {
  Vec3 cabinSize{4, 3, 4};
  float wall = 0.1f;
  float doorWidth = 2.4f;
  float doorHeight = 2.4f;
  Vec3 button{1.5f, 1.2f, -1.5f};
  float socketDistance = 3.4f;
  float socketSpacing = 2.0f;
  std::vector<LiftPartData> parts;

  static Result<LiftData> FromJson(const nlohmann::json& json, std::string_view file);
  static Result<LiftData> Load(const Resources& resources, std::string_view name = "config/lift");
};

std::string LiftPartTemplateName(int index);
std::string LiftPartLookTemplateName(int index);

// Registers the parts' templates; a fault in the data names the file (nothing is registered then).
Result<void> RegisterLiftTemplates(App& app);

// The lift's scene objects (the match scene's builder calls it); the lift root.
GameObject& BuildLift(App& app, const LiftData& data);

}  // namespace doz

/*
 * Builds the two pick-ups out of primitive meshes and registers a template for each. Both
 * templates run the same builder, which makes a root with the networked view, the trigger and the
 * BoostItem, a "Model" child for the visible part and an inactive "Particles" child. The item
 * holds pointers to both children, so they must stay in its hierarchy.
 */
#include "content/ItemTemplates.h"

#include "content/WorldConventions.h"
#include "engine/App.h"
#include "engine/net/ReplicatedView.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "match/BoostItem.h"
#include "maze/RoomObject.h"

namespace doz {

namespace {

struct Piece {
  PrimitiveMesh mesh;
  Vec3 size, at;
  const char* material;
};

GameObject& BuildPickup(App& app, const char* name, const char* tag, std::initializer_list<Piece> look,
                        glm::vec3 glow) {
  GameObject& root = app.CreateGameObject(name);
  root.SetTag(tag);
  root.SetLayer(world::ItemLayer);
  root.AddComponent<net::ReplicatedView>();
  // The trigger is centred on the root and reaches past every piece: the key's shaft, the longest,
  // ends at z = 0.29.
  auto& reach = root.AddComponent<SphereCollider>();
  reach.SetRadius(0.45f);
  reach.SetIsTrigger(true);
  auto& item = root.AddComponent<BoostItem>();
  GameObject& model = app.CreateGameObject("Model");
  // The pieces and the light hang under this one child, so switching it off hides them together
  // while the root and its view stay active.
  model.transform().SetParent(&root.transform(), false);
  for (const Piece& p : look) {
    GameObject& piece = app.CreateGameObject("Piece");
    piece.transform().SetParent(&model.transform(), false);
    piece.transform().SetLocalPosition(p.at);
    piece.AddComponent<MeshRenderer>(p.mesh, p.size, p.material);
  }
  model.AddComponent<Light>(Light::Type::Point, glow, 1.5f, 0.6f);
  item._model = &model;
  // The sparkle left behind when it is taken.
  GameObject& particles = app.CreateGameObject("Particles");
  particles.transform().SetParent(&root.transform(), false);
  particles.AddComponent<MeshRenderer>(PrimitiveMesh::Sphere, Vec3(0.6f), "Boost_Glow");
  particles.SetActive(false);
  item._particles = &particles;
  return root;
}

}  // namespace

void RegisterItemTemplates(App& app) {
  app.Templates().Register(RoomObject::KeyTemplateName, [](App& a) -> GameObject& {
    // The shaft runs from z = 0.07 to 0.29, so it overlaps the round head, whose edge is at 0.09.
    return BuildPickup(a, RoomObject::KeyTemplateName, KeyTag,
                       {{PrimitiveMesh::Cylinder, Vec3(0.18f, 0.03f, 0.18f), Vec3(0, 0.1f, 0), "Key"},
                        {PrimitiveMesh::Box, Vec3(0.04f, 0.03f, 0.22f), Vec3(0, 0.1f, 0.18f), "Key"},
                        {PrimitiveMesh::Box, Vec3(0.06f, 0.03f, 0.04f), Vec3(0.04f, 0.1f, 0.26f), "Key"}},
                       glm::vec3(1.0f, 0.85f, 0.3f));
  });
  app.Templates().Register(RoomObject::FirstAidKitTemplateName, [](App& a) -> GameObject& {
    // The case's top is at 0.255 and the cross bars span 0.25 to 0.27, so the cross stands out of
    // the lid.
    return BuildPickup(a, RoomObject::FirstAidKitTemplateName, FirstAidKitTag,
                       {{PrimitiveMesh::Box, Vec3(0.4f, 0.25f, 0.3f), Vec3(0, 0.13f, 0), "FirstAidKit"},
                        {PrimitiveMesh::Box, Vec3(0.22f, 0.02f, 0.06f), Vec3(0, 0.26f, 0), "FirstAidCross"},
                        {PrimitiveMesh::Box, Vec3(0.06f, 0.02f, 0.22f), Vec3(0, 0.26f, 0), "FirstAidCross"}},
                       glm::vec3(1.0f, 0.3f, 0.3f));
  });
}

}  // namespace doz

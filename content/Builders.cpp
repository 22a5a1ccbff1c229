/*
 * Wraps the steps of making a template's objects in single calls: create an object, hang it under
 * a parent in local space, then give it a layer, a primitive or a sound. Child is the base, to
 * which Piece adds the parent's layer and MeshChild a renderer. Piece reads that layer at the
 * moment it runs, so a root needs its layer set before its pieces are built.
 */
#include "content/Builders.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioClip.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "services/SoundAction.h"

namespace doz::build {

GameObject& Child(App& app, Transform& parent, std::string name, Vec3 local) {
  GameObject& go = app.CreateGameObject(std::move(name));
  go.transform().SetParent(&parent, false);
  go.transform().SetLocalPosition(local);
  return go;
}

GameObject& Piece(App& app, Transform& parent, std::string name, Vec3 local) {
  GameObject& go = Child(app, parent, std::move(name), local);
  go.SetLayer(parent.gameObject().layer());
  return go;
}

GameObject& MeshChild(App& app, Transform& parent, std::string name, PrimitiveMesh mesh, Vec3 size,
                      std::string material, Vec3 local) {
  GameObject& go = Child(app, parent, std::move(name), local);
  Mesh(go, mesh, size, std::move(material));
  return go;
}

MeshRenderer& Mesh(GameObject& go, PrimitiveMesh mesh, Vec3 size, std::string material, Vec3 center) {
  auto& r = go.AddComponent<MeshRenderer>(mesh, size, std::move(material));
  r.SetCenter(center);
  return r;
}

SoundAction& Sound(GameObject& go, const char* clip) {
  auto& s = go.AddComponent<SoundAction>();
  s.SetClips({AudioClip::Make(clip, 0.5f)});
  return s;
}

SoundAction& RandomSounds(App& app, Transform& parent, const char* name, const std::vector<std::string>& clips,
                          float volume) {
  GameObject& go = Piece(app, parent, name);
  auto& action = go.AddComponent<SoundAction>();
  std::vector<AudioClipRef> refs;
  for (const auto& c : clips) refs.push_back(AudioClip::Make(c, volume));
  action.SetClips(std::move(refs));
  action.SetPlayType(SoundPlayType::PlayRandom);
  return action;
}

net::ReplicatedView& SceneView(App& app, GameObject& go) {
  auto& view = go.AddComponent<net::ReplicatedView>();
  // Each call uses up the next id of the room service. An extra, skipped or reordered call on one
  // client shifts the ids after it there, and they stop matching the other clients.
  view.SetSceneViewId(net::RoomService::Of(app).NextSceneViewId());
  return view;
}

}  // namespace doz::build

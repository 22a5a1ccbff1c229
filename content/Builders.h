#pragma once
// The small builders every template uses: children, looks, sounds and scene
// views. Children are placed in their parent's space. The pieces of a
// character (Piece) take the character's layer; any other child starts on the
// default layer and its builder sets the layer it needs.
#include <string>
#include <vector>

#include "common/Types.h"
#include "engine/render/MeshRenderer.h"

namespace doz {

class App;
class GameObject;
class SoundAction;
class Transform;

namespace net {
class ReplicatedView;
}

namespace build {

// A named child at a local position, on the default layer.
GameObject& Child(App& app, Transform& parent, std::string name, Vec3 local = Vec3(0));
// A named child at a local position, on its parent's layer.
GameObject& Piece(App& app, Transform& parent, std::string name, Vec3 local = Vec3(0));
// A named child at a local position, on the default layer, drawn as a primitive.
GameObject& MeshChild(App& app, Transform& parent, std::string name, PrimitiveMesh mesh, Vec3 size,
                      std::string material, Vec3 local = Vec3(0));
// A visible primitive on the object, centred at `center` in its space.
MeshRenderer& Mesh(GameObject& go, PrimitiveMesh mesh, Vec3 size, std::string material, Vec3 center = Vec3(0));
// One clip on the object, at half volume.
SoundAction& Sound(GameObject& go, const char* clip);
// A child (a Piece) that plays one of the clips at random, each at `volume`.
SoundAction& RandomSounds(App& app, Transform& parent, const char* name, const std::vector<std::string>& clips,
                          float volume);
// A scene object every client has, with the same view id everywhere (same
// creation order on every client).
net::ReplicatedView& SceneView(App& app, GameObject& go);

}  // namespace build
}  // namespace doz

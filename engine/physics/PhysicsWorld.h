#pragma once
// The physics world of one scene, on Bullet. Created on first use for the
// active scene (kept in Scene::Services()) and stepped once per fixed step on
// App::Hooks().physicsStep, after FixedUpdate; trigger enter and leave calls
// are delivered right after the step.
//
// Trigger rules: a pair is a trigger volume and any collider other than a
// static box, on layers that collide. A pair ends when either side is
// disabled, deactivated or destroyed; its leave call is delivered on the next
// fixed step to the side that is still active (the side that went away gets
// none, and none goes to anyone whose partner was destroyed outright).
// Enabling again inside a volume gives a fresh enter.
//
// Colliders of objects kept across a scene load join the new scene's world
// once it is loaded.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/physics/Layers.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/ShapeTouch.h"
#include "engine/physics/StaticGrid.h"

class btRigidBody;

namespace doz {

class App;
class Collider;
class CharacterController;
class CharacterJoint;
class Rigidbody;
class Transform;

class PhysicsWorld {
 public:
  explicit PhysicsWorld(App& app);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world of the app's active scene (or of the app while no scene is loaded).
  static PhysicsWorld& Of(App& app);

  glm::vec3 gravity() const { return _gravity; }
  void SetGravity(glm::vec3 g);
  bool queriesHitTriggers() const { return _queriesHitTriggers; }
  void SetQueriesHitTriggers(bool v) { _queriesHitTriggers = v; }

  static constexpr float Infinity = std::numeric_limits<float>::infinity();

  // First collider along the ray. direction need not be unit length.
  bool Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit* hit = nullptr, float maxDistance = Infinity,
               uint32_t layerMask = DefaultRaycastLayers,
               QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // First collider met by a sphere swept along the ray.
  bool SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, RaycastHit* hit = nullptr,
                  float maxDistance = Infinity, uint32_t layerMask = DefaultRaycastLayers,
                  QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // Every collider touching the sphere (each once).
  std::vector<Collider*> OverlapSphere(glm::vec3 position, float radius, uint32_t layerMask = DefaultRaycastLayers,
                                       QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  bool CheckSphere(glm::vec3 position, float radius, uint32_t layerMask = DefaultRaycastLayers,
                   QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

  // Moving colliders follow their Transforms at every step; queries between
  // steps see them where the last step left them. This brings them up to date
  // now (after teleporting something and querying in the same frame).
  void SyncTransforms();

  // One step of dt seconds: follow moving colliders, simulate bodies, write
  // them back, then deliver trigger calls. The hook calls it; tests may too.
  void Step(float dt);

  size_t ColliderCount() const;
  size_t StaticBoxCount() const { return _grid.Count(); }

  // The world's record of one registered collider (internal).
  struct Entry;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class CharacterController;
  friend class CharacterJoint;
  friend struct PhysicsCarryOver;
  struct Impl;
  struct Pair {
    Ref<Collider> a, b;  // a has the lower id
    std::pair<uint64_t, uint64_t> key;
  };

  // The Bullet body of a Rigidbody's collider, null while it has none.
  btRigidBody* BodyOf(const Collider& c, const Rigidbody& rb) const;
  void Add(Collider& c);
  // Joints are made anew whenever a body they hold was made anew (a body is
  // rebuilt on every kinematic switch); AddJoint also refreshes a joint.
  void AddJoint(CharacterJoint& j);
  void RemoveJoint(CharacterJoint& j);
  void DropConstraints();
  void MakeConstraints();
  void Remove(Collider& c);
  void SyncEntry(Entry& e);
  void UpdateTriggers();
  bool WantsTrigger(const Entry& x, const Entry& y) const;
  // Whether a trigger pair touches, where a closed form can tell.
  Touch Classify(const Entry& a, const Entry& b) const;
  bool SeesTriggers(QueryTriggerInteraction q) const;
  // Capsule sweep and depenetration of a character.
  uint32_t MoveCharacter(CharacterController& cc, glm::vec3 motion);

  App& _app;
  std::unique_ptr<Impl> _impl;
  std::vector<std::unique_ptr<Entry>> _entries;  // by slot; null where free
  std::vector<int> _freeSlots;
  std::vector<int> _moving;     // slots of colliders that follow their Transform each step
  std::vector<int> _syncSlots;  // SyncTransforms' copy of _moving, kept to spare an allocation per step
  // Step's body poses to write back, kept for the same reason.
  struct PoseWrite {
    int depth;
    Transform* t;
    glm::vec3 p;
    glm::quat r;
  };
  std::vector<PoseWrite> _poseWrites;
  StaticGrid _grid;
  std::vector<Pair> _pairs;
  // Whether the trigger pairs of the last step touched, by the poses of their
  // sides (pose numbers are never reused, so a match means nothing moved).
  struct TouchMemo {
    uint64_t a, b;
    bool touching;
    bool operator<(const TouchMemo& o) const { return a != o.a ? a < o.a : b < o.b; }
  };
  std::vector<TouchMemo> _touchMemo, _touchMemoNext;
  uint64_t _poses = 0;  // the last pose number handed out
  std::vector<Ref<CharacterJoint>> _joints;
  bool _jointsDirty = false;  // trigger pairs inside each other after the last step
  glm::vec3 _gravity{0, -9.81f, 0};
  bool _queriesHitTriggers = true;
  Subscription _stepHook;
};

// Class-wide queries on the running client's active scene, as game code calls them.
namespace Physics {
bool Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit* hit = nullptr,
             float maxDistance = PhysicsWorld::Infinity, uint32_t layerMask = DefaultRaycastLayers,
             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
bool SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, RaycastHit* hit = nullptr,
                float maxDistance = PhysicsWorld::Infinity, uint32_t layerMask = DefaultRaycastLayers,
                QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
std::vector<Collider*> OverlapSphere(glm::vec3 position, float radius, uint32_t layerMask = DefaultRaycastLayers,
                                     QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
bool CheckSphere(glm::vec3 position, float radius, uint32_t layerMask = DefaultRaycastLayers,
                 QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
}  // namespace Physics

}  // namespace doz

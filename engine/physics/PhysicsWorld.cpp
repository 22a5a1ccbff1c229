/*
 * Runs simulation, triggers, queries and character moves on one Bullet world. Each registered
 * collider gets an Entry that ties it to its Bullet object; static boxes also go into a grid for
 * ray casts, and the rest into a list of moving slots. A fixed step copies transforms into Bullet,
 * rebuilds joints if needed, simulates, writes body poses back and then reports trigger changes.
 * The queries and the character mover work on the same registrations. Colliders and joints that
 * outlive their world are handed to the next one.
 */
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/ShapeTouch.h"

namespace doz {
namespace {

btVector3 Bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
glm::vec3 Glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
// Bullet takes w last and Quat takes it first, so the two conversions reorder the parts.
btQuaternion Bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Quat Glm(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// Bullet's queries want finite ends.
constexpr float kFarCap = 10000.0f;

}  // namespace

// Pairs the broadphase keeps: the layers' rule, and a static box only with a
// body that physics moves. Everything else meets a wall through the queries
// (sweeps, overlaps) and never through a pair; triggers ignore static boxes.
// In a maze of walls this keeps the pair list to the few pairs that matter.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Contacts the step works out: only where a body that physics moves meets
// something solid. Triggers are told apart by the world itself, and a
// contact between two things nothing pushes would go unused.
struct ContactDispatcher : btCollisionDispatcher {
  using btCollisionDispatcher::btCollisionDispatcher;
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
    if (!a->hasContactResponse() || !b->hasContactResponse()) return false;
    return btCollisionDispatcher::needsCollision(a, b);
  }
};

// The world is declared after the config, dispatcher, broadphase and solver it is built on, so it
// is destroyed before them. The constraints would outlast it, which is why the destructor of
// PhysicsWorld drops them first.
struct PhysicsWorld::Impl {
  std::vector<std::unique_ptr<btTypedConstraint>> constraints;
  btDefaultCollisionConfiguration config;
  ContactDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter pairFilter;
};

// One registered collider. Bullet's user pointer and the grid's owner field hold its address, so
// it lives behind a unique_ptr and stays put when the slot vector grows. The shape is declared
// before the object that points to it, and so is destroyed after it.
struct PhysicsWorld::Entry {
  Collider* collider = nullptr;
  Ref<Collider> ref;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;
  Rigidbody* body = nullptr;  // set when a Rigidbody on the same object drives this collider
  glm::vec3 scaledCenter{0};  // the centre offset in the object's scaled frame
  int gridId = -1;            // a static box of the fast path
  uint32_t syncedStamp = 0;   // the Transform's world stamp when the pose was last taken from it
  bool synced = false;        // a first step has taken the pose (and the bounds with their margin)
  uint64_t pose = 0;          // names the pose Bullet holds; new whenever it is set (see TouchMemo)
  int layer = 0;
  bool trigger = false;
  bool character = false;
  bool IsStatic() const { return gridId >= 0; }
  bool IsDynamicBody() const { return body && !body->isKinematic(); }
  // The cast holds because Add makes a btRigidBody exactly when `body` is set.
  btRigidBody* Rigid() const { return body ? static_cast<btRigidBody*>(object.get()) : nullptr; }
};

namespace {

PhysicsWorld::Entry* EntryOf(const btCollisionObject* o) {
  return o ? static_cast<PhysicsWorld::Entry*>(o->getUserPointer()) : nullptr;
}
PhysicsWorld::Entry* EntryOf(const btBroadphaseProxy* p) {
  return p ? EntryOf(static_cast<const btCollisionObject*>(p->m_clientObject)) : nullptr;
}

}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  // Each side's layer bit must be in the other side's mask.
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
      !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  const PhysicsWorld::Entry* a = EntryOf(p0);
  const PhysicsWorld::Entry* b = EntryOf(p1);
  if (!a || !b) return true;
  // A static box is paired with a non-kinematic body and nothing else, so a kinematic door in a
  // wall makes no pair.
  if (a->IsStatic()) return b->IsDynamicBody();
  if (b->IsStatic()) return a->IsDynamicBody();
  return true;
}

namespace {

// Query filter shared by the sweep and overlap callbacks.
struct QueryFilter {
  uint32_t mask = AllLayers;
  bool triggers = true;
  bool Accepts(const PhysicsWorld::Entry* e) const {
    return e && (mask & LayerMask::Of(e->layer)) && (triggers || !e->trigger);
  }
};

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const btVector3& from, const btVector3& to) : ClosestConvexResultCallback(from, to) {}
  std::function<bool(const PhysicsWorld::Entry*)> accept;
  btVector3 direction{0, 0, 0};
  // When set, a hit whose normal does not point against the motion is left out. Moving along (1,
  // 0, 0), a wall normal of (-1, 0, 0) gives -1 and counts, while a floor normal of (0, 1, 0)
  // gives 0 and is skipped, so a walk along the floor is not stopped by it.
  bool skipDeparting = false;
  // Takes the place of Bullet's group and mask test, so `accept` alone decides. It must be set
  // before the sweep, as calling an empty std::function throws.
  bool needsCollision(btBroadphaseProxy* proxy) const override { return accept(EntryOf(proxy)); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // A mover touching a wall it walks away from must not stick to it.
    if (skipDeparting && n.dot(direction) >= 0) return m_closestHitFraction;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

struct ContactCallback : btCollisionWorld::ContactResultCallback {
  std::function<bool(const PhysicsWorld::Entry*)> accept;
  std::function<void(btManifoldPoint&, const btCollisionObject* self, const btCollisionObject* other, bool selfIsA)>
      onContact;
  const btCollisionObject* self = nullptr;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return o != self && accept(EntryOf(proxy));
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    // A positive distance means the shapes are still apart, so just touching or overlapping points
    // are passed on.
    if (cp.getDistance() > 0) return 0;
    // The tested object can come as either side of the pair; the receiver needs to know which to
    // give the normal its sign.
    bool selfIsA = a->getCollisionObject() == self;
    onContact(cp, self, selfIsA ? b->getCollisionObject() : a->getCollisionObject(), selfIsA);
    return 0;
  }
};

}  // namespace

// Colliders and joints of objects that outlive their scene's world (objects
// kept across scene loads, or made before the first scene): they join the
// next scene's world once it is loaded, instead of dropping out of physics.
struct PhysicsCarryOver {
  explicit PhysicsCarryOver(App& app) {
    _loaded = app.Scenes().sceneLoaded.Subscribe([&app, this](Scene&) {
      // A world made before any scene gives its survivors up to the scene's.
      if (app.Services().Find<PhysicsWorld>()) app.Services().Remove<PhysicsWorld>();
      // Taken after the removal above, since the destructor of that world adds its survivors to
      // these same lists.
      auto colliders = std::move(this->colliders);
      auto joints = std::move(this->joints);
      // A collider disabled by now is left out; OnEnable registers it when it comes back.
      for (auto& r : colliders)
        if (Collider* c = r.Get(); c && c->isActiveAndEnabled()) PhysicsWorld::Of(app).Add(*c);
      for (auto& r : joints)
        if (CharacterJoint* j = r.Get(); j && j->isActiveAndEnabled()) PhysicsWorld::Of(app).AddJoint(*j);
    });
  }
  std::vector<Ref<Collider>> colliders;
  std::vector<Ref<CharacterJoint>> joints;
  Subscription _loaded;
};

PhysicsWorld::PhysicsWorld(App& app) : _app(app), _impl(std::make_unique<Impl>()) {
  // Bullet keeps just the pointer, so the filter is stored in Impl next to the world.
  _impl->world.getPairCache()->setOverlapFilterCallback(&_impl->pairFilter);
  _impl->world.setGravity(Bt(_gravity));
  // Static and sleeping movers get their bounds updated by hand when they move.
  _impl->world.setForceUpdateAllAabbs(false);
  _stepHook = app.Hooks().physicsStep.Subscribe([this] { Step(_app.Time().fixedDeltaTime()); });
}

PhysicsWorld::~PhysicsWorld() {
  // Constraints refer to bodies, so they go before the loop below takes those bodies out.
  DropConstraints();
  // Anything still here survives the world (objects are destroyed before it
  // otherwise): hand it to the next scene's world.
  PhysicsCarryOver* carry = nullptr;
  // Makes the carry-over service on the first survivor, so a world that ends empty leaves none
  // behind.
  auto carryOver = [&]() -> PhysicsCarryOver& {
    if (!carry) carry = &_app.Services().GetOrEmplace<PhysicsCarryOver>(_app);
    return *carry;
  };
  for (auto& e : _entries)
    if (e) {
      _impl->world.removeCollisionObject(e->object.get());
      if (e->collider) {
        // Without this the collider's destructor or OnDisable would call into a world that is
        // gone.
        e->collider->_world = nullptr;
        e->collider->_slot = -1;
        if (!e->collider->IsDestroyed()) carryOver().colliders.push_back(e->ref);
      }
    }
  for (auto& j : _joints)
    if (j) carryOver().joints.push_back(j);
  _entries.clear();
}

// Gives the active scene's world, or the App's while no scene is active, and makes it on first
// use. The answer can change with the scene, so a registered collider remembers its own world in
// _world.
PhysicsWorld& PhysicsWorld::Of(App& app) {
  Scene* scene = app.Scenes().ActiveScene();
  Slots& slots = scene ? scene->Services() : app.Services();
  return slots.GetOrEmplace<PhysicsWorld>(app);
}

void PhysicsWorld::SetGravity(glm::vec3 g) {
  _gravity = g;
  _impl->world.setGravity(Bt(g));
}

// Freed slots stay in the vector as null entries: ten slots with three of them free make seven
// colliders.
size_t PhysicsWorld::ColliderCount() const { return _entries.size() - _freeSlots.size(); }

// ------------------------------------------------------------ registration

void PhysicsWorld::Add(Collider& c) {
  // Already registered, here or in another world. To register again, Remove must come first, as in
  // Rebuild.
  if (c._world) return;
  Transform& t = c.transform();
  auto e = std::make_unique<Entry>();
  e->collider = &c;
  e->ref = Ref<Collider>(&c);
  glm::vec3 scale = t.lossyScale();
  e->shape = c.MakeShape(scale);
  // Scaled but not rotated, so that Step can work back from Bullet's centre to the object's
  // position with the rotation of the moment.
  e->scaledCenter = c.center() * scale;
  e->layer = c.gameObject().layer();
  e->trigger = c.isTrigger();
  e->character = dynamic_cast<CharacterController*>(&c) != nullptr;
  Rigidbody* rb = c.GetComponent<Rigidbody>();
  // A trigger or a character is not driven by a Rigidbody on its object; it stays a plain
  // collision object.
  if (rb && rb->enabled() && !e->character && !e->trigger) e->body = rb;

  int group = static_cast<int>(LayerMask::Of(e->layer));
  int mask = static_cast<int>(PhysicsLayers::Of(_app).CollisionMask(e->layer));
  btTransform xf(Bt(t.rotation()), Bt(c.WorldCenter()));

  glm::vec3 bmin, bmax;
  if (e->body) {
    // Bullet takes zero mass to mean that forces do not move the body. The lower limit keeps a
    // non-kinematic body with mass 0 from becoming static.
    float mass = e->body->isKinematic() ? 0.0f : std::max(e->body->mass(), 0.0001f);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) e->shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, e->shape.get(), inertia);
    info.m_startWorldTransform = xf;
    auto body = std::make_unique<btRigidBody>(info);
    if (e->body->isKinematic()) {
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      // Keeps Bullet from putting the body to sleep while its Transform still moves it.
      body->setActivationState(DISABLE_DEACTIVATION);
    }
    e->object = std::move(body);
  } else {
    e->object = std::make_unique<btCollisionObject>();
    e->object->setCollisionShape(e->shape.get());
    e->object->setWorldTransform(xf);
    // A box tilted by 30 degrees gives no static bounds and joins the moving list, even if it
    // stands still. StaticBounds comes last, so bmin and bmax are filled whenever this is true.
    bool isStatic = !e->trigger && !e->character && !c.GetComponentInParent<Rigidbody>() && c.StaticBounds(bmin, bmax);
    e->object->setCollisionFlags(isStatic ? btCollisionObject::CF_STATIC_OBJECT
                                          : btCollisionObject::CF_KINEMATIC_OBJECT);
    // Bullet's own bounds update passes over sleeping objects; SyncEntry and MoveCharacter do it
    // by hand.
    e->object->setActivationState(ISLAND_SLEEPING);
    if (isStatic) e->gridId = _grid.Add({bmin, bmax, LayerMask::Of(e->layer), e.get()});
  }
  if (e->trigger)
    e->object->setCollisionFlags(e->object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  e->object->setUserPointer(e.get());
  // A fresh number, so no remembered trigger result can match the new registration.
  e->pose = ++_poses;

  int slot;
  // Freed slots are used again, so the other colliders keep their index and the vector grows just
  // when none is free.
  if (!_freeSlots.empty()) {
    slot = _freeSlots.back();
    _freeSlots.pop_back();
  } else {
    slot = static_cast<int>(_entries.size());
    _entries.emplace_back();
  }
  Entry& ref = *e;
  _entries[static_cast<size_t>(slot)] = std::move(e);
  if (auto* body = ref.Rigid()) {
    // The Bullet body is new, so joints that hold this object need new constraints; the next step
    // makes them.
    _jointsDirty = true;
    _impl->world.addRigidBody(body, group, mask);
    // Comes after addRigidBody, which gives the body the world's gravity. The flag also keeps a
    // later SetGravity from bringing it back.
    if (!ref.body->useGravity()) {
      body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body->setGravity(btVector3(0, 0, 0));
    }
    if (!ref.body->isKinematic()) {
      // Takes up the motion that Remove stored, so a rebuild in flight does not stop the body.
      body->setLinearVelocity(Bt(ref.body->_pendingVelocity));
      body->setAngularVelocity(Bt(ref.body->_pendingAngular));
    }
  } else {
    _impl->world.addCollisionObject(ref.object.get(), group, mask);
  }
  // Static boxes stay out of this list: their pose is not synced, and ray casts find them in the
  // grid.
  if (!ref.IsStatic()) _moving.push_back(slot);
  c._world = this;
  c._slot = slot;
}

// Null unless the collider is registered here and driven by this very Rigidbody. A trigger on the
// same object has no driven body and gives null too.
btRigidBody* PhysicsWorld::BodyOf(const Collider& c, const Rigidbody& rb) const {
  if (c._world != this || c._slot < 0) return nullptr;
  const Entry* e = _entries[static_cast<size_t>(c._slot)].get();
  return e && e->body == &rb ? e->Rigid() : nullptr;
}

void PhysicsWorld::Remove(Collider& c) {
  if (c._world != this || c._slot < 0) return;
  int slot = c._slot;
  auto& e = _entries[static_cast<size_t>(slot)];
  if (e->body && e->Rigid()) {
    // Keep the motion for when the body comes back (a kinematic switch rebuilds it).
    e->body->_pendingVelocity = Glm(e->Rigid()->getLinearVelocity());
    e->body->_pendingAngular = Glm(e->Rigid()->getAngularVelocity());
  }
  if (auto* body = e->Rigid()) {
    // No constraint may outlive a body it holds.
    DropConstraints();
    _impl->world.removeRigidBody(body);
  } else
    _impl->world.removeCollisionObject(e->object.get());
  if (e->gridId >= 0) _grid.Remove(e->gridId);
  // The Bullet world and the grid hold pointers to the entry, so it is destroyed after both have
  // let go.
  e.reset();
  _freeSlots.push_back(slot);
  std::erase(_moving, slot);
  c._world = nullptr;
  c._slot = -1;
}

// ------------------------------------------------------------ stepping

void PhysicsWorld::SyncEntry(Entry& e) {
  Collider& c = *e.collider;
  if (c.gameObject().layer() != e.layer) {
    // Layer changed: its collision filter changes too, so register again.
    c.Rebuild();
    // Rebuild has destroyed `e` and registered a new entry with the present pose, so nothing may
    // touch `e` from here on.
    return;
  }
  Transform& t = c.transform();
  // Most movers stand still most of the time (doors, pick-ups, room
  // volumes): their pose and bounds stand.
  if (e.synced && t.worldStamp() == e.syncedStamp) return;
  btTransform xf(Bt(t.rotation()), Bt(c.WorldCenter()));
  e.syncedStamp = t.worldStamp();
  e.synced = true;
  // The new number makes UpdateTriggers test this collider's pairs again.
  e.pose = ++_poses;
  e.object->setWorldTransform(xf);
  if (auto* rb = e.Rigid()) rb->setInterpolationWorldTransform(xf);
  _impl->world.updateSingleAabb(e.object.get());
}

void PhysicsWorld::SyncTransforms() {
  // Copy: a layer change re-registers and reorders the list.
  _syncSlots.assign(_moving.begin(), _moving.end());
  for (int slot : _syncSlots) {
    Entry* e = _entries[static_cast<size_t>(slot)].get();
    // Bodies that physics moves are left out: for them Bullet holds the pose, and Step writes it
    // to the Transform.
    if (e && !e->IsDynamicBody()) SyncEntry(*e);
  }
}

void PhysicsWorld::AddJoint(CharacterJoint& j) {
  Ref<CharacterJoint> r(&j);
  // The list holds a joint once, but constraints are dropped even for one already in it; that is
  // how a changed anchor or body takes effect.
  if (std::find(_joints.begin(), _joints.end(), r) == _joints.end()) _joints.push_back(r);
  DropConstraints();
}

void PhysicsWorld::RemoveJoint(CharacterJoint& j) {
  std::erase_if(_joints, [&](const Ref<CharacterJoint>& r) { return !r || r.Get() == &j; });
  DropConstraints();
}

void PhysicsWorld::DropConstraints() {
  // The Bullet world holds plain pointers, so each constraint is taken out before clear() destroys
  // it.
  for (auto& c : _impl->constraints) _impl->world.removeConstraint(c.get());
  _impl->constraints.clear();
  _jointsDirty = true;
}

void PhysicsWorld::MakeConstraints() {
  _jointsDirty = false;
  // Dead references go first, because the loop dereferences each one without a check.
  std::erase_if(_joints, [](const Ref<CharacterJoint>& r) { return !r; });
  for (auto& r : _joints) {
    CharacterJoint& j = *r;
    Rigidbody* self = j.GetComponent<Rigidbody>();
    Rigidbody* other = j.connectedBody();
    Collider* selfCollider = j.GetComponent<Collider>();
    Collider* otherCollider = other ? other->GetComponent<Collider>() : nullptr;
    // A joint whose parts are not ready is passed over. When its body is registered later, Add
    // sets _jointsDirty and the joint gets another try.
    if (!j.isActiveAndEnabled() || !self || !other || !selfCollider || !otherCollider) continue;
    btRigidBody* a = BodyOf(*selfCollider, *self);
    btRigidBody* b = BodyOf(*otherCollider, *other);
    if (!a || !b) continue;
    // Both pivots from the anchor's world position, so the joint holds the pose it starts in.
    glm::vec3 world = j.transform().TransformPoint(j.anchor());
    btVector3 pw = Bt(world);
    // The inverse pose turns the world point into the body's own frame. An unrotated body at (0,
    // 2, 0) with the anchor at (0, 1.5, 0) gets the pivot (0, -0.5, 0).
    btVector3 pa = a->getWorldTransform().inverse() * pw;
    btVector3 pb = b->getWorldTransform().inverse() * pw;
    auto c = std::make_unique<btPoint2PointConstraint>(*a, *b, pa, pb);
    // `true` turns off collision between the two linked bodies, whose shapes may overlap at the
    // joint.
    _impl->world.addConstraint(c.get(), true);
    _impl->constraints.push_back(std::move(c));
  }
}

void PhysicsWorld::Step(float dt) {
  // Comes before the joints, since MakeConstraints measures its pivots against the poses Bullet
  // holds.
  SyncTransforms();
  if (_jointsDirty) MakeConstraints();
  // With zero substeps Bullet advances once by exactly dt and does not divide the time itself.
  if (dt > 0) _impl->world.stepSimulation(dt, 0);
  // Parents first: a ragdoll's bones are each other's children, and setting a
  // parent's pose after its child would carry the child off its own pose.
  std::vector<PoseWrite>& poses = _poseWrites;
  poses.clear();
  for (int slot : _moving) {
    Entry* e = _entries[static_cast<size_t>(slot)].get();
    if (!e || !e->IsDynamicBody()) continue;
    // A body that physics moves counts as moved on each step, so its trigger pairs are tested
    // afresh.
    e->pose = ++_poses;
    const btTransform& xf = e->object->getWorldTransform();
    Quat rot = Glm(xf.getRotation());
    Transform& t = e->collider->transform();
    int depth = 0;
    for (Transform* p = t.parent(); p; p = p->parent()) ++depth;
    // Takes the centre offset off again. With Bullet's centre at (0, 3, 0), an offset of (0, 1, 0)
    // and a turn of 90 degrees about z, the turned offset is (-1, 0, 0) and the object goes to (1,
    // 3, 0).
    poses.push_back({depth, &t, Glm(xf.getOrigin()) - rot * e->scaledCenter, rot});
  }
  std::stable_sort(poses.begin(), poses.end(),
                   [](const PoseWrite& a, const PoseWrite& b) { return a.depth < b.depth; });
  for (auto& pose : poses) pose.t->SetPositionAndRotation(pose.p, pose.r);
  // Runs after the poses are written back, so handlers see the transforms of this step.
  UpdateTriggers();
}

bool PhysicsWorld::WantsTrigger(const Entry& x, const Entry& y) const {
  if (!x.trigger && !y.trigger) return false;
  if (x.IsStatic() || y.IsStatic()) return false;
  return PhysicsLayers::Of(_app).Collides(x.layer, y.layer);
}

namespace {

// The index fills the high half, so keys sort by index first and generation second: index 2,
// generation 5 gives 0x0000000200000005.
uint64_t KeyOf(ObjectId id) { return (static_cast<uint64_t>(id.index) << 32) | id.generation; }

// Calls the listeners on the collider's own object, then those on the object of the Rigidbody
// found among its parents. The address check keeps listeners from being called twice when both are
// the same object.
void Deliver(Collider& self, Collider& other, bool enter) {
  auto call = [&](GameObject& go) {
    // Copy: a handler may add or remove components.
    std::vector<Ref<Component>> targets;
    for (auto& comp : go.components())
      if (dynamic_cast<TriggerListener*>(comp.get())) targets.emplace_back(comp.get());
    for (auto& r : targets) {
      Component* comp = r.Get();
      // An earlier handler in this loop may have destroyed or disabled this component.
      if (!comp || !comp->isActiveAndEnabled()) continue;
      auto* l = dynamic_cast<TriggerListener*>(comp);
      if (enter)
        l->OnTriggerEnter(other);
      else
        l->OnTriggerExit(other);
    }
  };
  call(self.gameObject());
  if (Rigidbody* rb = self.GetComponentInParent<Rigidbody>(); rb && &rb->gameObject() != &self.gameObject())
    call(rb->gameObject());
}

}  // namespace

// A quick test tried before Bullet's narrow phase. If either shape has no Solid form, or the
// result falls too close to call, the answer is Unsure and the caller asks Bullet.
Touch PhysicsWorld::Classify(const Entry& a, const Entry& b) const {
  Solid sa, sb;
  float band = 0.01f;
  if (!SolidOf(*a.object, sa, band) || !SolidOf(*b.object, sb, band)) return Touch::Unsure;
  return ClassifyTouch(sa, sb, band);
}

// Finds the trigger pairs that touch now, compares them with the last step's _pairs and reports
// the difference. The calls are gathered first and go out at the end, so a handler that adds or
// removes colliders does not disturb the loops over Bullet's pair list.
void PhysicsWorld::UpdateTriggers() {
  std::vector<Pair> now;
  btOverlappingPairCache* cache = _impl->world.getPairCache();
  btBroadphasePairArray& arr = cache->getOverlappingPairArray();
  // Filled from this step's pairs alone and then swapped in, so results for pairs the broadphase
  // has dropped do not pile up.
  std::vector<TouchMemo>& memo = _touchMemoNext;
  memo.clear();
  for (int i = 0; i < arr.size(); ++i) {
    Entry* a = EntryOf(arr[i].m_pProxy0);
    Entry* b = EntryOf(arr[i].m_pProxy1);
    if (!a || !b || !WantsTrigger(*a, *b)) continue;
    // Two poses that were tested before touch as they did then: the narrow
    // phase runs only for pairs where a side has moved since.
    TouchMemo key{a->pose, b->pose, false};
    // Pose numbers come from one counter, so two of them name both the colliders and where they
    // stood. The binary search relies on the sort done at the end of the previous update.
    auto known = std::lower_bound(_touchMemo.begin(), _touchMemo.end(), key);
    bool touching = false;
    if (known != _touchMemo.end() && known->a == key.a && known->b == key.b) {
      touching = known->touching;
    } else if (Touch t = Classify(*a, *b); t != Touch::Unsure) {
      touching = t == Touch::Touching;
    } else {
      ContactCallback cb;
      cb.accept = [](const Entry*) { return true; };
      cb.onContact = [&](btManifoldPoint&, const btCollisionObject*, const btCollisionObject*, bool) {
        touching = true;
      };
      cb.self = a->object.get();
      _impl->world.contactPairTest(a->object.get(), b->object.get(), cb);
    }
    memo.push_back({key.a, key.b, touching});
    if (touching) {
      // Each pair once, lower id first: the calls go out in the colliders'
      // order, whatever order the broadphase keeps its pairs in.
      uint64_t ka = KeyOf(a->ref.Id()), kb = KeyOf(b->ref.Id());
      if (ka < kb)
        now.push_back({a->ref, b->ref, {ka, kb}});
      else
        now.push_back({b->ref, a->ref, {kb, ka}});
    }
  }
  std::sort(memo.begin(), memo.end());
  _touchMemo.swap(memo);
  auto byKey = [](const Pair& x, const Pair& y) { return x.key < y.key; };
  std::sort(now.begin(), now.end(), byKey);

  struct Call {
    Ref<Collider> self, other;
    bool enter;
  };
  // If A-B and B-C touched last step and B-C and C-D touch now, A and B each get an exit call, C
  // and D each get an enter call, and B-C gets none.
  std::vector<Call> calls;
  // Both lists are in key order: the pairs that ended, then the new ones.
  for (const Pair& p : _pairs)
    if (!std::binary_search(now.begin(), now.end(), p, byKey)) {
      calls.push_back({p.a, p.b, false});
      calls.push_back({p.b, p.a, false});
    }
  for (const Pair& p : now)
    if (!std::binary_search(_pairs.begin(), _pairs.end(), p, byKey)) {
      calls.push_back({p.a, p.b, true});
      calls.push_back({p.b, p.a, true});
    }
  _pairs = std::move(now);
  for (auto& call : calls) {
    // Looked up for each call, since a handler called earlier may have destroyed either side.
    Collider* self = call.self.Get();
    Collider* other = call.other.Get();
    if (!self || !other) continue;
    // A side that went away (disabled, deactivated) hears nothing.
    if (self->_world != this) continue;
    // `other` may have left the world already: the collider that stays still hears the exit of one
    // that was disabled.
    Deliver(*self, *other, call.enter);
  }
}

// ------------------------------------------------------------ queries

bool PhysicsWorld::SeesTriggers(QueryTriggerInteraction q) const {
  // UseGlobal follows the world's own switch; Collide overrides it.
  return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && _queriesHitTriggers);
}

bool PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit* hit, float maxDistance,
                           uint32_t layerMask, QueryTriggerInteraction q) {
  float len = glm::length(direction);
  // Written as a negated comparison, so a NaN distance is refused as well. A direction shorter
  // than 1e-8 is refused because it cannot be normalized.
  if (len < 1e-8f || !(maxDistance > 0)) return false;
  glm::vec3 dir = direction / len;
  // An infinite distance becomes 10000 here.
  float best = std::min(maxDistance, kFarCap);
  QueryFilter filter{layerMask, SeesTriggers(q)};
  RaycastHit result;
  bool found = false;

  StaticGrid::Hit g;
  // The grid goes first: a hit there shortens `best`, so the loop below tests a shorter ray. The
  // trigger setting plays no part, as Add puts no trigger in the grid.
  if (_grid.Raycast(origin, dir, best, layerMask, g)) {
    auto* e = static_cast<Entry*>(_grid.Get(g.box).owner);
    best = g.distance;
    result = {e->collider, origin + dir * g.distance, g.normal, g.distance};
    found = true;
  }

  // Everything that is not a static box: a short list, culled by bounds first.
  btVector3 from = Bt(origin);
  for (int slot : _moving) {
    Entry* e = _entries[static_cast<size_t>(slot)].get();
    if (!filter.Accepts(e)) continue;
    // Worked out again for each collider, so that the ray ends at the nearest hit so far.
    btVector3 to = Bt(origin + dir * best);
    // The bounds the broadphase keeps (updated whenever the collider moves).
    const btBroadphaseProxy* proxy = e->object->getBroadphaseHandle();
    if (!proxy) continue;
    const btVector3& bmin = proxy->m_aabbMin;
    const btVector3& bmax = proxy->m_aabbMax;
    btScalar param = 1;
    btVector3 normal;
    if (!btRayAabb(from, to, bmin, bmax, param, normal)) {
      // Starts inside the bounds: btRayAabb says no, the shape test decides.
      bool inside = from.x() >= bmin.x() && from.x() <= bmax.x() && from.y() >= bmin.y() && from.y() <= bmax.y() &&
                    from.z() >= bmin.z() && from.z() <= bmax.z();
      if (!inside) continue;
    }
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), e->object.get(),
                                    e->object->getCollisionShape(), e->object->getWorldTransform(), cb);
    if (!cb.hasHit()) continue;
    // The fraction is a share of the shortened ray: 0.25 with `best` at 8 is a distance of 2.
    float d = cb.m_closestHitFraction * best;
    if (d < best) {
      best = d;
      result = {e->collider, Glm(cb.m_hitPointWorld), glm::normalize(Glm(cb.m_hitNormalWorld)), d};
      found = true;
    }
  }
  if (found && hit) *hit = result;
  return found;
}

bool PhysicsWorld::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, RaycastHit* hit, float maxDistance,
                              uint32_t layerMask, QueryTriggerInteraction q) {
  float len = glm::length(direction);
  if (len < 1e-8f || !(maxDistance > 0) || !(radius > 0)) return false;
  glm::vec3 dir = direction / len;
  float dist = std::min(maxDistance, kFarCap);
  btSphereShape sphere(radius);
  btVector3 from = Bt(origin), to = Bt(origin + dir * dist);
  SweepCallback cb(from, to);
  QueryFilter filter{layerMask, SeesTriggers(q)};
  cb.accept = [&](const Entry* e) { return filter.Accepts(e); };
  // Sweeps the whole Bullet world. Static boxes are found here too, since Add registers them with
  // Bullet as well as with the grid.
  _impl->world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                               btTransform(btQuaternion::getIdentity(), to), cb);
  if (!cb.hasHit()) return false;
  if (hit) {
    // Not null, because `accept` turns away objects without an entry.
    Entry* e = EntryOf(cb.m_hitCollisionObject);
    *hit = {e->collider, Glm(cb.m_hitPointWorld), glm::normalize(Glm(cb.m_hitNormalWorld)),
            cb.m_closestHitFraction * dist};
  }
  return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(glm::vec3 position, float radius, uint32_t layerMask,
                                                   QueryTriggerInteraction q) {
  std::vector<Collider*> out;
  if (!(radius > 0)) return out;
  btSphereShape sphere(radius);
  // The probe lives on the stack and is not added to the world; contactTest just borrows it.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(position)));
  ContactCallback cb;
  QueryFilter filter{layerMask, SeesTriggers(q)};
  cb.self = &probe;
  cb.accept = [&](const Entry* e) { return filter.Accepts(e); };
  cb.onContact = [&](btManifoldPoint&, const btCollisionObject*, const btCollisionObject* other, bool) {
    Collider* c = EntryOf(other)->collider;
    // One collider can report several contact points, but is listed once.
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  };
  _impl->world.contactTest(&probe, cb);
  return out;
}

bool PhysicsWorld::CheckSphere(glm::vec3 position, float radius, uint32_t layerMask, QueryTriggerInteraction q) {
  return !OverlapSphere(position, radius, layerMask, q).empty();
}

// ------------------------------------------------------------ the character mover

uint32_t PhysicsWorld::MoveCharacter(CharacterController& cc, glm::vec3 motion) {
  // Moves in two stages: a sweep that slides what is left of the motion along each surface hit,
  // then a push out of overlaps. The Transform is written once at the end, and the Bullet object
  // and the controller's results follow it.
  if (cc._world != this || cc._slot < 0) return 0;
  Entry& self = *_entries[static_cast<size_t>(cc._slot)];
  // The cast holds because the controller's MakeShape returns a capsule, which is convex.
  auto* shape = static_cast<btConvexShape*>(self.shape.get());
  const PhysicsLayers& layers = PhysicsLayers::Of(_app);
  auto blocks = [&](const Entry* o) {
    if (!o || o == &self || o->trigger || !layers.Collides(self.layer, o->layer)) return false;
    // Kinematic bodies count here too, so a mover with detectCollisions off also passes through
    // those.
    bool otherIsBody = o->body || o->character;
    if (otherIsBody && !cc.detectCollisions()) return false;
    if (o->character && !static_cast<CharacterController*>(o->collider)->detectCollisions()) return false;
    return true;
  };
  Transform& t = cc.transform();
  glm::vec3 start = cc.WorldCenter();
  glm::vec3 pos = start;
  glm::vec3 remaining = motion;
  // A limit of 45 degrees gives 0.707. Ground tilted by 30 degrees has a normal y of 0.866 and
  // counts as below; at 60 degrees it is 0.5 and counts as a side.
  float cosLimit = std::cos(cc.slopeLimit() * Mathf::Deg2Rad);
  float skin = cc.skinWidth();
  uint32_t flags = 0;
  btQuaternion upright = Bt(t.rotation());
  // Five rounds are the limit, for corners where each slide meets another surface; motion left
  // after the last is dropped.
  for (int i = 0; i < 5; ++i) {
    float len = glm::length(remaining);
    if (len < 1e-6f) break;
    glm::vec3 dir = remaining / len;
    btVector3 from = Bt(pos), to = Bt(pos + remaining);
    SweepCallback cb(from, to);
    cb.accept = blocks;
    cb.direction = Bt(dir);
    cb.skipDeparting = true;
    _impl->world.convexSweepTest(shape, btTransform(upright, from), btTransform(upright, to), cb);
    if (!cb.hasHit()) {
      pos += remaining;
      break;
    }
    glm::vec3 n = glm::normalize(Glm(cb.m_hitNormalWorld));
    // Stops a skin width short, so the next sweep starts clear of the surface. A hit at 0.5 of
    // length 1 with skin 0.02 gives 0.48, and the lower limit keeps a very near hit from moving
    // the capsule backward.
    float travel = std::max(0.0f, cb.m_closestHitFraction * len - skin);
    pos += dir * travel;
    if (n.y >= cosLimit)
      flags |= CollidedBelow;
    else if (n.y <= -cosLimit)
      flags |= CollidedAbove;
    else
      flags |= CollidedSides;
    glm::vec3 rest = remaining * (1.0f - travel / len);
    // Takes out the part that runs into the surface: a rest of (1, -1, 0) on a floor with normal
    // (0, 1, 0) leaves (1, 0, 0).
    remaining = rest - n * glm::dot(rest, n);
  }

  // Push out of anything the capsule ended up inside (a body that moved into it).
  for (int i = 0; i < 3; ++i) {
    // contactTest reads the pose from the object, so each round first puts it at the position
    // being tried.
    self.object->setWorldTransform(btTransform(upright, Bt(pos)));
    glm::vec3 push(0);
    ContactCallback cb;
    cb.self = self.object.get();
    cb.accept = blocks;
    cb.onContact = [&](btManifoldPoint& cp, const btCollisionObject*, const btCollisionObject*, bool selfIsA) {
      // Bullet's normal points from B toward A, so it is turned round when the capsule is B.
      glm::vec3 n = Glm(cp.m_normalWorldOnB) * (selfIsA ? 1.0f : -1.0f);
      float depth = -cp.getDistance();
      // Adds just what `push` still lacks along this normal. Depths of 0.1 and 0.15 against one
      // wall push by 0.15 in total, not 0.25.
      if (depth > glm::dot(push, n)) push += n * (depth - glm::dot(push, n));
    };
    _impl->world.contactTest(self.object.get(), cb);
    if (glm::length(push) < 1e-5f) break;
    pos += push;
  }

  // `pos` is the centre of the capsule, not the object's origin, so the difference is added.
  t.SetPosition(t.position() + (pos - start));
  self.object->setWorldTransform(btTransform(upright, Bt(pos)));
  // Marks the capsule as moved, so its trigger pairs are tested again on the next step.
  self.pose = ++_poses;
  // The object sleeps in Bullet, so its bounds are updated here; ray casts cull by them before the
  // next step.
  _impl->world.updateSingleAabb(self.object.get());
  float dt = _app.Time().deltaTime();
  // Measured from the way really covered, push included, so a capsule held still by a wall has
  // velocity zero. A frame time of zero gives zero instead of a division.
  cc._velocity = dt > 0 ? (pos - start) / dt : glm::vec3(0);
  cc._flags = flags;
  cc._isGrounded = (flags & CollidedBelow) != 0;
  return flags;
}

// ------------------------------------------------------------ class-wide queries

namespace Physics {
// These functions look up the world of the running App at the time of the call, so game code needs
// no world at hand and follows a change of scene.
bool Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit* hit, float maxDistance, uint32_t layerMask,
             QueryTriggerInteraction q) {
  return PhysicsWorld::Of(App::Current()).Raycast(origin, direction, hit, maxDistance, layerMask, q);
}
bool SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, RaycastHit* hit, float maxDistance,
                uint32_t layerMask, QueryTriggerInteraction q) {
  return PhysicsWorld::Of(App::Current()).SphereCast(origin, radius, direction, hit, maxDistance, layerMask, q);
}
std::vector<Collider*> OverlapSphere(glm::vec3 position, float radius, uint32_t layerMask, QueryTriggerInteraction q) {
  return PhysicsWorld::Of(App::Current()).OverlapSphere(position, radius, layerMask, q);
}
bool CheckSphere(glm::vec3 position, float radius, uint32_t layerMask, QueryTriggerInteraction q) {
  return PhysicsWorld::Of(App::Current()).CheckSphere(position, radius, layerMask, q);
}
}  // namespace Physics

}  // namespace doz

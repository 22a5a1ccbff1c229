/*
 * Assembles the zombie from its tuning and registers it as a template. RegisterZombieTemplates
 * sets up the layers, loads and checks the tuning, then stores a factory that calls BuildZombie.
 * BuildZombie puts networking, navigation, animation, senses, attack and ragdoll under one root
 * and wires them with pointers into that same object. Parameter names hold the parts together: the
 * animator bindings, the replicated stream and AnimatorController have to spell them alike.
 */
#include "content/ZombieTemplate.h"

#include <algorithm>
#include <memory>

#include "content/Builders.h"
#include "content/WorldConventions.h"
#include "enemies/EnemyPorts.h"
#include "enemies/EnemyTuning.h"
#include "enemies/Zombie.h"
#include "enemies/ZombieAmbientSound.h"
#include "enemies/ZombieAttackController.h"
#include "enemies/ZombieLookController.h"
#include "enemies/ZombieMovementController.h"
#include "enemies/ZombieStateController.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/anim/Animator.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/net/AnimatorStream.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/TransformStream.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "maze/Generator2D.h"
#include "maze/RoomObject.h"
#include "player/AnimatorController.h"
#include "player/AttackTrigger.h"
#include "player/Health.h"
#include "player/RagdollController.h"
#include "services/SoundAction.h"

namespace doz {

namespace {

using build::Piece;
using build::RandomSounds;

// The posts of the built maze: a room's zombie spawn point by the room's view id.
class MazeZombieSpawnPoints : public IZombieSpawnPoints {
 public:
  explicit MazeZombieSpawnPoints(App& app) : _app(app) {}
  // Looks the generator up on every call, so this object can be handed out before a maze exists.
  // Without a generator or a matching room the answer is null.
  Transform* GetZombieSpawnPoint(ViewId roomViewId, int index) override {
    Generator2D* generator = _app.GetInstance<Generator2D>();
    RoomObject* room = generator ? generator->GetRoom(roomViewId) : nullptr;
    return room ? room->GetZombieSpawnPoint(index) : nullptr;
  }

 private:
  App& _app;
};

// The strike clip is sized from the tuning: an attackDelay of 2 gives a length of 1.6, which
// leaves a fifth of the delay after the swing. Both of its events share strikeTime, so the bite
// and its sound start together.
std::shared_ptr<const AnimatorSetup> ZombieAnimations(const ZombieTuning& t) {
  auto setup = std::make_shared<AnimatorSetup>();
  setup->defaultClip = AnimationClip{"Idle", 1.0f, true, {}};
  using K = AnimatorSetup::Kind;
  // The strike lands a moment into the swing: that is when the bite can hurt.
  setup->bindings = {{"Attack",
                      K::Trigger,
                      {"Strike",
                       t.attackDelay * 0.8f,
                       false,
                       {{t.strikeTime, "EnableAttackTrigger"}, {t.strikeTime, "MakeAttackSound"}}}},
                     {"GetHit", K::Trigger, {"Flinch", 0.4f, false, {}}},
                     {"Damaged", K::Bool, {"Damaged", 0.6f, true, {}}},
                     {"AttackIdle", K::Bool, {"AttackIdle", 1.0f, true, {}}},
                     {"Run", K::Bool, {"Run", 0.7f, true, {}}},
                     {"Walk", K::Bool, {"Walk", 1.1f, true, {}}},
                     {"Idle", K::Bool, {"Idle", 2.0f, true, {}}}};
  return setup;
}

// Makes one ragdoll part, kinematic from the start so that physics does not move it. With a
// connected body it also gets a joint at the top of its own box: for the legs, 0.8 high and
// centred 0.5 below the pelvis, the anchor lies 0.4 up, 0.1 under the pelvis centre and so inside
// the pelvis box. A null body makes the free root of the chain.
Rigidbody& Bone(App& app, Transform& parent, const char* name, Vec3 at, Rigidbody* connected, Vec3 size, float mass) {
  GameObject& go = Piece(app, parent, name, at);
  go.AddComponent<BoxCollider>().SetSize(size);
  auto& rb = go.AddComponent<Rigidbody>();
  rb.SetMass(mass);
  rb.SetIsKinematic(true);
  if (connected) {
    auto& joint = go.AddComponent<CharacterJoint>();
    joint.SetConnectedBody(connected);
    joint.SetAnchor(Vec3(0, size.y / 2, 0));
  }
  return rb;
}

GameObject& BuildZombie(App& app, const ZombieTuning& t) {
  GameObject& root = app.CreateGameObject(ZombieTemplateName);
  root.SetTag(world::EnemyTag);
  root.SetLayer(world::EnemyLayer);
  Transform& rt = root.transform();

  auto& view = root.AddComponent<net::ReplicatedView>();
  // The larger of the two speeds, so that the limit covers both gaits.
  root.AddComponent<net::TransformStream>().maxSpeed = std::max(t.walkSpeed, t.runSpeed);
  auto& body = root.AddComponent<CapsuleCollider>();
  body.SetRadius(t.agentRadius);
  body.SetHeight(t.agentHeight);
  // Half the height up, so the capsule stands on the root's origin: a height of 1.8 spans 0 to
  // 1.8.
  body.SetCenter(Vec3(0, t.agentHeight / 2, 0));
  auto& agent = root.AddComponent<NavMeshAgent>();
  agent.SetSpeed(t.walkSpeed);
  agent.SetRadius(t.agentRadius);
  agent.SetHeight(t.agentHeight);
  agent.SetStoppingDistance(t.stoppingDistance);
  agent.SetAcceleration(20);
  agent.SetAngularSpeed(360);
  auto& anim = root.AddComponent<Animator>();
  anim.SetSetup(ZombieAnimations(t));
  auto& stream = root.AddComponent<net::AnimatorStream>();
  // The stream's callbacks capture this pointer and the literal names by value; capturing the loop
  // variables by reference would leave them dangling. The animator sits on the same object as the
  // stream.
  Animator* a = &anim;
  for (const char* b : {"Idle", "Run", "Walk", "AttackIdle", "Damaged"})
    stream.AddBool(
        b, [a, b] { return a->GetBool(b); }, [a, b](bool v) { a->SetBool(b, v); });
  // The bite and the flinch are one-shot: every client plays them.
  for (const char* trigger : {"Attack", "GetHit"})
    stream.AddTrigger(
        trigger, [a, trigger] { return a->TriggerCount(trigger); }, [a, trigger] { a->SetTrigger(trigger); });
  root.AddComponent<Health>().SetMaxHp(t.maxHp);
  auto& animController = root.AddComponent<AnimatorController>();
  animController._idleParam = "Idle";
  animController._runParamName = "Run";
  animController._walkParamName = "Walk";

  GameObject& model = Piece(app, rt, "Model");
  // The body fills the lower 85 percent of the height and the head covers the rest. At a height of
  // 2 the capsule ends at 1.7, and the 0.3 sphere centred at 1.84 spans 1.69 to 1.99.
  model
      .AddComponent<MeshRenderer>(PrimitiveMesh::Capsule,
                                  Vec3(t.agentRadius * 2, t.agentHeight * 0.85f, t.agentRadius * 2), "Zombie_Skin")
      .SetCenter(Vec3(0, t.agentHeight * 0.425f, 0));
  GameObject& headLook = Piece(app, model.transform(), "Head", Vec3(0, t.agentHeight * 0.92f, 0.05f));
  headLook.AddComponent<MeshRenderer>(PrimitiveMesh::Sphere, Vec3(0.3f), "Zombie_Skin");
  GameObject& eyes = Piece(app, headLook.transform(), "Eyes", Vec3(0, 0.03f, 0.13f));
  eyes.AddComponent<MeshRenderer>(PrimitiveMesh::Box, Vec3(0.16f, 0.04f, 0.03f), "Zombie_Eye");

  // The origin of the sight ray, apart from the visible "Eyes" and hung on the root, so its height
  // follows eyeHeight and not the model's proportions.
  GameObject& eye = Piece(app, rt, "Eye", Vec3(0, t.eyeHeight, 0.15f));
  auto& look = root.AddComponent<ZombieLookController>();
  look._detectionRaycastOrigin = &eye.transform();
  // The mask leaves out the Enemy layer, so the ray is not stopped by the zombie's own capsule or
  // by other zombies.
  look._raycastMask = world::EnemySightMask;
  look.SetTuning(t);

  auto& movement = root.AddComponent<ZombieMovementController>();
  movement.SetTuning(t);

  GameObject& sounds = Piece(app, rt, "Sounds", Vec3(0, 1.5f, 0));
  // The strike volume reaches from inside the body to a little past attackDistance. With a
  // distance of 1.5 and a radius of 0.4 it is 1.9 deep around 0.75, so it spans -0.2 to 1.7 and
  // leaves no gap in front of the capsule.
  GameObject& strike = Piece(app, rt, "AttackTrigger", Vec3(0, t.agentHeight * 0.5f, t.attackDistance * 0.5f));
  auto& box = strike.AddComponent<BoxCollider>();
  box.SetSize(Vec3(1.0f, t.agentHeight * 0.8f, t.attackDistance + t.agentRadius));
  box.SetIsTrigger(true);
  auto& trigger = strike.AddComponent<AttackTrigger>();
  // Only the master's copy bites; the bite carries no player (-1).
  trigger._onlyLocalAttacks = true;
  trigger._linkedView = &view;
  trigger._targetTags = t.targetTags;
  // Starts switched off, so that merely touching a zombie does not bite; the strike clip carries
  // the EnableAttackTrigger event for the moment it counts.
  strike.SetActive(false);
  auto& attack = root.AddComponent<ZombieAttackController>();
  attack.SetTuning(t);
  attack._trigger = &trigger;
  attack._attackSoundAction =
      &RandomSounds(app, sounds.transform(), "AttackSound", {"sfx/zombie_attack_1", "sfx/zombie_attack_2"}, 0.8f);

  root.AddComponent<ZombieStateController>();
  auto& groans = root.AddComponent<ZombieAmbientSound>();
  groans.SetTuning(t);
  groans._ambientSound =
      &RandomSounds(app, sounds.transform(), "AmbientSound", {"sfx/zombie_groan_1", "sfx/zombie_groan_2"}, 0.8f);

  // The ragdoll: lies still inside the body until death.
  GameObject& ragdoll = Piece(app, rt, "Ragdoll");
  ragdoll.SetLayer(world::RagdollLayer);
  // Parents come first, because each further bone needs its connected body. The pelvis centre is
  // at 0.9 and the legs' at 0.4 with a half height of 0.4, so the feet just touch the floor at 0.
  Rigidbody& pelvis = Bone(app, ragdoll.transform(), "Pelvis", Vec3(0, 0.9f, 0), nullptr, Vec3(0.4f, 0.3f, 0.22f), 10);
  Rigidbody& spine = Bone(app, pelvis.transform(), "Spine", Vec3(0, 0.45f, 0), &pelvis, Vec3(0.42f, 0.55f, 0.24f), 12);
  Bone(app, spine.transform(), "Head", Vec3(0, 0.45f, 0), &spine, Vec3(0.28f, 0.28f, 0.28f), 4);
  Bone(app, pelvis.transform(), "Legs", Vec3(0, -0.5f, 0), &pelvis, Vec3(0.36f, 0.8f, 0.2f), 10);
  ragdoll.AddComponent<RagdollController>()._rootBone = &pelvis.transform();

  auto& zombie = root.AddComponent<Zombie>();
  zombie.SetTuning(t);
  zombie._collider = &body;
  return root;
}

}  // namespace

void RegisterZombieTemplates(App& app) {
  world::ApplyWorldConventions(app);
  auto tuning = EnemyTuning::Load(app.Resources());
  if (!tuning) {
    app.Log().Error("The zombie is not available: {}", tuning.Error());
    return;
  }
  // One unknown tag refuses the whole template: a misspelt name would otherwise match no collider,
  // and the zombie would quietly never hurt that target.
  for (const std::string& tag : tuning->zombie.targetTags)
    if (!world::IsWorldTag(tag)) {
      app.Log().Error(
          "The zombie is not available: config/enemies: zombie.targetTags names \"{}\", no tag of the world", tag);
      return;
    }
  // The loaded tuning is a local that ends with this function, while the factory runs later. The
  // lambda therefore shares ownership of a copy, and every zombie is built from it.
  auto zombie = std::make_shared<ZombieTuning>(tuning->zombie);
  app.Templates().Register(ZombieTemplateName, [zombie](App& a) -> GameObject& { return BuildZombie(a, *zombie); });
  // Fills the port only while it is empty, so spawn points supplied earlier, or by an earlier
  // call, stay in place.
  if (!EnemyPorts::SpawnPoints(app)) SetZombieSpawnPoints(app, std::make_unique<MazeZombieSpawnPoints>(app));
}

}  // namespace doz

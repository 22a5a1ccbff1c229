/*
 * Loads the monsters' tuning and registers two templates that build their objects later, on
 * demand, from one shared copy of that data. Both builders start with BuildBody, which makes the
 * capsule, animation, sight, spring head and sounds, and then add their own control components.
 * Components are wired by pointers to pieces of the same root, so a piece has to exist before the
 * component that refers to it is filled in. If a configuration is refused, neither template is
 * registered.
 */
#include "content/DovedozozTemplate.h"

#include <algorithm>
#include <memory>

#include "content/Builders.h"
#include "content/HumanTemplate.h"
#include "content/WorldConventions.h"
#include "dovedozoz/DovedozozAttackController.h"
#include "dovedozoz/DovedozozController.h"
#include "dovedozoz/DovedozozFreezeZone.h"
#include "dovedozoz/DovedozozGhostStatusController.h"
#include "dovedozoz/DovedozozMotor.h"
#include "dovedozoz/DovedozozStates.h"
#include "dovedozoz/DovedozozTuning.h"
#include "dovedozoz/DovedozozVisibilityController.h"
#include "enemies/CurveSwingAnimation.h"
#include "enemies/EnemyTuning.h"
#include "enemies/Hunter.h"
#include "enemies/HunterHeadController.h"
#include "enemies/HunterLookController.h"
#include "enemies/HunterMovementController.h"
#include "enemies/HunterSoundController.h"
#include "enemies/HunterStateController.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/anim/Animator.h"
#include "engine/net/AnimatorStream.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "engine/net/TransformStream.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Widgets.h"
#include "platform/VoiceSpeaker.h"
#include "player/AnimatorController.h"
#include "player/Health.h"
#include "player/MaterialSwitch.h"
#include "services/SoundAction.h"
#include "services/SoundPlayer.h"
#include "session/PlayerManager.h"

namespace doz {

namespace {

using build::Mesh;
using build::Piece;
using build::RandomSounds;

// One copy serves both templates: their factories share it by shared_ptr, and the builders take it
// as const, so spawning one monster cannot change the next.
struct MonsterData {
  DovedozozTuning tuning;
  EnemyTuning enemies;
};

// Makes a sphere on a child object of its own, so that it can carry a tag different from the
// root's. The caller sets that tag or adds the component that listens.
GameObject& SphereTrigger(App& app, Transform& parent, const char* name, float radius, Vec3 at = Vec3(0)) {
  GameObject& go = Piece(app, parent, name, at);
  auto& s = go.AddComponent<SphereCollider>();
  s.SetRadius(radius);
  s.SetIsTrigger(true);
  return go;
}

std::shared_ptr<const AnimatorSetup> MonsterAnimations() {
  auto setup = std::make_shared<AnimatorSetup>();
  setup->defaultClip = AnimationClip{"Idle", 1.0f, true, {}};
  using K = AnimatorSetup::Kind;
  // These parameter names are repeated in BuildBody, in the list of streamed bools and partly in
  // the AnimatorController's fields. Change them together, or a state is set under a name that has
  // no clip here.
  setup->bindings = {{"KnockOut", K::Bool, {"KnockOut", 1.2f, false, {}}},
                     {"AttackAOE", K::Bool, {"AttackAOE", 0.6f, false, {}}},
                     {"CastAOE", K::Bool, {"CastAOE", 1.0f, true, {}}},
                     {"Rage", K::Bool, {"Rage", 1.0f, true, {}}},
                     {"Run", K::Bool, {"Run", 0.7f, true, {}}},
                     {"Walk", K::Bool, {"Walk", 1.0f, true, {}}}};
  return setup;
}

// The body both monsters share: capsule, look, sight, the spring head and the sounds.
GameObject& BuildBody(App& app, const MonsterData& data, const char* name, float maxHp, float detectionDistance,
                      float eyeHeight, std::vector<Ref<MaterialSwitch>>* switches) {
  // The capsule and the speeds come from the Dovedozoz tuning for the hunter as well. Hit points,
  // sight distance and eye height are parameters because they differ between the two.
  const DovedozozTuning& t = data.tuning;
  const HeadTuning& ht = data.enemies.head;
  GameObject& root = app.CreateGameObject(name);
  // The humans' weapons hurt whatever is tagged "Enemy"; doors open only for the door trigger.
  root.SetTag(world::EnemyTag);
  // Set before the first Piece below, since each piece copies its parent's layer when it is
  // created.
  root.SetLayer(world::HunterLayer);
  Transform& rt = root.transform();

  root.AddComponent<net::ReplicatedView>();
  // The faster of the two ways of moving sets the limit: with a run speed of 5 and a ghost speed
  // of 7 it is 7.
  root.AddComponent<net::TransformStream>().maxSpeed = std::max(t.runSpeed, t.ghostSpeed);
  auto& cc = root.AddComponent<CharacterController>();
  cc.SetRadius(t.capsuleRadius);
  cc.SetHeight(t.capsuleHeight);
  // The root's origin is at the feet, so the centre lies half the height up: a capsule 2 high
  // spans 0 to 2.
  cc.SetCenter(Vec3(0, t.capsuleHeight / 2, 0));
  auto& anim = root.AddComponent<Animator>();
  anim.SetSetup(MonsterAnimations());
  auto& stream = root.AddComponent<net::AnimatorStream>();
  Animator* a = &anim;
  // The lambdas outlive this loop, so they copy both pointers. That holds because b points at
  // string literals and the animator sits on the same object as the stream.
  for (const char* b : {"Walk", "Run", "Rage", "CastAOE", "AttackAOE", "KnockOut"})
    stream.AddBool(
        b, [a, b] { return a->GetBool(b); }, [a, b](bool v) { a->SetBool(b, v); });
  root.AddComponent<Health>().SetMaxHp(maxHp);
  auto& animController = root.AddComponent<AnimatorController>();
  animController._walkParamName = "Walk";
  animController._runParamName = "Run";
  animController._idleParam = "Idle";
  animController._rageParam = "Rage";

  // Gives a visible piece its ghost material switch and notes it in the caller's list. With a null
  // list it does nothing, which is how the hunter is built without a ghost look. A new mesh that
  // should turn ghostly with the rest must be passed through here too.
  auto keep = [&](GameObject& go) {
    if (!switches) return;
    auto& m = go.AddComponent<MaterialSwitch>();
    m._newMaterial = "Ghost";
    switches->emplace_back(&m);
  };
  GameObject& model = Piece(app, rt, "Model");
  GameObject& body = Piece(app, model.transform(), "Body");
  // The mesh is 0.85 of the capsule's height and its centre is half of that, 0.425, so it stands
  // on the floor and ends exactly at neckY, where the neck begins.
  Mesh(body, PrimitiveMesh::Capsule, Vec3(t.capsuleRadius * 2, t.capsuleHeight * 0.85f, t.capsuleRadius * 2),
       "Dovedozoz_Body", Vec3(0, t.capsuleHeight * 0.425f, 0));
  keep(body);

  // A child of the root and not of Model, so the origin of the sight ray does not depend on
  // whether the model is shown.
  GameObject& eye = Piece(app, rt, "Eye", Vec3(0, eyeHeight, 0.2f));
  auto& look = root.AddComponent<HunterLookController>();
  look._detectionRaycastOrigin = &eye.transform();
  look._raycastMask = world::EnemySightMask;
  look.SetDetectionDistance(detectionDistance);

  // --- the head on its spring ---
  float neckY = t.capsuleHeight * 0.85f;
  // Neck, head centre and head root are siblings under the root, which lets the head move away
  // from the neck. With a capsule 2 high the neck is at 1.7, the centre at 2.1 and the head root
  // at 2.2.
  GameObject& neck = Piece(app, rt, "Neck", Vec3(0, neckY, 0));
  GameObject& center = Piece(app, rt, "HeadCenter", Vec3(0, neckY + 0.4f, 0.4f));
  GameObject& headRoot = Piece(app, rt, "HeadRoot", Vec3(0, neckY + 0.5f, 0.1f));
  auto& headSphere = headRoot.AddComponent<SphereCollider>();
  // The same radius sizes the drawn sphere below (twice the radius across), so the head touches
  // what it appears to touch.
  headSphere.SetRadius(ht.radius);
  headSphere.SetIsTrigger(true);
  auto& swing = headRoot.AddComponent<CurveSwingAnimation>();
  // The swing and the HunterHeadController further down must get the same head tuning, as they
  // work on the same head.
  swing.SetTuning(ht);
  auto& rotator = headRoot.AddComponent<DirectRotation>();
  rotator._origin = &neck.transform();
  GameObject& bones = Piece(app, headRoot.transform(), "HeadBones");
  Mesh(bones, PrimitiveMesh::Sphere, Vec3(ht.radius * 2), "Dovedozoz_Head");
  keep(bones);
  auto& headAnim = bones.AddComponent<Animator>();
  // The head has an animator of its own with one default clip and no bindings, so the body's
  // parameters do not reach it.
  auto deadHead = std::make_shared<AnimatorSetup>();
  deadHead->defaultClip = AnimationClip{"HeadDead", 1.0f, false, {}};
  headAnim.SetSetup(deadHead);
  GameObject& jaw = Piece(app, bones.transform(), "JawTop", Vec3(0, 0.05f, 0.1f));
  Mesh(jaw, PrimitiveMesh::Box, Vec3(ht.radius * 1.6f, 0.06f, ht.radius), "Dovedozoz_Jaw");
  keep(jaw);
  GameObject& spring = Piece(app, rt, "Spring");
  // A coil as wide as a wrist (the renderer winds a cylinder of this material).
  Mesh(spring, PrimitiveMesh::Cylinder, Vec3(0.26f, 0.5f, 0.26f), "Dovedozoz_Spring");
  keep(spring);
  auto& line = spring.AddComponent<SpringLine>();

  GameObject& sounds = Piece(app, rt, "Sounds", Vec3(0, 1.5f, 0));
  auto& head = root.AddComponent<HunterHeadController>();
  // The controller receives the head root and the bones below it separately: the root carries the
  // trigger, the swing and the rotation, the bones carry the mesh, the jaw and the head's
  // animator.
  head._headRoot = &headRoot.transform();
  head._headBonesRoot = &bones.transform();
  head._neckRoot = &neck.transform();
  head._headCenterPosition = &center.transform();
  head._springLineRend = &line;
  head._headSwingAnimation = &swing;
  head._headRotator = &rotator;
  head._headAnimator = &headAnim;
  head.SetTuning(ht);
  head._headCollisionLayers = world::HeadCollisionMask;
  head._headBoneTop = &jaw.transform();
  head._attackSound = &RandomSounds(app, sounds.transform(), "HeadAttackSound", {"sfx/head_launch"}, 0.6f);
  head._hitSound = &RandomSounds(app, sounds.transform(), "HeadHitSound", {"sfx/head_return"}, 0.6f);

  auto& sound = root.AddComponent<HunterSoundController>();
  GameObject& ambient = Piece(app, sounds.transform(), "Ambient");
  auto& ambientPlayer = ambient.AddComponent<SoundPlayer>();
  // The breath loops and starts by itself. Its volume of 4.0 stands against 0.6 for the monster's
  // other sounds.
  ambientPlayer.SetIsLoop(true);
  ambientPlayer.SetPlayOnAwake(true);
  ambientPlayer.SetClip(AudioClip::Make("sfx/monster_breath", 4.0f));
  sound._ambientSound = &ambientPlayer;
  sound._deathSound = &RandomSounds(app, sounds.transform(), "DeathSound", {"sfx/monster_death"}, 0.6f);
  sound._aoeAttackSound = &RandomSounds(app, sounds.transform(), "AoeAttackSound", {"sfx/aoe_blast"}, 0.6f);
  sound._aoeCastOn = &RandomSounds(app, sounds.transform(), "AoeCastOn", {"sfx/aoe_cast"}, 0.6f);
  sound._aoeCastOff = &RandomSounds(app, sounds.transform(), "AoeCastOff", {"sfx/aoe_cancel"}, 0.6f);
  return root;
}

GameObject& BuildDovedozoz(App& app, const MonsterData& data) {
  const DovedozozTuning& t = data.tuning;
  std::vector<Ref<MaterialSwitch>> switches;
  // BuildBody fills the list with the switches of the body, head, jaw and spring; it is moved into
  // the parts below and is not to be used after that.
  GameObject& root = BuildBody(app, data, DovedozozTemplateName, t.maxHp, t.detectionDistance, t.eyeHeight, &switches);
  Transform& rt = root.transform();
  root.AddComponent<VoiceSpeaker>();  // its player is heard from here

  GameObject& area = SphereTrigger(app, rt, "HunterArea", t.hunterAreaRadius, Vec3(0, 1, 0));
  area.SetTag(world::HunterAreaTag);
  // Needs its own object because the root already carries EnemyTag, while doors look for this tag.
  // It sits 0.4 ahead, so it reaches a door before the body does.
  GameObject& door = SphereTrigger(app, rt, "DoorTrigger", t.doorTriggerRadius, Vec3(0, 1, 0.4f));
  door.SetTag(world::HunterTag);
  GameObject& freeze = SphereTrigger(app, rt, "FreezeZone", t.aoeRadius, Vec3(0, 1, 0));
  auto& zone = freeze.AddComponent<DovedozozFreezeZone>();
  // Narrows the zone to colliders with the players' tag.
  zone.colliderTag = world::PlayerTag;
  GameObject& castFx = Piece(app, rt, "CastFx", Vec3(0, 1.2f, 0));
  Mesh(castFx, PrimitiveMesh::Sphere, Vec3(1.5f), "Dovedozoz_Cast");
  GameObject& aoeFx = Piece(app, rt, "AoeFx", Vec3(0, 0.1f, 0));
  // Twice the freeze zone's radius across, so the disc on the floor shows the reach of the zone: a
  // radius of 4 draws a disc 8 wide.
  Mesh(aoeFx, PrimitiveMesh::Cylinder, Vec3(t.aoeRadius * 2, 0.1f, t.aoeRadius * 2), "Dovedozoz_Aoe");

  // Hangs 0.8 above the top of the capsule, so a capsule 2 high has its plate at 2.8.
  GameObject& canvas = Piece(app, rt, "NameCanvas", Vec3(0, t.capsuleHeight + 0.8f, 0));
  MakeHeadPlate(canvas.AddComponent<Canvas>());
  GameObject& plate = Piece(app, canvas.transform(), "NicknamePanel");
  PlaceOnHeadPlate(plate, {0, 0}, {200, 30});
  auto& nick = plate.AddComponent<Text>();
  nick.SetFontSize(24);
  GameObject& speaker = Piece(app, canvas.transform(), "SpeakerIcon", Vec3(0, 0.3f, 0));
  PlaceOnHeadPlate(speaker, {0, 42}, {34, 34});
  speaker.AddComponent<Image>().SetSprite("icons/speaker");

  auto& ghost = root.AddComponent<DovedozozGhostStatusController>();
  ghost.SetTuning(t);
  auto& vis = root.AddComponent<DovedozozVisibilityController>();
  vis.SetTuning(t);
  auto& attack = root.AddComponent<DovedozozAttackController>();
  attack.SetTuning(t);

  auto& dc = root.AddComponent<DovedozozController>();
  dc.SetTuning(t);
  root.AddComponent<DovedozozMotor>();
  auto& states = root.AddComponent<DovedozozStates>();
  // The pieces are collected first and handed over in one SetParts call at the end, when all of
  // them exist.
  DovedozozStateParts parts;
  parts.aoeFreezeTrigger = &zone;
  parts.castFx = &castFx;
  parts.aoeAttackFx = &aoeFx;
  parts.canvas = &canvas;
  parts.nickNamePanel = &plate;
  parts.nickNameText = &nick;
  parts.speakerIcon = &speaker;
  // "Sounds" is looked up by the name BuildBody gives it and is dereferenced at once, so that
  // child must exist.
  parts.bodyHitSound =
      &RandomSounds(app, *rt.Find("Sounds"), "BodyHitSound", {"sfx/body_hit_1", "sfx/body_hit_2"}, 0.6f);
  parts.hunterAreaTrigger = &area;
  // Found by name as well, but a miss is tolerated: the view becomes null, and a missing HeadRoot
  // or Spring is left out of the list. Those two are listed separately because they are siblings
  // of Model and would not vanish along with it.
  parts.modelView = rt.Find("Model") ? &rt.Find("Model")->gameObject() : nullptr;
  // The head and the spring vanish with the body for the humans.
  for (const char* part : {"HeadRoot", "Spring"})
    if (Transform* p = rt.Find(part)) parts.hiddenWithModel.emplace_back(&p->gameObject());
  parts.materialSwitches = std::move(switches);
  parts.doorTrigger = door.GetComponent<Collider>();
  parts.capsuleCollider = root.GetComponent<CharacterController>();
  // The default layer is given by name here and as world::HunterLayer in BuildBody; both must mean
  // the same layer.
  parts.ghostLayerName = world::HunterGhostLayerName;
  parts.dovedozozDefaultLayerName = world::HunterLayerName;
  states.SetParts(std::move(parts));
  return root;
}

GameObject& BuildHunter(App& app, const MonsterData& data) {
  const HunterTuning& ht = data.enemies.hunter;
  // The null list leaves out the ghost material switches.
  GameObject& root = BuildBody(app, data, HunterTemplateName, ht.maxHp, ht.detectionDistance, ht.eyeHeight, nullptr);
  auto& movement = root.AddComponent<HunterMovementController>();
  movement.SetTuning(ht);
  root.AddComponent<HunterStateController>();
  auto& hunter = root.AddComponent<Hunter>();
  hunter.SetTuning(ht);
  // The area's radius comes from the Dovedozoz tuning, so both monsters are noticed at the same
  // range.
  GameObject& area = SphereTrigger(app, root.transform(), "HunterArea", data.tuning.hunterAreaRadius, Vec3(0, 1, 0));
  area.SetTag(world::HunterAreaTag);
  hunter._hunterAreaTrigger = &area;
  return root;
}

}  // namespace

void RegisterDovedozozTemplates(App& app) {
  world::ApplyWorldConventions(app);
  auto data = std::make_shared<MonsterData>();
  auto tuning = DovedozozTuning::Load(app.Resources());
  if (!tuning) {
    app.Log().Error("The Dozivaduv is not available: {}", tuning.Error());
    return;
  }
  data->tuning = std::move(*tuning);
  // The attack finds its targets by this configured tag, so a tag other than the one on the
  // humans' spheres would leave it with nothing to aim at. The mismatch is refused here, before
  // anything is registered.
  if (data->tuning.aimTargetTag != world::AimTargetTag) {
    app.Log().Error(
        "The Dozivaduv is not available: config/dovedozoz: attack.aimTargetTag must be \"{}\", the tag "
        "of the humans' lock-on spheres",
        world::AimTargetTag);
    return;
  }
  // Needed for the Dozivaduv too, because BuildBody takes the head's tuning from it.
  auto enemies = EnemyTuning::Load(app.Resources());
  if (!enemies) {
    app.Log().Error("The Dozivaduv is not available: {}", enemies.Error());
    return;
  }
  data->enemies = std::move(*enemies);
  // Each lambda copies the shared_ptr, which keeps the tuning alive after this function returns.
  // The spawn rules differ: the Dozivaduv follows PlayerManager's rule, the hunter the master's.
  app.Templates().Register(
      DovedozozTemplateName, [data](App& a) -> GameObject& { return BuildDovedozoz(a, *data); },
      PlayerManager::DovedozozSpawnRule(DovedozozTemplateName));
  app.Templates().Register(
      HunterTemplateName, [data](App& a) -> GameObject& { return BuildHunter(a, *data); }, SpawnRule::Master());
}

GameObject* PlaceHunter(App& app, Vec3 position, Quat rotation) {
  GameObject* hunter = app.Instantiate(HunterTemplateName, position, rotation);
  // Returns before an id is drawn, so a hunter that was not created uses none up.
  if (!hunter) return nullptr;
  net::RoomService& service = net::RoomService::Of(app);
  // BuildBody has already added the view, so it gets its id here and not through build::SceneView,
  // which would add a second one. Ids follow the order of the calls, so hunters have to be placed
  // in the same order on every client.
  if (auto* view = hunter->GetComponent<net::ReplicatedView>()) view->SetSceneViewId(service.NextSceneViewId());
  return hunter;
}

}  // namespace doz

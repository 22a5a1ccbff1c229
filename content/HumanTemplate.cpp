/*
 * Turns the player tuning, the weapon table and the look data into two templates: the human
 * character and its camera rig. RegisterHumanTemplates loads and checks the data once, and both
 * builders share it, so a spawn reads no configuration again. BuildHuman sets up the root's
 * components first, because the child objects made later point back to them. What PlayerStates
 * shows and hides is gathered along the way and handed over in one go at the end. The weapon
 * table's animation names feed both the animator's bindings and the network stream, which keeps
 * the two in step.
 */
#include "content/HumanTemplate.h"

#include <algorithm>
#include <memory>
#include <set>

#include "content/Builders.h"
#include "content/CharacterLook.h"
#include "content/WorldConventions.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/net/AnimatorStream.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/TransformStream.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "platform/VoiceSpeaker.h"
#include "player/AttackTrigger.h"
#include "player/CameraController.h"
#include "player/DovedozozAimTarget.h"
#include "player/FootstepController.h"
#include "player/Health.h"
#include "player/OnScreenHitIndicator.h"
#include "player/PickUpDetector.h"
#include "player/PlayerAttacker.h"
#include "player/PlayerCarrying.h"
#include "player/PlayerController.h"
#include "player/PlayerMotor.h"
#include "player/PlayerStates.h"
#include "player/PlayerTuning.h"
#include "player/Prey.h"
#include "player/RagdollController.h"
#include "player/Weapon.h"
#include "player/WeaponData.h"
#include "player/WeaponView.h"
#include "services/AudioManager.h"
#include "services/SoundAction.h"
#include "session/PlayerManager.h"

namespace doz {

namespace {

// Filled in step by step during registration and then shared by both templates, which only read
// it. The look data is made with a pointer to the weapon table, so the table has to be in place
// here first.
struct HumanData {
  PlayerTuning tuning;
  WeaponTable weapons;
  CharacterLookData look;
};

using build::Mesh;
using build::Piece;
using build::RandomSounds;

// A sound of the character's own source: through the sound group (the volume
// setting) and fading with distance, as every SoundPlayer is set up.
void GameSound(App& app, AudioSource& s) {
  s.SetPlayOnAwake(false);
  s.SetSpatialBlend(1);
  s.SetRolloffMode(AudioRolloffMode::Linear);
  // Without an AudioManager the source keeps its default mixer group and distances, while the
  // spatial and rolloff settings above still apply.
  if (AudioManager* m = app.GetInstance<AudioManager>()) {
    s.SetOutputAudioMixerGroup(m->SoundGroup());
    s.SetMinDistance(m->MinSoundDistance());
    s.SetMaxDistance(m->MaxSoundDistance());
  }
}

// Makes one bool binding for each distinct animation name of the weapon table, plus those for
// carrying and the mask. BuildHuman streams the same names, so a pose bool added here must be
// added there as well if other clients are to see it.
std::shared_ptr<const AnimatorSetup> MakeAnimatorSetup(const WeaponTable& weapons) {
  auto setup = std::make_shared<AnimatorSetup>();
  setup->defaultClip = AnimationClip{"Locomotion", 1.0f, true, {}};
  std::set<std::string> attacks, idles;
  // Weapons may share an attack name: the insert succeeds only the first time, so the first weapon
  // with that name gives the clip its name and the others add nothing. The two events are named by
  // strings, so renaming their receivers means changing them here too.
  for (const auto& w : weapons.Weapons()) {
    // The swing: the whoosh as the arm comes down, the blade hurts just after.
    if (attacks.insert(w.attackAnimName).second)
      setup->bindings.push_back(
          {w.attackAnimName, AnimatorSetup::Kind::Bool,
           AnimationClip{
               "Swing" + w.weaponName, 0.9f, true, {{0.2f, "PlayWhooshSound"}, {0.3f, "EnableAttackTrigger"}}}});
  }
  setup->bindings.push_back({"IsCarrying", AnimatorSetup::Kind::Bool, AnimationClip{"Carry", 1.0f, true, {}}});
  setup->bindings.push_back({"Mask", AnimatorSetup::Kind::Bool, AnimationClip{"MaskWalk", 1.0f, true, {}}});
  // Idle names are kept apart from attack names, and repeated ones are dropped in the same way:
  // the first weapon to use a name supplies the clip.
  for (const auto& w : weapons.Weapons())
    if (idles.insert(w.idleAnimName).second)
      setup->bindings.push_back(
          {w.idleAnimName, AnimatorSetup::Kind::Bool, AnimationClip{"Ready" + w.weaponName, 1.0f, true, {}}});
  return setup;
}

// One bone of the ragdoll: a body, its collider, the joint to its parent bone and its look.
Rigidbody& Bone(App& app, Transform& parent, const char* name, Vec3 localPosition, Rigidbody* connected, bool capsule,
                Vec3 size, float mass, std::vector<Ref<GameObject>>& looks) {
  GameObject& go = Piece(app, parent, name, localPosition);
  // A capsule uses only x as its width and y as its height: an arm of (0.12, 0.6, 0.12) gets a
  // radius of 0.06 and a height of 0.6. A box uses all three sizes.
  if (capsule) {
    auto& c = go.AddComponent<CapsuleCollider>();
    c.SetRadius(size.x / 2);
    c.SetHeight(size.y);
  } else {
    go.AddComponent<BoxCollider>().SetSize(size);
  }
  auto& rb = go.AddComponent<Rigidbody>();
  rb.SetMass(mass);
  // Kinematic bodies ignore gravity and forces, so the bones stay where the character carries them
  // until something releases them.
  rb.SetIsKinematic(true);
  // The pelvis passes null and gets no joint, which makes it the free root of the ragdoll. For the
  // others the joint sits at the bone's upper end: a leg 0.8 long turns about a point 0.4 above
  // its centre.
  if (connected) {
    auto& joint = go.AddComponent<CharacterJoint>();
    joint.SetConnectedBody(connected);
    joint.SetAnchor(Vec3(0, size.y / 2, 0));
  }
  // The mesh is on a child, so it can be hidden while the collider and body stay active. It starts
  // hidden because the normal model is showing, and it is listed so that PlayerStates can swap the
  // two.
  GameObject& look = Piece(app, go.transform(), "Look");
  Mesh(look, capsule ? PrimitiveMesh::Capsule : PrimitiveMesh::Box, size, "Skin");
  look.SetActive(false);
  looks.emplace_back(&look);
  return rb;
}

GameObject& BuildHuman(App& app, const HumanData& data) {
  const PlayerTuning& t = data.tuning;
  GameObject& root = app.CreateGameObject(HumanTemplateName);
  root.SetTag(world::PlayerTag);
  root.SetLayer(world::PlayerLayer);
  Transform& rt = root.transform();

  auto& view = root.AddComponent<net::ReplicatedView>();
  // The limit is the larger of the two speeds, so it holds whichever way they are tuned: a run of
  // 4 and a sprint of 6 give 6. A lower limit would fall short of a movement the player can really
  // make.
  root.AddComponent<net::TransformStream>().maxSpeed = std::max(t.runSpeed, t.sprintSpeed);
  root.AddComponent<VoiceSpeaker>();  // its player is heard from here
  auto& cc = root.AddComponent<CharacterController>();
  cc.SetRadius(t.capsuleRadius);
  cc.SetHeight(t.capsuleHeight);
  // A centre at half the height puts the capsule's bottom at the root's origin, so the root's
  // position is that of the feet: a height of 1.8 gives a centre at 0.9. The heights of the parts
  // below count from there.
  cc.SetCenter(Vec3(0, t.capsuleHeight / 2, 0));
  auto& anim = root.AddComponent<Animator>();
  anim.SetSetup(MakeAnimatorSetup(data.weapons));
  auto& health = root.AddComponent<Health>();
  health.SetMaxHp(t.maxHp);
  auto& prey = root.AddComponent<Prey>();
  prey._visionCollider = &cc;
  auto& attacker = root.AddComponent<PlayerAttacker>();
  attacker.zombieLayer = world::AttackTurnMask;
  auto& pc = root.AddComponent<PlayerController>();
  pc.SetTuning(t);
  root.AddComponent<PlayerMotor>();
  auto& states = root.AddComponent<PlayerStates>();
  auto& carrying = root.AddComponent<PlayerCarrying>();
  // What the states show and hide, gathered as the body is built.
  PlayerStateParts parts;

  // Every client sees the same pose bools and locomotion floats of the owner's animator.
  auto& stream = root.AddComponent<net::AnimatorStream>();
  // The stream's callbacks keep this pointer. That works because the animator and the stream are
  // on the same object.
  Animator* a = &anim;
  for (const char* f : {"Horizontal", "Vertical"})
    stream.AddFloat(
        f, [a, f] { return a->GetFloat(f); }, [a, f](float v) { a->SetFloat(f, v); });
  // A set drops names shared by several weapons, so each bool is streamed once. It is also sorted,
  // so clients with the same weapon table add their bools in the same order.
  std::set<std::string> bools = {"IsCarrying", "IsSlowDown", "Mask"};
  for (const auto& w : data.weapons.Weapons()) {
    bools.insert(w.idleAnimName);
    bools.insert(w.attackAnimName);
  }
  // Each callback takes its own copy of the name, because the set is gone when this function
  // returns and a reference into it would dangle.
  for (const std::string& b : bools)
    stream.AddBool(
        b, [a, b] { return a->GetBool(b); }, [a, b](bool v) { a->SetBool(b, v); });

  // --- the look: item models, body, head, weapons in the hand and on the back, boost signs ---
  CharacterLook look = BuildCharacterLook(app, rt, data.look);
  GameObject& model = *look.model;
  prey._head = look.head;
  parts.smileHead = look.smileMask;

  // --- the weapons in the hand hurt: each gets its data, sounds and damage volume ---
  GameObject& hand = *look.handHolder;
  GameObject& back = *look.backHolder;
  // Hiding the holder on the back makes the character start with its weapon in the hand.
  back.SetActive(false);
  // The weapon ids and the objects in the hand are matched by index, so both lists must keep the
  // same order. The loop stops at the end of the shorter one.
  for (size_t i = 0; i < data.look.weaponIds.size() && i < look.hand->_weaponList.size(); ++i) {
    const std::string& id = data.look.weaponIds[i];
    const WeaponData* wd = data.weapons.Find(id);
    GameObject* w = look.hand->_weaponList[i].Get();
    // A weapon with no data or no object is passed over: it gets no sound, no damage volume and no
    // place in the attacker's list.
    if (!wd || !w) continue;
    GameSound(app, w->AddComponent<AudioSource>());
    auto& weapon = w->AddComponent<Weapon>();
    weapon.weaponData = *wd;
    for (auto& sound : wd->wooshSounds) weapon.wooshClips.push_back(AudioClip::Make(sound, 0.4f));
    // With its centre at half the range and its depth equal to the range, the box begins at the
    // weapon's own position and ends at full reach: a range of 2 covers 0 to 2 along z. Sideways
    // it covers -1.05 to 0.35.
    GameObject& trig = Piece(app, w->transform(), "AttackTrigger", Vec3(-0.35f, -0.1f, wd->range / 2));
    auto& box = trig.AddComponent<BoxCollider>();
    box.SetSize(Vec3(1.4f, 1.8f, wd->range));
    box.SetIsTrigger(true);
    auto& at = trig.AddComponent<AttackTrigger>();
    at._onlyLocalAttacks = true;
    at._onlyLocalTargets = false;
    // The trigger's object has no view of its own, so it is given the one on the character's root.
    at._linkedView = &view;
    at._targetTags = t.weaponTargetTags;
    // Off until a swing enables it; left on, the weapon would hurt whatever it touches while
    // merely carried.
    trig.SetActive(false);
    weapon.attackTrigger = &at;
    attacker._weapons.emplace_back(&weapon);
    // The first usable weapon is taken as a fallback and gives way to the default one when that
    // comes up. With the default second of three, the first is current for one round, then the
    // default, and the third changes nothing. Without a usable default the first one stays.
    if (id == DefaultWeaponId || !attacker.currentWeapon) attacker.currentWeapon = &weapon;
  }
  attacker._handHolder = &hand;
  attacker._onBackHolder = &back;

  GameObject& holder = Piece(app, rt, "PickableHolder", Vec3(0, 1.1f, 0.55f));
  carrying.SetPickableHolder(&holder.transform());

  // --- the ragdoll: capsules and boxes held by joints, lying still until death ---
  GameObject& ragdoll = Piece(app, rt, "Ragdoll");
  ragdoll.SetLayer(world::RagdollLayer);
  std::vector<Ref<GameObject>> boneLooks;
  // Each position is relative to the parent bone, so the heights add up: the pelvis is at 0.9, the
  // spine at 1.32 and the head at 1.77. A leg's centre is at 0.42, and its length of 0.8 reaches
  // from 0.02 to 0.82, just clear of the ground. The masses total 44, half of it in the pelvis and
  // spine.
  Rigidbody& pelvis = Bone(app, ragdoll.transform(), "Pelvis", Vec3(0, 0.9f, 0), nullptr, false,
                           Vec3(0.4f, 0.25f, 0.22f), 10, boneLooks);
  Transform& pt = pelvis.transform();
  Rigidbody& spine =
      Bone(app, pt, "Spine", Vec3(0, 0.42f, 0), &pelvis, false, Vec3(0.44f, 0.55f, 0.24f), 12, boneLooks);
  Bone(app, spine.transform(), "Head", Vec3(0, 0.45f, 0), &spine, true, Vec3(0.3f, 0.3f, 0.3f), 4, boneLooks);
  Bone(app, spine.transform(), "ArmL", Vec3(-0.32f, -0.05f, 0), &spine, true, Vec3(0.12f, 0.6f, 0.12f), 3, boneLooks);
  Bone(app, spine.transform(), "ArmR", Vec3(0.32f, -0.05f, 0), &spine, true, Vec3(0.12f, 0.6f, 0.12f), 3, boneLooks);
  Bone(app, pt, "LegL", Vec3(-0.12f, -0.48f, 0), &pelvis, true, Vec3(0.16f, 0.8f, 0.16f), 6, boneLooks);
  Bone(app, pt, "LegR", Vec3(0.12f, -0.48f, 0), &pelvis, true, Vec3(0.16f, 0.8f, 0.16f), 6, boneLooks);
  auto& rc = ragdoll.AddComponent<RagdollController>();
  rc._rootBone = &pt;
  parts.ragdollRoot = &pt;
  parts.model = &model;
  parts.ragdollLooks = boneLooks;

  // --- above the head: the nickname, the speaker icon and the Dozivaduv's view of the bars ---
  GameObject& canvas = Piece(app, rt, "HeadCanvas", Vec3(0, 2.2f, 0));
  MakeHeadPlate(canvas.AddComponent<Canvas>());
  GameObject& panel = Piece(app, canvas.transform(), "NicknamePanel");
  // The plate's rows are placed by hand around its centre: the icon covers 25 to 59, the name -15
  // to 15, the health bar -26 to -18 and the armour bar -35 to -29. Making one taller means moving
  // its neighbours.
  PlaceOnHeadPlate(panel, {0, 0}, {200, 30});
  parts.nicknameText = &panel.AddComponent<Text>();
  parts.nicknameText->SetFontSize(24);
  parts.nicknamePanel = &panel;
  GameObject& speaker = Piece(app, canvas.transform(), "SpeakerIcon", Vec3(0, 0.3f, 0));
  PlaceOnHeadPlate(speaker, {0, 42}, {34, 34});
  speaker.AddComponent<Image>().SetSprite("icons/speaker");
  parts.speakerIcon = &speaker;
  GameObject& hpBar = Piece(app, canvas.transform(), "HealthBar", Vec3(0, -0.15f, 0));
  PlaceOnHeadPlate(hpBar, {0, -22}, {120, 8});
  auto& hpImage = hpBar.AddComponent<Image>();
  hpImage.SetType(Image::Type::Filled);
  hpImage.SetColor(Color(0.8f, 0.1f, 0.1f, 1));
  parts.healthBar = &hpImage;
  GameObject& armorBar = Piece(app, canvas.transform(), "ArmorBar", Vec3(0, -0.25f, 0));
  PlaceOnHeadPlate(armorBar, {0, -32}, {120, 6});
  auto& armorImage = armorBar.AddComponent<Image>();
  armorImage.SetType(Image::Type::Filled);
  armorImage.SetColor(Color(0.3f, 0.6f, 0.9f, 1));
  parts.armorBar = &armorImage;
  parts.headCanvas = &canvas;

  GameObject& outline = Piece(app, rt, "Outline");
  // The factor 2.3 applies to the radius, so the outline is 15 percent wider than the capsule: a
  // radius of 0.4 gives 0.92 instead of 0.8. With 5 percent more height it shows all around the
  // body.
  Mesh(outline, PrimitiveMesh::Capsule, Vec3(t.capsuleRadius * 2.3f, t.capsuleHeight * 1.05f, t.capsuleRadius * 2.3f),
       "Character_Outline", Vec3(0, t.capsuleHeight / 2, 0));
  outline.SetActive(false);
  parts.outline = &outline;
  GameObject& heal = Piece(app, rt, "HealParticles", Vec3(0, 1, 0));
  Mesh(heal, PrimitiveMesh::Sphere, Vec3(1.2f), "Character_Glow");
  heal.SetActive(false);
  parts.healParticles = &heal;

  // --- what enemies and the Dozivaduv aim at ---
  GameObject& aims = Piece(app, rt, "AimTargets");
  aims.SetLayer(world::AimTargetLayer);
  // The spheres overlap, so there is no gap at the neck: the head covers heights 1.43 to 1.93 and
  // the chest 0.85 to 1.55. As triggers they push nothing, and each leads back to the character's
  // Prey.
  for (auto [name, at, radius] :
       {std::tuple{"AimHead", Vec3(0, 1.68f, 0), 0.25f}, std::tuple{"AimChest", Vec3(0, 1.2f, 0), 0.35f}}) {
    GameObject& go = Piece(app, aims.transform(), name, at);
    go.SetTag(world::AimTargetTag);
    auto& sphere = go.AddComponent<SphereCollider>();
    sphere.SetRadius(radius);
    sphere.SetIsTrigger(true);
    go.AddComponent<DovedozozAimTarget>()._linkedPrey = &prey;
  }

  // --- reach for keys and kits, footsteps, sounds ---
  GameObject& reach = Piece(app, rt, "PickUpDetector", Vec3(0, 0.9f, 0));
  auto& reachSphere = reach.AddComponent<SphereCollider>();
  reachSphere.SetRadius(0.9f);
  reachSphere.SetIsTrigger(true);
  auto& detector = reach.AddComponent<PickUpDetector>();
  detector._keyTag = world::KeyTag;
  detector._firstAidKitTag = world::FirstAidKitTag;

  // The footstep ray's position is 0.3 above the feet, so it does not start inside the floor.
  GameObject& foot = Piece(app, rt, "FootRay", Vec3(0, 0.3f, 0));
  auto& footSource = foot.AddComponent<AudioSource>();
  GameSound(app, footSource);
  auto& steps = root.AddComponent<FootstepController>();
  steps.SetTuning(t.footsteps);
  steps._dummyRaycastPosition = &foot.transform();
  steps._surfaceLayerMask = world::FootstepSurfaceMask;
  steps._footstepAudioSource = &footSource;

  GameObject& sounds = Piece(app, rt, "Sounds", Vec3(0, 1, 0));
  parts.freezeSound = &RandomSounds(app, sounds.transform(), "FreezeSound", {"sfx/freeze"}, 0.4f);
  parts.slowSound = &RandomSounds(app, sounds.transform(), "SlowSound", {"sfx/slow"}, 0.4f);
  parts.bodyHitSound =
      &RandomSounds(app, sounds.transform(), "BodyHitSound", {"sfx/body_hit_1", "sfx/body_hit_2"}, 0.4f);
  // Must stay the last use of the parts: they are moved away here, and anything set on them
  // afterwards would not reach PlayerStates.
  states.SetParts(std::move(parts));
  return root;
}

// Builds the rig as an object of its own, not as a child of the character. The camera hangs behind
// a raised pivot, so turning the pivot swings the camera around the character: with a distance of
// 4 it sits at z = -4 from the pivot.
GameObject& BuildCameraRig(App& app, const PlayerTuning& t) {
  GameObject& root = app.CreateGameObject(CameraRigTemplateName);
  GameObject& pivot = Piece(app, root.transform(), "Pivot", Vec3(0, t.camera.pivotHeight, 0));
  GameObject& cam = Piece(app, pivot.transform(), "Camera", Vec3(0, 0, -t.camera.distance));
  // The listener is on the camera, so sounds fade and pan by where the player looks from, not by
  // where the character stands.
  cam.AddComponent<AudioListener>();
  // The player's eye: what the window draws during the match.
  cam.AddComponent<Camera>(60.0f, 0.1f, 120.0f);
  auto& light = cam.AddComponent<Light>();
  light.SetType(Light::Type::Spot);
  light.SetRange(18);
  light.SetIntensity(1.2f);
  light.SetSpotAngle(60);
  cam.AddComponent<SpotLightCamera>()._spotLight = &light;
  // The lamp the player carries: over the character's shoulder, on the camera's side, so it
  // lights the character and the way ahead; the rig follows the character with it.
  GameObject& lamp = Piece(app, pivot.transform(), "CarriedLight", Vec3(0.3f, 0.4f, -0.8f));
  lamp.AddComponent<Light>(Light::Type::Point, Vec3(1.0f, 0.86f, 0.66f), 8.0f, 1.0f);
  auto& rig = root.AddComponent<CameraController>();
  rig.pivotTransform = &pivot.transform();
  rig.cameraTransform = &cam.transform();
  // The level only: the sphere cast starts inside the character it follows, and
  // no creature (the Dozivaduv's capsule included) may pull the camera in.
  rig.colliderLayer = world::CameraCollisionMask;
  rig.SetTuning(t.camera);
  // The red flash of the owner's screen.
  GameObject& flash = Piece(app, root.transform(), "HitIndicator");
  auto& canvas = flash.AddComponent<Canvas>();
  // A canvas with a higher sorting order draws over those with a lower one, which keeps the flash
  // above them.
  canvas.SetSortingOrder(10);
  flash.AddComponent<Image>();
  auto& indicator = flash.AddComponent<OnScreenHitIndicator>();
  indicator.SetTuning(t.hitIndicator);
  return root;
}

}  // namespace

// Scales the canvas so that one widget unit measures HeadPlateUnit in the world, which lets the
// plate be laid out in whole numbers. If the unit were 0.01, its 200 by 60 would be 2 by 0.6 in
// the world.
void MakeHeadPlate(Canvas& canvas) {
  canvas.SetRenderMode(Canvas::RenderMode::WorldSpace);
  canvas.SetSize(glm::vec2(200, 60));
  canvas.transform().SetLocalScale(Vec3(HeadPlateUnit));
}

// Anchor and pivot are both in the middle, so the position runs from the plate's centre to the
// widget's centre, up being positive. It adds the RectTransform itself, so call it once for each
// widget.
void PlaceOnHeadPlate(GameObject& widget, glm::vec2 position, glm::vec2 size) {
  auto& r = widget.AddComponent<RectTransform>();
  r.SetAnchors({0.5f, 0.5f});
  r.SetPivot({0.5f, 0.5f});
  r.SetAnchoredPosition(position);
  r.SetSizeDelta(size);
}

// Each failure logs its reason and returns before the first Register call, so either both
// templates exist or neither does. The world conventions are applied first and stay applied even
// if loading then fails.
void RegisterHumanTemplates(App& app) {
  world::ApplyWorldConventions(app);
  auto data = std::make_shared<HumanData>();
  auto tuning = PlayerTuning::Load(app.Resources());
  if (!tuning) {
    app.Log().Error("The human character is not available: {}", tuning.Error());
    return;
  }
  data->tuning = std::move(*tuning);
  // An unknown tag would match no object, and weapons would quietly miss those targets. Checking
  // here turns a misspelt tag into an error at load time; the first one found ends the
  // registration.
  for (const std::string& tag : data->tuning.weaponTargetTags)
    if (!world::IsWorldTag(tag)) {
      app.Log().Error(
          "The human character is not available: config/player: weaponTargetTags names \"{}\", no tag of the world",
          tag);
      return;
    }
  auto weapons = WeaponTable::Load(app.Resources());
  if (!weapons) {
    app.Log().Error("The human character is not available: {}", weapons.Error());
    return;
  }
  data->weapons = std::move(*weapons);
  // The weapon table is passed from its final place in the shared data. A pointer to the local
  // result would refer to a table already moved from, and one that is gone after this function.
  auto lookData = CharacterLookData::FromCatalogue(app, &data->weapons);
  if (!lookData) {
    app.Log().Error("The human character is not available: {}", lookData.Error());
    return;
  }
  data->look = std::move(*lookData);
  // Both builders hold the shared pointer, so the data lives as long as either template does. Only
  // the character is registered with a spawn rule; the rig has none.
  app.Templates().Register(
      HumanTemplateName, [data](App& a) -> GameObject& { return BuildHuman(a, *data); },
      PlayerManager::PlayerSpawnRule());
  app.Templates().Register(CameraRigTemplateName,
                           [data](App& a) -> GameObject& { return BuildCameraRig(a, data->tuning); });
}

}  // namespace doz

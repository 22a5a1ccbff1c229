/*
 * Assembles one trap from primitive meshes, trigger volumes and sounds under a slot object, with
 * BuildTrap choosing the builder by kind. The freezer, spikes and spinner put their main component
 * on the slot itself and hand it pointers to the child objects it works with, while the slowing
 * zone keeps its component on a child. Heights are measured from the slot's origin on the floor.
 */
#include "content/TrapTemplates.h"

#include "content/Builders.h"
#include "content/WorldConventions.h"
#include "engine/App.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "maze/FreezeTrigger.h"
#include "maze/HitTrigger.h"
#include "maze/PhysicsRotator.h"
#include "maze/SlowingTrigger.h"
#include "maze/SpikesHitCollider.h"
#include "maze/TrapFreezer.h"
#include "player/AttackTrigger.h"
#include "services/SoundAction.h"
#include "session/MatchTuning.h"

namespace doz {

namespace {

using build::Child;
using build::MeshChild;
using build::Sound;

// The layer is set on the whole object, so a mesh on the same object, such as the spinner's blade,
// moves to it too.
BoxCollider& Volume(GameObject& go, Vec3 centre, Vec3 size) {
  go.SetLayer(world::IgnoreRaycastLayer);
  auto& box = go.AddComponent<BoxCollider>();
  box.SetIsTrigger(true);
  box.SetCenter(centre);
  box.SetSize(size);
  return box;
}

// An attack volume that stays open while its trap is armed; the victim's own client sends the damage.
AttackTrigger& TrapAttack(GameObject& go) {
  // Expects the object that already has its box from Volume, which both callers set up first.
  auto& attack = go.AddComponent<AttackTrigger>();
  attack._onlyLocalTargets = true;
  attack._ignoreTriggers = true;
  attack._targetTags = {"Player", "Zombie"};
  return attack;
}

void BuildFreezer(App& app, GameObject& slot, const TrapTuning& t) {
  Transform& s = slot.transform();
  auto& vent = slot.AddComponent<TrapFreezer>();
  vent.SetTuning(t);
  MeshChild(app, s, "Grate", PrimitiveMesh::Box, Vec3(1.2f, 0.04f, 1.2f), "TrapVent", {0, 0.02f, 0});
  GameObject& steam = Child(app, s, "Steam", {0, 1.2f, 0});
  steam.AddComponent<MeshRenderer>(PrimitiveMesh::Cylinder, Vec3(1.3f, 2.4f, 1.3f), "Steam");
  // Steam and freeze zone both start switched off, and the vent gets pointers to them, so a newly
  // built vent neither shows steam nor freezes anyone.
  steam.SetActive(false);
  vent.steamFX = &steam;
  GameObject& zone = Child(app, s, "FreezeZone");
  Volume(zone, {0, 1.2f, 0}, {1.4f, 2.4f, 1.4f});
  vent.freezeTrigger = &zone.AddComponent<FreezeTrigger>();
  zone.SetActive(false);
  vent._playLoop = &Sound(slot, "sfx/steam_loop");
  vent._stopLoop = &Sound(slot, "sfx/steam_stop");
}

// Takes no tuning and leaves nothing on the slot. The zone covers the same 2.4 m square as the
// puddle, so the slowed area matches what is seen.
void BuildSlowing(App& app, GameObject& slot) {
  Transform& s = slot.transform();
  MeshChild(app, s, "Puddle", PrimitiveMesh::Box, Vec3(2.4f, 0.02f, 2.4f), "SlowZone", {0, 0.01f, 0});
  GameObject& zone = Child(app, s, "SlowZone");
  Volume(zone, {0, 0.6f, 0}, {2.4f, 1.2f, 2.4f});
  zone.AddComponent<SlowingTrigger>();
}

void BuildSpikes(App& app, GameObject& slot, const TrapTuning& t) {
  Transform& s = slot.transform();
  auto& spikes = slot.AddComponent<SpikesHitCollider>();
  spikes.SetTuning(t);
  spikes.isAddForce = true;
  MeshChild(app, s, "Plate", PrimitiveMesh::Box, Vec3(1.4f, 0.05f, 1.4f), "Spikes", {0, 0.025f, 0});
  for (int i = 0; i < 9; ++i) {
    // Lays the spikes out in a 3 by 3 grid around the centre: i = 5 gives column 1 and row 0, so
    // (0.45, 0.2, 0). At 0.3 m high they reach from 0.05, the top of the plate, to 0.35.
    Vec3 at(static_cast<float>(i % 3 - 1) * 0.45f, 0.2f, static_cast<float>(i / 3 - 1) * 0.45f);
    MeshChild(app, s, "Spike", PrimitiveMesh::Cylinder, Vec3(0.08f, 0.3f, 0.08f), "Spikes", at);
  }
  GameObject& volume = Child(app, s, "SpikesVolume");
  Volume(volume, {0, 0.3f, 0}, {1.2f, 0.6f, 1.2f});
  spikes._trigger = &TrapAttack(volume);
  spikes._hitSound = &Sound(slot, "sfx/spikes_hit");
}

void BuildSpinner(App& app, GameObject& slot, const TrapTuning& t) {
  Transform& s = slot.transform();
  auto& spinner = slot.AddComponent<HitTrigger>();
  MeshChild(app, s, "Pillar", PrimitiveMesh::Cylinder, Vec3(0.3f, 0.7f, 0.3f), "Metal", {0, 0.35f, 0});
  GameObject& rotor = Child(app, s, "Rotor", {0, 0.6f, 0});
  // Kinematic and without gravity, the rotor stays at its height and is turned by the
  // PhysicsRotator alone.
  auto& body = rotor.AddComponent<Rigidbody>();
  body.SetIsKinematic(true);
  body.SetUseGravity(false);
  rotor.AddComponent<PhysicsRotator>().rotVector = t.spinnerDegreesPerSecond;
  GameObject& blade = Child(app, rotor.transform(), "Blade");
  blade.AddComponent<MeshRenderer>(PrimitiveMesh::Box, Vec3(3.0f, 0.12f, 0.2f), "Spinner");
  // Taller than the visible blade: 0.7 m around the rotor's 0.6 m reaches from 0.25 to 0.95 above
  // the floor. As a child of the rotor, it sweeps round with the blade.
  Volume(blade, Vec3(0), {3.0f, 0.7f, 0.4f});
  spinner._trigger = &TrapAttack(blade);
  spinner._hitSound = &Sound(slot, "sfx/spinner_hit");
}

}  // namespace

// Set 1, slot 3 gives 4 % 4 = 0, a Freezer. The cast needs the kinds numbered from 0 without gaps
// and TrapKindCount kept in step.
TrapKind TrapKindOfSlot(size_t set, size_t slot) { return static_cast<TrapKind>((set + slot) % TrapKindCount); }

void BuildTrap(App& app, GameObject& slot, TrapKind kind, const TrapTuning& tuning) {
  switch (kind) {
    case TrapKind::Freezer: BuildFreezer(app, slot, tuning); break;
    case TrapKind::Slowing: BuildSlowing(app, slot); break;
    case TrapKind::Spikes: BuildSpikes(app, slot, tuning); break;
    case TrapKind::Spinner: BuildSpinner(app, slot, tuning); break;
  }
}

}  // namespace doz

/*
 * Runs the head attack from aiming to the hit. Attack casts the aim ray, stores a human or a fixed
 * point as the goal and launches the head; Update then steers it through HeadFlight until
 * OnAttackEnd calls it back. The attack type is the shared state: while it is not None the head is
 * out and the cooldown stands still. For the owner in aim mode, the same Aim also drives the
 * crosshair each frame, converting between camera pixels and canvas units.
 */
#include "dovedozoz/DovedozozAttackController.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "dovedozoz/DovedozozController.h"
#include "dovedozoz/DovedozozPorts.h"
#include "enemies/HunterHeadController.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/RoomService.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "player/CameraController.h"
#include "player/DovedozozAimTarget.h"
#include "player/Health.h"
#include "player/Prey.h"
#include "progression/BoostManager.h"

namespace doz {

// Looked up on first use and kept. It can still be null, so callers check it.
DovedozozController* DovedozozAttackController::Main() {
  if (!_controller) _controller = GetComponent<DovedozozController>();
  return _controller.Get();
}

Prey* DovedozozAttackController::AttackTarget() const { return _attackTarget.Get(); }
Prey* DovedozozAttackController::AimedPrey() const { return _aimedPrey.Get(); }

Transform* DovedozozAttackController::Camera() const {
  CameraController* rig = app().GetInstance<CameraController>();
  return rig ? rig->cameraTransform.Get() : nullptr;
}

void DovedozozAttackController::Start() {
  // Aim and ResetCrosshair call Start themselves, as they may run before the engine does. Without
  // this guard a later engine call would set the attack type back to None and strand a head in
  // flight.
  if (_setUp) return;
  _setUp = true;
  _attackType = HeadAttackType::None;
  RefreshView();
  _crosshair = _camCenterPixelPosition * _canvasToCamRatio;
}

// With no lens or no display the last known values stay in use, at first the defaults.
void DovedozozAttackController::RefreshView() {
  // The window may change size at any time: the picture and the canvas are read as they are now.
  Transform* cam = Camera();
  if (const doz::Camera* lens = cam ? cam->gameObject().GetComponent<doz::Camera>() : nullptr) {
    _camPixelSize = lens->pixelSize();
    _fieldOfView = lens->fieldOfView();
  }
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) {
    glm::vec2 canvas = d->CanvasSize();
    // A canvas smaller than one unit is ignored, since it would shrink the ratio, and with it the
    // crosshair position, to almost nothing.
    if (canvas.x >= 1 && canvas.y >= 1) _canvasSize = canvas;
  }
  // A 960x540 picture on a 1920x1080 canvas gives a ratio of 2. The resting pixel is (480, 270 +
  // 54) = (480, 324), which lands at (960, 648) on the canvas.
  _canvasToCamRatio = _canvasSize / _camPixelSize;
  _camCenterPixelPosition = _camPixelSize * 0.5f + glm::vec2(0, _camPixelSize.y * AimCenterHeightOffsetPart);
}

bool DovedozozAttackController::ScreenPointToRay(glm::vec2 pixel, Vec3& origin, Vec3& direction) const {
  Transform* cam = Camera();
  if (!cam) return false;
  // Maps the pixel to -1..1 on both axes and scales it by the half-angle tangent; the field of
  // view is vertical, so only x takes the aspect. Pixel 324 of 540 gives 0.2, which at 60 degrees
  // tilts the ray up by about 0.115 per unit forward.
  float tanHalf = std::tan(_fieldOfView * 0.5f * Mathf::Deg2Rad);
  float aspect = _camPixelSize.x / _camPixelSize.y;
  float x = (pixel.x / _camPixelSize.x * 2 - 1) * tanHalf * aspect;
  float y = (pixel.y / _camPixelSize.y * 2 - 1) * tanHalf;
  origin = cam->position();
  direction = glm::normalize(cam->forward() + cam->right() * x + cam->up() * y);
  return true;
}

bool DovedozozAttackController::WorldToScreenPoint(Vec3 world, glm::vec2& pixel) const {
  Transform* cam = Camera();
  if (!cam) return false;
  Vec3 local = cam->InverseTransformDirection(world - cam->position());
  // Rejects points behind the camera and keeps the divisions by depth below away from zero. The
  // pixel is then left unwritten; a point in front may still fall outside the picture, as nothing
  // is clamped.
  if (local.z <= 1e-4f) return false;
  float tanHalf = std::tan(_fieldOfView * 0.5f * Mathf::Deg2Rad);
  float aspect = _camPixelSize.x / _camPixelSize.y;
  float x = local.x / local.z / (tanHalf * aspect);
  float y = local.y / local.z / tanHalf;
  pixel = glm::vec2((x + 1) * 0.5f * _camPixelSize.x, (y + 1) * 0.5f * _camPixelSize.y);
  return true;
}

// Always fills the destination, even when it returns null: the full reach along the ray by
// default, or the hit point when something other than a lock-on target is in the way.
Prey* DovedozozAttackController::Aim(Vec3& destination) {
  Start();
  RefreshView();
  Vec3 origin, dir;
  if (!ScreenPointToRay(_camCenterPixelPosition, origin, dir)) {
    // No camera: aim straight ahead from the body.
    origin = transform().position() + Vec3(0, 2, 0);
    dir = transform().forward();
  }
  destination = origin + dir * _tuning.attackDistanceMax;
  DovedozozController* main = Main();
  HunterHeadController* head = main ? main->HeadController() : nullptr;
  uint32_t mask = head ? head->HeadCollisionLayers() : DefaultRaycastLayers;
  RaycastHit hit;
  // Trigger colliders count as hits here, so the mask has to keep room and hallway volumes out.
  // world::HeadCollisionMask is composed that way, and it includes the lock-on layer.
  if (!PhysicsWorld::Of(app()).Raycast(origin, dir, &hit, _tuning.attackDistanceMax, mask,
                                       QueryTriggerInteraction::Collide))
    return nullptr;
  GameObject& object = hit.collider->gameObject();
  if (!object.CompareTag(_tuning.aimTargetTag)) {
    destination = hit.point;
    return nullptr;
  }
  DovedozozAimTarget* target = object.GetComponent<DovedozozAimTarget>();
  if (!target) {
    app().Log().Error("'" + object.name() + "' with tag '" + _tuning.aimTargetTag + "' has no AimTarget component!");
    return nullptr;
  }
  Prey* prey = target->PreyTarget();
  if (!prey || prey->IsUnavailable()) return nullptr;
  return prey;
}

void DovedozozAttackController::Attack() {
  DovedozozController* main = Main();
  // The cooldown check also blocks a second launch during a flight, because Update does not count
  // the timer down while the head is out.
  if ((main && main->IsGhost()) || _cooldownTimer > 0) return;
  _cooldownTimer = _tuning.attackCooldown;
  Prey* target = Aim(_attackDestination);
  _attackTarget = target;
  _attackType = target ? HeadAttackType::TargetPlayer : HeadAttackType::NoTarget;
  if (HunterHeadController* head = main ? main->HeadController() : nullptr) head->StartAttack();
}

void DovedozozAttackController::SetAimActive(bool active) {
  _isAimActive = active;
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) d->ShowAim(active);
  if (!active) ResetCrosshair();
}

void DovedozozAttackController::ResetCrosshair() {
  Start();
  _aimedPrey.Reset();
  _crosshair = _camCenterPixelPosition * _canvasToCamRatio;
  if (IDovedozozDisplay* d = DovedozozPorts::Display(app())) d->SetAim(_crosshair, false);
}

// Setting the type to None is what lets the cooldown run again and makes HeadFlight idle.
void DovedozozAttackController::OnAttackEnd() {
  _attackType = HeadAttackType::None;
  _attackTarget.Reset();
  DovedozozController* main = Main();
  if (HunterHeadController* head = main ? main->HeadController() : nullptr) head->ReturnHead();
}

void DovedozozAttackController::Update() {
  float dt = app().Time().deltaTime();
  // Counts only with the head at home: with a cooldown of 5 and a flight of 1 second, the next
  // attack is ready about 6 seconds after the key press, and the progress shows 0 during the
  // flight.
  if (_cooldownTimer > 0 && _attackType == HeadAttackType::None) _cooldownTimer -= dt;
  HeadFlight();
  IDovedozozDisplay* display = DovedozozPorts::Display(app());
  DovedozozController* main = Main();
  bool own = main && main->IsOwner();
  if (display && own) display->UpdateAimAttackProgress(CooldownProgress());
  if (!_isAimActive || !own) return;
  Vec3 destination;
  Prey* prey = Aim(destination);
  glm::vec2 pixel;
  Transform* head = prey ? prey->Head() : nullptr;
  // The crosshair sits on the human's head, or on the body position when there is no head
  // transform. A human who cannot be projected is treated like no target.
  if (prey && WorldToScreenPoint(head ? head->position() : prey->GetPosition(), pixel)) {
    _aimedPrey = prey;
    _crosshair = pixel * _canvasToCamRatio;
    if (display) display->SetAim(_crosshair, true);
  } else {
    ResetCrosshair();
  }
}

void DovedozozAttackController::HeadFlight() {
  if (_attackType == HeadAttackType::None) return;
  DovedozozController* main = Main();
  HunterHeadController* head = main ? main->HeadController() : nullptr;
  if (!head) {
    _attackType = HeadAttackType::None;
    return;
  }
  Prey* prey = _attackTarget.Get();
  if (_attackType == HeadAttackType::TargetPlayer && !prey) {
    // The human left the match mid-flight: the head comes back.
    OnAttackEnd();
    return;
  }
  Vec3 target = _attackDestination;
  // Read anew each frame, so the head follows a moving human; without a target it flies to the
  // point fixed at launch.
  if (_attackType == HeadAttackType::TargetPlayer)
    target = prey->Head() ? prey->Head()->position() : prey->GetPosition();
  head->HandleHeadMove(target);
  // Reaching the goal is tested before failure, so a head that arrives just at its limit still
  // hits. OnAttackEnd follows in the same frame, which keeps it to one hit per flight.
  if (head->IsTargetReached(target)) {
    if (_attackType == HeadAttackType::TargetPlayer) {
      app().Log().Debug("Target reached Prey.");
      Hit(*prey);
    } else {
      app().Log().Debug("Target reached.");
    }
    OnAttackEnd();
  } else if (head->IsHeadFailed(_tuning.attackDistanceMax)) {
    app().Log().Debug("Head failed.");
    OnAttackEnd();
  }
}

// Vampirism heals 30 percent of the damage after the Damage boost: 50 becomes 65 and heals 19.5,
// or 15 without the boost.
void DovedozozAttackController::Hit(Prey& prey) {
  App::CurrentScope scope(app());
  float damage = BoostManager::HasBoost(BoostType::Damage) ? _tuning.attackDamage * 1.3f : _tuning.attackDamage;
  net::RoomService* s = net::RoomService::Find(app());
  prey.OnHitByDovedozoz(damage, s ? s->LocalPlayerId() : kNoPlayer);
  if (BoostManager::HasBoost(BoostType::Vampirism))
    if (DovedozozController* main = Main())
      if (Health* h = main->HealthComponent()) h->CmdHeal(damage * 0.3f);
}

}  // namespace doz

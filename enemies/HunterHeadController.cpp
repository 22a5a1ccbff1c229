/*
 * Flies the spring head at a target and shows the flight on the other clients. An attack goes from
 * StartAttack through repeated HandleHeadMove calls, with IsTargetReached and IsHeadFailed as the
 * tests for ending it, to ReturnHead. Changes of look (mouth, sounds, idle swing) go out as remote
 * calls, while the head's position goes through the view's stream. The attacking client relies on
 * _isHeadChasing, the copies on _streamChasing, and LateUpdate joins the two to place the head and
 * draw the spring.
 */
#include "enemies/HunterHeadController.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "enemies/CurveSwingAnimation.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/anim/Animator.h"
#include "engine/net/ReplicatedView.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"
#include "services/SoundAction.h"

namespace doz {

SphereCollider* HunterHeadController::HeadCollider() {
  if (!_headCollider)
    if (Transform* head = _headRoot.Get()) _headCollider = head->gameObject().GetComponent<SphereCollider>();
  return _headCollider.Get();
}

net::ReplicatedView* HunterHeadController::View() {
  if (!_view) _view = GetComponent<net::ReplicatedView>();
  return _view.Get();
}

// Without a head root the body's own position stands in, so the stream and the distance test still
// have a value.
Vec3 HunterHeadController::HeadPosition() const {
  Transform* head = _headRoot.Get();
  return head ? head->position() : transform().position();
}

void HunterHeadController::Awake() { RegisterCalls(); }

void HunterHeadController::Start() {
  RegisterCalls();
  // The closed angle is taken from the model's pose, so this has to run before the mouth is first
  // opened; OpenMouth(false) returns to it.
  if (Transform* top = _headBoneTop.Get()) _headCloseAngle = top->localEulerAngles().x;
  if (Animator* a = _headAnimator.Get()) a->SetEnabled(false);
}

void HunterHeadController::RegisterCalls() {
  net::ReplicatedView* view = View();
  // The flag is set only once a view exists, so Awake may fail to register and Start tries again,
  // while a second success cannot add the handlers or the stream twice.
  if (_callsRegistered || !view) return;
  _callsRegistered = true;
  const net::SenderRule controller = net::SenderRule::Controller();
  view->On<bool>("RpcDisableHeadAnim", controller, [this](bool disable) { RpcDisableHeadAnim(disable); });
  // Every client runs the death; the controller's client tells the looks.
  view->On<>("RpcOnDeath", controller, [this] { RpcOnDeath(); });
  view->On<>("RpcOnRespawn", controller, [this] { RpcOnRespawn(); });
  // The flight: chasing flag and the head's world position.
  view->AddStream(
      [this](rooms::ByteWriter& w) {
        // The reader below must take the same fields in the same order: the flag, then x, y and z.
        Vec3 p = HeadPosition();
        w.Bool(_isHeadChasing);
        w.F32(p.x);
        w.F32(p.y);
        w.F32(p.z);
      },
      [this](rooms::ByteReader& r) {
        bool chasing = r.Bool();
        float x = r.F32(), y = r.F32(), z = r.F32();
        // Everything is read and checked before anything is stored, so a short packet or a
        // non-finite coordinate leaves the last good flag and position in place.
        if (!r.Ok() || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
        _streamChasing = chasing;
        _streamHeadPosition = Vec3(x, y, z);
        return true;
      });
}

void HunterHeadController::SetIdleLook(bool on) {
  if (CurveSwingAnimation* swing = _headSwingAnimation.Get()) swing->SetEnabled(on);
  if (DirectRotation* rot = _headRotator.Get()) rot->SetEnabled(on);
}

void HunterHeadController::StartAttack() {
  _isHeadChasing = true;
  Transform* head = _headRoot.Get();
  if (head)
    if (Transform* center = _headCenterPosition.Get()) head->SetPosition(center->position());
  // The sweep in IsHeadFailed starts from this point; setting it after the jump to the center
  // keeps that jump, and the end of an earlier flight, out of the first sweep.
  _lastHeadPosition = HeadPosition();
  _hasLastHeadPosition = true;
  if (net::ReplicatedView* v = View()) v->Command("RpcDisableHeadAnim", net::RpcTarget::All, true);
}

// This does not move the head itself: the remote call resets the swing, and that puts the head
// back at its rest position.
void HunterHeadController::ReturnHead() {
  _isHeadChasing = false;
  _hasLastHeadPosition = false;
  if (net::ReplicatedView* v = View()) v->Command("RpcDisableHeadAnim", net::RpcTarget::All, false);
}

// Meant for one call per frame, since the step uses the frame time: attackSpeed 16 at 0.02 s moves
// the head 0.32. The position before the step is kept as the start of the next collision sweep.
void HunterHeadController::HandleHeadMove(Vec3 targetPosition) {
  Transform* head = _headRoot.Get();
  if (!head) return;
  _lastHeadPosition = head->position();
  _hasLastHeadPosition = true;
  Vec3 to = targetPosition - head->position();
  // Almost on the target the direction cannot be normalized, so the head keeps its heading and
  // still moves forward.
  if (glm::length(to) > 1e-5f) head->SetRotation(Rotation::LookRotation(glm::normalize(to), Mathf::Up));
  head->SetPosition(head->position() + head->forward() * _tuning.attackSpeed * app().Time().deltaTime());
}

bool HunterHeadController::IsTargetReached(Vec3 targetPosition) const {
  return glm::length(HeadPosition() - targetPosition) <= _tuning.catchDistance;
}

// True ends the flight: a missing head or neck, a head at maxDistance or more from the neck, or a
// hit on the collision layers, either along the last step or at the present position.
bool HunterHeadController::IsHeadFailed(float maxDistance) {
  Transform* head = _headRoot.Get();
  Transform* neck = _neckRoot.Get();
  if (!head || !neck) return true;
  if (glm::length(head->position() - neck->position()) >= maxDistance) return true;
  SphereCollider* sphere = HeadCollider();
  // The probe is smaller than the head, so that brushing along a surface does not end the flight:
  // radius 0.3 at ratio 0.8 gives 0.24.
  float radius = (sphere ? sphere->radius() : _tuning.radius) * _tuning.collisionDetectorSizeRatio;
  Vec3 center = head->position() + (sphere ? sphere->center() : Vec3(0));
  PhysicsWorld& world = PhysicsWorld::Of(app());
  if (_hasLastHeadPosition) {
    Vec3 from = _lastHeadPosition + (sphere ? sphere->center() : Vec3(0));
    Vec3 d = center - from;
    float len = glm::length(d);
    // The sweep covers the path since the last move, so a fast head cannot skip a thin wall
    // between two frames. Without a real movement only the overlap test below decides.
    if (len > 1e-5f &&
        world.SphereCast(from, radius, d / len, nullptr, len, _headCollisionLayers, QueryTriggerInteraction::Ignore))
      return true;
  }
  return world.CheckSphere(center, radius, _headCollisionLayers, QueryTriggerInteraction::Ignore);
}

bool HunterHeadController::IsHeadHitPlayer(Prey*& prey) const {
  prey = nullptr;
  return false;
}

void HunterHeadController::OpenMouth(bool open) {
  _isMouthOpen = open;
  if (Transform* top = _headBoneTop.Get())
    top->SetLocalRotation(Rotation::Euler(open ? _tuning.openAngle : _headCloseAngle, 0, 0));
}

void HunterHeadController::CmdOnDeath() {
  if (net::ReplicatedView* v = View(); v && v->IsMine()) v->Command("RpcOnDeath", net::RpcTarget::All);
}

void HunterHeadController::CmdOnRespawn() {
  if (net::ReplicatedView* v = View(); v && v->IsMine()) v->Command("RpcOnRespawn", net::RpcTarget::All);
}

void HunterHeadController::RpcDisableHeadAnim(bool disable) {
  if (disable) {
    // The swing writes the head's local position every frame and would pull it back out of its
    // flight, so it goes off first.
    SetIdleLook(false);
    if (SoundAction* s = _attackSound.Get()) s->Play();
    OpenMouth(true);
  } else {
    // Reset comes before the swing is enabled, so it begins a fresh period from the rest position;
    // otherwise it would go on from the middle of the period that the attack cut short.
    if (CurveSwingAnimation* swing = _headSwingAnimation.Get()) swing->Reset();
    SetIdleLook(true);
    if (SoundAction* s = _hitSound.Get()) s->Play();
    OpenMouth(false);
  }
}

void HunterHeadController::RpcOnDeath() {
  // The swing and the rotator must stop before the head's Animator takes over, or they would go on
  // writing the same transform; RpcOnRespawn hands control back.
  SetIdleLook(false);
  OpenMouth(false);
  if (Animator* a = _headAnimator.Get()) a->SetEnabled(true);
}

void HunterHeadController::RpcOnRespawn() {
  SetIdleLook(true);
  OpenMouth(false);
  if (Animator* a = _headAnimator.Get()) a->SetEnabled(false);
}

// Runs after the swing's Update, so on a copy the streamed position has the last word while the
// head is chasing.
void HunterHeadController::LateUpdate() {
  net::ReplicatedView* view = View();
  Transform* head = _headRoot.Get();
  // A copy shows the controller's flight; at rest its own swing runs.
  if (view && !view->IsMine() && head && _streamChasing) head->SetPosition(_streamHeadPosition);
  bool chasing = _isHeadChasing || (view && !view->IsMine() && _streamChasing);
  Transform* neck = _neckRoot.Get();
  // In flight the spring ends at the head's bone root, at rest at the head root; if the chosen end
  // is missing, the line keeps its last shape.
  Transform* end = chasing ? _headBonesRoot.Get() : head;
  if (SpringLine* line = _springLineRend.Get(); line && neck && end)
    line->SetPositions(neck->position(), end->position());
}

}  // namespace doz

/*
 * Connects a component to its slot in a Detour crowd. Enabling hands the agent to the NavMeshWorld
 * and disabling takes it out; in between, _world and _index lead to the crowd's own agent, which
 * is looked up on each call instead of being kept. Settings are stored in the component first and
 * then pushed to the crowd, so they can be set before the agent has a slot.
 */
#include "engine/nav/NavMeshAgent.h"

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <glm/geometric.hpp>

#include "engine/GameObject.h"
#include "engine/nav/NavMeshWorld.h"
#include "engine/nav/NavMeshWorldImpl.h"

namespace doz {

void NavMeshAgent::OnEnable() { NavMeshWorld::Of(app()).AddAgent(*this); }

void NavMeshAgent::OnDisable() {
  if (_world) _world->RemoveAgent(*this);
}

namespace {
// Gives null for an empty slot too, so callers need one check for no crowd, no slot and an
// inactive agent.
dtCrowdAgent* AgentOf(dtCrowd* crowd, int index) {
  if (!crowd || index < 0) return nullptr;
  dtCrowdAgent* a = crowd->getEditableAgent(index);
  return a && a->active ? a : nullptr;
}
}  // namespace

bool NavMeshAgent::SetDestination(glm::vec3 target) {
  // The same goal again (a chase or a return asks every frame) keeps the path,
  // and an arrival stays an arrival, as callers read it frame by frame.
  bool same = _hasDestination && !_requestFailed && glm::length(target - _destination) < 0.1f;
  _destination = target;
  _hasDestination = true;
  // The goal is stored before this test, so destination() reports it even when the call returns
  // false.
  if (!_world || _index < 0) return false;
  if (same) return true;
  // A failure is remembered so that asking for the same goal again makes a new request instead of
  // returning true.
  _requestFailed = !_world->RequestPath(*this);
  return !_requestFailed;
}

void NavMeshAgent::ResetPath() {
  _hasDestination = false;
  _requestFailed = false;
  _hasPath = false;
  // Infinity rather than 0, which would look like an arrival to code comparing the distance with a
  // threshold.
  _remaining = std::numeric_limits<float>::infinity();
  if (_world && _index >= 0) _world->_impl->crowd->resetMoveTarget(_index);
}

bool NavMeshAgent::Warp(glm::vec3 position) {
  // The object moves first, so it stays at the new position even when false is returned.
  transform().SetPosition(position);
  if (!_world) return false;
  // The old slot is given up before the agent is placed anew, and _index is read afresh
  // afterwards.
  if (_index >= 0) _world->_impl->crowd->removeAgent(_index);
  _world->PlaceAgent(*this);
  if (dtCrowdAgent* a = AgentOf(_world->_impl->crowd.get(), _index)) {
    // The crowd's position can differ from the one asked for, so the object takes it over.
    transform().SetPosition({a->npos[0], a->npos[1], a->npos[2]});
    return true;
  }
  return false;
}

bool NavMeshAgent::pathPending() const {
  const dtCrowdAgent* a = _world ? AgentOf(_world->_impl->crowd.get(), _index) : nullptr;
  if (!a) return false;
  // The three states run from a request just made, through waiting for a place in the queue, to
  // waiting for the path itself.
  return a->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
         a->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         a->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

float NavMeshAgent::remainingDistance() const { return _remaining; }

glm::vec3 NavMeshAgent::velocity() const {
  const dtCrowdAgent* a = _world ? AgentOf(_world->_impl->crowd.get(), _index) : nullptr;
  return a ? glm::vec3(a->vel[0], a->vel[1], a->vel[2]) : glm::vec3(0);
}

void NavMeshAgent::SetVelocity(glm::vec3 v) {
  dtCrowdAgent* a = _world ? AgentOf(_world->_impl->crowd.get(), _index) : nullptr;
  if (!a) return;
  float f[3] = {v.x, v.y, v.z};
  std::copy(f, f + 3, a->vel);
  // The crowd steers vel towards nvel, so both are set to agree until it plans again.
  std::copy(f, f + 3, a->nvel);
}

void NavMeshAgent::PushParameters() {
  dtCrowdAgent* a = _world ? AgentOf(_world->_impl->crowd.get(), _index) : nullptr;
  if (!a) return;
  // Starts from the current parameters, so those not set below keep their values.
  dtCrowdAgentParams p = a->params;
  // Stopping is a top speed of zero: the target stays, and clearing the flag restores _speed.
  p.maxSpeed = _isStopped ? 0.0f : _speed;
  p.maxAcceleration = _acceleration;
  p.radius = _radius;
  p.height = _height;
  _world->_impl->crowd->updateAgentParameters(_index, &p);
}

void NavMeshAgent::SetIsStopped(bool s) {
  _isStopped = s;
  PushParameters();
}
void NavMeshAgent::SetSpeed(float s) {
  _speed = s < 0 ? 0 : s;
  PushParameters();
}
void NavMeshAgent::SetAcceleration(float a) {
  _acceleration = a < 0 ? 0 : a;
  PushParameters();
}
void NavMeshAgent::SetRadius(float r) {
  // The floor keeps the radius above zero; SetHeight does the same, while speed and acceleration
  // may be 0.
  _radius = r < 0.01f ? 0.01f : r;
  PushParameters();
}
void NavMeshAgent::SetHeight(float h) {
  _height = h < 0.01f ? 0.01f : h;
  PushParameters();
}

}  // namespace doz

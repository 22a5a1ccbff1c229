/*
 * Turns the states' movement wishes into agent orders and answers whether the zombie has arrived.
 * Both the run and the walk home set a speed and then go through MoveTo, which does nothing while
 * the agent is disabled.
 */
#include "enemies/ZombieMovementController.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "enemies/HunterMovementController.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshWorld.h"

namespace doz {

// The post is wherever the object stands at Awake; ReturnToRoom and IsBackAtPost both measure from
// it.
void ZombieMovementController::Awake() { _startPosition = transform().position(); }

NavMeshAgent* ZombieMovementController::Agent() {
  if (!_agent) _agent = GetComponent<NavMeshAgent>();
  return _agent.Get();
}

void ZombieMovementController::MoveTo(Vec3 destination) {
  NavMeshAgent* agent = Agent();
  if (!agent || !agent->enabled()) return;
  NavMeshHit hit;
  float reach = std::max(agent->stoppingDistance(), _destinationSearchDistance);
  // When no mesh lies within reach, the goal becomes the zombie's own position, so it stays put
  // instead of following an older destination.
  Vec3 goal = NavMeshWorld::Of(app()).SamplePosition(destination, hit, reach, agent->areaMask())
                  ? hit.position
                  : transform().position();
  agent->SetIsStopped(false);
  agent->SetDestination(goal);
}

void ZombieMovementController::MoveToPrey(Vec3 destination) {
  if (NavMeshAgent* agent = Agent()) agent->SetSpeed(_tuning.runSpeed);
  MoveTo(destination);
}

void ZombieMovementController::ReturnToRoom() {
  if (NavMeshAgent* agent = Agent()) agent->SetSpeed(_tuning.walkSpeed);
  MoveTo(_startPosition);
}

void ZombieMovementController::Stop() {
  NavMeshAgent* agent = Agent();
  if (!agent || !agent->enabled()) return;
  agent->SetIsStopped(true);
  agent->SetVelocity(Vec3(0));
}

void ZombieMovementController::DisableNavigation() {
  if (NavMeshAgent* agent = Agent()) agent->SetEnabled(false);
}

void ZombieMovementController::RotateTo(Vec3 target) {
  Quat q;
  // If no rotation can be derived, the zombie keeps its current facing.
  if (FlatLookRotation(transform().position(), target, q)) transform().SetRotation(q);
}

bool ZombieMovementController::IsTargetReached(Vec3 target, float maxDistance) const {
  return glm::length(target - transform().position()) <= maxDistance;
}

bool ZombieMovementController::IsBackAtPost(float maxDistance) const {
  Vec3 d = transform().position() - _startPosition;
  // With a maxDistance of 0.2, a zombie 0.15 away sideways and 0.15 above its post counts as back;
  // the full 3D length, 0.21, would not.
  d.y = 0;
  return glm::length(d) <= maxDistance;
}

bool ZombieMovementController::IsCurrentMovePointReached() {
  NavMeshAgent* agent = Agent();
  // No agent means no movement to wait for, so this counts as arrived.
  if (!agent) return true;
  if (agent->pathPending()) return false;
  if (agent->remainingDistance() > agent->stoppingDistance()) return false;
  Vec3 v = agent->velocity();
  // True only at exactly zero velocity, so a zombie still gliding within the stopping distance has
  // not arrived.
  return glm::dot(v, v) <= 0;
}

}  // namespace doz

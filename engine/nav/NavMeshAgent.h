#pragma once
// Moves its object over the nav-mesh on the scene's crowd. The path is
// computed by the crowd on its next step, so pathPending holds from
// SetDestination until then. On arrival within stoppingDistance the agent
// stops and its velocity becomes exactly zero.
#include <glm/vec3.hpp>
#include <limits>

#include "engine/Component.h"

namespace doz {

class NavMeshWorld;

class NavMeshAgent : public Cloneable<NavMeshAgent> {
 public:
  NavMeshAgent() = default;
  NavMeshAgent(const NavMeshAgent& o)
      : Cloneable(o),
        _speed(o._speed),
        _acceleration(o._acceleration),
        _angularSpeed(o._angularSpeed),
        _radius(o._radius),
        _height(o._height),
        _stoppingDistance(o._stoppingDistance),
        _areaMask(o._areaMask),
        _updateRotation(o._updateRotation) {}

  // False when the destination has no mesh point near it or the agent is off the mesh.
  bool SetDestination(glm::vec3 target);
  glm::vec3 destination() const { return _destination; }
  void ResetPath();
  // Places the agent (and its object) at a point on the mesh.
  bool Warp(glm::vec3 position);

  bool isStopped() const { return _isStopped; }
  void SetIsStopped(bool s);
  float speed() const { return _speed; }
  void SetSpeed(float s);
  float acceleration() const { return _acceleration; }
  void SetAcceleration(float a);
  float angularSpeed() const { return _angularSpeed; }
  void SetAngularSpeed(float a) { _angularSpeed = a; }
  float radius() const { return _radius; }
  void SetRadius(float r);
  float height() const { return _height; }
  void SetHeight(float h);
  float stoppingDistance() const { return _stoppingDistance; }
  void SetStoppingDistance(float d) { _stoppingDistance = d < 0 ? 0 : d; }
  int areaMask() const { return _areaMask; }
  void SetAreaMask(int m) { _areaMask = m; }
  bool updateRotation() const { return _updateRotation; }
  void SetUpdateRotation(bool u) { _updateRotation = u; }

  bool pathPending() const;
  bool hasPath() const { return _hasPath; }
  // Along the path to its end; infinity while no path is known.
  float remainingDistance() const;
  glm::vec3 velocity() const;
  void SetVelocity(glm::vec3 v);
  // On the mesh (placed on the crowd).
  bool isOnNavMesh() const { return _index >= 0; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavMeshWorld;
  void PushParameters();

  float _speed = 3.5f;
  float _acceleration = 8.0f;
  float _angularSpeed = 120.0f;
  float _radius = 0.5f;
  float _height = 2.0f;
  float _stoppingDistance = 0.0f;
  int _areaMask = -1;
  bool _updateRotation = true;
  bool _isStopped = false;
  bool _hasDestination = false;
  bool _hasPath = false;
  bool _waypointing = false;
  bool _requestFailed = false;  // the crowd heads for a point part of the way along a long path
  glm::vec3 _destination{0};
  glm::vec3 _corridorEnd{0};  // where the current path ends (the destination or as near as it gets)
  float _remaining = std::numeric_limits<float>::infinity();
  NavMeshWorld* _world = nullptr;
  int _index = -1;  // crowd slot, -1 while not on a mesh
};

}  // namespace doz

#pragma once
// A ball joint that holds this object's Rigidbody to another (a ragdoll's bone
// to its parent bone). It acts while both bodies are simulated; kinematic
// bodies simply carry it along.
#include <glm/vec3.hpp>

#include "engine/Component.h"

namespace doz {

class Rigidbody;

class CharacterJoint : public Cloneable<CharacterJoint> {
 public:
  CharacterJoint() = default;
  CharacterJoint(const CharacterJoint& o) : Cloneable(o), _connectedBody(o._connectedBody), _anchor(o._anchor) {}

  Rigidbody* connectedBody() const { return _connectedBody.Get(); }
  void SetConnectedBody(Rigidbody* body);
  // The pivot in this object's local frame.
  glm::vec3 anchor() const { return _anchor; }
  void SetAnchor(glm::vec3 a);

  void OnEnable() override;
  void OnDisable() override;

 private:
  Ref<Rigidbody> _connectedBody;
  glm::vec3 _anchor{0};
};

}  // namespace doz

#pragma once
// A lock-on collider on a human: the Dozivaduv's crosshair aims through it at
// the human's prey.
#include "engine/Component.h"

namespace doz {

class Prey;

class DovedozozAimTarget : public Component {
 public:
  // Configuration.
  Ref<Prey> _linkedPrey;

  Prey* PreyTarget() const { return _linkedPrey.Get(); }
};

}  // namespace doz

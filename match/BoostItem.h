#pragma once
// A key or a first-aid kit lying in the maze: taken once, then hidden on every
// client and destroyed for everybody by its owner (the master for room objects).
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "player/PlayerPorts.h"

namespace doz {

class BoostItem : public Component, public IBoostPickup {
 public:
  Ref<GameObject> _model;
  Ref<GameObject> _particles;
  bool IsActive = false;

  bool IsPickupActive() const override { return IsActive; }
  void CmdOnPickUp() override;
  void RpcPickUp();

  void Awake() override;
  void Start() override { IsActive = true; }
};

}  // namespace doz

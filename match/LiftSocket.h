#pragma once
// One socket of the lift: it accepts only its own lift part. Setting a part
// sends "RpcSetItemInSocket" (the carrier's id) to all; every client lets the
// carrier's character set it, shows the part in place and completes the
// socket's task. While a matching part is carried the socket blinks.
#include <string>

#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "match/InteractableObject.h"

namespace doz {

class MeshRenderer;
class PlayerController;
class SoundAction;
class Task;

class LiftSocket : public InteractableObject {
 public:
  static constexpr const char* ColorPropName = "_BaseColor";

  PickableObjectData requiredItemData;
  Ref<GameObject> placeholderView;
  Ref<GameObject> itemView;
  Ref<GameObject> requirementUI;
  // The index of the item task this socket completes.
  int32_t taskIndex = 0;
  Ref<SoundAction> _placeItemSound;
  Ref<MeshRenderer> _viewModelRend;
  std::string _modelBlinkMaterial = "SocketBlink";
  float _blinkPeriod = 0.4f;

  bool IsSet() const { return _isSet; }
  bool IsBlinking() const { return _blinkRoutine != 0; }
  // Lit phase of the blink (the model shows the blink colour).
  bool IsLit() const { return _lit; }

  void Interact(PlayerId playerId) override;
  void Blink(bool blink);
  void RpcSetItemInSocket(PlayerId carrierId);

  void Awake() override;
  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

 private:
  // The character of that player (the local one for -1) when it carries this socket's part.
  PlayerController* CarrierWithPart(PlayerId playerId) const;
  Routine BlinkLoop();
  void SetLit(bool lit);

  bool _isSet = false;
  bool _lit = false;
  RoutineId _blinkRoutine = 0;
  std::string _defaultMaterial;
};

}  // namespace doz

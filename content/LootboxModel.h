#pragma once
// The lootbox of the menu's opening view: a wooden chest with metal bands and
// a lid on its hinge, its own camera and lamps (the menu camera is off while
// the view shows). LootboxMotion plays the model's "Open" and "Close": the
// closed chest sways, an opening shakes it and flips the lid back with a
// glow from inside; closing lowers the lid.
#include <glm/vec3.hpp>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"

namespace doz {

class App;
class GameObject;
class Light;
class Lootbox;
class Transform;

class LootboxMotion : public Component {
 public:
  static constexpr float OpenAngle = -115;   // degrees about the hinge
  static constexpr float ShakeTime = 0.45f;  // seconds before the lid goes
  static constexpr float LidSpeed = 360;     // degrees per second

  Ref<Transform> chest, lid;
  Ref<Light> glow;

  void Awake() override;
  void Update() override;
  float LidAngle() const { return _lid; }

 private:
  void OnTrigger(const std::string& trigger);

  Subscription _trigger;
  bool _open = false;
  float _shake = 0, _lid = 0, _time = 0;
};

// Builds the view under `holder` (placed at `at`) and returns the Lootbox.
Lootbox& BuildLootboxView(App& app, GameObject& holder, glm::vec3 at);

}  // namespace doz

#pragma once
// A mesh of the menu stage that takes the night look. When it wakes (its
// object first active: a stand shown later still hears of a night that
// began before it), and only in the first scene of the build (the menu), it listens to the scene's
// LightmapManager and remembers its renderer's drawing variant; at night its
// renderer is drawn with the manager's NightShader, by day with the
// remembered one. The material's colour, pattern and relief (what the night
// shader takes as "Base", "Occlusion" and "Normal") stay the material's: the
// renderer reads them for either variant.
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"

namespace doz {

class LightmappedMesh : public Component {
 public:
  void Awake() override;
  bool IsListening() const { return _listening; }

 private:
  void OnNight(bool night);
  Subscription _night;
  std::string _dayShader;
  bool _listening = false;
};

}  // namespace doz

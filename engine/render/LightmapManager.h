#pragma once
// The menu stage's day and night. One per scene (Instance, set when it
// wakes): it takes the scene's ambient colour as the day colour and holds
// the night's (`_nightAmbientColor`) with the night drawing variant
// (`_noLightmapShader`, read as NightShader: "Night", the renderer's unlit
// moonlight). SetNight(night) sets the ambient colour the renderer draws the
// scene with and tells the stage's meshes (NightEvent).
#include <glm/vec3.hpp>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"

namespace doz {

class LightmapManager : public Component {
 public:
  static LightmapManager* Instance();

  // Configuration: the scene's ambient colour (the day's), the night's, the night shader.
  glm::vec3 _ambientColor{0.05f, 0.05f, 0.07f};
  glm::vec3 _nightAmbientColor{0.05f, 0.07f, 0.16f};
  std::string _noLightmapShader = "Night";

  // Sets the day colour (the scene's ambient) and the night's; by day the scene takes the day colour.
  void Configure(glm::vec3 day, glm::vec3 night);
  const std::string& NightShader() const { return _noLightmapShader; }
  // The ambient colour the scene is drawn with now.
  glm::vec3 AmbientColor() const { return _ambientColor; }
  glm::vec3 DayColor() const { return _dayColor; }
  bool IsNight() const { return _night; }
  void SetNight(bool night);

  Event<bool> NightEvent;

  void Awake() override;
  void OnDestroy() override;

 private:
  glm::vec3 _dayColor{0};
  bool _night = false;
};

}  // namespace doz

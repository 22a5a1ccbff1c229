#pragma once
// The look of the world that is not in the scene: the dim ambient light, the
// fog that swallows distance and how many lamps are lit at once (the lamps
// themselves, the one the player carries included, are the scene's Lights).
// Data in "config/render", validated at load.
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "common/Result.h"

namespace doz {
class Resources;
}

namespace doz::desktop {

struct RenderSettings {
  glm::vec3 ambient{0.08f, 0.08f, 0.1f};
  glm::vec3 fogColor{0.02f, 0.02f, 0.03f};
  float fogStart = 6;  // metres from the eye where fog begins
  float fogEnd = 30;   // ... and where it hides everything
  int maxLights = 8;   // lamps nearest the eye that light a frame
  // The overview camera, used when the scene has none: its downward tilt, degrees.
  float overviewPitch = 55;

  static Result<RenderSettings> FromJson(const nlohmann::json& json);
  static Result<RenderSettings> Load(const Resources& resources, std::string_view name = "config/render");
};

}  // namespace doz::desktop

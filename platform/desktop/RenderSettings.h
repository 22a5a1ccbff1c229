#pragma once
// The look of the world that is not in the scene: the dim ambient light, the
// fog that swallows distance, how many lamps are lit at once and cast
// shadows, which lamps flicker or have failed, the post-process (exposure,
// tone, vignette, film grain) and the three quality levels (the lamps
// themselves, the one the player carries included, are the scene's Lights).
// Data in "config/render", validated at load.
#include <array>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/Result.h"
#include "engine/render/RenderQuality.h"

namespace doz {
class Resources;
class KeyValueStore;
}  // namespace doz

namespace doz::desktop {

using doz::RenderQuality;
using doz::RenderQualityKey;
using doz::RenderQualityName;
using doz::StoredRenderQuality;

struct QualityLevel {
  float renderScale = 1;    // the 3D view's pixels per window pixel (the widgets stay sharp)
  int maxLights = 8;        // lamps nearest the eye that light a frame
  int shadowLights = 2;     // of those, how many cast shadows (the flashlight first)
  int shadowSize = 1024;    // pixels of one shadow map's side
  bool softShadows = true;  // four taps instead of one
  bool textures = true;     // the surfaces' grain and relief
};

// Lamps fail by rule, the same on every client: a room is dark when a hash of
// where it stands falls under `darkRoomShare`; of the rest, a lamp flickers
// when its own hash falls under `flickerShare`. Rooms named in `alwaysLit`
// never go dark.
struct LampRule {
  float darkRoomShare = 0.2f;
  float flickerShare = 0.25f;
  float flickerSpeed = 9;  // noise steps per second
  std::vector<std::string> alwaysLit;
};

struct RenderSettings {
  glm::vec3 ambient{0.08f, 0.08f, 0.1f};
  glm::vec3 fogColor{0.02f, 0.02f, 0.03f};
  float fogStart = 6;  // metres from the eye where fog begins
  float fogEnd = 30;   // ... and where it hides everything
  int maxLights = 8;   // the chosen level's, set by Apply
  // The overview camera, used when the scene has none: its downward tilt, degrees.
  float overviewPitch = 55;
  float exposure = 1.3f;
  float gamma = 1.5f;      // the display curve after tone mapping
  float vignette = 0.45f;  // darkening toward the corners, 0..1
  float grain = 0.05f;     // film grain strength, 0..1
  float shadowBias = 0.002f;
  bool figures = true;  // characters as jointed figures (else their pieces as built)
  LampRule lamps;
  std::array<QualityLevel, 3> levels{QualityLevel{0.6f, 6, 1, 512, false, true}, QualityLevel{},
                                     QualityLevel{1.0f, 12, 4, 2048, true, true}};
  RenderQuality quality = RenderQuality::Medium;

  const QualityLevel& Level() const { return levels[static_cast<size_t>(quality)]; }
  // Chooses a level (and the lamp count that goes with it).
  void Apply(RenderQuality q);

  static Result<RenderSettings> FromJson(const nlohmann::json& json);
  static Result<RenderSettings> Load(const Resources& resources, std::string_view name = "config/render");
};

}  // namespace doz::desktop

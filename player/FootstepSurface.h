#pragma once
// Walkable surfaces and the step sounds that go with each.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/audio/AudioClip.h"

namespace doz {

enum class FootstepSurfaceType : int32_t {
  Asphalt = 0,
  Grass = 1,
  Ground = 2,
  Water = 3,
  Apartment = 4,
  Metal = 5,
  Wood = 6,
  Stone = 7,
  Vents = 8
};

std::string_view FootstepSurfaceTypeName(FootstepSurfaceType type);

// On a walkable collider: what it is made of.
class FootstepSurface : public Component {
 public:
  // Configuration.
  FootstepSurfaceType _type = FootstepSurfaceType::Ground;

  FootstepSurfaceType SurfaceType() const { return _type; }
};

struct SurfaceSound {
  FootstepSurfaceType SurfaceType = FootstepSurfaceType::Ground;
  std::vector<AudioClipRef> Clips;
};

}  // namespace doz

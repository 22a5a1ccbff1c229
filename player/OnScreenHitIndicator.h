#pragma once
// The red flash over the local player's screen when hit: shown at full colour,
// fading to nothing over the show time. A new hit restarts the fade. The
// screens draw the image; this holds its state.
#include "engine/Component.h"
#include "engine/ui/Widgets.h"
#include "player/PlayerTuning.h"

namespace doz {

class OnScreenHitIndicator : public Component {
 public:
  // The flash's tuning (config/player "hitIndicator"): how long it fades, its colour.
  const HitIndicatorTuning& Tuning() const { return _tuning; }
  void SetTuning(HitIndicatorTuning tuning) {
    _tuning = tuning;
    _color = Color(tuning.color[0], tuning.color[1], tuning.color[2], 1);
  }

  void Start() override;
  void Update() override;
  void Show();
  void Hide();
  bool IsActive() const { return _isActive; }
  float Alpha() const;

 private:
  Image* Img();

  HitIndicatorTuning _tuning;
  Color _color = Color(HitIndicatorTuning{}.color[0], HitIndicatorTuning{}.color[1], HitIndicatorTuning{}.color[2], 1);
  Ref<Image> _img;
  float _timer = 0;
  bool _isActive = false;
};

}  // namespace doz

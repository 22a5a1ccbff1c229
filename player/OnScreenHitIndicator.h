#pragma once
// The red flash over the local player's screen when hit: shown at full colour,
// fading to nothing over the show time. A new hit restarts the fade. The
// screens draw the image; this holds its state.
#include "engine/Component.h"
#include "engine/ui/Widgets.h"

namespace doz {

class OnScreenHitIndicator : public Component {
 public:
  // Configuration.
  float _showTime = 0.5f;
  Color _color{1, 0, 0, 1};

  void Start() override;
  void Update() override;
  void Show();
  void Hide();
  bool IsActive() const { return _isActive; }
  float Alpha() const;

 private:
  Image* Img();

  Ref<Image> _img;
  float _timer = 0;
  bool _isActive = false;
};

}  // namespace doz

#pragma once
// A Dozivaduv button that fills up again after use: the fill shows the
// cooldown's progress and the button takes presses only when it is full.
#include "engine/Component.h"
#include "engine/Ref.h"

namespace doz {

class Button;
class Image;

class CooldownButton : public Component {
 public:
  // Configuration.
  Ref<Button> _button;
  Ref<Image> _fill;
  // A second fill some buttons carry (the hide button's visibility delay); optional.
  Ref<Image> _delayFill;

  // 0 = just used, 1 = ready.
  void SetProgress(float progress);
  float Progress() const { return _progress; }
  void SetDelayFill(float fill);

 private:
  float _progress = 1;
};

}  // namespace doz

#pragma once
// A panel that shows itself for a while: Show starts the count-down from the
// configured show time and the panel hides itself when it runs out. A text,
// when the panel has one, is what the caller put on it.
#include <string>

#include "engine/Ref.h"
#include "ui/Panel.h"

namespace doz {

class Text;

class TimedPanel : public Panel {
 public:
  // Configuration.
  float _showTime = 3.0f;
  Ref<Text> _text;

  void Show() override;
  void Update() override;
  void SetText(const std::string& text);

  float Timer() const { return _timer; }
  bool IsActive() const { return _isActive; }

 protected:
  float _timer = 0;
  bool _isActive = false;
};

// A short notice (a lift part set, a kill by the Dozivaduv).
class NotificationBlock : public TimedPanel {};
// "You need a key" at a locked cage.
class NeedKeyPanel : public TimedPanel {};
// "Bring the part to the lift" after a pick-up.
class ReturnToLiftPanel : public TimedPanel {};
// Any other short notice of the match.
class CommonTemporaryPanel : public TimedPanel {};

}  // namespace doz

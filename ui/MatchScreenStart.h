#pragma once
// What the match scene does for its screens when it starts: the match screen
// is shown, and the boost offer before play may come once more on the next
// menu visit. The match controller owns the rest of the start (analytics, the
// started-game achievement, the character, the player leaving).
#include "engine/Component.h"

namespace doz {

class MatchScreenStart : public Component {
 public:
  void Start() override;
};

}  // namespace doz

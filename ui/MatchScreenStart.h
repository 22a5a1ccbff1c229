#pragma once
// What the match scene does for the screens and the profile when it starts:
// the match screen is shown, the boost offer may come once more on the next
// menu visit, analytics hears "MazeLoaded", and after a delay the achievement
// of a started game is counted. The match controller owns the rest of the
// start (the character, the pointer lock, the player leaving).
#include "engine/Component.h"
#include "engine/Routine.h"

namespace doz {

class MatchScreenStart : public Component {
 public:
  // Configuration.
  float StartAchievementShowDelay = 15.0f;

  void Start() override;

 private:
  Routine CountGameStart();
};

}  // namespace doz

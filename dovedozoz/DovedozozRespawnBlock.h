#pragma once
// Shows a ghost Dozivaduv's player why it cannot take solid form yet, with
// the respawn button that lets it when it can.
#include <string>

#include "dovedozoz/DovedozozGhostStatusController.h"
#include "engine/Component.h"
#include "engine/Event.h"

namespace doz {

class Button;
class Image;
class Text;

class DovedozozRespawnBlock : public Component {
 public:
  // Configuration.
  Ref<Button> _respawnButton;
  Ref<Image> _respawnButtonFill;
  Ref<Text> _timerText;
  Ref<Text> _respawnStatusText;
  std::string _cooldownTimerLockKey = "dovedozoz_respawnTimer";
  std::string _isCooldownLocKey = "dovedozoz_respawnCooldown";
  std::string _gameNotStartedLocKey = "dovedozoz_gameNotStarted";
  std::string _playersNearLocKey = "dovedozoz_playersNear";
  std::string _canRespawnLocKey = "dovedozoz_canRespawn";

  int32_t LastStatus() const { return _status; }

  void Show(bool show);
  void SetStatus(GhostStatus status, float timeLeft, float cooldownProgress);
  void OnRespawnButton();

  void OnEnable() override;

 private:
  int32_t _status = 0;
  Subscription _click;
};

}  // namespace doz

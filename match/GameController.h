#pragma once
// The match scene's hub on each client: the local character (human or
// Dozivaduv), the match-wide flags, the local key count, the cage of the last
// respawn and the lift parts of the maze. It respawns the local player into a
// free cage (never one that holds another prisoner; with none free anywhere
// it waits for one), unlocks it, hands items to the local character, and when a
// participant leaves, the master puts back the lift parts he carried (also
// when this client only became master because the old one left).
#include <vector>

#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Mathf.h"
#include "engine/Ref.h"
#include "session/MatchPorts.h"
#include "session/NetPlayer.h"

namespace doz {

class Generator2D;
class PickableObject;
class RoomObject;
class PlayerController;
class RespawnCage;
class SoundAction;

struct RespawnPoint {
  Vec3 position{0};
  Vec3 euler{0};
};

class GameController : public Component, public IMatchController {
 public:
  static constexpr float StartAchievementShowDelay = 15.0f;
  static constexpr float TutorialDelay = 4.0f;
  // How often a respawn that found every cage taken looks again.
  static constexpr float RespawnRetryDelay = 0.5f;

  static GameController* Instance();

  bool isCursorLocked = true;
  std::vector<RespawnPoint> respawnPoints;
  Ref<SoundAction> _respawnSound;
  Ref<Component> _dovedozoz;
  Ref<PlayerController> playerController;
  bool IsFirstDoorOpen = false;
  Ref<RespawnCage> CurrentCage;

  // The position of the registered Dozivaduv, else of the local human.
  Vec3 PlayerTransformPosition() const;
  Vec3 PlayerPosition() const { return PlayerTransformPosition(); }
  Component* PlayerInteractable() const;
  const std::vector<Ref<PickableObject>>& LiftParts() const { return _liftParts; }

  void SetPlayer(PlayerController& controller);
  void RespawnPlayer(bool lockCage);
  void AddLiftPart(PickableObject& part);
  void PlayerPickUp(PickableObject& part);
  // Master: every part carried by somebody who is no longer in the room goes back.
  void MasterReturnLeaversParts();
  // The lift left with the humans: the escape cut-scene runs (no more deaths
  // or respawns) and the humans won.
  void OnPlayersEscaped();

  // IMatchController
  int32_t KeysAmount() const override { return _keysAmount; }
  void SetKeysAmount(int32_t keys) override;
  void UnlockCage() override;
  void EnablePlayerControls(bool enable) override;
  bool IsPlayersWin() const override { return _isPlayersWin; }
  bool IsFinalCutscene() const override { return _isFinalCutscene; }
  void SetPlayer(GameObject& character) override;
  void SetDovedozoz(GameObject& character) override;
  void OnCageTaken(Component& cage) override;

  Event<int32_t> KeysChanged;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  bool _isFinalCutscene = false;
  bool _isPlayersWin = false;
  Routine ShowTutorialLater();
  Routine StartAchievementLater();
  void OnPlayerLeave(const NetPlayer& player);
  // A free cage for the local player: his own in the room, a free one of the
  // room, else the nearest free one of another respawn room; null when none.
  RespawnCage* ChooseRespawnCage(Generator2D& generator, RoomObject& room) const;
  Routine RespawnWhenFree(bool lockCage);

  std::vector<Ref<PickableObject>> _liftParts;
  int32_t _keysAmount = 0;
  bool _respawnWaiting = false;
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz

#pragma once
// Watching the match from the outside, on this client: a watcher (a player
// who joined the running match, MatchWatchers), a human who is dead and
// waiting to respawn, or one whose match has ended, looks through the camera
// of any living player (next, previous) or flies a free camera over the
// maze. The mini-map and the score list stay as they are; the watcher's map
// follows what he looks at. Nothing here is sent: watching is this client's
// own view.
//
// Keys: N the next player, B the previous one, F the free camera; in the
// free camera the move axes fly, the look axis turns, Space and Left Shift
// climb and sink. A watcher starts on the first living player; the others
// start watching with a key or a button and stop when they respawn.
#include <string>
#include <vector>

#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Ref.h"

namespace doz {

class SpectateBar;
class Transform;

class Spectator : public Component {
 public:
  enum class Mode { Off, Follow, Free };

  // Free camera: metres per second, the height range over the floor, the tilt down in degrees.
  float freeSpeed = 12;
  float freeClimbSpeed = 8;
  float freeMinHeight = 3, freeMaxHeight = 20;
  float freeStartHeight = 7;
  float freeTilt = 50;

  static Spectator* Instance();

  // The local client may watch now (a watcher, a dead human, the match over here).
  bool MayWatch() const;
  Mode CurrentMode() const { return _mode; }
  // The player followed (kNoPlayer outside Follow).
  PlayerId Followed() const { return _mode == Mode::Follow ? _followed : kNoPlayer; }
  // The living players one can follow, by player id (the local player's own character never).
  std::vector<PlayerId> Candidates() const;
  // The followed player's nickname ("" when none).
  std::string FollowedName() const;

  // Each does nothing while the client may not watch.
  void Next();
  void Previous();
  void FreeCamera();
  // Back to the player's own view.
  void Stop();

  // Where the free camera is (tests).
  Vec3 FreePosition() const { return _freePosition; }

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void Step(int direction);
  Transform* TargetOf(PlayerId player) const;
  void Follow(PlayerId player);
  void DriveFreeCamera();
  void ShowOnMap();
  // The bar on the match display: made when first wanted, told what to show every frame.
  void DrawBar(bool shown);
  // A watcher has no character: its bars and buttons go.
  void HideOwnControls();

  Mode _mode = Mode::Off;
  PlayerId _followed = kNoPlayer;
  Vec3 _freePosition{0};
  float _freeYaw = 0;
  bool _watcherStarted = false;
  Ref<SpectateBar> _bar;
};

}  // namespace doz

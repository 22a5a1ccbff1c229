#pragma once
// Ties the match scene's display to the match: it answers the display's port
// (the boards' lines, the buttons' calls) from the roster, the match
// controller, the task manager and the session, fills the character's display
// port with the game panel, the mini-map and the world markers, and the
// Dozivaduv's (its bars, buttons, cast bar, crosshair and ghost filter), makes
// the on-screen buttons the touch layer's keys, draws what the
// rules leave in MatchHud every frame, and builds and uncovers the mini-map
// from the maze generator's events. One per match scene.
#include <optional>
#include <string>
#include <vector>

#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Event.h"

namespace doz {

class MatchDovedozozDisplay;
class MiniMap;
class RoomObject;

class MatchDisplayLink : public Component {
 public:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void BuildMiniMap();
  void OnRoomVisited(const RoomObject& room);
  void DrawHud();
  void RedrawScores();
  void RedrawTasks();
  void DrawKills();
  void SetControls(bool dovedozoz);
  std::string CarrierName(const std::string& playerId) const;
  void BindButtonKeys();
  MiniMap* Map() const;

  std::vector<Subscription> _subscriptions;
  bool _hintShown = false;
  bool _liftNotice = false;
  bool _liftTimerShown = false;
  bool _tutorial = false;
  bool _cage = false;
  bool _needKey = false;
  std::optional<bool> _dovedozozControls;
  MatchDovedozozDisplay* _dovedozozDisplay = nullptr;
  bool _dovedozozGameOver = false;
  bool _noPlayersLeft = false;
  bool _gameOverShown = false;
  bool _marked = false;
};

}  // namespace doz

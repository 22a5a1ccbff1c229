#pragma once
// What the in-match display needs from the match rules, as a small interface
// the session side implements and registers: the display lives below the
// session, so its buttons and boards reach the rules only through here.
// Without one (a test of a single panel, the menu scene) the buttons do
// nothing and the boards are empty.
#include <memory>
#include <string>
#include <vector>

#include "common/Types.h"
#include "engine/App.h"

namespace doz {

class MatchReward;

// One player's final line on the end board.
struct BoardLine {
  PlayerId playerId = kNoPlayer;
  int32_t itemsSet = 0;
  int32_t zombieKilled = 0;
  int32_t allyReleased = 0;
  int32_t dovedozozHit = 0;
  int32_t score = 0;
  bool isGetLift = false;
};

// One row of the in-match player list.
struct PlayerListLine {
  PlayerId playerId = kNoPlayer;
  std::string nickname;
  int32_t score = 0;
  // His seat is held after a dropped connection: the list says he is reconnecting.
  bool reconnecting = false;
};

class IMatchSession {
 public:
  virtual ~IMatchSession() = default;
  virtual PlayerId LocalPlayerId() const = 0;
  // The nickname of a player of the room; empty when nobody has the id.
  virtual std::string NickName(PlayerId player) const = 0;
  virtual std::vector<BoardLine> GetLeaderboardInfo() const = 0;
  virtual int32_t DovedozozKillsRequired() const = 0;
  virtual int32_t DovedozozKills() const = 0;
  virtual int32_t DovedozozScore() const = 0;
  virtual bool IsDovedozozWin() const = 0;
  // Opens the match's reward for the reward panel to show and pay: the one
  // the match owns, open with its amounts; null once it was opened (it opens
  // once per match, here or by the match itself).
  virtual MatchReward* OpenReward() = 0;
  // The match controller's respawn (the game menu's button passes false).
  virtual void RespawnPlayer(bool lockCage) = 0;
  // Clears the local player's mark (its controller's CmdSetMarked(false)).
  virtual void ClearLocalMark() = 0;
  // The task manager shows the first tasks (after the tutorial).
  virtual void ShowFirstTasks() = 0;
  // Leaves the room; the menu scene follows.
  virtual void LeaveRoom() = 0;
};

struct MatchPorts {
  std::unique_ptr<IMatchSession> session;

  static MatchPorts& Of(App& app) { return app.Services().GetOrEmplace<MatchPorts>(); }
  static IMatchSession* Session(App& app) {
    MatchPorts* ports = app.Services().Find<MatchPorts>();
    return ports ? ports->session.get() : nullptr;
  }
};

inline void SetMatchSession(App& app, std::unique_ptr<IMatchSession> session) {
  MatchPorts::Of(app).session = std::move(session);
}

}  // namespace doz

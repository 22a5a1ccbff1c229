#pragma once
// What the match rules want on screen, as plain state the in-match display
// draws: the use hint, the panels the rules open, the lift's notice and timer,
// the notices that float up (score, kill, lift part set), and the end screens.
// The rules write it; the display reads it every frame. Per client.
#include <optional>
#include <string>
#include <vector>

#include "common/Types.h"
#include "engine/App.h"

namespace doz {

enum class HudNoticeKind { Score, Kill, ItemSet, CarryRefused };

struct HudNotice {
  HudNoticeKind kind;
  int32_t points = 0;
  std::string text;
};

struct MatchHud {
  std::string hint;
  bool hintShown = false;
  bool needKeyPanel = false;
  bool cagePanel = false;
  bool tutorialPanel = false;
  bool liftNotice = false;
  bool liftTimerShown = false;
  float liftTimer = 0;
  bool dovedozozControls = false;
  // The end screens: the human's variant, or the Dozivaduv's panels.
  std::optional<GameOverVariant> gameOver;
  bool dovedozozGameOver = false;
  bool noPlayersLeftPanel = false;
  std::vector<HudNotice> notices;

  void Notice(HudNoticeKind kind, int32_t points = 0, std::string text = {}) {
    notices.push_back({kind, points, std::move(text)});
  }
  static MatchHud& Of(App& app) { return app.Services().GetOrEmplace<MatchHud>(); }
};

}  // namespace doz

#pragma once
// The human's end-of-match board: won or lost, and the final line of every
// player (only his own when he died), the local player's row striped in his
// colour. Continue opens the reward panel.
#include <functional>
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "engine/ui/Widgets.h"
#include "ui/MatchPorts.h"
#include "ui/Panel.h"

namespace doz {

class Button;
class GameObject;

struct LeaderboardView {
  Ref<GameObject> Row;
  Ref<Text> Name, ItemsSet, ZombieKilled, AllyReleased, DovedozozHit, Score;
  Ref<GameObject> LiftYes, LiftNo;
  Ref<Image> Stripe;
  bool IsStriped = false;
};

class GameOverPanel : public Panel {
 public:
  // Configuration.
  std::string _winKey = "gameOverWin";
  std::string _loseKey = "gameOverLose";
  Color _defaultStripeColor{1, 1, 1, 0.08f};
  Color _localStripeColor{1.0f, 0.85f, 0.3f, 0.35f};

  void Build(int rows = 6);
  void Init(GameOverVariant variant);
  void Show() override;
  void Refresh() override;
  // What continue does after hiding the board (the reward panel).
  std::function<void()> onContinue;

  const std::vector<LeaderboardView>& Rows() const { return _rows; }

 private:
  void Fill(LeaderboardView& row, const BoardLine& line, PlayerId local, IMatchSession* session);
  void OnContinue();

  GameOverVariant _variant = GameOverVariant::Left;
  std::vector<BoardLine> _lines;
  std::vector<LeaderboardView> _rows;
  Ref<Text> _title;
  Ref<Button> _continueButton;
};

}  // namespace doz

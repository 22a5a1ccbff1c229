#pragma once
// The in-match list of players with their live scores; the local player's
// row stands out in its own colour.
#include <vector>

#include "engine/Ref.h"
#include "engine/ui/Widgets.h"
#include "ui/MatchPorts.h"
#include "ui/Panel.h"

namespace doz {

class GameObject;

struct PlayerListView {
  Ref<GameObject> Row;
  Ref<Text> NameText;
  Ref<Text> CountText;
};

class PlayersPanel : public Panel {
 public:
  // Configuration.
  Color _localPlayerColor{1.0f, 0.85f, 0.3f, 1.0f};
  Color _otherPlayersColor{1, 1, 1, 1};

  // Six rows under this panel.
  void Build(int rows = 6);
  void UpdateViews(const std::vector<PlayerListLine>& playersInfo);
  const std::vector<PlayerListView>& Views() const { return _views; }

 private:
  std::vector<PlayerListView> _views;
};

}  // namespace doz

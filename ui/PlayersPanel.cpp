/*
 * Shows a list of player lines in a fixed set of rows. Build makes the rows once, hidden, and
 * keeps refs to their parts in _views; UpdateViews hides all of them and then fills and shows one
 * row per line, in the order given. Lines beyond the last row are not shown: eight players on six
 * rows leave out the last two.
 */
#include "ui/PlayersPanel.h"

#include <string>

#include "engine/App.h"
#include "engine/ui/RectTransform.h"
#include "services/LocalizationManager.h"
#include "ui/UiFactory.h"

namespace doz {

void PlayersPanel::Build(int rows) {
  GameObject& root = gameObject();
  _views.clear();
  for (int i = 0; i < rows; ++i) {
    // Rows are 34 apart and 32 high: row 2 starts at 8 + 34 * 2 = 76.
    GameObject& row = UiFactory::Node(root, "Row" + std::to_string(i), Layout::TopBand(8 + 34.0f * i, 32));
    PlayerListView v;
    v.Row = &row;
    v.NameText = &UiFactory::AddText(row, "NameText", Layout::At({0, 0.5f}, {10, 0}, {220, 32}), "", 22);
    // With the pivot on its left edge the name starts 10 in from the row's left; the count mirrors
    // this on the right.
    v.NameText->gameObject().GetComponent<RectTransform>()->SetPivot({0, 0.5f});
    v.CountText = &UiFactory::AddText(row, "CountText", Layout::At({1, 0.5f}, {-10, 0}, {90, 32}), "", 22);
    v.CountText->gameObject().GetComponent<RectTransform>()->SetPivot({1, 0.5f});
    row.SetActive(false);
    _views.push_back(v);
  }
}

void PlayersPanel::UpdateViews(const std::vector<PlayerListLine>& playersInfo) {
  for (auto& v : _views)
    if (GameObject* r = v.Row.Get()) r->SetActive(false);
  IMatchSession* session = MatchPorts::Session(app());
  // Without a session the local id is kNoPlayer, so a line with a real player id gets the other
  // players' colour.
  PlayerId local = session ? session->LocalPlayerId() : kNoPlayer;
  for (size_t i = 0; i < playersInfo.size() && i < _views.size(); ++i) {
    const PlayerListLine& line = playersInfo[i];
    PlayerListView& v = _views[i];
    Color c = line.playerId == local ? _localPlayerColor : _otherPlayersColor;
    if (Text* t = v.NameText.Get()) {
      t->SetText(line.reconnecting ? line.nickname + " " + LocalizationManager::GetText("playerReconnecting")
                                   : line.nickname);
      t->SetColor(line.reconnecting ? UiColors::Muted : c);
    }
    if (Text* t = v.CountText.Get()) {
      t->SetText(std::to_string(line.score));
      t->SetColor(c);
    }
    if (GameObject* r = v.Row.Get()) r->SetActive(true);
  }
}

}  // namespace doz

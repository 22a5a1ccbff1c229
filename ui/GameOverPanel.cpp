/*
 * Shows the board at the end of a match, either with a row per player or, in the dead variant,
 * with the local player's row alone. Build makes the rows, Init takes a copy of the session's
 * board lines and sets the title and stripes, and Show calls Refresh, which writes the lines into
 * the rows through Fill. Init therefore has to run before Show at each match end, or the previous
 * lines appear again. Nicknames and the local player's id are still asked from the session at each
 * Refresh.
 */
#include "ui/GameOverPanel.h"

#include <string>

#include "engine/App.h"
#include "ui/UiFactory.h"

namespace doz {

namespace {
const char* const kColumns[] = {"boardName", "boardItems", "boardZombies", "boardAllies",
                                "boardHits", "boardScore", "boardLift"};
// Runs parallel to kColumns: entry c is the centre of column c. Build also uses the numbers 0 to 6
// directly for the cells, so a column added or moved has to change in all three places.
constexpr float kColumnX[] = {-560, -240, -80, 80, 240, 400, 560};
}  // namespace

void GameOverPanel::Build(int rows) {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  _title = &UiFactory::AddLocalizedText(root, "Title", Layout::TopBand(40, 90), _loseKey, 60, UiColors::Accent);
  GameObject& header = UiFactory::Node(root, "Header", Layout::Center(0, 300, 1400, 50));
  for (size_t c = 0; c < std::size(kColumns); ++c)
    UiFactory::AddLocalizedText(header, kColumns[c], Layout::Center(kColumnX[c], 0, c == 0 ? 300 : 150, 50),
                                kColumns[c], 24, UiColors::Muted);
  _rows.clear();
  for (int i = 0; i < rows; ++i) {
    GameObject& row = UiFactory::Node(root, "Row" + std::to_string(i), Layout::Center(0, 230 - 70.0f * i, 1400, 64));
    LeaderboardView v;
    v.Row = &row;
    v.Stripe = &UiFactory::AddImage(row, "Stripe", Layout::Stretch(), _defaultStripeColor);
    // The stripe stretches over the whole row and is only decoration, so it must not take clicks.
    v.Stripe->SetRaycastTarget(false);
    auto cell = [&](const char* name, size_t c) {
      return Ref<Text>(&UiFactory::AddText(row, name, Layout::Center(kColumnX[c], 0, c == 0 ? 300 : 150, 60), "", 28));
    };
    v.Name = cell("Name", 0);
    v.ItemsSet = cell("ItemsSet", 1);
    v.ZombieKilled = cell("ZombieKilled", 2);
    v.AllyReleased = cell("AllyReleased", 3);
    v.DovedozozHit = cell("DovedozozHit", 4);
    v.Score = cell("Score", 5);
    v.LiftYes =
        &UiFactory::AddImage(row, "LiftYes", Layout::Center(kColumnX[6], 0, 44, 44), UiColors::Good, "shape:circle")
             .gameObject();
    v.LiftNo = &UiFactory::AddImage(row, "LiftNo", Layout::Center(kColumnX[6], 0, 44, 44), UiColors::Bad, "shape:cross")
                    .gameObject();
    row.SetActive(false);
    _rows.push_back(v);
  }
  _continueButton = &UiFactory::AddButton(
      root, "ContinueButton", Layout::At({0.5f, 0}, {0, 60}, {420, 100}), "continue", [this] { OnContinue(); },
      UiColors::Good);
}

void GameOverPanel::Init(GameOverVariant variant) {
  _variant = variant;
  IMatchSession* session = MatchPorts::Session(app());
  // Without a session the list is empty and the board comes up with no rows.
  _lines = session ? session->GetLeaderboardInfo() : std::vector<BoardLine>{};
  if (Text* t = _title.Get()) UiFactory::SetLocalizedKey(*t, variant == GameOverVariant::Escaped ? _winKey : _loseKey);
  // Rows alternate striped and plain, striped first.
  for (size_t i = 0; i < _rows.size(); ++i) {
    LeaderboardView& v = _rows[i];
    v.IsStriped = i % 2 == 0;
    if (GameObject* r = v.Row.Get()) r->SetActive(false);
  }
  // Bound afresh at each end of a match.
  if (Button* b = _continueButton.Get()) UiFactory::SetOnClick(*b, [this] { OnContinue(); });
}

void GameOverPanel::Show() {
  Panel::Show();
  Refresh();
}

void GameOverPanel::Refresh() {
  IMatchSession* session = MatchPorts::Session(app());
  PlayerId local = session ? session->LocalPlayerId() : kNoPlayer;
  // Fill only switches rows on, so all are switched off first; otherwise rows from a longer board
  // would stay visible.
  for (auto& v : _rows)
    if (GameObject* r = v.Row.Get()) r->SetActive(false);
  if (_variant == GameOverVariant::Dead) {
    // The dead see only their own line.
    for (const BoardLine& line : _lines)
      if (line.playerId == local) {
        // The own line goes into the first row whatever its place on the board: a player listed
        // third still appears in row 0. If the list has no line for him, no row shows.
        if (!_rows.empty()) Fill(_rows[0], line, local, session);
        break;
      }
    return;
  }
  // Lines beyond the built rows are left out: with 4 rows and 6 lines, the last two do not appear.
  for (size_t i = 0; i < _lines.size() && i < _rows.size(); ++i) Fill(_rows[i], _lines[i], local, session);
}

void GameOverPanel::Fill(LeaderboardView& v, const BoardLine& line, PlayerId local, IMatchSession* session) {
  auto set = [](const Ref<Text>& t, const std::string& s) {
    if (Text* text = t.Get()) text->SetText(s);
  };
  set(v.Name, session ? session->NickName(line.playerId) : "");
  set(v.ItemsSet, std::to_string(line.itemsSet));
  set(v.ZombieKilled, std::to_string(line.zombieKilled));
  set(v.AllyReleased, std::to_string(line.allyReleased));
  set(v.DovedozozHit, std::to_string(line.dovedozozHit));
  set(v.Score, std::to_string(line.score));
  if (GameObject* g = v.LiftYes.Get()) g->SetActive(line.isGetLift);
  if (GameObject* g = v.LiftNo.Get()) g->SetActive(!line.isGetLift);
  bool isLocal = line.playerId == local;
  if (Image* s = v.Stripe.Get()) {
    // The local player's line has a stripe even on a plain row, in its own colour: row 1 shows one
    // if it is his and none otherwise.
    s->gameObject().SetActive(v.IsStriped || isLocal);
    s->SetColor(isLocal ? _localStripeColor : _defaultStripeColor);
  }
  if (GameObject* r = v.Row.Get()) r->SetActive(true);
}

void GameOverPanel::OnContinue() {
  Hide();
  if (onContinue) onContinue();
}

}  // namespace doz

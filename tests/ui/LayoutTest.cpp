// The screens hold their layout: for every panel of the menu and of the
// match (both roles), at 16:9, 4:3 and 21:9 and with 2 and 6 players, no two
// shown widgets a player presses overlap, and in every language no text
// needs more room than its rectangle gives (an estimate from the font's
// average advance, with some slack: the check is for texts that plainly do
// not fit).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "content/GamePanels.h"
#include "content/MenuPanels.h"
#include "engine/Scene.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "progression/MatchReward.h"
#include "progression/PlayerDataLanguage.h"
#include "tests/support/TestClient.h"
#include "ui/GamePanel.h"
#include "ui/LocalizedText.h"
#include "ui/MatchPorts.h"
#include "ui/MenuPanel.h"
#include "ui/Panel.h"
#include "ui/PlayersPanel.h"
#include "ui/SettingsPanel.h"

namespace doz::test {
namespace {

// Measures the rectangles of the menu and match screens. A test loads its scene in a TestClient
// and fits the overlay canvases to one ratio; CheckEachPanel then opens the holder's panels in
// turn, gathering Widget records with Pressable for ExpectNoOverlap to compare in pairs. Texts are
// measured in a second pass, CheckTextsOfEachPanel, at 16:9 and once per language. Canvases are
// fitted before either pass, so the rectangles read belong to the shape under test. Widget keeps a
// bare pointer, and a list of them lives no longer than the check of one panel.
struct Widget {
  GameObject* go;
  UiRect r;
};

// Climbs from the object to the root and puts each parent's name in front, so a failure message
// names the widget as "Root/Panel/Button" and two widgets of the same name can be told apart.
std::string PathOf(const GameObject& go) {
  std::string path = go.name();
  for (Transform* p = go.transform().parent(); p; p = p->parent()) path = p->gameObject().name() + "/" + path;
  return path;
}

// Starts at the parent, so an object is not below itself, and compares addresses because names may
// repeat.
bool IsBelow(const GameObject& child, const GameObject& parent) {
  for (Transform* p = child.transform().parent(); p; p = p->parent())
    if (&p->gameObject() == &parent) return true;
  return false;
}

// Goes parent first. An inactive object, or a false from `visit`, cuts off the whole branch below
// it, so the root must be active in the hierarchy for anything to be visited.
void Walk(GameObject& go, const std::function<bool(GameObject&)>& visit) {
  if (!go.activeInHierarchy() || !visit(go)) return;
  for (Transform* c : go.transform().children()) Walk(c->gameObject(), visit);
}

// A press area covering its whole panel (a backing, or "tap anywhere") lies
// under the panel's buttons by design.
bool CoversItsPanel(GameObject& go) {
  auto* rt = go.GetComponent<RectTransform>();
  Transform* parent = go.transform().parent();
  auto* prt = parent ? parent->gameObject().GetComponent<RectTransform>() : nullptr;
  // The exemption holds only directly under an object with a Panel; a button filling a plain
  // container still counts as pressable.
  if (!rt || !prt || !parent->gameObject().GetComponent<Panel>()) return false;
  UiRect a = rt->rect(), b = prt->rect();
  // The corners must match exactly. A button inset by even a fraction of a unit is an ordinary
  // widget and takes part in the overlap check.
  return a.min == b.min && a.max == b.max;
}

bool Interactive(GameObject& go) {
  // The blocker is recognised by name here and in Modal, so renaming it in a panel's builder
  // changes the result of both.
  if (go.name() == "ClickBlocker" || CoversItsPanel(go)) return false;
  for (const auto& comp : go.components()) {
    // The cast accepts every class derived from Selectable. A control that is not interactable at
    // this moment is left out, so its overlaps go unreported.
    auto* s = dynamic_cast<Selectable*>(comp.get());
    if (s && s->IsInteractable()) return true;
  }
  return false;
}

bool Modal(GameObject& panel) {
  // Looks at direct children only and at the child's own switch. A modal panel keeps the
  // surrounding display's widgets out of its overlap check.
  for (Transform* c : panel.transform().children())
    if (c->gameObject().name() == "ClickBlocker" && c->gameObject().activeSelf()) return true;
  return false;
}

// The shown widgets a player presses under `root`, not entering other panels
// (each is checked shown on its own) unless `intoPanels`.
void Pressable(GameObject& root, bool intoPanels, std::vector<Widget>& out) {
  Walk(root, [&](GameObject& go) {
    // The root is exempt from the panel test, or a panel passed as root would yield nothing.
    // Stopping at nested panels also keeps a widget from being listed twice when CheckEachPanel
    // adds the holder's widgets to the same list.
    if (&go != &root && !intoPanels && go.GetComponent<Panel>() && !go.GetComponent<PlayersPanel>()) return false;
    if (Interactive(go))
      if (auto* rt = go.GetComponent<RectTransform>()) out.push_back({&go, rt->rect()});
    return true;
  });
}

void ExpectNoOverlap(const std::vector<Widget>& widgets, const std::string& where) {
  for (size_t i = 0; i < widgets.size(); ++i)
    for (size_t j = i + 1; j < widgets.size(); ++j) {
      const Widget &a = widgets[i], &b = widgets[j];
      // A pressable inside another pressable shares its area by construction, so such pairs are
      // skipped.
      if (IsBelow(*a.go, *b.go) || IsBelow(*b.go, *a.go)) continue;
      // Width shared by the two rectangles, negative when they are apart: x ranges 100..200 and
      // 190..300 give 200 - 190 = 10.
      float w = std::min(a.r.max.x, b.r.max.x) - std::max(a.r.min.x, b.r.min.x);
      float h = std::min(a.r.max.y, b.r.max.y) - std::max(a.r.min.y, b.r.min.y);
      // Both extents must exceed one unit, so widgets that touch, or overlap by a rounding error,
      // pass.
      EXPECT_FALSE(w > 1 && h > 1) << where << ": " << PathOf(*a.go) << " and " << PathOf(*b.go) << " overlap";
    }
}

// Lines the drawer needs for a text in a width, at DejaVu Sans's average
// advance; -1 when one word alone is wider than the rect.
int LinesNeeded(const std::string& text, float fontSize, float width) {
  float advance = 0.56f * fontSize;
  int lines = 1;
  float line = 0;
  size_t i = 0;
  auto glyphs = [](const std::string& s) {
    int n = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). Counting plain bytes
    // would make Cyrillic text measure twice as wide.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  };
  // Greedy wrapping, word by word. At size 20 the advance is 11.2, so two words of four letters
  // need 44.8 + 11.2 + 44.8 = 100.8: one line in a width of 100 (limit 105), two in a width of 90
  // (limit 94.5).
  while (i < text.size()) {
    if (text[i] == '\n') {
      ++lines;
      line = 0;
      ++i;
      continue;
    }
    size_t j = text.find_first_of(" \n", i);
    if (j == std::string::npos) j = text.size();
    float word = advance * static_cast<float>(glyphs(text.substr(i, j - i)));
    // A single word gets 12% of slack while a line of several gets 5%. A word between the two
    // limits therefore still passes, alone on its line.
    if (word > width * 1.12f) return -1;
    if (line > 0 && line + advance + word > width * 1.05f) {
      ++lines;
      line = word;
    } else {
      line += (line > 0 ? advance : 0) + word;
    }
    // Steps over one space but stays on a newline, which the next pass has to see to count the
    // line. A second space becomes an empty word that still adds one advance to a line already
    // begun.
    i = j < text.size() && text[j] == ' ' ? j + 1 : j;
  }
  return lines;
}

void ExpectTextsFit(GameObject& root, const std::string& where) {
  Walk(root, [&](GameObject& go) {
    auto* text = go.GetComponent<Text>();
    auto* rt = go.GetComponent<RectTransform>();
    // Returning true keeps the walk going, since an object without text may have children that
    // carry some.
    if (!text || !rt || text->PlainText().empty()) return true;
    UiRect r = rt->rect();
    float size = static_cast<float>(text->fontSize());
    int lines = LinesNeeded(text->PlainText(), size, r.max.x - r.min.x);
    EXPECT_NE(lines, -1) << where << ": a word of \"" << text->PlainText() << "\" is wider than " << PathOf(go);
    // After -1 there is no line count, so the height check is skipped and the wide word is
    // reported once.
    if (lines > 0) {
      // Two lines at size 20 need 2 * 20 * 1.15 = 46. A rectangle 33 high allows 33 * 1.3 + 4 =
      // 46.9 and passes; one 32 high allows 45.6 and fails.
      EXPECT_LE(static_cast<float>(lines) * size * 1.15f, (r.max.y - r.min.y) * 1.3f + 4)
          << where << ": \"" << text->PlainText() << "\" needs " << lines << " lines in " << PathOf(go) << " ("
          << r.max.x - r.min.x << "x" << r.max.y - r.min.y << ")";
    }
    return true;
  });
}

// Answers the display with fixed data for `players` participants. The calls back into the match do
// nothing, as this test only looks at the layout.
class MatchRoster : public IMatchSession {
 public:
  int players = 2;
  PlayerId LocalPlayerId() const override { return 1; }
  std::string NickName(PlayerId p) const override { return "Player" + std::to_string(p); }
  std::vector<BoardLine> GetLeaderboardInfo() const override {
    std::vector<BoardLine> out;
    // Ids start at 1, so the local player is on the board, and only even ids took the lift, so two
    // players already give both outcomes.
    for (int i = 1; i <= players; ++i) out.push_back({.playerId = i, .score = 1000 * i, .isGetLift = i % 2 == 0});
    return out;
  }
  int32_t DovedozozKillsRequired() const override { return 5; }
  int32_t DovedozozKills() const override { return 2; }
  int32_t DovedozozScore() const override { return 640; }
  bool IsDovedozozWin() const override { return false; }
  // The match's one reward, with fixed amounts.
  App* app = nullptr;
  MatchReward* OpenReward() override {
    if (!app) return nullptr;
    // Makes a new reward on each call, so a panel opened again in a later pass gets one too.
    MatchReward& reward = app->CreateGameObject("MatchReward").AddComponent<MatchReward>();
    reward.Open(120, 40, 2);
    return &reward;
  }
  void RespawnPlayer(bool) override {}
  void ClearLocalMark() override {}
  void ShowFirstTasks() override {}
  void LeaveRoom() override {}
};

// The first entry is also the shape the texts are measured at, so the order matters.
constexpr float kRatios[] = {16.0f / 9, 4.0f / 3, 21.0f / 9};

void FitCanvases(App& app, float ratio) {
  // The height stays at 1080 and only the width follows the ratio: 1920, 1440 and 2520. Rounding
  // removes the float error of the division.
  for (Canvas* c : app.FindObjectsOfType<Canvas>(true))
    if (c->renderMode() == Canvas::RenderMode::ScreenSpaceOverlay) c->SetSize({std::round(1080 * ratio), 1080});
}

// Every panel under `holder` shown alone (with the holder), checked.
void CheckEachPanel(GameObject& holder, const std::string& where, bool hudAround) {
  std::vector<Panel*> panels;
  // Takes direct children only and leaves out the holder, which may itself be a Panel.
  for (Panel* p : holder.GetComponentsInChildren<Panel>(true))
    if (&p->gameObject() != &holder && p->gameObject().transform().parent() == &holder.transform()) panels.push_back(p);
  // Without this an empty holder would pass, since the loops below would have nothing to check.
  ASSERT_FALSE(panels.empty()) << where;
  std::map<Panel*, bool> was;
  // The states are recorded before everything is hidden; afterwards they would all read false and
  // nothing would be restored.
  for (Panel* p : panels) was[p] = p->gameObject().activeSelf();
  for (Panel* p : panels) p->gameObject().SetActive(false);
  for (Panel* p : panels) {
    if (p->GetComponent<PlayersPanel>()) continue;
    // Uses Show and not SetActive, so whatever the panel does on opening is part of what is
    // measured.
    p->Show();
    // What shows in play: every release button of the cage at once.
    for (Transform* c : p->gameObject().transform().children())
      if (c->gameObject().name().rfind("ReleaseButton", 0) == 0) c->gameObject().SetActive(true);
    std::string at = where + " " + p->gameObject().name();
    std::vector<Widget> widgets;
    Pressable(p->gameObject(), false, widgets);
    // A panel without a backing lies over the display, whose buttons stay pressable.
    if (hudAround && !Modal(p->gameObject())) Pressable(holder, false, widgets);
    ExpectNoOverlap(widgets, at);
    p->Hide();
    p->gameObject().SetActive(false);
  }
  for (Panel* p : panels) p->gameObject().SetActive(was[p]);
}

void CheckTextsOfEachPanel(App& app, GameObject& holder, const std::string& where) {
  for (int code : SettingsPanel::LanguageCodes()) {
    UiLanguage::Switch(app, code);
    for (Panel* p : holder.GetComponentsInChildren<Panel>(true)) {
      if (p->gameObject().transform().parent() != &holder.transform()) continue;
      bool shown = p->gameObject().activeSelf();
      // Walk skips inactive objects, so the panel has to be on while it is measured. Parts
      // switched off inside it stay unmeasured.
      p->gameObject().SetActive(true);
      ExpectTextsFit(p->gameObject(), where + " language " + std::to_string(code));
      p->gameObject().SetActive(shown);
    }
  }
  // Leaves the app in a fixed language, whichever code came last in the list.
  UiLanguage::Switch(app, 10);
}

TEST(Layout, MenuPanelsHoldAtEveryShapeAndInEveryLanguage) {
  TestClient client({.name = "layout-menu", .seed = 3, .fixedFrameTime = 0.02f, .setUp = [](App& a) {
                       a.Scenes().Register("Menu", [](App& app, Scene& s) { BuildMenuScene(app, s); });
                       a.Scenes().Register("Maze", nullptr);
                     }});
  App& app = client.app();
  App::CurrentScope scope(app);
  app.Scenes().LoadScene("Menu");
  for (int i = 0; i < 5; ++i) app.Tick();
  MenuPanel* menu = MenuPanel::Instance();
  ASSERT_TRUE(menu);
  menu->gameObject().SetActive(true);
  for (float ratio : kRatios) {
    FitCanvases(app, ratio);
    CheckEachPanel(menu->gameObject(), "menu " + std::to_string(ratio), false);
  }
  // The loop ends at 21:9, whose wider canvas could give texts more room than they have at 16:9.
  FitCanvases(app, kRatios[0]);
  CheckTextsOfEachPanel(app, menu->gameObject(), "menu");
}

TEST(Layout, MatchPanelsHoldInBothRolesAtEveryShapeWithTwoAndSixPlayers) {
  TestClient client({.name = "layout-match", .seed = 3, .fixedFrameTime = 0.02f, .setUp = [](App& a) {
                       UsePlayerDataLanguage(a);
                       a.Scenes().Register("Menu", nullptr);
                       a.Scenes().Register("Maze", [](App& app, Scene&) { BuildGamePanels(app); });
                     }});
  App& app = client.app();
  App::CurrentScope scope(app);
  auto roster = std::make_unique<MatchRoster>();
  // The session moves into the app below; this pointer is kept so the loop can change the player
  // count in place.
  MatchRoster* r = roster.get();
  r->app = &app;
  // Installed before the scene loads, so the panels find the session from the moment they are
  // built.
  SetMatchSession(app, std::move(roster));
  app.Scenes().LoadScene("Maze");
  app.Tick();
  GamePanel* game = GamePanel::Instance();
  ASSERT_TRUE(game);
  game->gameObject().SetActive(true);
  for (bool dovedozoz : {false, true})
    for (int players : {2, 6}) {
      // The count is set before the role and the panels are refreshed, so the boards opened in
      // CheckEachPanel list the same number of players as the player list.
      r->players = players;
      game->SetPlayerUI(dovedozoz);
      std::vector<PlayerListLine> list;
      for (int i = 1; i <= players; ++i) list.push_back({i, "Player" + std::to_string(i), 100 * i});
      if (PlayersPanel* p = game->playersPanel.Get()) p->UpdateViews(list);
      for (float ratio : kRatios) {
        FitCanvases(app, ratio);
        CheckEachPanel(game->gameObject(),
                       std::string(dovedozoz ? "monster" : "human") + " " + std::to_string(players) + " players " +
                           std::to_string(ratio),
                       true);
      }
    }
  FitCanvases(app, kRatios[0]);
  CheckTextsOfEachPanel(app, game->gameObject(), "match");
}

}  // namespace
}  // namespace doz::test

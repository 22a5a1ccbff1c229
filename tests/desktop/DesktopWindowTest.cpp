// The real game in a window on a virtual display: each case runs dozivaduv
// for a few frames with a script of synthesized input, then reads its
// screenshots and widget dump. Screenshots are kept under the build folder
// (test-artifacts/desktop) for people to look at.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "engine/TempDirectory.h"
#include "tests/desktop/XvfbDisplay.h"

namespace doz::testing {
namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 1280, kHeight = 720;

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;

  static std::optional<Picture> Load(const fs::path& file) {
    int w, h, n;
    uint8_t* data = stbi_load(file.string().c_str(), &w, &h, &n, 3);
    if (!data) return std::nullopt;
    Picture p{w, h, std::vector<uint8_t>(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 3)};
    stbi_image_free(data);
    return p;
  }
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(w) + x) * 3]; }
  // Distinct colours (quantized) in a pixel rectangle: a blank area has one.
  size_t Colours(int x0, int y0, int x1, int y1) const {
    std::set<int> seen;
    for (int y = y0; y < y1; y += 2)
      for (int x = x0; x < x1; x += 2) {
        const uint8_t* p = At(x, y);
        seen.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
      }
    return seen.size();
  }
  // Share of pixels in the rectangle within `tolerance` of a colour.
  double ShareNear(int x0, int y0, int x1, int y1, int r, int g, int b, int tolerance = 24) const {
    size_t hit = 0, all = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++all) {
        const uint8_t* p = At(x, y);
        if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance)
          ++hit;
      }
    return all ? static_cast<double>(hit) / static_cast<double>(all) : 0;
  }
  double MeanBrightness(int x0, int y0, int x1, int y1) const {
    double sum = 0;
    size_t all = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++all) {
        const uint8_t* p = At(x, y);
        sum += (p[0] + p[1] + p[2]) / 3.0;
      }
    return all ? sum / static_cast<double>(all) : 0;
  }
};

// Mean absolute difference of two pictures in a rectangle, 0..255.
double Difference(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
  double sum = 0;
  size_t all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all)
      for (int c = 0; c < 3; ++c) sum += std::abs(a.At(x, y)[c] - b.At(x, y)[c]);
  return all ? sum / static_cast<double>(all * 3) : 0;
}

// A canvas point (1920 x 1080, y up) to window pixels.
std::pair<int, int> CanvasToPixel(float x, float y) {
  return {static_cast<int>(x * kWidth / 1920.0f), static_cast<int>((1080.0f - y) * kHeight / 1080.0f)};
}

// A widget as the game's widget dump shows it: its canvas rect and its image colour.
struct DumpedWidget {
  float x = 0, y = 0, w = 0, h = 0;  // canvas units, y up
  std::optional<std::array<int, 3>> color;
  std::string line;
};

// Finds the widget at the end of a path of names in a widget dump ("GamePanel",
// "HealthBar", "Fill"): each name on a line of its own after the one before it.
std::optional<DumpedWidget> FindWidget(const std::string& dump, std::initializer_list<std::string> path) {
  size_t at = 0;
  std::string line;
  for (const std::string& name : path) {
    for (;;) {
      if (at >= dump.size()) return std::nullopt;
      size_t end = dump.find('\n', at);
      if (end == std::string::npos) end = dump.size();
      line = dump.substr(at, end - at);
      at = end + 1;
      size_t first = line.find_first_not_of(' ');
      if (first != std::string::npos && line.compare(first, name.size() + 1, name + " ") == 0) break;
    }
  }
  DumpedWidget w;
  w.line = line;
  auto r = line.find(" rect=(");
  if (r == std::string::npos || std::sscanf(line.c_str() + r, " rect=(%f,%f %fx%f)", &w.x, &w.y, &w.w, &w.h) != 4)
    return std::nullopt;
  auto c = line.find("Image(color=#");
  if (c != std::string::npos) {
    unsigned rgb = 0;
    if (std::sscanf(line.c_str() + c, "Image(color=#%6x", &rgb) == 1)
      w.color = std::array<int, 3>{int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
  }
  return w;
}

class DesktopWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    auto d = XvfbDisplay::Start(why);
    if (d)
      _display = std::make_unique<XvfbDisplay>(std::move(*d));
    else
      _why = why;
    fs::create_directories(DOZ_ARTIFACTS_DIR);
  }
  static void TearDownTestSuite() { _display.reset(); }

  void SetUp() override {
    if (!_display) GTEST_SKIP() << "no virtual display: " << _why;
  }

  fs::path Artifact(const std::string& name) const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return fs::path(DOZ_ARTIFACTS_DIR) / (std::string(info->name()) + "-" + name);
  }

  // Runs the game; the script's text is written to a file first.
  RunResult Game(std::vector<std::string> args, const std::string& script = "",
                 std::chrono::seconds timeout = std::chrono::seconds(300)) {
    std::vector<std::string> argv = {DOZIVADUV_BIN, "--data-dir", (_data.path() / "data").string(), "--windowed",
                                     std::to_string(kWidth) + "x" + std::to_string(kHeight)};
    if (!script.empty()) {
      fs::path file = _data.path() / "input.txt";
      std::ofstream(file) << script;
      argv.insert(argv.end(), {"--input-script", file.string()});
    }
    argv.insert(argv.end(), args.begin(), args.end());
    // Software GL on a small machine draws a match frame slowly: the tests that
    // do not judge the look draw at the low quality.
    if (std::find(args.begin(), args.end(), "--quality") == args.end()) argv.insert(argv.end(), {"--quality", "low"});
    auto r = RunProgram(argv,
                        {{"DISPLAY", _display->Name()},
                         {"LIBGL_ALWAYS_SOFTWARE", "1"},
                         {"SDL_AUDIODRIVER", "dummy"},
                         {"SDL_VIDEODRIVER", "x11"}},
                        timeout);
    return r;
  }

  // The widget is drawn where the tree puts it: its own colour fills a strip
  // inside its rect (near the left edge, clear of a centred label).
  void ExpectDrawnAsDumped(const Picture& pic, const std::string& dump, std::initializer_list<std::string> path) {
    auto w = FindWidget(dump, path);
    ASSERT_TRUE(w) << "no " << *std::prev(path.end()) << " in the dump";
    ASSERT_TRUE(w->color) << w->line;
    auto [x0, y1] = CanvasToPixel(w->x + w->w * 0.04f, w->y + w->h * 0.25f);
    auto [x1, y0] = CanvasToPixel(w->x + w->w * 0.12f, w->y + w->h * 0.75f);
    ASSERT_LT(x0, x1) << w->line;
    ASSERT_LT(y0, y1) << w->line;
    auto [r, g, b] = *w->color;
    EXPECT_GT(pic.ShareNear(x0, y0, x1, y1, r, g, b), 0.6) << w->line;
  }

  std::string ReadFile(const fs::path& f) {
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TempDirectory _data{"dozivaduv-window-test"};
  static inline std::unique_ptr<XvfbDisplay> _display;
  static inline std::string _why;
};

TEST_F(DesktopWindowTest, RenderCheckDrawsTheLitRoomAndEveryWidget) {
  fs::path shot = Artifact("render-check.png");
  // F3 shows the frame-time line, which a player does not see otherwise.
  fs::path plain = Artifact("render-check-plain.png");
  auto r = Game({"--scene", "RenderCheck", "--frames", "12", "--screenshot", shot.string()},
                "2 screenshot " + plain.string() + "\n3 key-down F3\n4 key-up F3\n");
  ASSERT_EQ(r.status, 0) << r.output;
  auto pic = Picture::Load(shot), before = Picture::Load(plain);
  ASSERT_TRUE(pic && before) << "no screenshot: " << r.output;
  EXPECT_LE(before->Colours(10, 5, 300, 30), 3u);
  ASSERT_EQ(pic->w, kWidth);
  ASSERT_EQ(pic->h, kHeight);
  // Not blank: the 3D view in the middle has shading, and some of it is lit.
  EXPECT_GT(pic->Colours(200, 150, 1000, 600), 40u);
  EXPECT_GT(pic->MeanBrightness(500, 250, 780, 550), 12.0);
  // Every face the eye sees takes the light on its side: the floor before the
  // walker and the wall beside it (boxes and planes alike, whatever the winding).
  EXPECT_GT(pic->MeanBrightness(400, 580, 880, 660), 35.0);
  EXPECT_GT(pic->MeanBrightness(20, 250, 200, 350), 20.0);
  // The widgets where their rects are: the button's fill, the health bar's red
  // (filled to 70%: red on the left, the dark back on the right).
  auto [bx, by] = CanvasToPixel(1600, 930);
  EXPECT_GT(pic->ShareNear(bx - 10, by - 10, bx + 10, by + 10, 0x40, 0x4D, 0x66), 0.8);
  auto [hx, hy] = CanvasToPixel(100, 60);
  EXPECT_GT(pic->ShareNear(hx - 5, hy - 5, hx + 5, hy + 5, 0xD9, 0x1A, 0x1A), 0.8);
  auto [dx, dy] = CanvasToPixel(450, 60);
  EXPECT_LT(pic->ShareNear(dx - 5, dy - 5, dx + 5, dy + 5, 0xD9, 0x1A, 0x1A), 0.1);
  // The frame-time line is written in the top left corner once asked for.
  EXPECT_GT(pic->Colours(10, 5, 300, 30), 3u);
}

TEST_F(DesktopWindowTest, ClicksAndTypingReachTheWidgetTree) {
  auto [bx, by] = CanvasToPixel(1720, 930);
  auto [fx, fy] = CanvasToPixel(1720, 730);
  auto [sx, sy] = CanvasToPixel(1570 + 300 * 0.9f, 820);
  std::ostringstream script;
  script << "3 click " << bx << " " << by << "\n"
         << "5 click " << bx << " " << by << "\n"
         << "7 click " << fx << " " << fy << "\n"
         << "8 type Ada\n"
         << "9 key-down Backspace\n9 key-up Backspace\n"
         << "10 type n\n"
         << "11 click " << sx << " " << sy << "\n"
         << "13 key-down F1\n14 key-up F1\n";
  fs::path dump = Artifact("ui.txt"), shot = Artifact("controls.png");
  auto r = Game({"--scene", "RenderCheck", "--frames", "18", "--ui-dump", dump.string(), "--screenshot", shot.string()},
                script.str());
  ASSERT_EQ(r.status, 0) << r.output;
  std::string ui = ReadFile(dump);
  EXPECT_NE(ui.find("Text(\"Clicks: 2\")"), std::string::npos) << ui;
  EXPECT_NE(ui.find("InputField(\"Adn\")"), std::string::npos) << ui;
  // The slider's knob went to where the pointer pressed, 90% along (to a pixel).
  auto at = ui.find("Slider(");
  ASSERT_NE(at, std::string::npos) << ui;
  EXPECT_NEAR(std::stod(ui.substr(at + 7)), 0.9, 0.01) << ui;
  // F1 opened the controls panel, which lists the keys.
  EXPECT_EQ(ui.find("ControlsPanel (inactive)"), std::string::npos) << ui;
  EXPECT_NE(ui.find("Push to talk (hold)"), std::string::npos) << ui;
  auto pic = Picture::Load(shot);
  ASSERT_TRUE(pic);
  // The panel is a dark plate over the middle of the view with text on it.
  EXPECT_GT(pic->Colours(300, 200, 980, 520), 3u);
}

TEST_F(DesktopWindowTest, TheViewChangesWhenTheKeyboardMovesTheWalker) {
  fs::path before = Artifact("before.png"), after = Artifact("after.png"), turned = Artifact("turned.png");
  std::ostringstream script;
  script << "4 screenshot " << before.string() << "\n"
         << "5 key-down W\n"
         << "35 key-up W\n"
         << "36 screenshot " << after.string() << "\n"
         << "37 look 300 0\n"
         << "40 screenshot " << turned.string() << "\n";
  // Thirty frames of a thirtieth of a second: a second's walk, three metres.
  auto r = Game({"--scene", "RenderCheck", "--frames", "42", "--frame-time", "0.0333"}, script.str());
  ASSERT_EQ(r.status, 0) << r.output;
  auto a = Picture::Load(before), b = Picture::Load(after), c = Picture::Load(turned);
  ASSERT_TRUE(a && b && c) << r.output;
  // The 3D part of the screen (below the title, left of the widgets).
  EXPECT_GT(Difference(*a, *b, 100, 120, 1000, 620), 2.0);
  EXPECT_GT(Difference(*b, *c, 100, 120, 1000, 620), 2.0);
  // The widgets do not move with the view.
  auto [bx, by] = CanvasToPixel(1600, 930);
  EXPECT_LT(Difference(*a, *c, bx - 10, by - 10, bx + 10, by + 10), 1.0);
}

TEST_F(DesktopWindowTest, BadInputScriptIsRefusedWithTheLine) {
  auto r = Game({"--scene", "RenderCheck", "--frames", "2"}, "1 key-down W\n2 jump now\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("line 2: unknown command \"jump\""), std::string::npos) << r.output;
}

// The game's own scenes: the menu's start screen once connected.
TEST_F(DesktopWindowTest, MenuSceneIsDrawn) {
  fs::path shot = Artifact("menu.png"), dump = Artifact("menu-ui.txt");
  // The first screen stays its loading time, then the start screen comes.
  auto r =
      Game({"--frames", "330", "--frame-time", "0.0333", "--screenshot", shot.string(), "--ui-dump", dump.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  auto pic = Picture::Load(shot);
  ASSERT_TRUE(pic) << r.output;
  std::string ui = ReadFile(dump);
  // The start screen and the ways into a match; a first launch introduces the
  // Dozivaduv (its side of the character switch, the name panel is the human's).
  ASSERT_NE(ui.find("    StartPanel rect="), std::string::npos) << ui;
  EXPECT_NE(ui.find("Text(\"Quick play\")"), std::string::npos) << ui;
  EXPECT_NE(ui.find("      NameBlock (inactive)"), std::string::npos) << ui;
  EXPECT_TRUE(FindWidget(ui, {"StartPanel", "CharacterSwitchBlock", "DovedozozBlock", "ChanceBar"})) << ui;
  EXPECT_NE(ui.find("        HumanBlock (inactive)"), std::string::npos) << ui;
  ExpectDrawnAsDumped(*pic, ui, {"StartPanel", "CharacterSwitchBlock", "HumanButton"});
  // Its buttons are drawn where the tree has them, in their colours, with their labels on them.
  for (const char* button : {"QuickJoinButton", "PrivateGameButton", "ShopButton", "SettingsButton"}) {
    SCOPED_TRACE(button);
    ExpectDrawnAsDumped(*pic, ui, {"StartPanel", button});
    auto w = FindWidget(ui, {"StartPanel", button});
    auto [x0, y1] = CanvasToPixel(w->x, w->y);
    auto [x1, y0] = CanvasToPixel(w->x + w->w, w->y + w->h);
    EXPECT_GT(pic->Colours(x0, y0, x1, y1), 3u);
  }
  EXPECT_GT(pic->Colours(0, 0, kWidth, kHeight), 20u);
}

// --bots: the player's lobby fills with bots, then the match starts with them.
TEST_F(DesktopWindowTest, TheLobbyShowsTheBotsInTheSeats) {
  fs::path shot = Artifact("lobby.png"), dump = Artifact("lobby-ui.txt");
  auto r = Game({"--bots", "3", "--seed", "3", "--frames", "45", "--frame-time", "0.0333", "--screenshot",
                 shot.string(), "--ui-dump", dump.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  auto pic = Picture::Load(shot);
  ASSERT_TRUE(pic) << r.output;
  std::string ui = ReadFile(dump);
  ASSERT_NE(ui.find("    LobbyPanel rect="), std::string::npos) << ui;
  for (int seat = 1; seat <= 3; ++seat) {
    auto name = FindWidget(ui, {"LobbyPanel", "Seat" + std::to_string(seat), "NickNameText"});
    ASSERT_TRUE(name) << ui;
    EXPECT_NE(name->line.find("Text(\"Bot " + std::to_string(seat) + "\")"), std::string::npos) << name->line;
  }
  auto you = FindWidget(ui, {"LobbyPanel", "Seat0", "LocalMarker"});
  ASSERT_TRUE(you) << ui;
  auto free = FindWidget(ui, {"LobbyPanel", "Seat4", "EmptySlot"});
  ASSERT_TRUE(free) << ui;
  EXPECT_NE(free->line.find("Text(\""), std::string::npos);
  // Every seat's card is drawn, the taken ones with a name on them.
  for (int seat = 0; seat < 6; ++seat) {
    SCOPED_TRACE(seat);
    ExpectDrawnAsDumped(*pic, ui, {"LobbyPanel", "Seat" + std::to_string(seat)});
    auto text = FindWidget(ui, {"LobbyPanel", "Seat" + std::to_string(seat), "NickNameText"});
    auto [x0, y1] = CanvasToPixel(text->x, text->y);
    auto [x1, y0] = CanvasToPixel(text->x + text->w, text->y + text->h);
    if (seat < 4) {
      EXPECT_GT(pic->Colours(x0, y0, x1, y1), 3u);
    }
  }
}

// The match through the player's eyes: a lit maze, the character, the
// display's bars, the mini-map; looking around turns the view, the display stays.
TEST_F(DesktopWindowTest, TheMatchIsDrawnWithTheCharacterAndTheDisplay) {
  fs::path before = Artifact("match.png"), after = Artifact("match-turned.png"), dump = Artifact("match-ui.txt");
  std::ostringstream script;
  script << "200 screenshot " << before.string() << "\n"
         << "200 dump " << dump.string() << "\n"
         << "201 look 300 0\n"
         << "210 screenshot " << after.string() << "\n";
  auto r = Game({"--bots", "3", "--seed", "3", "--frames", "211", "--frame-time", "0.0333"}, script.str());
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Bots: the match starts with 4 players."), std::string::npos) << r.output;
  auto a = Picture::Load(before), b = Picture::Load(after);
  ASSERT_TRUE(a && b) << r.output;
  std::string ui = ReadFile(dump);
  ASSERT_NE(ui.find("  GamePanel rect="), std::string::npos) << ui;

  // The display: the health bar full and red, the mini-map with the start room and the player on it.
  ExpectDrawnAsDumped(*a, ui, {"GamePanel", "HealthBar", "Fill"});
  EXPECT_NE(FindWidget(ui, {"GamePanel", "HealthBar", "Fill"})->line.find("fill=1.00"), std::string::npos);
  auto map = FindWidget(ui, {"GamePanel", "MiniMap"});
  ASSERT_TRUE(map) << ui;
  EXPECT_NE(ui.find("img_Player rect="), std::string::npos) << ui;
  auto [mx0, my1] = CanvasToPixel(map->x, map->y);
  auto [mx1, my0] = CanvasToPixel(map->x + map->w, map->y + map->h);
  EXPECT_GT(a->Colours(mx0, my0, mx1, my1), 3u);

  // The 3D view: lamps light the maze.
  EXPECT_GT(a->Colours(400, 150, 880, 600), 30u);
  EXPECT_GT(a->MeanBrightness(500, 200, 780, 520), 15.0);
  // The rig turns about the character: he stays in the middle while the world
  // beside him goes by.
  double middle = Difference(*a, *b, 600, 390, 680, 650);
  EXPECT_LT(middle, 0.5 * Difference(*a, *b, 380, 100, 560, 650));
  EXPECT_LT(middle, 0.5 * Difference(*a, *b, 720, 100, 900, 450));
  // Looking around moves the world, not the display.
  EXPECT_GT(Difference(*a, *b, 500, 150, 900, 450), 2.0);
  auto bar = FindWidget(ui, {"GamePanel", "HealthBar"});
  auto [bx0, by1] = CanvasToPixel(bar->x, bar->y);
  auto [bx1, by0] = CanvasToPixel(bar->x + bar->w, bar->y + bar->h);
  EXPECT_LT(Difference(*a, *b, bx0, by0, bx1, by1), 1.0);
}

// The Dozivaduv's match: the whole map known from the start; walking moves
// the view and scrolls the map under its mark.
TEST_F(DesktopWindowTest, TheDozivaduvWalksTheLitMazeWithTheWholeMap) {
  fs::path before = Artifact("dozivaduv.png"), after = Artifact("dozivaduv-walked.png");
  fs::path dumpBefore = Artifact("dozivaduv-ui.txt"), dumpAfter = Artifact("dozivaduv-walked-ui.txt");
  std::ostringstream script;
  script << "150 screenshot " << before.string() << "\n150 dump " << dumpBefore.string() << "\n"
         << "151 key-down W\n160 key-up W\n"
         << "170 screenshot " << after.string() << "\n170 dump " << dumpAfter.string() << "\n";
  auto r = Game({"--bots", "2", "--play-dozivaduv", "--seed", "4", "--frames", "171", "--frame-time", "0.0333"},
                script.str());
  ASSERT_EQ(r.status, 0) << r.output;
  auto a = Picture::Load(before), b = Picture::Load(after);
  ASSERT_TRUE(a && b) << r.output;
  std::string ui = ReadFile(dumpBefore), walked = ReadFile(dumpAfter);
  ASSERT_NE(ui.find("  GamePanel rect="), std::string::npos) << ui;
  // More of the maze on its map than the start room: every room and hallway is known.
  size_t pieces = 0;
  for (size_t at = ui.find("img_"); at != std::string::npos; at = ui.find("img_", at + 1)) ++pieces;
  EXPECT_GT(pieces, 20u) << ui;
  EXPECT_GT(a->Colours(350, 150, 950, 650), 30u);
  EXPECT_GT(a->MeanBrightness(350, 150, 950, 650), 15.0);
  EXPECT_GT(Difference(*a, *b, 350, 150, 950, 650), 2.0);
  auto mapBefore = FindWidget(ui, {"GamePanel", "MiniMap", "MapRoot"});
  auto mapAfter = FindWidget(walked, {"GamePanel", "MiniMap", "MapRoot"});
  ASSERT_TRUE(mapBefore && mapAfter);
  EXPECT_NE(mapBefore->line, mapAfter->line);
}

// ---------------------------------------------------------------- the first minutes of a new player

// The menu's Practice: a seat count and a skill, Start, and a match with bots.
TEST_F(DesktopWindowTest, PracticeFromTheMenuStartsAMatchWithBots) {
  fs::path panel = Artifact("practice.png"), panelDump = Artifact("practice-ui.txt");
  fs::path match = Artifact("practice-match.png"), matchDump = Artifact("practice-match-ui.txt");
  auto [px, py] = CanvasToPixel(1600, 840);       // Practice with bots
  auto [mx, my] = CanvasToPixel(960, 770);        // one player fewer (4 -> 3)
  auto [hx, hy] = CanvasToPixel(960 + 510, 640);  // hard
  auto [sx, sy] = CanvasToPixel(960, 240);        // Start
  std::ostringstream script;
  // A tenth of a second a frame: the start screen at frame ~110, the match six seconds after Start.
  script << "120 click " << px << " " << py << "\n"
         << "123 click " << mx << " " << my << "\n"
         << "125 click " << hx << " " << hy << "\n"
         << "127 screenshot " << panel.string() << "\n127 dump " << panelDump.string() << "\n"
         << "128 click " << sx << " " << sy << "\n"
         << "200 screenshot " << match.string() << "\n200 dump " << matchDump.string() << "\n";
  auto r =
      Game({"--frames", "201", "--frame-time", "0.1", "--quality", "low"}, script.str(), std::chrono::seconds(180));
  ASSERT_EQ(r.status, 0) << r.output;
  std::string ui = ReadFile(panelDump);
  ASSERT_NE(ui.find("    PracticePanel rect="), std::string::npos) << ui;
  EXPECT_NE(ui.find("Text(\"Practice with bots\")"), std::string::npos) << ui;
  auto seats = FindWidget(ui, {"PracticePanel", "SeatsText"});
  ASSERT_TRUE(seats) << ui;
  EXPECT_NE(seats->line.find("Text(\"3\")"), std::string::npos) << seats->line;
  EXPECT_NE(r.output.find("Bots: practice for 3 players, 2 bots (hard); the player is a human."), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Scene \"Maze\" loaded"), std::string::npos) << r.output;
  std::string inMatch = ReadFile(matchDump);
  EXPECT_NE(inMatch.find("  GamePanel rect="), std::string::npos) << inMatch;
  auto pic = Picture::Load(match);
  ASSERT_TRUE(pic) << r.output;
  EXPECT_GT(pic->Colours(300, 100, 980, 620), 30u);
}

// A new player's first minute of a match, in one run: the mouse looks around
// without a button; Escape closes the help, then opens the game menu, whose
// buttons take the clicks (the cursor is free while a screen asks for one),
// and closes it again; pressed against a wall and into a corner and turned
// round, the view is never black (the camera stays in front of the walls);
// locked in a cage (the respawn key), the clicks reach the release buttons
// and open it long before time alone would (40 s).
TEST_F(DesktopWindowTest, AMatchWithTheMouseTheKeysTheWallsAndTheCage) {
  fs::path a = Artifact("look-before.png"), b = Artifact("look-after.png"), menuShot = Artifact("game-menu.png");
  fs::path help = Artifact("help-ui.txt"), helpClosed = Artifact("help-closed-ui.txt"), menu = Artifact("menu-ui.txt"),
           back = Artifact("back-ui.txt"), again = Artifact("again-ui.txt"), closed = Artifact("closed-ui.txt");
  fs::path locked = Artifact("cage-ui.txt"), freed = Artifact("freed-ui.txt"), cageShot = Artifact("cage.png");
  auto [bx, by] = CanvasToPixel(960, 330);  // the game menu's Back
  std::ostringstream script;
  script << "299 dump " << help.string() << "\n"
         << "300 key-down Escape\n301 key-up Escape\n305 dump " << helpClosed.string() << "\n"
         << "306 screenshot " << a.string() << "\n307 turn 400 0\n316 screenshot " << b.string() << "\n"
         << "320 key-down Escape\n321 key-up Escape\n326 dump " << menu.string() << "\n"
         << "326 screenshot " << menuShot.string() << "\n"
         << "328 click " << bx << " " << by << "\n332 dump " << back.string() << "\n"
         << "334 key-down Escape\n335 key-up Escape\n338 dump " << again.string() << "\n"
         << "340 key-down Escape\n341 key-up Escape\n344 dump " << closed.string() << "\n";
  // Into a wall, along it into a corner, a step back, then turned round.
  script << "350 key-down W\n420 key-up W\n421 key-down A\n455 key-up A\n456 key-down S\n462 key-up S\n";
  std::vector<fs::path> walls;
  for (int i = 0; i < 6; ++i) {
    int f = 464 + i * 6;
    walls.push_back(Artifact("wall-" + std::to_string(i) + ".png"));
    script << f << " turn 300 0\n" << f + 5 << " screenshot " << walls.back().string() << "\n";
  }
  // The cage: the respawn key, then taps on wherever a release button pops up.
  script << "500 key-down R\n501 key-up R\n508 screenshot " << cageShot.string() << "\n508 dump " << locked.string()
         << "\n";
  const std::pair<float, float> buttons[] = {{960 - 115, 500}, {960 + 115, 500}, {960 - 115, 370}, {960 + 115, 370}};
  for (int f = 510; f < 660; f += 3)
    for (auto [x, y] : buttons) {
      auto [px, py] = CanvasToPixel(x, y);
      script << f << " click " << px << " " << py << "\n";
    }
  script << "660 dump " << freed.string() << "\n";
  // The low picture: this is about controls, and a loaded machine draws it in time.
  auto r = Game({"--bots", "1", "--seed", "3", "--frames", "662", "--frame-time", "0.0333", "--quality", "low"},
                script.str(), std::chrono::seconds(300));
  ASSERT_EQ(r.status, 0) << r.output;

  EXPECT_NE(ReadFile(help).find("TutorialPanel rect="), std::string::npos) << "no help at the start";
  EXPECT_NE(ReadFile(helpClosed).find("TutorialPanel (inactive)"), std::string::npos) << ReadFile(helpClosed);
  auto p = Picture::Load(a), q = Picture::Load(b);
  ASSERT_TRUE(p && q) << r.output;
  EXPECT_GT(Difference(*p, *q, 300, 150, 980, 600), 2.0) << "the mouse alone did not turn the view";
  EXPECT_NE(ReadFile(menu).find("GameMenuPanel rect="), std::string::npos) << ReadFile(menu);
  EXPECT_NE(ReadFile(back).find("GameMenuPanel (inactive)"), std::string::npos) << "Back was not clicked";
  EXPECT_NE(ReadFile(again).find("GameMenuPanel rect="), std::string::npos) << ReadFile(again);
  EXPECT_NE(ReadFile(closed).find("GameMenuPanel (inactive)"), std::string::npos) << ReadFile(closed);

  for (const fs::path& shot : walls) {
    SCOPED_TRACE(shot.filename().string());
    auto pic = Picture::Load(shot);
    ASSERT_TRUE(pic) << r.output;
    // The 3D part between the display's columns: lit, with shading.
    EXPECT_GT(pic->MeanBrightness(420, 120, 860, 600), 12.0);
    EXPECT_GT(pic->Colours(420, 120, 860, 600), 20u);
  }

  EXPECT_NE(ReadFile(locked).find("    CagePanel rect="), std::string::npos) << ReadFile(locked);
  // Five seconds of taps, not forty of waiting.
  EXPECT_NE(ReadFile(freed).find("    CagePanel (inactive)"), std::string::npos) << ReadFile(freed);
}

// Killed in mouse look: the player's seat walks the maze at a bot's hands
// (--autoplay: through the input layer) and the monster, a bot at normal
// skill, kills him; the death screen frees the cursor, its button takes the
// click and puts him in a cage, whose release buttons take the next clicks
// and free him; the mouse looks around again after it.
TEST_F(DesktopWindowTest, DeathScreenAndCageTakeTheClicksInMouseLook) {
  fs::path looked = Artifact("before-death.png"), turned = Artifact("turned.png");
  fs::path death = Artifact("death.png"), deathDump = Artifact("death-ui.txt");
  fs::path cage = Artifact("caged.png"), cageDump = Artifact("caged-ui.txt");
  fs::path freed = Artifact("freed.png"), freedDump = Artifact("freed-ui.txt"), after = Artifact("after-freed.png");
  auto [rx, ry] = CanvasToPixel(960, 480);  // the death screen's Respawn
  std::ostringstream script;
  script << "0 when TutorialPanel\n3 key-down Escape\n4 key-up Escape\n"
         << "6 screenshot " << looked.string() << "\n7 turn 300 0\n12 screenshot " << turned.string() << "\n"
         << "0 when RespawnPanel\n3 screenshot " << death.string() << "\n3 dump " << deathDump.string() << "\n"
         << "5 click " << rx << " " << ry << "\n"
         << "0 when CagePanel\n3 screenshot " << cage.string() << "\n3 dump " << cageDump.string() << "\n";
  const std::pair<float, float> buttons[] = {{960 - 115, 500}, {960 + 115, 500}, {960 - 115, 370}, {960 + 115, 370}};
  for (int f = 5; f < 155; f += 3)
    for (auto [x, y] : buttons) {
      auto [px, py] = CanvasToPixel(x, y);
      script << f << " click " << px << " " << py << "\n";
    }
  script << "160 screenshot " << freed.string() << "\n160 dump " << freedDump.string() << "\n"
         << "161 turn 300 0\n166 screenshot " << after.string() << "\n167 quit\n";
  // The seed's match: the monster catches him about half a minute in.
  auto r = Game(
      {"--bots", "1", "--bot-skill", "normal", "--seed", "2", "--autoplay", "--frames", "1200", "--frame-time", "0.1"},
      script.str(), std::chrono::seconds(420));
  ASSERT_EQ(r.status, 0) << r.output;
  auto a = Picture::Load(looked), b = Picture::Load(turned);
  ASSERT_TRUE(a && b) << r.output;
  EXPECT_GT(Difference(*a, *b, 300, 150, 980, 600), 2.0) << "the mouse did not look around before";
  std::string dead = ReadFile(deathDump);
  ASSERT_NE(dead.find("    RespawnPanel rect="), std::string::npos) << r.output;
  auto title = FindWidget(dead, {"RespawnPanel", "Title"});
  ASSERT_TRUE(title) << dead;
  auto pic = Picture::Load(death);
  ASSERT_TRUE(pic);
  ExpectDrawnAsDumped(*pic, dead, {"RespawnPanel", "RespawnButton"});
  auto [tx0, ty1] = CanvasToPixel(title->x, title->y);
  auto [tx1, ty0] = CanvasToPixel(title->x + title->w, title->y + title->h);
  EXPECT_GT(pic->Colours(tx0, ty0, tx1, ty1), 2u) << "the death screen's title is not drawn";
  // The click reached the button: the cage came, and its taps opened it.
  std::string caged = ReadFile(cageDump);
  EXPECT_NE(caged.find("    RespawnPanel (inactive)"), std::string::npos) << caged;
  EXPECT_NE(caged.find("    CagePanel rect="), std::string::npos) << r.output;
  EXPECT_NE(ReadFile(freedDump).find("    CagePanel (inactive)"), std::string::npos) << ReadFile(freedDump);
  auto c = Picture::Load(freed), d = Picture::Load(after);
  ASSERT_TRUE(c && d) << r.output;
  EXPECT_GT(Difference(*c, *d, 300, 150, 980, 600), 2.0) << "the mouse did not look around after the cage";
}

// The settings in each of the eight languages: every language button named,
// the texts in that language; Arabic drawn with its own letters.
TEST_F(DesktopWindowTest, TheSettingsScreenInEveryLanguage) {
  const int codes[] = {10, 30, 14, 15, 34, 1, 28, 20};
  auto [gx, gy] = CanvasToPixel(1140, 80);  // Settings
  std::ostringstream script;
  // A tenth of a second a frame: the start screen comes after its loading time at frame ~110.
  script << "120 click " << gx << " " << gy << "\n";
  std::vector<fs::path> shots, dumps;
  for (int i = 0; i < 8; ++i) {
    auto [lx, ly] = CanvasToPixel(330 + 180.0f * i, 420);
    int f = 124 + 3 * i;
    shots.push_back(Artifact("settings-" + std::to_string(codes[i]) + ".png"));
    dumps.push_back(Artifact("settings-" + std::to_string(codes[i]) + ".txt"));
    script << f << " click " << lx << " " << ly << "\n"
           << f + 1 << " screenshot " << shots.back().string() << "\n"
           << f + 1 << " dump " << dumps.back().string() << "\n";
  }
  auto r = Game({"--frames", "150", "--frame-time", "0.1"}, script.str());
  ASSERT_EQ(r.status, 0) << r.output;
  std::set<std::string> titles;
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(codes[i]);
    std::string ui = ReadFile(dumps[i]);
    auto title = FindWidget(ui, {"SettingsPanel", "Title"});
    ASSERT_TRUE(title) << ui;
    titles.insert(title->line.substr(title->line.find("Text(")));
    // The picked language is the framed button; every button shows a name.
    EXPECT_EQ(FindWidget(ui, {"SettingsPanel", "Language_" + std::to_string(codes[i]), "Frame"})->line.find("inactive"),
              std::string::npos);
    auto pic = Picture::Load(shots[i]);
    ASSERT_TRUE(pic);
    for (int code : codes) {
      auto label = FindWidget(ui, {"SettingsPanel", "Language_" + std::to_string(code), "Label"});
      ASSERT_TRUE(label) << ui;
      auto [x0, y1] = CanvasToPixel(label->x, label->y);
      auto [x1, y0] = CanvasToPixel(label->x + label->w, label->y + label->h);
      EXPECT_GT(pic->Colours(x0, y0, x1, y1), 2u) << "language " << code << " has no name on its button";
    }
    auto [tx0, ty1] = CanvasToPixel(title->x, title->y);
    auto [tx1, ty0] = CanvasToPixel(title->x + title->w, title->y + title->h);
    EXPECT_GT(pic->Colours(tx0, ty0, tx1, ty1), 2u);
  }
  EXPECT_EQ(titles.size(), 8u) << "a language left the title as it was";
  // Arabic: its own letters (the joined forms), not the missing-glyph marks.
  std::string arabic = ReadFile(dumps[5]);
  auto title = FindWidget(arabic, {"SettingsPanel", "Title"});
  EXPECT_NE(title->line.find("\xD8"), std::string::npos) << title->line;
  auto ar = Picture::Load(shots[5]), en = Picture::Load(shots[0]);
  auto [tx0, ty1] = CanvasToPixel(title->x, title->y);
  auto [tx1, ty0] = CanvasToPixel(title->x + title->w, title->y + title->h);
  EXPECT_GT(Difference(*ar, *en, tx0, ty0, tx1, ty1), 1.0);
}

// ------------------------------------------------------------ the look of the match

// Block means (16 x 16 pixels) take the film grain out of a comparison.
double BlockDifference(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
  double sum = 0;
  int blocks = 0;
  for (int by = y0; by + 16 <= y1; by += 16)
    for (int bx = x0; bx + 16 <= x1; bx += 16, ++blocks) {
      double ma = 0, mb = 0;
      for (int y = by; y < by + 16; ++y)
        for (int x = bx; x < bx + 16; ++x)
          for (int c = 0; c < 3; ++c) ma += a.At(x, y)[c], mb += b.At(x, y)[c];
      sum += std::abs(ma - mb) / (16 * 16 * 3);
    }
  return blocks ? sum / blocks : 0;
}

TEST_F(DesktopWindowTest, TheLitRoomHasShadowsTexturesAndTheDozivaduvsCoil) {
  fs::path shot = Artifact("lit-room.png");
  auto r = Game(
      {"--scene", "LookRoom", "--frames", "30", "--frame-time", "0.0333", "--mute", "--screenshot", shot.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  auto pic = Picture::Load(shot);
  ASSERT_TRUE(pic) << r.output;
  // Lamps light the floor; the corners stay dark under the vignette.
  EXPECT_GT(pic->MeanBrightness(300, 420, 980, 700), 60.0);
  EXPECT_LT(pic->MeanBrightness(0, 80, 120, 160), 20.0);
  // The floor's grain: many shades where a flat colour would have few.
  EXPECT_GT(pic->Colours(700, 560, 1200, 700), 60u);
  // The shadows under the crate and the barrel: darker patches on the lit floor.
  double darkest = 255, brightest = 0;
  for (int x = 200; x < 1100; x += 40) {
    double m = pic->MeanBrightness(x, 600, x + 40, 640);
    darkest = std::min(darkest, m), brightest = std::max(brightest, m);
  }
  EXPECT_GT(brightest - darkest, 25.0);
  // The spring neck from the body to the head, a light coil against the wall.
  EXPECT_GT(pic->MeanBrightness(745, 210, 765, 260), 70.0);
}

TEST_F(DesktopWindowTest, TheDarkRoomIsLitOnlyByTheFlashlight) {
  fs::path lit = Artifact("lit.png"), dark = Artifact("dark-room.png");
  auto a =
      Game({"--scene", "LookRoom", "--frames", "30", "--frame-time", "0.0333", "--mute", "--screenshot", lit.string()});
  auto b = Game(
      {"--scene", "LookDark", "--frames", "30", "--frame-time", "0.0333", "--mute", "--screenshot", dark.string()});
  ASSERT_EQ(a.status, 0) << a.output;
  ASSERT_EQ(b.status, 0) << b.output;
  auto pl = Picture::Load(lit), pd = Picture::Load(dark);
  ASSERT_TRUE(pl && pd);
  // The cone: the floor in the middle lit, the walls off to the sides black.
  EXPECT_GT(pd->MeanBrightness(560, 520, 760, 640), 45.0);
  EXPECT_LT(pd->MeanBrightness(1050, 250, 1250, 450), 12.0);
  EXPECT_LT(pd->MeanBrightness(0, 250, 200, 450), 12.0);
  // Without the lamps the room is far darker than lit.
  EXPECT_LT(pd->MeanBrightness(0, 0, kWidth, kHeight), 0.6 * pl->MeanBrightness(0, 0, kWidth, kHeight));
}

TEST_F(DesktopWindowTest, TheHallwayFadesIntoTheFog) {
  fs::path shot = Artifact("hallway-fog.png");
  auto r = Game(
      {"--scene", "LookHallway", "--frames", "20", "--frame-time", "0.0333", "--mute", "--screenshot", shot.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  auto pic = Picture::Load(shot);
  ASSERT_TRUE(pic) << r.output;
  // Near walls and floor are seen; the far end is swallowed.
  EXPECT_GT(pic->MeanBrightness(380, 560, 900, 700), 40.0);
  EXPECT_LT(pic->MeanBrightness(600, 330, 680, 380), 12.0);
}

TEST_F(DesktopWindowTest, AHumanRunningMovesHisLimbsAndTheGroundStays) {
  fs::path a = Artifact("walk-a.png"), b = Artifact("walk-b.png");
  std::ostringstream script;
  // At 10 m/s a step of 1.6 m takes about five frames of 1/30 s.
  script << "40 screenshot " << a.string() << "\n45 screenshot " << b.string() << "\n";
  auto r = Game({"--scene", "LookWalk", "--frames", "46", "--frame-time", "0.0333", "--mute"}, script.str());
  ASSERT_EQ(r.status, 0) << r.output;
  auto pa = Picture::Load(a), pb = Picture::Load(b);
  ASSERT_TRUE(pa && pb);
  // The camera runs beside him: where he is the picture changes (legs and
  // arms), the plain ground and the sky around him do not.
  double figure = BlockDifference(*pa, *pb, 560, 200, 720, 620);
  double around = BlockDifference(*pa, *pb, 0, 100, 320, 700);
  EXPECT_GT(figure, 4.0);
  EXPECT_GT(figure, 3 * around + 1);
}

TEST_F(DesktopWindowTest, EachQualityLevelDrawsTheRoom) {
  std::vector<Picture> pics;
  for (const char* q : {"low", "medium", "high"}) {
    fs::path shot = Artifact(std::string("quality-") + q + ".png");
    auto r = Game({"--scene", "LookRoom", "--frames", "30", "--frame-time", "0.0333", "--mute", "--quality", q,
                   "--screenshot", shot.string()});
    ASSERT_EQ(r.status, 0) << r.output;
    auto pic = Picture::Load(shot);
    ASSERT_TRUE(pic) << r.output;
    EXPECT_GT(pic->MeanBrightness(300, 420, 980, 700), 50.0) << q;
    pics.push_back(std::move(*pic));
  }
  // The levels differ (resolution, shadows), the room is the same room.
  EXPECT_GT(BlockDifference(pics[0], pics[2], 0, 0, kWidth, kHeight), 0.3);
  EXPECT_LT(BlockDifference(pics[0], pics[2], 0, 0, kWidth, kHeight), 25.0);
}

// --watch: the bots play and the player joins their running match as a
// watcher: the bar says whom he watches, N goes to the next player, F to the
// free camera, which W flies over the maze; the whole map is his.
TEST_F(DesktopWindowTest, AWatcherFollowsThePlayersAndFliesTheFreeCamera) {
  fs::path follow = Artifact("follow.png"), next = Artifact("follow-next.png"), free = Artifact("free-camera.png");
  fs::path followDump = Artifact("follow-ui.txt"), freeDump = Artifact("free-camera-ui.txt");
  std::ostringstream script;
  script << "400 screenshot " << follow.string() << "\n400 dump " << followDump.string() << "\n"
         << "401 key-down N\n402 key-up N\n430 screenshot " << next.string() << "\n"
         << "431 key-down F\n432 key-up F\n433 key-down W\n470 key-up W\n"
         << "480 screenshot " << free.string() << "\n480 dump " << freeDump.string() << "\n";
  auto r = Game({"--bots", "3", "--watch", "--seed", "3", "--frames", "481", "--frame-time", "0.0333"}, script.str());
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Watching the match of room"), std::string::npos) << r.output;
  auto a = Picture::Load(follow), b = Picture::Load(next), c = Picture::Load(free);
  ASSERT_TRUE(a && b && c) << r.output;
  std::string ui = ReadFile(followDump), flying = ReadFile(freeDump);
  auto title = FindWidget(ui, {"GamePanel", "SpectateBar", "Title"});
  ASSERT_TRUE(title) << ui;
  EXPECT_NE(title->line.find("Text(\"Watching Bot "), std::string::npos) << title->line;
  auto freeTitle = FindWidget(flying, {"GamePanel", "SpectateBar", "Title"});
  ASSERT_TRUE(freeTitle) << flying;
  EXPECT_NE(freeTitle->line.find("Text(\"Free camera\")"), std::string::npos) << freeTitle->line;
  // No character of his own: no health bar, no buttons of a player.
  EXPECT_NE(ui.find("HealthBar (inactive)"), std::string::npos) << ui;
  // The whole map: every room and hallway.
  size_t pieces = 0;
  for (size_t at = ui.find("img_"); at != std::string::npos; at = ui.find("img_", at + 1)) ++pieces;
  EXPECT_GT(pieces, 20u) << ui;
  // Each view shows the maze, and each is another.
  for (const Picture* p : {&*a, &*b, &*c}) EXPECT_GT(p->Colours(350, 260, 950, 700), 20u);
  EXPECT_GT(Difference(*a, *b, 350, 260, 950, 700), 2.0);
  EXPECT_GT(Difference(*b, *c, 350, 260, 950, 700), 2.0);
}

}  // namespace
}  // namespace doz::testing

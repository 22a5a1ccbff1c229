// The real game in a window on a virtual display: each case runs dozivaduv
// for a few frames with a script of synthesized input, then reads its
// screenshots and widget dump. Screenshots are kept under the build folder
// (test-artifacts/desktop) for people to look at.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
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
  RunResult Game(std::vector<std::string> args, const std::string& script = "") {
    std::vector<std::string> argv = {DOZIVADUV_BIN, "--data-dir", (_data.path() / "data").string(), "--windowed",
                                     std::to_string(kWidth) + "x" + std::to_string(kHeight)};
    if (!script.empty()) {
      fs::path file = _data.path() / "input.txt";
      std::ofstream(file) << script;
      argv.insert(argv.end(), {"--input-script", file.string()});
    }
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = RunProgram(argv,
                        {{"DISPLAY", _display->Name()},
                         {"LIBGL_ALWAYS_SOFTWARE", "1"},
                         {"SDL_AUDIODRIVER", "dummy"},
                         {"SDL_VIDEODRIVER", "x11"}},
                        std::chrono::seconds(90));
    return r;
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
  auto r = Game({"--scene", "RenderCheck", "--frames", "12", "--screenshot", shot.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  auto pic = Picture::Load(shot);
  ASSERT_TRUE(pic) << "no screenshot: " << r.output;
  ASSERT_EQ(pic->w, kWidth);
  ASSERT_EQ(pic->h, kHeight);
  // Not blank: the 3D view in the middle has shading, and some of it is lit.
  EXPECT_GT(pic->Colours(200, 150, 1000, 600), 40u);
  EXPECT_GT(pic->MeanBrightness(500, 250, 780, 550), 12.0);
  // The widgets where their rects are: the button's fill, the health bar's red
  // (filled to 70%: red on the left, the dark back on the right).
  auto [bx, by] = CanvasToPixel(1600, 930);
  EXPECT_GT(pic->ShareNear(bx - 10, by - 10, bx + 10, by + 10, 0x40, 0x4D, 0x66), 0.8);
  auto [hx, hy] = CanvasToPixel(100, 60);
  EXPECT_GT(pic->ShareNear(hx - 5, hy - 5, hx + 5, hy + 5, 0xD9, 0x1A, 0x1A), 0.8);
  auto [dx, dy] = CanvasToPixel(450, 60);
  EXPECT_LT(pic->ShareNear(dx - 5, dy - 5, dx + 5, dy + 5, 0xD9, 0x1A, 0x1A), 0.1);
  // The frame-time line is written in the top left corner.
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

// The game's own scenes, when this build has them.
TEST_F(DesktopWindowTest, MenuSceneIsDrawn) {
  auto list = Game({"--list-scenes"});
  ASSERT_EQ(list.status, 0) << list.output;
  if (list.output.find(" Menu") == std::string::npos) GTEST_SKIP() << "this build has no game content";
  fs::path shot = Artifact("menu.png"), dump = Artifact("menu-ui.txt");
  auto r = Game({"--frames", "20", "--screenshot", shot.string(), "--ui-dump", dump.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  auto pic = Picture::Load(shot);
  ASSERT_TRUE(pic);
  EXPECT_GT(pic->Colours(0, 0, kWidth, kHeight), 20u);
  EXPECT_NE(ReadFile(dump).find("Canvas"), std::string::npos);
}

}  // namespace
}  // namespace doz::testing

// dozivaduv-maze: the maze generator on its own. Generates one layout with the
// production configuration (or a given one) and prints it as ASCII with a
// summary line, as the maze payload in JSON, or draws it as a PNG.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>

#include "MazeOutput.h"
#include "engine/App.h"
#include "maze/MazeLayout.h"

namespace {

// Also the exit code when the configuration, the generation or the material table fails; a PNG
// that cannot be written exits with 1.
constexpr int kUsageError = 2;

// Spaces and either case of x are accepted, so " 40 X 30 " gives {40, 30}. At most six digits a
// side keeps std::stoi within int. Zero matches too: only the form is judged here.
std::optional<doz::Int2> ParseSize(const std::string& text) {
  static const std::regex pattern(R"(^\s*(\d{1,6})\s*[xX]\s*(\d{1,6})\s*$)");
  std::smatch m;
  if (!std::regex_match(text, m, pattern)) return std::nullopt;
  return doz::Int2{std::stoi(m[1]), std::stoi(m[2])};
}

int Refuse(const std::string& message) {
  std::fprintf(stderr, "dozivaduv-maze: %s\n", message.c_str());
  return kUsageError;
}

int Run(int argc, char** argv) {
  CLI::App cli{
      "Generates a Dozivaduv maze layout and shows it.\n"
      "ASCII legend: '#' room, 'S' start room, '.' hallway, 'D' hallway cell in front of a door."};
  std::optional<uint64_t> seed;
  std::string sizeText, configFile, pngFile;
  std::optional<int32_t> rooms;
  bool json = false, links = false, materials = false;
  cli.add_option("--seed", seed, "seed of the process-wide random source (default: from the clock)")
      ->check([](const std::string& text) -> std::string {
        uint64_t value = 0;
        // from_chars stops at the first character that does not fit, so "12a" parses as 12 with
        // `end` short of the text's end; comparing the two refuses it. An empty string returned
        // from a check tells CLI11 that the value is good.
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        bool whole = !text.empty() && ec == std::errc() && end == text.data() + text.size();
        return whole ? "" : "must be a whole number from 0 to 18446744073709551615";
      });
  cli.add_option("--size", sizeText, "maze size in cells, WxH (default: the configuration's)");
  cli.add_option("--rooms", rooms, "number of rooms wanted (default: the configuration's)");
  cli.add_option("--config", configFile,
                 "maze configuration JSON file (default: the production one); templates named in it come from "
                 "assets/maze/rooms/")
      ->check(CLI::ExistingFile);
  auto* png = cli.add_option("--png", pngFile, "also draw the maze into this PNG file");
  cli.add_flag("--links", links, "draw the room links as lines in the PNG")->needs(png);
  cli.add_flag("--materials", materials, "draw each room's material plan in the PNG: its floor inside its walls")
      ->needs(png);
  cli.add_flag("--json", json, "print the cells and rooms as JSON instead of ASCII");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Asking for help also arrives as a ParseError: exit prints the text and returns 0 for it. The
    // library's other codes are folded into the tool's single usage code.
    int code = cli.exit(e);
    return code == 0 ? 0 : kUsageError;
  }

  // Settled before the App is built, so the summary and the JSON carry the seed in use even when
  // the clock chose it, and the run can be repeated with --seed.
  if (!seed) seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());

  // The client's scratch data folder goes with the App: the tool keeps nothing.
  doz::App app({.name = "maze", .seed = *seed, .logToStderr = true, .logLevel = doz::LogLevel::Warning});
  doz::MazeConfigOverrides overrides;
  if (!sizeText.empty()) {
    overrides.size = ParseSize(sizeText);
    if (!overrides.size) return Refuse(fmt::format("--size \"{}\" is not WxH (for example 40x40)", sizeText));
  }
  // Stays empty when --rooms is not given, which is different from asking for 0.
  overrides.roomCount = rooms;
  auto config = doz::LoadMazeConfig(app.Resources(), configFile, overrides);
  if (!config) return Refuse(config.Error());

  doz::MazeLayout layout(nullptr, &app.Log());
  // The configuration is moved from here, so later code has to read it back through
  // layout.Config().
  layout.SetConfig(std::move(*config));
  doz::LayoutTimings t;
  if (auto generated = layout.Generate(app.Random(), &t); !generated) return Refuse(generated.Error());

  const doz::MazeConfig& c = layout.Config();
  // Extra edges are the selected ones less the tree's: 14 selected with 11 in the tree print 3.
  // The subtraction is unsigned, so it relies on the selection including every tree edge.
  std::string summary = fmt::format(
      "seed {}: {}x{}, {} rooms placed ({} wanted), {} hallway cells, {} tree edges, {} extra edges; "
      "microseconds: place {:.0f}, triangulate {:.0f}, tree {:.0f}, route {:.0f}, total {:.0f}",
      *seed, c.size.x, c.size.y, layout.Rooms().size(), c.roomCount, layout.HallwayCells().size(),
      layout.TreeEdgeCount(), layout.SelectedEdges().size() - static_cast<size_t>(layout.TreeEdgeCount()), t.placeRooms,
      t.triangulate, t.createHallways, t.pathfindHallways,
      t.placeRooms + t.triangulate + t.createHallways + t.pathfindHallways);
  if (layout.UnjoinedRoomCount() > 0)
    summary += fmt::format("; {} room(s) joined to nothing", layout.UnjoinedRoomCount());
  if (json) {
    std::fputs(doz::mazetool::RenderJson(layout, *seed).c_str(), stdout);
    std::fprintf(stderr, "%s\n", summary.c_str());  // stdout stays pure JSON
  } else {
    std::fputs(doz::mazetool::RenderAscii(layout).c_str(), stdout);
    std::printf("%s\n", summary.c_str());
  }
  std::vector<doz::mazetool::RoomSurfaces> plan;
  // Runs after the layout has been printed, so a fault in the material data still leaves the text
  // or JSON on stdout.
  if (materials) {
    auto surfaces = doz::mazetool::LoadRoomSurfaces(app.Resources(), layout.Config());
    if (!surfaces) return Refuse(surfaces.Error());
    plan = std::move(*surfaces);
  }
  // A null plan keeps the cell colours; it is passed whenever --materials is off, rather than an
  // empty list.
  if (!pngFile.empty() && !doz::mazetool::WritePng(layout, pngFile, links, materials ? &plan : nullptr)) {
    std::fprintf(stderr, "dozivaduv-maze: cannot write %s\n", pngFile.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }

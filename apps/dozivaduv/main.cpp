// dozivaduv: the desktop game. A window with the 3D view and the screens,
// keyboard, mouse and controller, sound, and the room service: a
// dozivaduv-roomd given with --server, else the embedded in-process one.
#include <SDL.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>

#include "apps/dozivaduv/BotSeats.h"
#include "apps/dozivaduv/DisplaySettings.h"
#include "apps/dozivaduv/LookCheckScenes.h"
#include "apps/dozivaduv/MenuBots.h"
#include "apps/dozivaduv/RenderCheckScene.h"
#include "apps/dozivaduv/SystemLanguage.h"
#include "bots/BotDriver.h"
#include "bots/BotSkill.h"
#include "bots/GameSenses.h"
#include "content/Content.h"
#include "engine/App.h"
#include "engine/KeyValueStore.h"
#include "engine/input/Input.h"
#include "engine/net/RoomService.h"
#include "platform/desktop/DesktopClient.h"
#include "progression/PlayerData.h"
#include "services/LocalizationManager.h"

namespace {

// The names are matched exactly, in lower case. `main` uses the result without testing it, because
// the option's own check lets through just these four; a new level has to be added in both places.
std::optional<doz::LogLevel> ParseLevel(const std::string& s) {
  if (s == "debug") return doz::LogLevel::Debug;
  if (s == "info") return doz::LogLevel::Info;
  if (s == "warning") return doz::LogLevel::Warning;
  if (s == "error") return doz::LogLevel::Error;
  return std::nullopt;
}

}  // namespace

// Reads the options, sets up the player's App, its settings and room service, then opens the
// client, loads the first scene and runs until the client stops. Refused options such as a bad
// window size, and a refused configuration, skill or scene, give exit code 2, a client that cannot
// be created gives 1, and otherwise the client's own status is returned.
int main(int argc, char** argv) {
  CLI::App cli{"dozivaduv: the maze-horror game (embedded room service unless --server is given)"};
  std::string server, name, dataDir, windowed, logLevel = "info", scene, screenshot, script, uiDump, quality;
  std::string botSkill = "normal";
  // Kept optional so that "not given" can reach the App as such. The bots and the autopilot fall
  // back to seed 1 instead, so their own seeds repeat from run to run even when the game's does
  // not.
  std::optional<uint64_t> seed;
  bool fullscreen = false, listScenes = false, mute = false, playDozivaduv = false, watch = false, autoplay = false;
  int frames = 0, bots = 0;
  float frameTime = 0;
  cli.add_option("--server", server, "HOST:PORT of a dozivaduv-roomd (default: the embedded room service)");
  cli.add_option("--name", name, "the player's name (kept in the profile)");
  cli.add_option("--data-dir", dataDir, "where the profile and settings live (default: the user's data folder)");
  auto* win = cli.add_option("--windowed", windowed, "play in a window of WxH pixels (kept in the settings)");
  cli.add_flag("--fullscreen", fullscreen, "play full screen (kept in the settings)")->excludes(win);
  cli.add_option("--seed", seed, "seed of the game's random source (default: from the clock)");
  cli.add_option("--log-level", logLevel, "debug, info, warning or error")
      ->capture_default_str()
      ->check(CLI::IsMember({"debug", "info", "warning", "error"}));
  cli.add_option("--scene", scene, "start in this scene instead of the menu (see --list-scenes)");
  cli.add_flag("--list-scenes", listScenes, "print the scenes of this build and exit");
  cli.add_flag("--mute", mute, "no sound device");
  cli.add_option("--quality", quality, "picture quality: low, medium or high (kept in the settings)")
      ->check(CLI::IsMember({"low", "medium", "high"}));
  auto* group = cli.add_option_group("automation", "for tests and recordings");
  group->add_option("--frames", frames, "stop after N frames")->check(CLI::NonNegativeNumber);
  group->add_option("--frame-time", frameTime, "every frame lasts this many seconds of game time (0: the clock's)")
      ->check(CLI::Range(0.0f, 0.25f));
  group->add_option("--screenshot", screenshot, "write the last frame as PNG");
  group->add_option("--input-script", script, "replay synthesized input events from a file");
  group->add_option("--ui-dump", uiDump, "write the widget trees as text at exit");
  // The range applies to a value that was given, so `bots` left at 0 still means that the option
  // is absent.
  auto* botsOption = group->add_option("--bots", bots, "start a match at once, with N bots (1..5) in the other seats")
                         ->check(CLI::Range(1, 5));
  cli.add_option("--bot-skill", botSkill,
                 "how well the bots play: easy, normal or hard (--bots; given, also Practice's choice)")
      ->capture_default_str()
      ->check(CLI::IsMember({"easy", "normal", "hard"}));
  group->add_flag("--play-dozivaduv", playDozivaduv, "with --bots: the player is the Dozivaduv (else a bot is)")
      ->needs(botsOption);
  // A watching player takes no seat in the match, so choosing the monster's part for him would
  // contradict it.
  group->add_flag("--watch", watch, "with --bots: the bots play the match and the player joins it as a watcher")
      ->needs(botsOption)
      ->excludes("--play-dozivaduv");
  group->add_flag("--autoplay", autoplay,
                  "a bot at the player's own controls in a match (at --bot-skill); the screens that ask for a "
                  "click are left to the script or the person");
  // The macro returns from `main` itself on a parse error and after --help, so nothing below runs
  // in those cases.
  CLI11_PARSE(cli, argc, argv);

  std::optional<std::pair<int, int>> size;
  if (!windowed.empty()) {
    size = doz::app::ParseSize(windowed);
    if (!size) {
      std::fprintf(stderr, "dozivaduv: --windowed wants WxH, each %d..%d (got \"%s\")\n",
                   doz::app::DisplaySettings::kMinSize, doz::app::DisplaySettings::kMaxSize, windowed.c_str());
      return 2;
    }
  }

  doz::AppConfig config;
  config.name = "dozivaduv";
  config.logToStderr = true;
  config.logLevel = *ParseLevel(logLevel);
  config.seed = seed;
  // The folder from the option wins over SDL's. SDL hands over a string that the caller must free,
  // which is done after it is copied; if SDL returns null, the configuration keeps its own
  // default.
  if (!dataDir.empty()) {
    config.dataDir = dataDir;
  } else if (char* pref = SDL_GetPrefPath("dozivaduv", "dozivaduv")) {
    config.dataDir = pref;
    SDL_free(pref);
  }
  // The bot seats own the loopback network the player's room service is
  // connected through: declared first, they go after the player's client.
  std::unique_ptr<doz::app::BotSeats> seats;
  doz::App app(config);
  // Static calls further down, such as PlayerData::SetPlayerName, take no App and need a current
  // one. This scope lasts until `main` ends.
  doz::App::CurrentScope current(app);
  if (frameTime > 0) app.SetFixedFrameTime(frameTime);

  // A refused configuration would give matches without their characters: stop here with the reason.
  if (auto checked = doz::CheckConfiguration(app.Resources()); !checked) {
    std::fprintf(stderr, "dozivaduv: configuration refused: %s\n", checked.Error().c_str());
    return 2;
  }
  // Scenes: the game's (the menu first, with its screens), then the render check.
  doz::RegisterContent(app);
  doz::UseScreens(app);
  app.Scenes().Register(doz::app::kRenderCheckScene, &doz::app::BuildRenderCheckScene);
  doz::app::RegisterLookCheckScenes(app);
  if (listScenes) {
    // The outer loop runs over the scene indices so that the output comes in build order, whatever
    // the order of the names. Names that are not registered match no index and are left out.
    for (int i = 0; i < app.Scenes().SceneCount(); ++i)
      for (const char* candidate :
           {"Menu", "Maze", doz::app::kRenderCheckScene, "LookRoom", "LookDark", "LookHallway", "LookWalk"})
        if (app.Scenes().BuildIndexOf(candidate) == i) std::printf("%d %s\n", i, candidate);
    // Leaves before the settings are touched, so listing the scenes does not store flags given
    // along with it.
    return 0;
  }

  // Settings: the flags win and are kept.
  doz::KeyValueStore& store = app.Store();
  auto display = doz::app::DisplaySettings::Load(store);
  if (size) {
    display.width = size->first;
    display.height = size->second;
    // A window size on the command line also ends a stored full screen; otherwise the size would
    // be kept but not seen.
    display.fullscreen = false;
  }
  // The stored width and height stay as they are, ready for the return to a window.
  if (fullscreen) display.fullscreen = true;
  display.Save(store);
  // The quality is stored as its number. Without --quality the string is empty and matches no
  // name, so the stored choice stays.
  for (int q = 0; q < 3; ++q)
    if (quality == doz::desktop::RenderQualityName(static_cast<doz::desktop::RenderQuality>(q)))
      store.SetInt(doz::desktop::RenderQualityKey, q);
  if (!name.empty()) {
    doz::PlayerData::SetPlayerName(name);
    doz::PlayerData::SetIsNameSet(true);
  }
  app.Device().systemLanguage = doz::app::SystemLanguage();
  app.Device().microphonePermission = display.microphoneAllowed;

  // The room service before the game asks for it, so the game finds this one.
  if (bots > 0) {
    doz::app::BotSeatsConfig b;
    b.bots = bots;
    // The option speaks of the player and the setting of the bots, hence the negation.
    b.botPlaysDozivaduv = !playDozivaduv;
    b.watch = watch;
    b.server = server;
    b.seed = seed.value_or(1);
    b.frameTime = frameTime;
    b.skill = botSkill;
    // The constructor makes just the in-process network, which the room service below needs at
    // once. The bot clients follow in `Start`, when the player's App is complete.
    seats = std::make_unique<doz::app::BotSeats>(b);
  }
  doz::net::RoomServiceConfig rooms;
  rooms.server = server;
  // With --server this is null and the service goes by the address in `rooms.server`, the same one
  // the bots were given.
  if (seats) rooms.loopback = seats->Network();
  app.Services().Emplace<doz::net::RoomService>(app, rooms);

  doz::desktop::DesktopOptions options;
  options.window.width = display.width;
  options.window.height = display.height;
  options.window.fullscreen = display.fullscreen;
  options.frames = frames;
  options.screenshot = screenshot;
  options.inputScript = script;
  options.uiDump = uiDump;
  options.sound = !mute;
  options.microphoneAllowed = display.microphoneAllowed;
  // Without --bots the menu's Practice and the lobby bring bots on the player's choice.
  std::unique_ptr<doz::app::MenuBots> menuBots;
  // Either `seats` or `menuBots` exists, not both, so the two ways of bringing in bots cannot
  // compete for the player's room.
  if (!seats) {
    menuBots = std::make_unique<doz::app::MenuBots>(app, seed.value_or(1));
    // A new player's Practice starts easy unless --bot-skill says otherwise.
    if (cli.count("--bot-skill") > 0) app.Store().SetString(doz::BotSkillKey, botSkill);
  }
  // The player's own seat played through the input layer, as a bot plays its
  // own: the recordings and tests of whole matches. It lets go while a screen
  // asks for a click (the pointer is free), which the script then gives.
  std::unique_ptr<doz::bots::BotDriver> autopilot;
  // This bot works on the player's own App, not on a client of its own, and does not depend on
  // --bots. The skill is loaded first because the driver's configuration takes a copy of it.
  if (autoplay) {
    auto skill = doz::bots::LoadBotSkill(app.Resources(), botSkill);
    if (!skill) {
      std::fprintf(stderr, "dozivaduv: %s\n", skill.Error().c_str());
      return 2;
    }
    doz::bots::BotDriverConfig driver;
    driver.seed = seed.value_or(1) ^ 0xA070;
    driver.skill = *skill;
    autopilot = std::make_unique<doz::bots::BotDriver>(app, std::make_unique<doz::bots::GameSenses>(), driver);
  }
  // Runs after the player's frame, so the bots step once for each of his. The captured variables
  // are held by reference; they are declared before the client, which is destroyed ahead of them.
  options.afterFrame = [&seats, &menuBots, &app, &autopilot] {
    if (seats) seats->Step();
    if (menuBots) menuBots->Tick(app.Time().deltaTime());
    // Asked anew each frame, so the autopilot takes the controls back as soon as the pointer is
    // locked again.
    if (autopilot) autopilot->SetActive(doz::Input::Of(app).PointerLocked());
  };
  options.localize = [&app](const std::string& key) {
    // The text lookup takes its App from the current scope, so the callback sets the player's
    // itself and does not rely on its caller.
    doz::App::CurrentScope scope(app);
    return doz::LocalizationManager::GetText(key);
  };
  auto client = doz::desktop::DesktopClient::Create(app, options);
  if (!client) {
    app.Log().Error("dozivaduv: {}", client.Error());
    return 1;
  }

  // A scene named with --scene goes before the menu. If its name is not registered, the load below
  // fails and the program ends with the reason in the log.
  std::string first = scene;
  if (first.empty()) {
    if (app.Scenes().Has("Menu")) {
      first = "Menu";
    } else {
      app.Log().Warning("dozivaduv: this build has no game scenes; showing the render check.");
      first = doz::app::kRenderCheckScene;
    }
  }
  if (!app.Scenes().LoadScene(first)) {
    app.Log().Error("dozivaduv: no scene \"{}\" (see --list-scenes)", first);
    return 2;
  }

  // The start comes after the room service and the first scene, since the bots' way into a match
  // goes through the player's network client and waits for his menu's start screen. A refused
  // skill ends the program before the first frame.
  if (seats)
    if (doz::Result<void> started = seats->Start(app); !started) {
      app.Log().Error("dozivaduv: {}", started.Error());
      return 2;
    }
  int status = (*client)->Run();
  // In full screen the window has the size of the screen, so `display` keeps its earlier width and
  // height, and the next windowed start gets those back.
  if (!(*client)->IsFullscreen()) {
    SDL_GetWindowSize((*client)->window().Handle(), &display.width, &display.height);
  }
  display.fullscreen = (*client)->IsFullscreen();
  display.Save(store);
  return status;
}

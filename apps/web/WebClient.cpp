/*
 * Builds the game's App with its window, renderer, controls and bots, then advances them one
 * animation frame at a time. Create() is the way in: it assembles the parts in dependency order
 * and hands back either a finished client or the first error. Frame() feeds input to the App,
 * ticks it and then ticks the bots. Drawing is not called from there directly: DrawFrame() hangs
 * on the App's draw hook and runs inside the tick. The JSON functions read this same state for the
 * page, switching the current App wherever static game calls depend on it.
 */
#include "apps/web/WebClient.h"

#include <SDL.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <fmt/format.h>

#include "bots/BotDriver.h"
#include "bots/BotSeats.h"
#include "bots/BotSkill.h"
#include "bots/GameSenses.h"
#include "content/Content.h"
#include "engine/App.h"
#include "engine/KeyValueStore.h"
#include "engine/Resources.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Input.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "platform/desktop/DesktopAudio.h"
#include "platform/desktop/DesktopInput.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/SoundBank.h"
#include "platform/desktop/UiDrawer.h"
#include "platform/desktop/Window.h"
#include "platform/web/PhoneKeyboard.h"
#include "platform/web/ProfileStorage.h"
#include "platform/web/TouchControls.h"
#include "progression/PlayerData.h"
#include "session/MatchPorts.h"
#include "session/PlayerManager.h"

namespace {
// Does nothing when the page defines no dozResumeAudio, so the client also runs in a page without
// that hook.
EM_JS(void, doz_resume_audio, (), {
  if (Module.dozResumeAudio) Module.dozResumeAudio();
});
}  // namespace

namespace doz::web {
namespace {

// The canvas's size in CSS pixels: the window SDL makes covers it.
std::pair<int, int> CanvasCssSize() {
  // Both sizes start at 0, so a query that yields nothing still gives a window of 320 x 200.
  double w = 0, h = 0;
  emscripten_get_element_css_size("#canvas", &w, &h);
  return {std::max(320, static_cast<int>(w)), std::max(200, static_cast<int>(h))};
}

// Quotes and backslashes gain a backslash and control characters are dropped: a"b followed by a
// newline becomes "a\"b". The unsigned cast matters, since with a signed char the bytes of UTF-8
// letters would be negative and be dropped as control characters.
std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

// The list holds only the opening bracket until the first view is written, which is how the size
// test below knows whether a comma is due. An App without a room service gives an empty list.
std::string ViewsJson(App& app) {
  auto* rooms = net::RoomService::Find(app);
  if (!rooms) return "[]";
  std::string out = "[";
  for (net::ReplicatedView* v : rooms->Views()) {
    const glm::vec3 p = v->transform().position();
    out +=
        fmt::format("{}{{\"id\":{},\"owner\":{},\"template\":{},\"mine\":{},\"x\":{:.3f},\"y\":{:.3f},\"z\":{:.3f}}}",
                    out.size() > 1 ? "," : "", v->Id(), v->OwnerId(), JsonText(v->Instantiation().templateName),
                    v->IsMine() ? "true" : "false", p.x, p.y, p.z);
  }
  return out + "]";
}

// How the match ended as this client's match components show it: the
// roster's Dozivaduv victory, or the lift's departure with or without an
// escapee among the final lines; with the players' scores and the Dozivaduv.
std::string OutcomeJson(App& app) {
  // The roster's static calls take no App, so the scope decides whose match is read; this function
  // runs for the player's App and for each bot's.
  App::CurrentScope scope(app);
  auto* rooms = net::RoomService::Find(app);
  std::string outcome;
  PlayerId dozivaduv = kNoPlayer;
  if (PlayerManager* roster = app.GetInstance<PlayerManager>()) {
    dozivaduv = PlayerManager::DovedozozPlayerId();
    if (roster->IsDovedozozWin) {
      // The monster's victory is tested first and so outranks the lift. With neither, the outcome
      // stays an empty string, meaning no result yet.
      outcome = "dozivaduv";
    } else if (IMatchController* match = MatchController::Find(app); match && match->IsPlayersWin()) {
      // Starts from nobody aboard; a single final line with IsGetLift turns it into "escaped".
      outcome = "left";
      for (const PlayerLeaderboardInfo& line : roster->GetLeaderboardInfo())
        if (line.IsGetLift) outcome = "escaped";
    }
  }
  std::string scores;
  if (rooms && rooms->InRoom())
    for (const rooms::PlayerRecord& p : rooms->Client().Players()) {
      auto it = p.properties.find("score");
      // A player without a score property, or with one that is not an int32, counts as 0. Players
      // 1 with 30 and 2 with none give "1":30,"2":0.
      const int32_t* v = it == p.properties.end() ? nullptr : it->second.As<int32_t>();
      scores += fmt::format("{}\"{}\":{}", scores.empty() ? "" : ",", p.id, v ? *v : 0);
    }
  return fmt::format("{{\"player\":{},\"outcome\":{},\"dozivaduv\":{},\"scores\":{{{}}}}}",
                     rooms ? rooms->LocalPlayerId() : 0, JsonText(outcome), dozivaduv, scores);
}

}  // namespace

// Only stores its arguments; Create() does the building. The profile is held by reference and must
// outlive the client.
WebClient::WebClient(ProfileStorage& profile, WebOptions options) : _profile(profile), _options(std::move(options)) {}

WebClient::~WebClient() {
  // The hook goes first so that no draw can reach parts already gone. The audio backend leaves
  // while the App and the sound bank it was opened with still exist. The input goes before the UI
  // drawer and window it was built on, and the window goes last because it holds the GL context. A
  // client abandoned halfway through Create() passes here too, with some of these pointers still
  // empty.
  _drawHook = {};
  _autopilot.reset();
  _seats.reset();
  if (_app) AudioSystem::Of(*_app).SetBackend(nullptr);
  _keyboard.reset();
  _touch.reset();
  _input.reset();
  _renderer.reset();
  _ui.reset();
  _window.reset();
}

Result<std::unique_ptr<WebClient>> WebClient::Create(ProfileStorage& profile, WebOptions options) {
  // Plain new, because make_unique cannot reach the private constructor. From here on a failed
  // step just returns, and the pointer cleans up what was built.
  std::unique_ptr<WebClient> c(new WebClient(profile, std::move(options)));
  // Fingers drive the touch controls; the browser's own mouse stays the mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // SDL would otherwise listen for keys on the whole browser window and take them from the page's
  // own text input. It has to be set before the window opens.
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");

  AppConfig config;
  config.name = "dozivaduv";
  config.logToStderr = true;
  config.dataDir = c->_options.dataDir;
  c->_app = std::make_unique<App>(config);
  App& app = *c->_app;
  // PlayerData's static calls below work on the current App.
  App::CurrentScope current(app);
  if (c->_options.frameTime > 0) app.SetFixedFrameTime(c->_options.frameTime);
  RegisterContent(app);
  UseScreens(app);
  if (!c->_options.name.empty()) {
    PlayerData::SetPlayerName(c->_options.name);
    PlayerData::SetIsNameSet(true);
  }
  net::RoomServiceConfig rooms;
  rooms.server = c->_options.server;
  app.Services().Emplace<net::RoomService>(app, rooms);

  auto materials = MaterialLibrary::Load(app.Resources());
  if (!materials) return Failure(materials.Error());
  c->_materials = std::make_unique<MaterialLibrary>(std::move(*materials));
  auto settings = desktop::RenderSettings::Load(app.Resources());
  if (!settings) return Failure(settings.Error());
  if (!c->_options.quality.empty()) {
    bool known = false;
    for (int q = 0; q < 3; ++q)
      if (c->_options.quality == desktop::RenderQualityName(static_cast<desktop::RenderQuality>(q))) {
        // The level goes into the store because DrawFrame() reads it back from there on every
        // frame.
        app.Store().SetInt(desktop::RenderQualityKey, q);
        known = true;
      }
    if (!known)
      return Failure(fmt::format("unknown picture quality \"{}\" (low, medium or high)", c->_options.quality));
  }

  desktop::WindowOptions window;
  std::tie(window.width, window.height) = CanvasCssSize();
  window.title = "Dozivaduv";
  auto opened = desktop::Window::Open(window);
  if (!opened) return Failure(opened.Error());
  c->_window = std::move(*opened);
  app.Log().Info("Web: {}", c->_window->GlVersion());
  // WebGL 2 takes the renderer's shaders in GLSL ES 3.00.
  auto renderer = desktop::GlRenderer::Create(256, desktop::GlslDialect::Es300);
  if (!renderer) return Failure(renderer.Error());
  c->_renderer = std::move(*renderer);
  c->_builder = std::make_unique<desktop::FrameBuilder>(*c->_materials, *settings);
  c->_ui = std::make_unique<desktop::UiDrawer>(app);
  c->_ui->LoadFonts("/fonts/DejaVuSans.ttf", "/fonts/DejaVuSans-Bold.ttf");
  c->_keys = std::make_unique<desktop::KeyBindings>();
  for (const std::string& refused : c->_keys->Load(app.Store()))
    app.Log().Warning("Controls: the stored key binding {} is not used; the default stays.", refused);
  c->_input = std::make_unique<desktop::DesktopInput>(Input::Of(app), *c->_ui, c->_window->Handle(), *c->_keys);
  c->_touch = std::make_unique<TouchControls>(Input::Of(app), *c->_ui);
  c->_keyboard = std::make_unique<PhoneKeyboard>(*c->_ui);
  c->_sounds = std::make_unique<desktop::SoundBank>(app.Resources().Root(), app.Log());

  bots::BotSeatsConfig seats;
  seats.matchSize = c->_options.botSeats;
  // Milliseconds since the page loaded, cut to a whole number, so the seed varies from one visit
  // to the next.
  seats.seed = static_cast<uint64_t>(emscripten_get_now());
  // Each bot has an App of its own, which needs the same content registered as the player's.
  seats.prepare = [](App& bot) { RegisterContent(bot); };
  seats.hostIsPerson = c->_options.autopilot.empty();
  seats.skill = c->_options.botSkill;
  // 1 << 20 is 1048576, given to the first bot seat alone.
  if (c->_options.botDozivaduv) seats.seatChances = {1 << 20};
  c->_seats = std::make_unique<bots::BotSeats>(app, seats);

  if (!c->_options.autopilot.empty()) {
    Result<bots::BotSkill> skill = bots::LoadBotSkill(app.Resources(), c->_options.autopilot);
    if (!skill) return Failure("autopilot: " + skill.Error());
    bots::BotDriverConfig driver;
    // The XOR with a nonzero constant keeps the autopilot's seed different from the seats': 0
    // becomes 41072.
    driver.seed = seats.seed ^ 0xA070ull;
    driver.skill = *skill;
    c->_autopilot = std::make_unique<bots::BotDriver>(app, std::make_unique<bots::GameSenses>(), driver);
    app.Log().Info("Web: a bot at {} skill plays the player's character", skill->name);
  }

  // The raw pointer stays valid when the unique_ptr is moved to the caller, since the object
  // itself does not move. The subscription belongs to the client and ends with it.
  c->_drawHook = app.Hooks().draw.Subscribe([raw = c.get()] { raw->DrawFrame(); });
  if (!app.Scenes().LoadScene("Menu")) return Failure("this build has no menu scene");
  // The clocks start after loading, so the time spent in Create() does not count towards the first
  // frame.
  c->_last = c->_fpsStart = std::chrono::steady_clock::now();
  return c;
}

// Browsers start sound only from a gesture: the audio device opens on the
// first touch, click or key, and the page resumes its context in the same
// gesture (see the page's script).
void WebClient::UnlockAudio() {
  if (_audioStarted) return;
  // Set before the device is opened, so a failed opening is not tried again at every later touch
  // or key.
  _audioStarted = true;
  if (auto audio = desktop::DesktopAudio::Open(*_sounds, _app->Log())) {
    AudioSystem::Of(*_app).SetBackend(std::move(audio));
    _app->Log().Info("Web: sound on");
  }
  doz_resume_audio();
}

void WebClient::HandleEvent(const SDL_Event& e) {
  int w = _window->Width(), h = _window->Height();
  // Comes before the touch controls, which may consume the event and end its route here.
  if (e.type == SDL_FINGERDOWN || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_KEYDOWN) UnlockAudio();
  if (_touch->Handle(e, w, h)) return;
  _input->Handle(e);
}

void WebClient::Frame() {
  App& app = *_app;
  _input->BeginFrame();
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
  _keyboard->Frame();
  Scene* scene = app.Scenes().ActiveScene();
  // Only the "Maze" scene counts as a match; no active scene counts as none.
  _touch->SetInMatch(scene && scene->name() == "Maze");
  _ui->FitCanvases(_window->Width(), _window->Height());
  auto now = std::chrono::steady_clock::now();
  // A tab left in the background for 10 s would otherwise hand the bots one step of 10 s; they get
  // 0.25 s.
  float dt = std::clamp(std::chrono::duration<float>(now - _last).count(), 0.0f, 0.25f);
  _last = now;
  auto t0 = std::chrono::steady_clock::now();
  {
    // The scope closes before the bots tick, as they run in Apps of their own.
    App::CurrentScope scope(app);
    app.Tick();
  }
  auto t1 = std::chrono::steady_clock::now();
  // On a fixed frame time the bots keep to the player's clock.
  _seats->Tick(_options.frameTime > 0 ? _options.frameTime : dt);
  auto t2 = std::chrono::steady_clock::now();
  // Where a frame's time goes (the tests print it): the player's game, the drawing within it, the bots.
  _timing.gameMs += std::chrono::duration<float, std::milli>(t1 - t0).count();
  _timing.botsMs += std::chrono::duration<float, std::milli>(t2 - t1).count();
  ++_timing.frames;
  _profile.Pump();
  ++_frames;
  ++_fpsFrames;
  double elapsed = std::chrono::duration<double>(now - _fpsStart).count();
  // The rate uses the time that really passed, not a flat second: 60 frames in 1.2 s give 50.
  if (elapsed >= 1.0) {
    _fps = static_cast<float>(_fpsFrames / elapsed);
    _fpsFrames = 0;
    _fpsStart = now;
    float n = static_cast<float>(std::max(1, _timing.frames));
    // Sums become averages per frame, so 300 ms over 60 frames reads as 5 ms, while the last field
    // keeps the frame count. The sums then restart for the next period.
    _lastTiming = {_timing.gameMs / n, _timing.drawMs / n, _timing.botsMs / n, _timing.frames};
    _timing = {};
  }
}

void WebClient::DrawFrame() {
  int w = _window->Width(), h = _window->Height();
  // A height of 0 would divide by zero in the aspect ratio below.
  if (w <= 0 || h <= 0) return;
  auto t0 = std::chrono::steady_clock::now();
  // The settings screen may change the quality level at any time.
  _builder->SetQuality(StoredRenderQuality(_app->Store()));
  _builder->Build(*_app, static_cast<float>(w) / static_cast<float>(h), _frame);
  _renderer->Draw(_frame, _builder->Meshes(), _builder->Settings(), w, h);
  // The widgets go over the finished 3D picture, and the touch controls are drawn last, on top of
  // them.
  _window->BeginUi();
  _ui->Draw(w, h, _frame.view);
  _touch->Draw(w, h);
  _window->EndUi();
  _timing.drawMs += std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::string WebClient::StateJson() const {
  App& app = *_app;
  Scene* scene = app.Scenes().ActiveScene();
  auto* rooms = net::RoomService::Find(app);
  std::string room = rooms && rooms->InRoom() ? rooms->Client().RoomName() : "";
  // Views are listed for the first bot only, while the outcomes below cover every bot, so a test
  // can compare what the clients saw.
  std::string botViews = _seats->Count() > 0 ? ViewsJson(_seats->Bot(0).app()) : "[]";
  std::string botOutcomes;
  for (size_t i = 0; i < _seats->Count(); ++i) botOutcomes += (i ? "," : "") + OutcomeJson(_seats->Bot(i).app());
  std::string name;
  {
    App::CurrentScope scope(app);
    name = PlayerData::PlayerName();
  }
  // The object is built in pieces: this one opens the brace, those between end in a comma, and the
  // one with the views closes it.
  std::string out =
      fmt::format("{{\"scene\":{},\"name\":{},\"connected\":{},\"inMatch\":{},", JsonText(scene ? scene->name() : ""),
                  JsonText(name), rooms && rooms->Client().IsConnectedAndReady(), _touch->InMatch());
  out += fmt::format("\"frames\":{},\"fps\":{:.1f},\"width\":{},\"height\":{},", _frames, _fps, _window->Width(),
                     _window->Height());
  out +=
      fmt::format("\"room\":{},\"localPlayer\":{},\"bots\":{},\"profileSaved\":{},\"profilePending\":{},\"audio\":{},",
                  JsonText(room), rooms ? rooms->LocalPlayerId() : 0, _seats->Count(), _profile.Saved(),
                  _profile.Pending(), _audioStarted);
  out += fmt::format("\"editing\":{},", _keyboard->Editing());
  // The times are averages of the last completed period and stay 0 until the first one ends;
  // "drawn" counts the objects of the latest frame.
  out += fmt::format("\"gameMs\":{:.2f},\"drawMs\":{:.2f},\"botsMs\":{:.2f},\"drawn\":{},", _lastTiming.gameMs,
                     _lastTiming.drawMs, _lastTiming.botsMs, _frame.opaque.size() + _frame.transparent.size());
  out += fmt::format("\"time\":{:.2f},\"outcome\":{},\"botOutcomes\":[{}],", app.Time().time(), OutcomeJson(app),
                     botOutcomes);
  out += fmt::format("\"views\":{},\"botViews\":{}}}", ViewsJson(app), botViews);
  return out;
}

bool WebClient::TextFieldAt(double cssX, double cssY) const {
  auto [cssWidth, cssHeight] = CanvasCssSize();
  // The factor from CSS to window pixels: a window 1170 wide on a canvas of 390 gives 3, so the
  // point (100, 200) becomes (300, 600). The width's factor serves both axes.
  float k = static_cast<float>(_window->Width()) / static_cast<float>(cssWidth);
  return _keyboard->FieldAt({static_cast<float>(cssX) * k, static_cast<float>(cssY) * k}, _window->Width(),
                            _window->Height());
}

std::string WebClient::WidgetJson(const std::string& name) const {
  glm::vec2 mn, mx;
  int w = _window->Width(), h = _window->Height();
  // The corners are uninitialised until a widget is found, so they are read only after this test.
  // Corners (10, 20) and (110, 60) give x 10, y 20, w 100, h 40; the window's size goes along so
  // the page can scale the rect.
  if (!_ui->FindWidget(name, w, h, mn, mx)) return "{}";
  return fmt::format("{{\"x\":{:.1f},\"y\":{:.1f},\"w\":{:.1f},\"h\":{:.1f},\"pixelsWide\":{},\"pixelsHigh\":{}}}",
                     mn.x, mn.y, mx.x - mn.x, mx.y - mn.y, w, h);
}

}  // namespace doz::web

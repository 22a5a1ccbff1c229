/*
 * Runs the game in a desktop window: Create builds window, renderer, UI, key bindings, input,
 * sound and voice around an App, and Run then turns the frame loop until something sets the quit
 * flag. In a frame, due script steps become SDL events, the event queue feeds the input, the App
 * ticks, and its draw hook calls back into DrawFrame. Screenshots and dumps are written after
 * that, just before the swap. One frame index times the script, its delayed events and the frame
 * limit. Several pieces hold references to others, so the order of building and of teardown
 * matters.
 */
#include "platform/desktop/DesktopClient.h"

#include <SDL.h>
#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "engine/App.h"
#include "engine/KeyValueStore.h"
#include "engine/Resources.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInputFeed.h"
#include "engine/net/RoomService.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "platform/desktop/DesktopAudio.h"
#include "platform/desktop/DesktopInput.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/KeyBindings.h"
#include "platform/desktop/ProceduralTextures.h"
#include "platform/desktop/Screenshot.h"
#include "platform/desktop/SdlClipboard.h"
#include "platform/desktop/SoundBank.h"
#include "platform/desktop/UiDrawer.h"
#include "platform/desktop/VoiceChat.h"

namespace doz::desktop {

// ------------------------------------------------------------ input script

Result<std::vector<ScriptStep>> ParseInputScript(const std::string& text) {
  // The count is compared only for commands whose arguments are numbers, and for "quit". Those
  // taking one free text, and "when", check for a missing argument themselves, so here their count
  // only marks the name as known.
  static const std::pair<const char*, size_t> kCommands[] = {
      {"key-down", 1}, {"key-up", 1},     {"click", 2}, {"move", 2}, {"look", 2}, {"turn", 2},
      {"type", 1},     {"screenshot", 1}, {"dump", 1},  {"quit", 0}, {"when", 1}};
  std::vector<ScriptStep> steps;
  std::istringstream in(text);
  std::string line;
  int number = 0, segment = 0;
  while (std::getline(in, line)) {
    ++number;
    // The cut comes before any parsing, so a '#' inside a typed text also ends the line: "5 type
    // a#b" types "a".
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    ScriptStep step;
    // Reading the number fails on an empty line as well as on a wrong one. The second read tells
    // them apart: a line with no word in it is skipped, anything else is an error.
    if (!(words >> step.frame)) {
      std::string rest;
      if (std::istringstream(line) >> rest)
        return Failure(fmt::format("line {}: starts without a frame number", number));
      continue;
    }
    if (step.frame < 0) return Failure(fmt::format("line {}: negative frame", number));
    if (!(words >> step.command)) return Failure(fmt::format("line {}: no command", number));
    // SIZE_MAX stands for "not in the table", since 0 is a valid count ("quit").
    size_t want = SIZE_MAX;
    for (auto& [name, count] : kCommands)
      if (step.command == name) want = count;
    if (want == SIZE_MAX) return Failure(fmt::format("line {}: unknown command \"{}\"", number, step.command));
    std::string rest;
    std::getline(words, rest);
    // For a rest of spaces only, the search gives npos and the erase empties the string; the next
    // line then finds npos too, and npos + 1 wraps to 0, which is harmless on an empty string.
    rest.erase(0, rest.find_first_not_of(' '));
    rest.erase(rest.find_last_not_of(" \t\r") + 1);
    // Taken before a "when" raises the counter, so the "when" belongs to the stretch it closes and
    // the next line opens a new one.
    step.segment = segment;
    if (step.command == "when") {
      // A widget's name, then the words its text must hold (none: shown is enough).
      std::istringstream a(rest);
      std::string w;
      while (a >> w) step.args.push_back(w);
      if (step.args.empty()) return Failure(fmt::format("line {}: \"when\" needs a widget's name", number));
      ++segment;
    } else if (step.command == "type" || step.command == "key-down" || step.command == "key-up" ||
               step.command == "screenshot" || step.command == "dump") {
      // One argument that may hold spaces ("Left Shift", a typed sentence).
      if (rest.empty()) return Failure(fmt::format("line {}: \"{}\" needs an argument", number, step.command));
      step.args.push_back(rest);
    } else {
      std::istringstream a(rest);
      std::string w;
      while (a >> w) step.args.push_back(w);
      if (step.args.size() != want)
        return Failure(fmt::format("line {}: \"{}\" takes {} argument(s)", number, step.command, want));
      // InjectScript converts these words again without a try of its own, so a word that is no
      // number has to be stopped here.
      for (auto& arg : step.args) try {
          size_t used = 0;
          std::stof(arg, &used);
          // stof stops quietly at the first character it cannot use: for "12px" it reads 12 with
          // used = 2 of 4, and the throw turns that into the same error as a word with no number.
          if (used != arg.size()) throw std::invalid_argument(arg);
        } catch (const std::exception&) {
          return Failure(fmt::format("line {}: \"{}\" is not a number", number, arg));
        }
    }
    steps.push_back(std::move(step));
  }
  // In frame order within each stretch between two "when" lines; a stretch's
  // "when" comes after all of it.
  std::stable_sort(steps.begin(), steps.end(), [](const ScriptStep& a, const ScriptStep& b) {
    // Example: the lines "20 click 5 5", "5 move 1 1", "0 when Door", "3 quit" come out as move,
    // click, when, quit. The quit stays last although its frame is 3, because it counts from the
    // moment Door shows.
    if (a.segment != b.segment) return a.segment < b.segment;
    bool aw = a.command == "when", bw = b.command == "when";
    // When just one of the two is a "when", the other goes first whatever the frames say. A
    // stretch holds at most one "when", so otherwise plain frame order decides, and the stable
    // sort keeps lines of the same frame as they were written.
    return aw != bw ? bw : a.frame < b.frame;
  });
  return steps;
}

// ------------------------------------------------------------ client

DesktopClient::DesktopClient(App& app, DesktopOptions options) : _app(app), _options(std::move(options)) {}

// Also runs when Create gives up halfway, so it has to cope with a client whose later members were
// never made.
DesktopClient::~DesktopClient() {
  // The hook's handler holds a raw pointer to this client and draws through the members released
  // below, so it has to go before them.
  _drawHook = {};
  _voiceIn = {};
  // SDL's clipboard goes with the window.
  ClipboardService::Of(_app).Install(nullptr);
  // The microphone and the voice device close with the window's SDL.
  if (_voice) VoiceService::Of(_app).Install(std::make_unique<NullVoiceRecorder>());
  // The sound card goes before the bank it reads clips from.
  AudioSystem::Of(_app).SetBackend(nullptr);
  // The buttons' handlers capture this client and use the key bindings and the input.
  _controlsSubscriptions.clear();
  // The input was built on the UI drawer and the window's handle, so it goes before both. The
  // window goes last, after the renderer and the drawer.
  _input.reset();
  _renderer.reset();
  _ui.reset();
  _window.reset();
}

// Each step that can fail returns its error at once, and the half-built client is then destroyed
// by its unique_ptr. The script, materials and settings are read before the window opens, so a
// mistake in them is reported without one.
Result<std::unique_ptr<DesktopClient>> DesktopClient::Create(App& app, DesktopOptions options) {
  std::unique_ptr<DesktopClient> c(new DesktopClient(app, std::move(options)));
  if (!c->_options.inputScript.empty()) {
    std::ifstream in(c->_options.inputScript);
    if (!in) return Failure("cannot read the input script " + c->_options.inputScript.string());
    std::stringstream text;
    text << in.rdbuf();
    auto script = ParseInputScript(text.str());
    if (!script) return Failure(c->_options.inputScript.string() + ": " + script.Error());
    c->_script = std::move(*script);
  }

  auto materials = MaterialLibrary::Load(app.Resources());
  if (!materials) return Failure(materials.Error());
  c->_materials = std::make_unique<MaterialLibrary>(std::move(*materials));
  auto settings = RenderSettings::Load(app.Resources());
  if (!settings) return Failure(settings.Error());

  auto window = Window::Open(c->_options.window);
  if (!window) return Failure(window.Error());
  c->_window = std::move(*window);
  app.Log().Info("Desktop: OpenGL {}", c->_window->GlVersion());
  if (const WindowPlacement& at = c->_window->Placement(); at.shrunk)
    app.Log().Warning("Desktop: a {}x{} window does not fit on any screen; it opens at {}x{}.",
                      c->_options.window.width, c->_options.window.height, at.width, at.height);
  // The private key's Copy and the paste check reach the system's clipboard.
  ClipboardService::Of(app).Install(std::make_unique<SdlClipboard>());
  // The surfaces' patterns must all be known: a typing error in the table is found at start.
  for (const auto& name : c->_materials->Names())
    if (const Material& m = c->_materials->Find(name); !PatternLayer(m.pattern))
      return Failure("config/materials: " + name + ": no pattern \"" + m.pattern + "\"");
  // Comes after Window::Open, because OpenGL calls need the context that was made with the window.
  auto renderer = GlRenderer::Create();
  if (!renderer) return Failure(renderer.Error());
  c->_renderer = std::move(*renderer);
  c->_builder = std::make_unique<FrameBuilder>(*c->_materials, *settings);
  c->_ui = std::make_unique<UiDrawer>(app);
  c->_ui->LoadFonts("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  c->_keys = std::make_unique<KeyBindings>();
  // The bindings are loaded before the input is built and the labels are published, so both start
  // from the player's stored keys. A refused entry costs only a warning.
  for (const std::string& refused : c->_keys->Load(app.Store()))
    app.Log().Warning("Controls: the stored key binding {} is not used; the default stays.", refused);
  c->_input = std::make_unique<DesktopInput>(Input::Of(app), *c->_ui, c->_window->Handle(), *c->_keys);
  c->PublishKeyLabels();

  // Made even when sound is off; only the audio device depends on the option. Without a device, no
  // back-end is set and the start still succeeds.
  c->_sounds = std::make_unique<SoundBank>(app.Resources().Root(), app.Log());
  if (c->_options.sound)
    if (auto audio = DesktopAudio::Open(*c->_sounds, app.Log())) AudioSystem::Of(app).SetBackend(std::move(audio));

  // Voice rides on the room service: frames out on its unreliable channel,
  // the others' frames in from its dispatch.
  VoiceLink voice = VoiceChat::Attach(app, c->_options.microphoneAllowed, c->_options.sound);
  // May be null; the frame loop and the destructor test it before use.
  c->_voice = voice.chat;
  c->_voiceIn = std::move(voice.incoming);

  // Needs the key bindings, because the panel gets one row for each action they list.
  c->BuildOverlays();
  // The raw pointer stays good because the client lives on the heap: moving the unique_ptr to the
  // caller does not move the object.
  c->_drawHook = app.Hooks().draw.Subscribe([raw = c.get()] { raw->DrawFrame(); });
  return c;
}

bool DesktopClient::IsFullscreen() const { return _window->IsFullscreen(); }

namespace {

GameObject& AddWidget(App& app, Transform& parent, const std::string& name, glm::vec2 anchorMin, glm::vec2 anchorMax,
                      glm::vec2 pivot, glm::vec2 position, glm::vec2 size) {
  GameObject& go = app.CreateGameObject(name);
  go.transform().SetParent(&parent, false);
  auto& rt = go.AddComponent<RectTransform>();
  rt.SetAnchorMin(anchorMin);
  rt.SetAnchorMax(anchorMax);
  rt.SetPivot(pivot);
  rt.SetAnchoredPosition(position);
  rt.SetSizeDelta(size);
  return go;
}

}  // namespace

// The shell's own widget trees: the controls panel (F1) and the frame-time
// line. They live across scene loads, above the game's canvases.
void DesktopClient::BuildOverlays() {
  App::BuildScope build(_app);
  GameObject& root = _app.CreateGameObject("DesktopOverlay");
  auto& canvas = root.AddComponent<Canvas>();
  canvas.SetSortingOrder(1000);
  root.AddComponent<RectTransform>();
  _app.DontDestroyOnLoad(root);

  // A thin line along the top edge, above the screens' own top rows; a
  // developer's figure, so hidden until F3 asks for it.
  GameObject& fps = AddWidget(_app, root.transform(), "FrameTime", {0, 1}, {0, 1}, {0, 1}, {12, -2}, {620, 26});
  fps.SetActive(false);
  auto& fpsText = fps.AddComponent<Text>();
  fpsText.SetFontSize(18);
  fpsText.SetColor({0.9f, 0.95f, 0.6f, 1});
  _overlayText = &fpsText;

  // Two columns: the actions the player can move to other keys (press the
  // key's button, then the new key), and the fixed ones.
  const auto& actions = _keys->Actions();
  float rowH = 52, top = -110;
  // top is negative, so subtracting it adds the 110 above the first row; 40 more are left below.
  // With 10 actions: 10 * 52 + 110 + 40 = 670.
  float height = rowH * static_cast<float>(actions.size()) - top + 40;
  GameObject& panel = AddWidget(_app, root.transform(), "ControlsPanel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                                {0, 0}, {1600, height});
  panel.AddComponent<Image>().SetColor({0.03f, 0.03f, 0.05f, 0.94f});
  GameObject& title = AddWidget(_app, panel.transform(), "Title", {0, 1}, {1, 1}, {0.5f, 1}, {0, -18}, {-40, 60});
  auto& titleText = title.AddComponent<Text>();
  titleText.SetFontSize(34);
  // A row pairs a text with either a localization key or an action's index; -1 means no action.
  // The texts get their words later, from RefreshControls, which walks these rows.
  _controlsRows.push_back({&titleText, "controlsTitle", -1});
  auto label = [&](Transform& parent, const std::string& name, glm::vec2 at, glm::vec2 size, const std::string& key,
                   Color color, int action) -> Text& {
    GameObject& go = AddWidget(_app, parent, name, {0, 1}, {0, 1}, {0, 1}, at, size);
    auto& t = go.AddComponent<Text>();
    t.SetFontSize(24);
    t.SetColor(color);
    _controlsRows.push_back({&t, key, action});
    return t;
  };
  Color gold{0.95f, 0.8f, 0.5f, 1}, white{1, 1, 1, 1};
  for (size_t i = 0; i < actions.size(); ++i) {
    // Rows go down from the panel's top edge, with y negative: row 0 is at -110, row 2 at -110 -
    // 104 = -214.
    float y = top - rowH * static_cast<float>(i);
    label(panel.transform(), "Action" + std::to_string(i), {30, y}, {420, rowH - 6}, actions[i].label, gold, -1);
    GameObject& key = AddWidget(_app, panel.transform(), "Key" + std::to_string(i), {0, 1}, {0, 1}, {0, 1}, {470, y},
                                {300, rowH - 8});
    key.AddComponent<Image>().SetColor({0.25f, 0.3f, 0.4f, 1});
    auto& button = key.AddComponent<Button>();
    // The index in Actions() is the action's identity throughout: BoundKey, CaptureKeyFor and the
    // rows all use it, so the order of that list must not change while the panel exists.
    int action = static_cast<int>(i);
    _controlsSubscriptions.push_back(button.onClick.Subscribe([this, action] { StartRebind(action); }));
    GameObject& keyLabel = AddWidget(_app, key.transform(), "Label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto& kt = keyLabel.AddComponent<Text>();
    kt.SetFontSize(24);
    // The empty key marks a row that shows the key bound to its action, not a localized text.
    _controlsRows.push_back({&kt, "", action});
  }
  struct Fixed {
    const char* action;
    const char* keys;
  };
  const Fixed fixed[] = {{"controlsLook", "controlsLookKeys"},   {"controlsFreeCursor", "controlsFreeCursorKeys"},
                         {"controlsMenu", "controlsMenuKeys"},   {"controlsFullscreen", "controlsFullscreenKeys"},
                         {"controlsPanel", "controlsPanelKeys"}, {"controlsPad", "controlsPadKeys"}};
  for (size_t i = 0; i < std::size(fixed); ++i) {
    // These rows stand 1.6 rows apart (83.2) because the keys' text beside them is 1.5 rows high
    // (78), room for a text that wraps. The sixth row starts at -110 - 5 * 83.2 = -526.
    float y = top - rowH * static_cast<float>(i) * 1.6f;
    label(panel.transform(), std::string("Fixed") + std::to_string(i), {830, y}, {340, rowH - 6}, fixed[i].action, gold,
          -1);
    label(panel.transform(), std::string("FixedKeys") + std::to_string(i), {1180, y}, {390, rowH * 1.5f}, fixed[i].keys,
          white, -1);
  }
  GameObject& reset = AddWidget(_app, panel.transform(), "ResetButton", {1, 0}, {1, 0}, {1, 0}, {-30, 24}, {380, rowH});
  reset.AddComponent<Image>().SetColor({0.5f, 0.25f, 0.2f, 1});
  auto& resetButton = reset.AddComponent<Button>();
  // Stored at once, like a single rebind, so the defaults are still there at the next start.
  _controlsSubscriptions.push_back(resetButton.onClick.Subscribe([this] {
    _keys->ResetAll();
    _keys->Save(_app.Store());
    RefreshControls();
  }));
  GameObject& resetLabel = AddWidget(_app, reset.transform(), "Label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto& rl = resetLabel.AddComponent<Text>();
  rl.SetFontSize(24);
  _controlsRows.push_back({&rl, "controlsReset", -1});
  // Starts hidden and without words: the frame loop calls RefreshControls when F1 opens it.
  panel.SetActive(false);
  _controlsPanel = &panel;
}

// Without a localize function the key itself is shown, so the shell also works with no string
// table.
std::string DesktopClient::Localize(const std::string& key) const {
  return _options.localize ? _options.localize(key) : key;
}

// The key's name as the player reads it: letters as they are, the few named
// keys from the table.
std::string DesktopClient::KeyName(SDL_Keycode key) const {
  switch (key) {
    case SDLK_SPACE: return Localize("keySpace");
    case SDLK_LSHIFT: return Localize("keyLeftShift");
    case SDLK_RSHIFT: return Localize("keyRightShift");
    case SDLK_LCTRL: return Localize("keyLeftCtrl");
    case SDLK_RCTRL: return Localize("keyRightCtrl");
    case SDLK_LALT: return Localize("keyLeftAlt");
    case SDLK_RALT: return Localize("keyRightAlt");
    default: return SDL_GetKeyName(key);
  }
}

// The label is filed under the action's own code but names the key now bound to it. If the action
// with code E is moved to F, the entry for E reads "F". It must run again after a change of
// bindings, which RefreshControls sees to.
void DesktopClient::PublishKeyLabels() {
  // The hints in the match ("Door [E] Open") name the key the player presses.
  Input& input = Input::Of(_app);
  const auto& actions = _keys->Actions();
  for (size_t i = 0; i < actions.size(); ++i)
    input.SetKeyLabel(SdlInputFeed::FromSdl(actions[i].code), KeyName(_keys->BoundKey(i)));
}

void DesktopClient::RefreshControls() {
  PublishKeyLabels();
  for (const ControlsRow& row : _controlsRows) {
    Text* t = row.text.Get();
    // The handle gives null once its text is gone; the row is then passed over.
    if (!t) continue;
    // The order of the tests matters: rows with a localization key carry action -1, and _rebinding
    // is also -1 while no key is awaited. Tested the other way round, they would read as waiting
    // for a key.
    if (!row.key.empty())
      t->SetText(Localize(row.key));
    else if (row.action == _rebinding)
      t->SetText(Localize("controlsPressKey"));
    else
      t->SetText(KeyName(_keys->BoundKey(static_cast<size_t>(row.action))));
  }
}

void DesktopClient::StartRebind(int action) {
  // Set before the refresh, so that this action's button already asks for a key.
  _rebinding = action;
  RefreshControls();
  // The callback comes once the capture ends. The waiting mark is cleared before the refresh so
  // the row shows a key name again: the new one if bound, otherwise the old one, with nothing
  // stored.
  _input->CaptureKeyFor(action, [this](bool bound) {
    _rebinding = -1;
    if (bound) _keys->Save(_app.Store());
    RefreshControls();
  });
}

void DesktopClient::UpdateOverlay() {
  auto now = std::chrono::steady_clock::now();
  ++_fpsFrames;
  double elapsed = std::chrono::duration<double>(now - _fpsWindowStart).count();
  // Averaged over at least half a second so the figures can be read: 30 frames in 0.5 s give 60
  // FPS and 16.7 ms. The frame was counted just above, so the division by _fpsFrames never meets
  // zero.
  if (elapsed >= 0.5) {
    _fps = static_cast<float>(_fpsFrames / elapsed);
    _frameMs = static_cast<float>(elapsed * 1000.0 / _fpsFrames);
    _fpsFrames = 0;
    _fpsWindowStart = now;
  }
  // The rate changes about twice a second, while the counts beside it belong to the frame just
  // drawn.
  if (Text* t = _overlayText.Get())
    t->SetText(
        fmt::format("FPS: {:.0f}  {:.1f} ms  (draw list {:.2f} ms, {} drawn, {} culled, {} lamps, {} shadows, {})",
                    _fps, _frameMs, _buildMs, _frame.opaque.size() + _frame.transparent.size(), _frame.culled,
                    _frame.lights.size(), _frame.shadows.size(), RenderQualityName(_builder->Settings().quality)));
}

// Called through the App's draw hook, inside Tick. It leaves the picture in the back buffer; Run
// swaps it after the screenshots have been read.
void DesktopClient::DrawFrame() {
  int w = _window->Width(), h = _window->Height();
  // A window without area has nothing to show, and a zero height would break the aspect ratio
  // below.
  if (w <= 0 || h <= 0) return;
  auto t0 = std::chrono::steady_clock::now();
  // The settings screen may change the level at any time.
  _builder->SetQuality(StoredRenderQuality(_app.Store()));
  _builder->Build(_app, static_cast<float>(w) / static_cast<float>(h), _frame);
  // Covers the quality lookup and the building of the draw list, not the OpenGL calls after it.
  _buildMs = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
  _renderer->Draw(_frame, _builder->Meshes(), _builder->Settings(), w, h);
  // Before the UI is drawn, so the line shows this frame's counts; the UI then goes on top of the
  // finished scene.
  UpdateOverlay();
  _window->BeginUi();
  _ui->Draw(w, h, _frame.view);
  _window->EndUi();
}

// Steps go through SDL's own event queue, so the loop in Run handles them like a player's input.
// It is called before that loop polls, so an event pushed here takes effect in the same frame.
void DesktopClient::InjectScript() {
  for (auto it = _deferred.begin(); it != _deferred.end();) {
    if (it->first <= _frameIndex) {
      SDL_PushEvent(&it->second);
      it = _deferred.erase(it);
    } else {
      ++it;
    }
  }
  // Frames count from _scriptBase. If a "when" is met at frame 140, the base becomes 140 and a
  // following step with frame 10 is due at 150. Several steps may fall due in one frame; they run
  // in order.
  while (_scriptAt < _script.size() && _scriptBase + _script[_scriptAt].frame <= _frameIndex) {
    if (_script[_scriptAt].command == "when") {
      // The rest waits for the widget; its frames count from the one it showed in.
      if (!WidgetShown(_script[_scriptAt].args)) break;
      _app.Log().Info("Input script: {} shown at frame {}", _script[_scriptAt].args[0], _frameIndex);
      _scriptBase = _frameIndex;
      ++_scriptAt;
      continue;
    }
    // The position moves on before the step runs, so a step that fails is not tried again.
    const ScriptStep& s = _script[_scriptAt++];
    SDL_Event e{};
    auto num = [&](size_t i) { return std::stof(s.args[i]); };
    Uint32 windowId = SDL_GetWindowID(_window->Handle());
    if (s.command == "key-down" || s.command == "key-up") {
      SDL_Keycode key = SDL_GetKeyFromName(s.args[0].c_str());
      if (key == SDLK_UNKNOWN) {
        _app.Log().Error("Input script: unknown key \"{}\".", s.args[0]);
        // The run goes on, but ends with exit code 1, so a script that calls it can tell.
        _failed = true;
        continue;
      }
      e.type = s.command == "key-down" ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.windowID = windowId;
      e.key.state = s.command == "key-down" ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.sym = key;
      e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
      SDL_PushEvent(&e);
    } else if (s.command == "click" || s.command == "move") {
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = windowId;
      e.motion.x = static_cast<int>(num(0));
      e.motion.y = static_cast<int>(num(1));
      SDL_PushEvent(&e);
      // The motion is queued first, so the pointer is already over the target when the press
      // arrives; press and release follow in the same frame.
      if (s.command == "click") {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
          SDL_Event b{};
          b.type = type;
          b.button.windowID = windowId;
          b.button.button = SDL_BUTTON_LEFT;
          b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
          b.button.clicks = 1;
          b.button.x = e.motion.x;
          b.button.y = e.motion.y;
          SDL_PushEvent(&b);
        }
      }
    } else if (s.command == "look") {
      // Holds the look button over the motion, as a player drags the view.
      // The press goes now and the motion a frame later: turning the mouse
      // capture on drops motion already queued.
      SDL_Event press{}, drag{}, release{};
      press.type = SDL_MOUSEBUTTONDOWN;
      press.button.windowID = windowId;
      press.button.button = SDL_BUTTON_RIGHT;
      press.button.state = SDL_PRESSED;
      // Copied so that the release names the same window and button as the press.
      release = press;
      release.type = SDL_MOUSEBUTTONUP;
      release.button.state = SDL_RELEASED;
      drag.type = SDL_MOUSEMOTION;
      drag.motion.windowID = windowId;
      drag.motion.xrel = static_cast<int>(num(0));
      drag.motion.yrel = static_cast<int>(num(1));
      SDL_PushEvent(&press);
      // Pressed in frame 100, the drag goes in at 101 and the release at 102, so the button is
      // still held while the view turns.
      _deferred.push_back({_frameIndex + 1, drag});
      _deferred.push_back({_frameIndex + 2, release});
    } else if (s.command == "turn") {
      // Relative motion alone, with no button held, unlike "look".
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = windowId;
      e.motion.xrel = static_cast<int>(num(0));
      e.motion.yrel = static_cast<int>(num(1));
      SDL_PushEvent(&e);
    } else if (s.command == "type") {
      e.type = SDL_TEXTINPUT;
      e.text.windowID = windowId;
      // One SDL text event holds 31 bytes and the closing zero; longer text is cut, so a long
      // sentence needs several "type" lines.
      SDL_strlcpy(e.text.text, s.args[0].c_str(), sizeof e.text.text);
      SDL_PushEvent(&e);
    } else if (s.command == "screenshot") {
      // Only noted here, because this frame is not drawn yet; WriteArtifacts saves it after the
      // tick.
      _pendingShots.emplace_back(s.args[0]);
    } else if (s.command == "dump") {
      _pendingDumps.emplace_back(s.args[0]);
    } else if (s.command == "quit") {
      // The frame in progress still runs to its end, so shots and dumps asked for in it are
      // written.
      _quit = true;
    }
  }
}

bool DesktopClient::WidgetShown(const std::vector<std::string>& args) const {
  GameObject* go = _app.Find(args[0]);
  if (!go) return false;
  if (args.size() == 1) return true;
  const Text* text = go->GetComponent<Text>();
  if (!text) return false;
  // Each further word must occur somewhere in the text on that same object, in any order and also
  // as part of a longer word: "Open" matches "Opened".
  for (size_t i = 1; i < args.size(); ++i)
    if (text->text().find(args[i]) == std::string::npos) return false;
  return true;
}

namespace {

std::string DumpAll(App& app) {
  std::string out;
  // Only canvases at the top of the object tree start a dump, so one nested under another is not
  // listed a second time.
  for (Canvas* c : app.FindObjectsOfType<Canvas>())
    if (!c->transform().parent()) out += UiDump::Dump(c->gameObject());
  return out;
}

}  // namespace

void DesktopClient::WriteArtifacts() {
  if (!_pendingShots.empty()) {
    // Read once for all the shots of this frame. It has to happen before the swap, after which the
    // back buffer's contents are undefined.
    Pixels p = ReadBackBuffer(_window->Width(), _window->Height());
    for (const auto& file : _pendingShots) {
      auto r = WritePng(p, file);
      if (!r) {
        _app.Log().Error("Desktop: {}", r.Error());
        _failed = true;
      } else {
        _app.Log().Info("Desktop: screenshot {} ({}x{}) at frame {}", file.string(), p.width, p.height, _frameIndex);
      }
    }
    _pendingShots.clear();
  }
  for (const auto& file : _pendingDumps) {
    std::ofstream out(file);
    out << DumpAll(_app);
    // Tested after writing, so it catches a file that could not be opened as well as a failed
    // write.
    if (!out) {
      _app.Log().Error("Desktop: cannot write {}", file.string());
      _failed = true;
    }
  }
  _pendingDumps.clear();
}

// Returns the process's exit code. Timing runs from swap to swap, so a frame's figure holds
// everything the loop does, including waiting for the display.
int DesktopClient::Run() {
  _fpsWindowStart = std::chrono::steady_clock::now();
  auto frameStart = _fpsWindowStart;
  std::vector<float> frameMs;
  double tickMs = 0, othersMs = 0, swapMs = 0;
  const Scene* lastScene = nullptr;
  size_t sceneFrom = 0;
  while (!_quit) {
    InjectScript();
    _input->BeginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      // SDL repeats key-down events while a key is held; without the repeat test the window would
      // flip back and forth.
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat)
        _window->SetFullscreen(!_window->IsFullscreen());
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F3 && !e.key.repeat)
        if (Text* t = _overlayText.Get()) t->gameObject().SetActive(!t->gameObject().activeSelf());
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        App::CurrentScope scope(_app);
        ClipboardService::Of(_app).FocusRegained.Raise();
      }
      // Leaving is not immediate: the remaining events are handled and this frame is finished
      // first.
      if (!_input->Handle(e)) _quit = true;
    }
    if (_input->ControlsRequested())
      if (GameObject* panel = _controlsPanel.Get()) {
        panel->SetActive(!panel->activeSelf());
        // Opened in the language of the moment.
        if (panel->activeSelf()) RefreshControls();
      }
    // Told every frame, after the toggle above, so the input also follows a panel that was closed
    // or has gone.
    _input->SetPanelOpen(_controlsPanel.Get() && _controlsPanel.Get()->activeSelf());
    // Canvases and cameras get the window's size before the tick, so the game lays out and
    // projects for the size it is about to be drawn at, also right after a resize.
    _ui->FitCanvases(_window->Width(), _window->Height());
    // The cameras learn the picture's real size (the crosshair's projection reads it).
    for (Camera* cam : _app.FindObjectsOfType<Camera>())
      cam->SetPixelSize(glm::vec2(_window->Width(), _window->Height()));
    if (_voice) {
      // The voice volume setting, as the mixer's voice group reads it (0..1 onto -80..0 dB).
      float v = std::clamp(_app.Store().GetFloat("VoiceVolume", 1.0f), 0.0f, 1.0f);
      // 1 gives 0 dB, 0.5 gives -40 dB and 0 gives -80 dB. The clamp above keeps a stored value
      // outside 0..1 from raising the voice over its normal level.
      _voice->SetVolume(DbToGain(-80.0f + 80.0f * v));
      _voice->Pump();
    }
    auto tickStart = std::chrono::steady_clock::now();
    {
      App::CurrentScope scope(_app);
      _app.Tick();
    }
    auto tickEnd = std::chrono::steady_clock::now();
    // Each voice from where its speaker's character stands now.
    if (_voice) _voice->PlaceSpeakers(_app);
    if (_options.afterFrame) _options.afterFrame();
    auto othersEnd = std::chrono::steady_clock::now();
    // Raised after the tick, so a shot asked for by the script at index 10 is logged as frame 11.
    ++_frameIndex;
    // A limit of 0 means none. With 300, the pass that brings the index to 300 is the last.
    bool last = _options.frames > 0 && _frameIndex >= _options.frames;
    if (last && !_options.screenshot.empty()) _pendingShots.push_back(_options.screenshot);
    // The dump is also written when the run ends by quitting; the final screenshot only when the
    // frame limit is reached.
    if ((last || _quit) && !_options.uiDump.empty()) _pendingDumps.push_back(_options.uiDump);
    WriteArtifacts();
    _window->Swap();
    auto now = std::chrono::steady_clock::now();
    frameMs.push_back(std::chrono::duration<float, std::milli>(now - frameStart).count());
    // The game's frame (its drawing included), the other clients' frames, the picture shown.
    const Scene* scene = _app.Scenes().ActiveScene();
    // The pointer is only compared, never followed. The frame that brought the new scene is
    // already in the list, so it counts with the old one, and the sums start again.
    if (scene != lastScene) {
      lastScene = scene;
      sceneFrom = frameMs.size();
      tickMs = othersMs = swapMs = 0;
    }
    // True from the 31st frame of the scene on, which is index sceneFrom + 30, the same place
    // where the report below starts. The three sums and the list of times therefore cover the same
    // frames.
    if (frameMs.size() > sceneFrom + 30) {
      tickMs += std::chrono::duration<double, std::milli>(tickEnd - tickStart).count();
      othersMs += std::chrono::duration<double, std::milli>(othersEnd - tickEnd).count();
      swapMs += std::chrono::duration<double, std::milli>(now - othersEnd).count();
    }
    frameStart = now;
    if (last) _quit = true;
  }
  // The frame rate the player had in the last scene (the match): the median
  // and the slow end (the 5th percentile of frames per second), its first
  // 30 frames (loading) left out.
  size_t from = std::min(frameMs.size(), sceneFrom + 30);
  // Fewer than 20 measured frames say too little, so a short run gets no report.
  if (frameMs.size() - from >= 20) {
    std::vector<float> t(frameMs.begin() + static_cast<std::ptrdiff_t>(from), frameMs.end());
    std::sort(t.begin(), t.end());
    // Sorted by time, the slow frames stand at the end. Of 200 frames, index 190 is taken; if that
    // one took 25 ms, the slow end is 1000 / 25 = 40 FPS.
    float median = t[t.size() / 2], slow = t[std::min(t.size() - 1, t.size() * 95 / 100)];
    auto n = static_cast<double>(t.size());
    _app.Log().Info(
        "Desktop: {} frames at {} quality: median {:.1f} ms ({:.1f} FPS), 5th percentile {:.1f} FPS; per frame "
        "{:.1f} ms the game and its drawing, {:.1f} ms the other clients, {:.1f} ms showing the picture",
        t.size(), RenderQualityName(_builder->Settings().quality), median, 1000.0f / median, 1000.0f / slow, tickMs / n,
        othersMs / n, swapMs / n);
  }
  // 1 after an unknown key in the script or a screenshot or dump that could not be written;
  // neither ends the run early.
  return _failed ? 1 : 0;
}

}  // namespace doz::desktop

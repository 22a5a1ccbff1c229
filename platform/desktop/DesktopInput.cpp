/*
 * Turns SDL events and controller sticks into game input and widget actions. Handle sends each
 * event to one of several takers: a focused text field comes before a pending key capture, and
 * that before the game, whose keyboard keys pass through the player's bindings. Mouse events go to
 * the widgets or to the game depending on MouseLook, which rests on the flags that UpdateHold and
 * the right button keep. BeginFrame settles that hold again and polls the sticks, whose state is
 * read once per frame rather than from events.
 */
#include "platform/desktop/DesktopInput.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/input/Input.h"
#include "platform/desktop/KeyBindings.h"
#include "platform/desktop/UiDrawer.h"

namespace doz::desktop {
namespace {

// On a high-density display, a window 800 points wide with a 1600 pixel drawable maps x = 100 to
// 200. The max with 1 keeps a zero-sized window from dividing by zero.
glm::vec2 Pixel(SDL_Window* w, int x, int y) {
  // Events come in window points; drawing is in drawable pixels.
  int ww = 1, wh = 1, dw = 1, dh = 1;
  SDL_GetWindowSize(w, &ww, &wh);
  SDL_GL_GetDrawableSize(w, &dw, &dh);
  return {static_cast<float>(x) * static_cast<float>(dw) / static_cast<float>(std::max(ww, 1)),
          static_cast<float>(y) * static_cast<float>(dh) / static_cast<float>(std::max(wh, 1))};
}

void Drawable(SDL_Window* w, int& width, int& height) { SDL_GL_GetDrawableSize(w, &width, &height); }

// Raw values run from -32768 to 32767, so the clamp trims the lowest one to -1. Nothing is
// rescaled past the dead zone: 6553 gives 0, 6554 gives about 0.2, 16384 about 0.5.
float Stick(SDL_GameController* c, SDL_GameControllerAxis a) {
  float v = static_cast<float>(SDL_GameControllerGetAxis(c, a)) / 32767.0f;
  // A dead zone, so a resting stick does not walk.
  return std::abs(v) < 0.2f ? 0.0f : std::clamp(v, -1.0f, 1.0f);
}

// These codes go straight to the input layer without passing through the key bindings, so
// rebinding a key leaves the buttons as they are.
KeyCode ControllerKey(uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return KeyCode::E;
    case SDL_CONTROLLER_BUTTON_X: return KeyCode::Q;
    case SDL_CONTROLLER_BUTTON_B: return KeyCode::R;
    case SDL_CONTROLLER_BUTTON_Y: return KeyCode::T;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return KeyCode::LeftShift;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return KeyCode::Space;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return KeyCode::G;
    case SDL_CONTROLLER_BUTTON_BACK: return KeyCode::Escape;
    default: return KeyCode::None;
  }
}

}  // namespace

DesktopInput::DesktopInput(Input& input, UiDrawer& ui, SDL_Window* window, KeyBindings& keys)
    : _input(input), _ui(ui), _window(window), _keys(keys), _feed(input) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
    for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenController(i);
  SDL_StartTextInput();
}

DesktopInput::~DesktopInput() {
  // Freeing the mouse uses the window, so the window must outlive this object.
  SetCaptured(false);
  for (auto& [id, c] : _controllers) SDL_GameControllerClose(c);
  SDL_StopTextInput();
}

// SDL reports an added device by index but a removed one by instance id, so the map is keyed by
// instance id for the removal to find it.
void DesktopInput::OpenController(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex))
    _controllers[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
}

void DesktopInput::SetCaptured(bool on) {
  bool was = SDL_GetRelativeMouseMode() == SDL_TRUE;
  // UpdateHold calls this every frame; without the early return the cursor would be warped to the
  // middle each time.
  if (was == on) return;
  SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
  if (!on) {
    // The cursor comes back in the middle, near the buttons that asked for it.
    int w = 0, h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    SDL_WarpMouseInWindow(_window, w / 2, h / 2);
  }
}

void DesktopInput::CaptureKeyFor(int action, std::function<void(bool)> done) {
  _captureFor = action;
  _captured = std::move(done);
}

// A key for the game: through the player's bindings, so the game reads the
// action's own key code whatever key carries it.
bool DesktopInput::HandleKey(const SDL_Event& e) {
  SDL_Event mapped = e;
  mapped.key.keysym.sym = _keys.Translate(e.key.keysym.sym);
  // An unbound key is dropped, yet the result stays true because false from Handle means quit.
  if (mapped.key.keysym.sym == SDLK_UNKNOWN) return true;
  _feed.HandleEvent(mapped);
  return true;
}

void DesktopInput::UpdateHold() {
  bool wanted = _input.PointerLocked() && !_panelOpen;
  // Tab's release lasts only while the lock is wanted: opening the panel clears it, so closing the
  // panel holds the mouse again.
  if (!wanted) _freed = false;
  _held = wanted && !_freed;
  SetCaptured(_held || _looking);
}

bool DesktopInput::Handle(const SDL_Event& e) {
  int w = 0, h = 0;
  Drawable(_window, w, h);
  switch (e.type) {
    case SDL_QUIT: return false;
    case SDL_CONTROLLERDEVICEADDED: OpenController(e.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = _controllers.find(e.cdevice.which); it != _controllers.end()) {
        SDL_GameControllerClose(it->second);
        _controllers.erase(it);
      }
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      _input.SetKey(ControllerKey(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
      return true;
    case SDL_TEXTINPUT:
      // Typing into a field is not also walking.
      _ui.TypeText(e.text.text);
      return true;
    case SDL_KEYDOWN:
      if (_ui.FocusedField()) {
        if (e.key.keysym.sym == SDLK_BACKSPACE) _ui.Backspace();
        if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) _ui.SubmitField();
        if (e.key.keysym.sym == SDLK_ESCAPE) _ui.ClearFocus();
        return true;
      }
      // Auto-repeat is skipped so that a key already held down is not taken as the answer.
      if (_captureFor >= 0 && !e.key.repeat) {
        // Rebinding: this key is the answer, not a game key.
        bool bound = e.key.keysym.sym != SDLK_ESCAPE && _keys.Bind(static_cast<size_t>(_captureFor), e.key.keysym.sym);
        // Both the action and the callback are cleared before the callback runs, so it can start
        // another capture itself.
        _captureFor = -1;
        if (auto done = std::exchange(_captured, nullptr)) done(bound);
        return true;
      }
      if (e.key.keysym.sym == SDLK_F1 && !e.key.repeat) _controlsToggled = true;
      if (e.key.keysym.sym == SDLK_TAB && !e.key.repeat && _input.PointerLocked()) {
        _freed = !_freed;
        UpdateHold();
      }
      return HandleKey(e);
    // Releases pass even while a field has focus, so a key pressed before the focus came can still
    // be let go.
    case SDL_KEYUP: return HandleKey(e);
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_RIGHT) {
        _looking = true;
        SetCaptured(true);
      }
      if (e.button.button == SDL_BUTTON_LEFT && !MouseLook() &&
          _ui.PointerDown(Pixel(_window, e.button.x, e.button.y), w, h))
        return true;  // a widget took the click
      _feed.HandleEvent(e);
      return true;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_RIGHT) {
        _looking = false;
        // The game may still want the pointer locked, so the hold is worked out anew instead of
        // simply freed.
        UpdateHold();
      }
      if (e.button.button == SDL_BUTTON_LEFT) _ui.PointerUp();
      _feed.HandleEvent(e);
      return true;
    case SDL_MOUSEMOTION:
      if (MouseLook())
        _feed.HandleEvent(e);
      else
        _ui.PointerMove(Pixel(_window, e.motion.x, e.motion.y), w, h);
      return true;
    default: return true;
  }
}

void DesktopInput::BeginFrame() {
  // The lock and the panel can change without any event arriving, hence the check every frame.
  UpdateHold();
  glm::vec2 move(0), look(0);
  for (auto& [id, c] : _controllers) {
    // SDL's vertical axis grows downward, so it is negated to make up positive. Several
    // controllers add together.
    move += glm::vec2(Stick(c, SDL_CONTROLLER_AXIS_LEFTX), -Stick(c, SDL_CONTROLLER_AXIS_LEFTY));
    look += glm::vec2(Stick(c, SDL_CONTROLLER_AXIS_RIGHTX), -Stick(c, SDL_CONTROLLER_AXIS_RIGHTY));
  }
  if (!_controllers.empty()) {
    _input.Touch().SetJoystick(move);
    // A full deflection turns like a brisk mouse.
    _input.AddMouseDelta(look * 1.5f);
  }
}

}  // namespace doz::desktop

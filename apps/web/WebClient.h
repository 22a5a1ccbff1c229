#pragma once
// The browser shell around one App: the canvas's WebGL 2 context, the 3D view
// and the widget trees (the desktop's renderer and UI drawer), the touch
// controls, keyboard and mouse where the browser has them, Web Audio started
// on the first touch, and the profile on the browser's persistent file
// system. The browser owns the loop: each animation frame runs Frame() once.
//
// With an autopilot a bot plays the player's character through the same
// touch layer the thumbs feed: the client, its picture and its connection
// stay the browser's (how a test plays a whole match in the page).
//
// Empty seats of a room the player masters fill with bots when the player
// presses ready in the lobby (the offline practice; with a node, the bots
// reach it over their own WebSockets).
#include <SDL_events.h>

#include <chrono>
#include <memory>
#include <string>

#include "common/Result.h"
#include "engine/Event.h"
#include "engine/render/MaterialLibrary.h"
#include "platform/desktop/FrameBuilder.h"
#include "platform/desktop/KeyBindings.h"

namespace doz {
class App;
namespace bots {
class BotDriver;
class BotSeats;
}  // namespace bots
namespace desktop {
class DesktopInput;
class GlRenderer;
class SoundBank;
class UiDrawer;
class Window;
}  // namespace desktop
}  // namespace doz

namespace doz::web {

class PhoneKeyboard;
class ProfileStorage;
class TouchControls;

struct WebOptions {
  std::string server;  // "HOST:PORT" of a node's WebSocket listener; empty: the in-page room service
  std::string name;    // the player's name, kept in the profile
  std::string dataDir = "/profile";
  int botSeats = 6;  // the match size the bots fill up to
  // Automation (tests, demonstrations):
  float frameTime = 0;              // every frame lasts this many seconds of game time, the bots' too (0: the clock's)
  std::string autopilot;            // a bot of this skill at the player's own controls (empty: the player's thumbs)
  std::string botSkill = "normal";  // the skill of the bots in the empty seats
  bool botDozivaduv = false;        // the first bot seat plays the Dozivaduv (its chance above any profile's)
  std::string quality;              // the picture's quality level (low, medium, high), kept in the settings
};

class WebClient {
 public:
  // Needs the profile's file system ready (ProfileStorage::Loaded()).
  static Result<std::unique_ptr<WebClient>> Create(ProfileStorage& profile, WebOptions options);
  ~WebClient();
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  // One animation frame: events, the App's frame, the bots', the picture, the profile.
  void Frame();

  App& app() { return *_app; }
  PhoneKeyboard& Keyboard() { return *_keyboard; }
  // A touch at this point of the page (CSS pixels) would focus a text field.
  bool TextFieldAt(double cssX, double cssY) const;
  // For the page's tests: what the shell knows, as one JSON object.
  std::string StateJson() const;
  // The pixel rect of a shown widget, as JSON ({} when none shows).
  std::string WidgetJson(const std::string& name) const;

 private:
  WebClient(ProfileStorage& profile, WebOptions options);
  void HandleEvent(const SDL_Event& e);
  void DrawFrame();
  void UnlockAudio();

  ProfileStorage& _profile;
  WebOptions _options;
  std::unique_ptr<App> _app;
  std::unique_ptr<desktop::Window> _window;
  std::unique_ptr<MaterialLibrary> _materials;
  std::unique_ptr<desktop::FrameBuilder> _builder;
  std::unique_ptr<desktop::GlRenderer> _renderer;
  std::unique_ptr<desktop::UiDrawer> _ui;
  std::unique_ptr<desktop::KeyBindings> _keys;  // before the input, which reads it
  std::unique_ptr<desktop::DesktopInput> _input;
  std::unique_ptr<TouchControls> _touch;
  std::unique_ptr<PhoneKeyboard> _keyboard;
  std::unique_ptr<desktop::SoundBank> _sounds;
  std::unique_ptr<bots::BotSeats> _seats;
  std::unique_ptr<bots::BotDriver> _autopilot;
  desktop::FrameData _frame;
  Subscription _drawHook;
  bool _audioStarted = false;
  std::chrono::steady_clock::time_point _last, _fpsStart;
  int _fpsFrames = 0;
  float _fps = 0;
  struct Timing {
    float gameMs = 0, drawMs = 0, botsMs = 0;  // summed over the second, then per frame
    int frames = 0;
  };
  Timing _timing, _lastTiming;
  uint64_t _frames = 0;
};

}  // namespace doz::web

#pragma once
// The desktop shell around one App: the window, the 3D view, the widget
// trees, keyboard/mouse/controller, the sound card, the controls panel and
// the frame-time overlay. The App's frame draws through its draw hook; the
// shell pumps events before each frame and swaps after it.
//
// For automation (tests, recordings) it can replay an input script of
// synthesized SDL events, stop after a number of frames and write
// screenshots and widget-tree dumps.
#include <SDL_events.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Result.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/render/MaterialLibrary.h"
#include "platform/desktop/FrameBuilder.h"
#include "platform/desktop/Window.h"

namespace doz {
class App;
class GameObject;
class Text;
}  // namespace doz

namespace doz::desktop {

class DesktopAudio;
class DesktopInput;
class GlRenderer;
class KeyBindings;
class SoundBank;
class UiDrawer;
class VoiceChat;

struct DesktopOptions {
  WindowOptions window;
  int frames = 0;                     // stop after this many frames (0: until closed)
  std::filesystem::path screenshot;   // written at the last frame
  std::filesystem::path inputScript;  // synthesized input, see InputScript
  std::filesystem::path uiDump;       // the widget trees, written at exit
  bool sound = true;
  bool microphoneAllowed = true;
  // The shell's own texts (the controls panel) by localization key; without
  // it the keys show.
  std::function<std::string(const std::string& key)> localize;
  // After each of the App's frames, before the picture is shown: other
  // clients of this process take their frames here (the bots of --bots).
  std::function<void()> afterFrame;
};

// "FRAME COMMAND ARGS" lines ('#' starts a comment). Commands:
//   key-down NAME | key-up NAME        SDL key names ("W", "Left Shift", "Space")
//   click X Y | move X Y                 window points
//   look DX DY                           relative mouse motion with the look button held
//   turn DX DY                           relative mouse motion alone (the match's mouse look)
//   type TEXT                            text typed into the focused field
//   screenshot FILE | dump FILE          written at the end of that frame
//   quit
//   when NAME [WORDS...]                 waits (from that frame on) until the object NAME
//                                        is shown, its text holding the words; the frames
//                                        of the lines after it count from the frame it showed
struct ScriptStep {
  int frame = 0;
  int segment = 0;  // the stretch after how many "when" lines
  std::string command;
  std::vector<std::string> args;
};
Result<std::vector<ScriptStep>> ParseInputScript(const std::string& text);

class DesktopClient {
 public:
  static Result<std::unique_ptr<DesktopClient>> Create(App& app, DesktopOptions options);
  ~DesktopClient();
  DesktopClient(const DesktopClient&) = delete;
  DesktopClient& operator=(const DesktopClient&) = delete;

  // Runs frames until the window closes (or the frame count is reached);
  // the exit status: 0, or 1 when a requested file could not be written.
  int Run();
  Window& window() { return *_window; }
  bool IsFullscreen() const;

 private:
  DesktopClient(App& app, DesktopOptions options);
  void DrawFrame();
  void InjectScript();
  bool WidgetShown(const std::vector<std::string>& args) const;
  void WriteArtifacts();
  void BuildOverlays();
  void UpdateOverlay();
  void RefreshControls();
  void PublishKeyLabels();
  void StartRebind(int action);
  std::string Localize(const std::string& key) const;
  std::string KeyName(SDL_Keycode key) const;

  // A text of the controls panel: a localization key, or (key empty) the key
  // name of an action.
  struct ControlsRow {
    Ref<Text> text;
    std::string key;
    int action = -1;
  };

  App& _app;
  DesktopOptions _options;
  std::unique_ptr<Window> _window;
  std::unique_ptr<MaterialLibrary> _materials;
  std::unique_ptr<FrameBuilder> _builder;
  std::unique_ptr<GlRenderer> _renderer;
  std::unique_ptr<UiDrawer> _ui;
  std::unique_ptr<KeyBindings> _keys;
  std::unique_ptr<DesktopInput> _input;
  std::unique_ptr<SoundBank> _sounds;
  VoiceChat* _voice = nullptr;  // owned by the App's voice service
  Subscription _voiceIn;
  FrameData _frame;
  std::vector<ScriptStep> _script;
  size_t _scriptAt = 0;
  int _scriptBase = 0;                               // the frame the script's last "when" was met
  std::vector<std::pair<int, SDL_Event>> _deferred;  // synthesized events due at a later frame
  std::vector<std::filesystem::path> _pendingShots, _pendingDumps;
  int _frameIndex = 0;
  bool _quit = false;
  bool _failed = false;
  Ref<GameObject> _controlsPanel;
  std::vector<ControlsRow> _controlsRows;
  std::vector<Subscription> _controlsSubscriptions;
  int _rebinding = -1;
  Ref<Text> _overlayText;
  std::chrono::steady_clock::time_point _fpsWindowStart;
  int _fpsFrames = 0;
  float _fps = 0, _frameMs = 0, _buildMs = 0;
  Subscription _drawHook;
};

}  // namespace doz::desktop

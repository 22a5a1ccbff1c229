#pragma once
// The game's window: SDL2 video with an OpenGL 3.3 core context and the
// Dear ImGui context drawn into it.
#include <memory>
#include <string>
#include <vector>

#include "common/Result.h"

struct SDL_Window;

namespace doz::desktop {

struct WindowOptions {
  std::string title = "Dozivaduv";
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool vsync = true;
};

// Where a window of the asked size goes: the first screen whose usable area
// takes it whole, else the first screen with the size scaled down (same
// shape) to fit; `shrunk` says so. Screens are their usable areas in order.
struct WindowPlacement {
  int display = 0;
  int width = 0, height = 0;
  bool shrunk = false;
};
struct ScreenArea {
  int x = 0, y = 0, w = 0, h = 0;
};
WindowPlacement PlaceWindow(int width, int height, const std::vector<ScreenArea>& screens);

class Window {
 public:
  // Fails with SDL's reason (no display, no OpenGL 3.3).
  static Result<std::unique_ptr<Window>> Open(const WindowOptions& options);
  // Where it went (a size too large for every screen comes out smaller).
  const WindowPlacement& Placement() const { return _placement; }
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* Handle() const { return _window; }
  // Drawable size in pixels.
  int Width() const;
  int Height() const;
  bool IsFullscreen() const;
  void SetFullscreen(bool on);
  void Swap();
  // Starts an ImGui frame; everything drawn until Swap lands on top of the 3D view.
  void BeginUi();
  void EndUi();
  std::string GlVersion() const;

 private:
  Window() = default;
  SDL_Window* _window = nullptr;
  WindowPlacement _placement;
  void* _gl = nullptr;
  bool _imgui = false;
};

}  // namespace doz::desktop

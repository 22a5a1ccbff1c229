#pragma once
// The game's window: SDL2 video with an OpenGL 3.3 core context and the
// Dear ImGui context drawn into it.
#include <memory>
#include <string>

#include "common/Result.h"

struct SDL_Window;

namespace doz::desktop {

struct WindowOptions {
  std::string title = "Dozivaduv";
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool vsync = true;
};

class Window {
 public:
  // Fails with SDL's reason (no display, no OpenGL 3.3).
  static Result<std::unique_ptr<Window>> Open(const WindowOptions& options);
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
  void* _gl = nullptr;
  bool _imgui = false;
};

}  // namespace doz::desktop

/*
 * Opens an SDL window with an OpenGL context and an ImGui context on top, and tears them down
 * again. Open asks the pure function PlaceWindow for a screen and size, then builds window, GL
 * context and UI in that order, since each needs the one before. The destructor undoes them in
 * reverse. In a frame, BeginUi comes first, then the ImGui calls, then EndUi, then Swap.
 */
#include "platform/desktop/Window.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>

#include "platform/desktop/GlFunctions.h"

namespace doz::desktop {

WindowPlacement PlaceWindow(int width, int height, const std::vector<ScreenArea>& screens) {
  WindowPlacement p{0, width, height, false};
  for (size_t i = 0; i < screens.size(); ++i)
    if (width <= screens[i].w && height <= screens[i].h) {
      p.display = static_cast<int>(i);
      return p;
    }
  // With no screen, or an empty first one, there is nothing to scale against, so the asked size
  // stands unshrunk.
  if (screens.empty() || screens[0].w <= 0 || screens[0].h <= 0) return p;
  // A margin for the window's frame, the shape kept.
  double scale = std::min(0.95 * screens[0].w / width, 0.95 * screens[0].h / height);
  // 1280x720 on a lone 1024x768 screen gives a scale of min(0.76, 1.01) = 0.76, so 972x547 after
  // truncation. The floor of 1 keeps a very thin shape from reaching zero.
  p.width = std::max(1, static_cast<int>(width * scale));
  p.height = std::max(1, static_cast<int>(height * scale));
  p.shrunk = true;
  return p;
}

Result<std::unique_ptr<Window>> Window::Open(const WindowOptions& o) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return Failure(std::string("no display: ") + SDL_GetError());
  // SDL reads these attributes when the window and context are created, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Made only once SDL is up: from here each early return runs the destructor, which frees what
  // exists and balances the SDL_InitSubSystem call.
  std::unique_ptr<Window> w(new Window());
  std::vector<ScreenArea> screens;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) continue;
    screens.push_back({r.x, r.y, r.w, r.h});
  }
  w->_placement = o.fullscreen ? WindowPlacement{0, o.width, o.height, false} : PlaceWindow(o.width, o.height, screens);
  const WindowPlacement& at = w->_placement;
  w->_window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(at.display),
                                SDL_WINDOWPOS_CENTERED_DISPLAY(at.display), at.width, at.height, flags);
  if (!w->_window) return Failure(std::string("cannot open a window: ") + SDL_GetError());
  w->_gl = SDL_GL_CreateContext(w->_window);
  if (!w->_gl) return Failure(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
  SDL_GL_MakeCurrent(w->_window, w->_gl);
  // The swap interval belongs to the current context, hence after SDL_GL_MakeCurrent.
  SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no layout file next to the game
  if (!ImGui_ImplSDL2_InitForOpenGL(w->_window, w->_gl) || !ImGui_ImplOpenGL3_Init("#version 330 core"))
    return Failure("the UI layer cannot start on this OpenGL");
  w->_imgui = true;
  return w;
}

Window::~Window() {
  if (_imgui) {
    // The renderer backend deletes its GL objects here, so the context must still be alive.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  if (_gl) SDL_GL_DeleteContext(_gl);
  if (_window) SDL_DestroyWindow(_window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int Window::Width() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(_window, &w, &h);
  return w;
}

int Window::Height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(_window, &w, &h);
  return h;
}

// SDL_WINDOW_FULLSCREEN_DESKTOP includes the SDL_WINDOW_FULLSCREEN bit, so this test covers the
// mode SetFullscreen uses.
bool Window::IsFullscreen() const { return (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN) != 0; }

void Window::SetFullscreen(bool on) { SDL_SetWindowFullscreen(_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); }

void Window::Swap() { SDL_GL_SwapWindow(_window); }

void Window::BeginUi() {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
}

void Window::EndUi() {
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

std::string Window::GlVersion() const {
  const auto* v = glGetString(GL_VERSION);
  const auto* r = glGetString(GL_RENDERER);
  return std::string(v ? reinterpret_cast<const char*>(v) : "?") + " (" + (r ? reinterpret_cast<const char*>(r) : "?") +
         ")";
}

}  // namespace doz::desktop

#pragma once
// Draws the engine's widget trees with Dear ImGui and routes the pointer and
// typing into them. The trees stay the model: this only reads them to draw,
// and presses buttons, moves sliders and types into fields the way a player
// would (Button::Click, Slider::SetValue, InputField::Type/EndEdit).
//
// Screen-space canvases keep their height in canvas units and take the
// window's shape (as a canvas scaler matching height would); world-space
// canvases (name plates, bars over heads) are drawn where the camera sees them.
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "engine/ui/Widgets.h"

struct ImFont;
struct ImDrawList;

namespace doz {
class App;
class GameObject;
}  // namespace doz

namespace doz::desktop {

struct ViewSetup;

class UiDrawer {
 public:
  explicit UiDrawer(App& app);
  // Needs the ImGui context: loads the UI font (falls back to ImGui's own).
  void LoadFonts(const std::string& regular, const std::string& bold);

  void FitCanvases(int width, int height);
  void Draw(int width, int height, const ViewSetup& view);

  // Pointer in window pixels; true when a widget took it.
  bool PointerDown(glm::vec2 pixel, int width, int height);
  void PointerMove(glm::vec2 pixel, int width, int height);
  void PointerUp();
  // Typing goes to the focused field; true when one took it.
  bool TypeText(const std::string& utf8);
  bool Backspace();
  bool SubmitField();  // Enter
  void ClearFocus();
  InputField* FocusedField() const { return _focus.Get(); }
  // Whether a press at this pixel would focus a text field (the browser's phone keyboard asks).
  bool FieldAt(glm::vec2 pixel, int width, int height) const;
  // The pixel rect of the active, shown widget named `name` on a screen canvas
  // (the top one when several are): where a player would tap it. False when none shows.
  bool FindWidget(const std::string& name, int width, int height, glm::vec2& min, glm::vec2& max) const;

  struct Mapping;

 private:
  struct Hit;
  std::vector<Canvas*> ScreenCanvases() const;
  void DrawTree(ImDrawList& dl, const GameObject& go, const Mapping& m, int depth, glm::vec2 parentMin,
                glm::vec2 parentMax);
  void DrawText(ImDrawList& dl, const Text& text, glm::vec2 min, glm::vec2 max, float pixelScale, float alpha);
  void FindHit(const GameObject& go, const Mapping& m, glm::vec2 pixel, Hit& hit) const;
  bool FindNamed(const GameObject& go, const Mapping& m, const std::string& name, glm::vec2& min, glm::vec2& max) const;
  void DragSlider(Slider& s, glm::vec2 pixel) const;

  App& _app;
  ImFont* _font = nullptr;
  ImFont* _bold = nullptr;
  Ref<InputField> _focus;
  Ref<Slider> _drag;
  glm::vec2 _dragMin{0}, _dragMax{0};  // the slider's rect in pixels
  glm::vec2 _pointer{-1};
  int _frame = 0;
};

}  // namespace doz::desktop

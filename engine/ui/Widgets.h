#pragma once
// The retained widgets. Game code sets their values; the desktop client draws
// them and routes clicks (Canvas::ClickAt); tests read them, or the whole tree
// through UiDump.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"

namespace doz {

using Color = glm::vec4;

// The root of a widget tree.
class Canvas : public Cloneable<Canvas> {
 public:
  enum class RenderMode { ScreenSpaceOverlay = 0, WorldSpace = 1 };
  Canvas() = default;
  RenderMode renderMode() const { return _renderMode; }
  void SetRenderMode(RenderMode m) { _renderMode = m; }
  glm::vec2 size() const { return _size; }
  void SetSize(glm::vec2 s) { _size = s; }
  int sortingOrder() const { return _sortingOrder; }
  void SetSortingOrder(int o) { _sortingOrder = o; }
  // Clicks the top-most active, interactable button under the point (canvas
  // units); false when none was there.
  bool ClickAt(glm::vec2 point);

 private:
  RenderMode _renderMode = RenderMode::ScreenSpaceOverlay;
  glm::vec2 _size{1920, 1080};
  int _sortingOrder = 0;
};

class Graphic : public Component {
 public:
  Color color() const { return _color; }
  void SetColor(Color c) { _color = c; }
  bool raycastTarget() const { return _raycastTarget; }
  void SetRaycastTarget(bool r) { _raycastTarget = r; }

 protected:
  Graphic() = default;
  Graphic(const Graphic& o) : Component(o), _color(o._color), _raycastTarget(o._raycastTarget) {}

 private:
  Color _color{1, 1, 1, 1};
  bool _raycastTarget = true;
};

class Image : public Cloneable<Image, Graphic> {
 public:
  enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  Image() = default;
  // The picture by resource name; "" for a plain colour.
  const std::string& sprite() const { return _sprite; }
  void SetSprite(std::string s) { _sprite = std::move(s); }
  Type type() const { return _type; }
  void SetType(Type t) { _type = t; }
  float fillAmount() const { return _fillAmount; }
  void SetFillAmount(float f);

 private:
  std::string _sprite;
  Type _type = Type::Simple;
  float _fillAmount = 1;
};

// A run of text with one colour and weight, from the markup the game's texts
// use: <color=#RRGGBB> or <color=#RRGGBBAA> or <color=name>...</color> and <b>...</b>.
struct TextRun {
  std::string text;
  Color color;
  bool bold = false;
};

class Text : public Cloneable<Text, Graphic> {
 public:
  Text() = default;
  const std::string& text() const { return _text; }
  void SetText(std::string t) { _text = std::move(t); }
  int fontSize() const { return _fontSize; }
  void SetFontSize(int s) { _fontSize = s; }
  bool supportRichText() const { return _richText; }
  void SetSupportRichText(bool r) { _richText = r; }

  // The text without markup.
  std::string PlainText() const;
  std::vector<TextRun> Runs() const;
  // Parses markup; unknown or broken tags stay as literal text.
  static std::vector<TextRun> ParseRichText(const std::string& text, Color base);

 private:
  std::string _text;
  int _fontSize = 14;
  bool _richText = true;
};

class Selectable : public Component {
 public:
  bool interactable() const { return _interactable; }
  void SetInteractable(bool i) { _interactable = i; }
  // Active, enabled and interactable.
  bool IsInteractable() const { return _interactable && isActiveAndEnabled(); }

 protected:
  Selectable() = default;
  Selectable(const Selectable& o) : Component(o), _interactable(o._interactable) {}

 private:
  bool _interactable = true;
};

class Button : public Cloneable<Button, Selectable> {
 public:
  Button() = default;
  Button(const Button& o) : Cloneable(o) {}
  Event<> onClick;
  // A press by the player (or a bot, or a test): only an interactable button reacts.
  bool Click();
};

class Slider : public Cloneable<Slider, Selectable> {
 public:
  Slider() = default;
  Slider(const Slider& o)
      : Cloneable(o), _min(o._min), _max(o._max), _value(o._value), _wholeNumbers(o._wholeNumbers) {}
  float minValue() const { return _min; }
  float maxValue() const { return _max; }
  void SetRange(float min, float max);
  bool wholeNumbers() const { return _wholeNumbers; }
  void SetWholeNumbers(bool w);
  float value() const { return _value; }
  // Clamped to the range; onValueChanged is raised when the value changed.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  Event<float> onValueChanged;

 private:
  float Fit(float v) const;
  float _min = 0, _max = 1, _value = 0;
  bool _wholeNumbers = false;
};

class InputField : public Cloneable<InputField, Selectable> {
 public:
  InputField() = default;
  InputField(const InputField& o) : Cloneable(o), _text(o._text), _characterLimit(o._characterLimit) {}
  const std::string& text() const { return _text; }
  // Cut to the character limit (in UTF-8 characters, 0 = none).
  void SetText(std::string t);
  int characterLimit() const { return _characterLimit; }
  void SetCharacterLimit(int n) { _characterLimit = n < 0 ? 0 : n; }
  // Typing by the player: only an interactable field takes it.
  void Type(const std::string& chars);
  // The player finished editing (enter, or focus left).
  void EndEdit() { onEndEdit.Raise(_text); }
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;

 private:
  std::string _text;
  int _characterLimit = 0;
};

// Shows the object's children only inside its own rect: a window onto
// something larger that moves behind it (the mini-map's frame).
class RectMask : public Cloneable<RectMask> {};

// A readable text picture of a widget tree: one line per object, indented by
// depth, with its widgets' values. Inactive objects are marked and their
// children left out.
namespace UiDump {
std::string Dump(const GameObject& root);
std::string ColorHex(Color c);
}  // namespace UiDump

}  // namespace doz

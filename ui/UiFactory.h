#pragma once
// The kit every screen builds its widget tree with: named objects with a
// RectTransform, and the widgets of the engine's UI layer on them. Layout
// lives only in the RectTransforms, so any drawer (ImGui on the desktop, the
// dump in tests) sees the same screen.
#include <functional>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/ui/Widgets.h"

namespace doz {

class App;
class GameObject;

// Where a widget sits in its parent: anchors, pivot, size and offset.
struct Layout {
  glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f};
  glm::vec2 position{0};
  glm::vec2 size{100, 40};

  // Covers the parent, less a margin on every side.
  static Layout Stretch(float margin = 0);
  // A fixed size around a point given relative to the parent's centre.
  static Layout Center(float x, float y, float w, float h);
  // A fixed size at an anchor of the parent (0..1 in each axis), pivot on it.
  static Layout At(glm::vec2 anchor, glm::vec2 offset, glm::vec2 size);
  // A band across the parent's width at the top (y below the top edge).
  static Layout TopBand(float y, float height, float margin = 0);
};

namespace UiColors {
inline constexpr Color Backdrop{0.05f, 0.05f, 0.08f, 0.92f};
inline constexpr Color Frame{0.16f, 0.16f, 0.2f, 1.0f};
inline constexpr Color Button{0.25f, 0.45f, 0.8f, 1.0f};
inline constexpr Color Accent{0.95f, 0.6f, 0.1f, 1.0f};
inline constexpr Color Good{0.2f, 0.7f, 0.3f, 1.0f};
inline constexpr Color Bad{0.85f, 0.2f, 0.2f, 1.0f};
inline constexpr Color Text{1, 1, 1, 1};
inline constexpr Color Muted{0.7f, 0.7f, 0.75f, 1.0f};
inline constexpr Color Selected{1.0f, 0.85f, 0.3f, 1.0f};
inline constexpr Color Black{0, 0, 0, 1};
inline constexpr Color White{1, 1, 1, 1};
inline constexpr Color Clear{0, 0, 0, 0};
}  // namespace UiColors

// Keeps the subscriptions of one widget (its click, its value changes) alive
// as long as the widget.
class UiBinding : public Component {
 public:
  std::vector<Subscription> subscriptions;
};

namespace UiFactory {

// A canvas root covering `size` canvas units.
GameObject& CreateCanvas(App& app, const std::string& name, glm::vec2 size = {1920, 1080});

GameObject& Node(GameObject& parent, const std::string& name, const Layout& layout);
Image& AddImage(GameObject& parent, const std::string& name, const Layout& layout, Color color,
                const std::string& sprite = "");
// A filled image (a progress bar's fill).
Image& AddFill(GameObject& parent, const std::string& name, const Layout& layout, Color color, float amount);
// A text set by code (names, numbers, composed texts).
Text& AddText(GameObject& parent, const std::string& name, const Layout& layout, const std::string& text,
              int fontSize = 28, Color color = UiColors::Text);
// A text shown from the localization table through TextLocalization.
Text& AddLocalizedText(GameObject& parent, const std::string& name, const Layout& layout, const std::string& key,
                       int fontSize = 28, Color color = UiColors::Text, bool upperCase = false);
// A button with a background image and, when labelKey is not empty, a
// localized label child "Label".
Button& AddButton(GameObject& parent, const std::string& name, const Layout& layout, const std::string& labelKey,
                  std::function<void()> onClick, Color background = UiColors::Button, int fontSize = 28);
Slider& AddSlider(GameObject& parent, const std::string& name, const Layout& layout, float min, float max, float value,
                  std::function<void(float)> onChanged);
InputField& AddInputField(GameObject& parent, const std::string& name, const Layout& layout,
                          const std::string& text = "");
// A full-cover button that swallows clicks meant for what lies under a modal panel.
Button& AddClickBlocker(GameObject& parent);

// Replaces whatever the button did before.
void SetOnClick(Button& button, std::function<void()> onClick);
// The label text of a button made by AddButton; null without one.
Text* LabelOf(Button& button);
// Keeps a subscription alive with the widget.
void Keep(Component& widget, Subscription subscription);

}  // namespace UiFactory

}  // namespace doz

namespace doz::UiFactory {
// A panel of type P on a full-cover object under `parent`, built hidden: its
// components wake when it is first shown.
template <class P, class... A>
P& AddPanel(GameObject& parent, const std::string& name, A&&... args) {
  GameObject& go = Node(parent, name, Layout::Stretch());
  P& panel = go.template AddComponent<P>(std::forward<A>(args)...);
  return panel;
}
}  // namespace doz::UiFactory

namespace doz::UiFactory {
// Points a localized text at another key and shows it now.
void SetLocalizedKey(Text& text, const std::string& key);
}  // namespace doz::UiFactory

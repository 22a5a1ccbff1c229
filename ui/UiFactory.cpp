/*
 * Turns Layout values into RectTransforms and puts widgets on them. Node is the common base: the
 * Add functions create their object through it, directly or through one another, then attach and
 * configure components. Callbacks live in a UiBinding on the widget's own object, which SetOnClick
 * empties and refills while Keep only appends.
 */
#include "ui/UiFactory.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "services/TextLocalization.h"
#include "ui/LocalizedText.h"

namespace doz {

// With the anchors on opposite corners, size is the difference from the parent's size: a margin of
// 6 gives -12, which is 6 free on each side around the centred pivot.
Layout Layout::Stretch(float margin) {
  Layout l;
  l.anchorMin = {0, 0};
  l.anchorMax = {1, 1};
  l.size = {-2 * margin, -2 * margin};
  return l;
}

// Anchors and pivot keep their 0.5 defaults, so x and y run from the parent's centre to the
// widget's centre.
Layout Layout::Center(float x, float y, float w, float h) {
  Layout l;
  l.position = {x, y};
  l.size = {w, h};
  return l;
}

// Sharing one value between anchors and pivot makes the offset run from edge to edge: anchor {0,
// 0.5} with offset {300, 0} puts the left edge 300 from the parent's left, centred vertically.
Layout Layout::At(glm::vec2 anchor, glm::vec2 offset, glm::vec2 size) {
  Layout l;
  l.anchorMin = l.anchorMax = l.pivot = anchor;
  l.position = offset;
  l.size = size;
  return l;
}

// y counts downwards while anchored positions count upwards, hence the minus sign: y = 56 becomes
// -56, measured from the parent's top edge to the band's top edge.
Layout Layout::TopBand(float y, float height, float margin) {
  Layout l;
  l.anchorMin = {0, 1};
  l.anchorMax = {1, 1};
  l.pivot = {0.5f, 1};
  l.position = {0, -y};
  l.size = {-2 * margin, height};
  return l;
}

namespace UiFactory {

GameObject& CreateCanvas(App& app, const std::string& name, glm::vec2 size) {
  GameObject& go = app.CreateGameObject(name);
  go.AddComponent<Canvas>().SetSize(size);
  auto& rt = go.AddComponent<RectTransform>();
  // The anchors coincide, so the size delta is the whole size of the canvas.
  rt.SetAnchorMin({0, 0});
  rt.SetAnchorMax({0, 0});
  rt.SetPivot({0, 0});
  rt.SetSizeDelta(size);
  return go;
}

GameObject& Node(GameObject& parent, const std::string& name, const Layout& layout) {
  GameObject& go = parent.app().CreateGameObject(name);
  go.transform().SetParent(&parent.transform(), false);
  auto& rt = go.AddComponent<RectTransform>();
  rt.SetAnchorMin(layout.anchorMin);
  rt.SetAnchorMax(layout.anchorMax);
  rt.SetPivot(layout.pivot);
  rt.SetSizeDelta(layout.size);
  rt.SetAnchoredPosition(layout.position);
  return go;
}

Image& AddImage(GameObject& parent, const std::string& name, const Layout& layout, Color color,
                const std::string& sprite) {
  auto& img = Node(parent, name, layout).AddComponent<Image>();
  img.SetColor(color);
  img.SetSprite(sprite);
  return img;
}

Image& AddFill(GameObject& parent, const std::string& name, const Layout& layout, Color color, float amount) {
  Image& img = AddImage(parent, name, layout, color);
  img.SetType(Image::Type::Filled);
  img.SetFillAmount(amount);
  // The fill takes no part in raycasts, so it can't catch a click meant for what lies under it.
  img.SetRaycastTarget(false);
  return img;
}

Text& AddText(GameObject& parent, const std::string& name, const Layout& layout, const std::string& text, int fontSize,
              Color color) {
  auto& t = Node(parent, name, layout).AddComponent<Text>();
  t.SetText(text);
  t.SetFontSize(fontSize);
  t.SetColor(color);
  // Keeps a label from catching the click meant for its button.
  t.SetRaycastTarget(false);
  return t;
}

Text& AddLocalizedText(GameObject& parent, const std::string& name, const Layout& layout, const std::string& key,
                       int fontSize, Color color, bool upperCase) {
  Text& t = AddText(parent, name, layout, "", fontSize, color);
  t.gameObject().AddComponent<TextLocalization>(key, upperCase);
  t.gameObject().AddComponent<LocalizedText>();
  return t;
}

Button& AddButton(GameObject& parent, const std::string& name, const Layout& layout, const std::string& labelKey,
                  std::function<void()> onClick, Color background, int fontSize) {
  GameObject& go = Node(parent, name, layout);
  go.AddComponent<Image>().SetColor(background);
  auto& button = go.AddComponent<Button>();
  // LabelOf finds the label by this name, so the two must change together. An empty key creates no
  // label.
  if (!labelKey.empty()) AddLocalizedText(go, "Label", Layout::Stretch(4), labelKey, fontSize);
  if (onClick) SetOnClick(button, std::move(onClick));
  return button;
}

Slider& AddSlider(GameObject& parent, const std::string& name, const Layout& layout, float min, float max, float value,
                  std::function<void(float)> onChanged) {
  GameObject& go = Node(parent, name, layout);
  go.AddComponent<Image>().SetColor(UiColors::Frame);
  auto& slider = go.AddComponent<Slider>();
  slider.SetRange(min, max);
  // The start value is set silently and before the subscription, so onChanged isn't called for it.
  slider.SetValueWithoutNotify(value);
  if (onChanged) Keep(slider, slider.onValueChanged.Subscribe(std::move(onChanged)));
  return slider;
}

InputField& AddInputField(GameObject& parent, const std::string& name, const Layout& layout, const std::string& text) {
  GameObject& go = Node(parent, name, layout);
  go.AddComponent<Image>().SetColor(UiColors::White);
  auto& field = go.AddComponent<InputField>();
  field.SetText(text);
  return field;
}

Button& AddClickBlocker(GameObject& parent) {
  GameObject& go = Node(parent, "ClickBlocker", Layout::Stretch());
  go.AddComponent<Image>().SetColor(UiColors::Backdrop);
  // It catches the click and does nothing with it.
  return go.AddComponent<Button>();
}

void SetOnClick(Button& button, std::function<void()> onClick) {
  auto* binding = button.GetComponent<UiBinding>();
  if (!binding) binding = &button.gameObject().AddComponent<UiBinding>();
  // Empties the whole binding, including anything added through Keep, so a subscription that
  // should survive has to be kept after this call. An empty onClick leaves the binding empty.
  binding->subscriptions.clear();
  if (onClick) binding->subscriptions.push_back(button.onClick.Subscribe(std::move(onClick)));
}

Text* LabelOf(Button& button) {
  // Looks at direct children only and stops at the first one with the name.
  for (Transform* c : button.transform().children())
    if (c->gameObject().name() == "Label") return c->gameObject().GetComponent<Text>();
  return nullptr;
}

void Keep(Component& widget, Subscription subscription) {
  auto* binding = widget.GetComponent<UiBinding>();
  if (!binding) binding = &widget.gameObject().AddComponent<UiBinding>();
  binding->subscriptions.push_back(std::move(subscription));
}

}  // namespace UiFactory

}  // namespace doz

namespace doz::UiFactory {

void SetLocalizedKey(Text& text, const std::string& key) {
  auto* loc = text.GetComponent<TextLocalization>();
  if (!loc) loc = &text.gameObject().AddComponent<TextLocalization>(key, false);
  // The key is set and the view updated before the text is copied, so the widget shows the new
  // key's text at once.
  loc->SetItemName(key);
  loc->UpdateView();
  text.SetText(loc->Text());
}

}  // namespace doz::UiFactory

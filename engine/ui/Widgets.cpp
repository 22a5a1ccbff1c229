/*
 * Holds the behaviour of the UI widgets: it sends a click to the topmost button, splits tagged
 * text into coloured and bold runs, keeps slider and input values within their limits, and prints
 * a widget tree as text. The slider and input setters first fit the new value, return if nothing
 * changed, then store it and raise the event, so listeners already see the new state. Hit testing
 * and the dump both take their rectangles from RectTransform.
 */
#include "engine/ui/Widgets.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace doz {

// ------------------------------------------------------------ canvas

namespace {
// Depth-first in sibling order: later means drawn later, on top.
void CollectButtons(GameObject& go, std::vector<Button*>& out) {
  // An inactive object hides its whole subtree from clicks.
  if (!go.activeInHierarchy()) return;
  for (auto* b : go.GetComponents<Button>()) out.push_back(b);
  for (Transform* c : go.transform().children()) CollectButtons(c->gameObject(), out);
}
}  // namespace

// Goes through the buttons from last drawn to first, so the topmost one under the point decides.
// If that one is not interactable the click ends there with false and does not fall through to a
// button beneath it.
bool Canvas::ClickAt(glm::vec2 point) {
  std::vector<Button*> buttons;
  CollectButtons(gameObject(), buttons);
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    auto* rt = (*it)->GetComponent<RectTransform>();
    if (!rt || !rt->rect().Contains(point)) continue;
    return (*it)->Click();
  }
  return false;
}

// ------------------------------------------------------------ image

void Image::SetFillAmount(float f) { _fillAmount = std::clamp(f, 0.0f, 1.0f); }

// ------------------------------------------------------------ text

namespace {

// Reads 6 digits as RGB or 8 as RGBA, in either letter case; out is untouched on failure.
bool ParseHexColor(std::string_view hex, Color& out) {
  if (hex.size() != 6 && hex.size() != 8) return false;
  uint32_t v = 0;
  for (char c : hex) {
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (d < 0) return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  // Six digits get a full alpha byte, so FF8000 becomes FF8000FF and the shifts below serve both
  // lengths.
  if (hex.size() == 6) v = (v << 8) | 0xFF;
  out = Color((v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF) / 255.0f;
  return true;
}

bool ParseColor(std::string_view s, Color& out) {
  // Quotes around the value are optional: color="red" and color=red mean the same. Names must
  // match in lower case.
  if (!s.empty() && s.front() == '"' && s.back() == '"' && s.size() >= 2) s = s.substr(1, s.size() - 2);
  if (!s.empty() && s[0] == '#') return ParseHexColor(s.substr(1), out);
  static const std::pair<const char*, Color> kNames[] = {
      {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},   {"blue", {0, 0, 1, 1}},
      {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},      {"yellow", {1, 1, 0, 1}},
      {"cyan", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}},    {"grey", {0.5f, 0.5f, 0.5f, 1}},
      {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"orange", {1, 0.65f, 0, 1}}, {"lime", {0, 1, 0, 1}}};
  for (auto& [name, c] : kNames)
    if (s == name) {
      out = c;
      return true;
    }
  return false;
}

}  // namespace

// Scans once, collecting plain characters in current and closing a run when a tag changes the
// style. Colours form a stack with base at the bottom, so /color returns to the enclosing colour;
// bold is a depth, so nested b tags need as many closings. Tags still open at the end simply last
// to the end of the text.
std::vector<TextRun> Text::ParseRichText(const std::string& text, Color base) {
  std::vector<TextRun> runs;
  std::vector<Color> colors{base};
  int bold = 0;
  std::string current;
  // Joins text to the last run when the style is equal, so "a<b></b>c" gives the single run "ac".
  auto flush = [&] {
    if (current.empty()) return;
    if (!runs.empty() && runs.back().color == colors.back() && runs.back().bold == (bold > 0))
      runs.back().text += current;
    else
      runs.push_back({current, colors.back(), bold > 0});
    current.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      size_t close = text.find('>', i);
      if (close != std::string::npos) {
        std::string_view tag(text.data() + i + 1, close - i - 1);
        Color c;
        bool known = true;
        if (tag == "b") {
          // The flush has to come before the style changes, because it stamps the collected text
          // with the current style.
          flush();
          ++bold;
        } else if (tag == "/b" && bold > 0) {
          flush();
          --bold;
        } else if (tag.substr(0, 6) == "color=" && ParseColor(tag.substr(6), c)) {
          flush();
          colors.push_back(c);
        } else if (tag == "/color" && colors.size() > 1) {
          flush();
          colors.pop_back();
        } else {
          // An unknown tag, or a closing one with nothing open, stays visible as text. Only its
          // '<' is taken here and scanning resumes right after it, so in "<<b>x" the first '<' is
          // text and the b tag still works.
          known = false;
        }
        if (known) {
          i = close + 1;
          continue;
        }
      }
    }
    current += text[i++];
  }
  flush();
  return runs;
}

std::vector<TextRun> Text::Runs() const {
  if (!_richText) return {{_text, color(), false}};
  return ParseRichText(_text, color());
}

// The text without its recognised tags; with rich text off, tags are ordinary characters and stay.
std::string Text::PlainText() const {
  std::string out;
  for (auto& r : Runs()) out += r.text;
  return out;
}

// ------------------------------------------------------------ selectables

bool Button::Click() {
  if (!IsInteractable()) return false;
  onClick.Raise();
  return true;
}

// A max below min is raised to min. The value is then fitted again, which raises onValueChanged if
// it had to move.
void Slider::SetRange(float min, float max) {
  _min = min;
  _max = std::max(min, max);
  SetValue(_value);
}

void Slider::SetWholeNumbers(bool w) {
  _wholeNumbers = w;
  SetValue(_value);
}

float Slider::Fit(float v) const {
  // NaN would pass through the clamp and never compare equal, so the current value is kept
  // instead.
  if (std::isnan(v)) return _value;
  v = std::clamp(v, _min, _max);
  return _wholeNumbers ? std::round(v) : v;
}

void Slider::SetValue(float v) {
  v = Fit(v);
  // Stops repeated events, and also ends the loop when a listener sets the same value again.
  if (v == _value) return;
  _value = v;
  onValueChanged.Raise(v);
}

void Slider::SetValueWithoutNotify(float v) { _value = Fit(v); }

// A value of 5 in 0..20 gives 0.25; an empty range gives 0 instead of dividing by zero.
float Slider::normalizedValue() const { return _max > _min ? (_value - _min) / (_max - _min) : 0.0f; }

namespace {
// Limits UTF-8 characters, not bytes: continuation bytes (10xxxxxx) are not counted, and the cut
// falls just before the first byte of the character over the limit, so none is split. A limit of 0
// or less means no limit.
std::string CutToChars(std::string s, int limit) {
  if (limit <= 0) return s;
  int chars = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && ++chars > limit) return s.substr(0, i);
  return s;
}
}  // namespace

void InputField::SetText(std::string t) {
  t = CutToChars(std::move(t), _characterLimit);
  if (t == _text) return;
  _text = std::move(t);
  onValueChanged.Raise(_text);
}

// Appends as a user would, so a field that is not interactable ignores it, while SetText works
// regardless. Characters over the limit are dropped.
void InputField::Type(const std::string& chars) {
  if (!IsInteractable()) return;
  SetText(_text + chars);
}

// ------------------------------------------------------------ dump

namespace UiDump {

// Clamps each channel to 0..1 and rounds to the nearest byte, so (1, 0.5, 0, 1) prints as
// #FF8000FF.
std::string ColorHex(Color c) {
  auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return fmt::format("#{:02X}{:02X}{:02X}{:02X}", b(c.r), b(c.g), b(c.b), b(c.a));
}

namespace {
// Writes one line per object, indented two spaces per level, then its children in order. An
// inactive object gets a short line and its children are left out.
void DumpInto(const GameObject& go, int depth, std::string& out) {
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += go.name();
  if (!go.activeSelf()) {
    out += " (inactive)\n";
    return;
  }
  if (auto* rt = go.GetComponent<RectTransform>()) {
    UiRect r = rt->rect();
    out += fmt::format(" rect=({:.0f},{:.0f} {:.0f}x{:.0f})", r.min.x, r.min.y, r.size().x, r.size().y);
  }
  for (auto& c : go.components()) {
    // Disabled components are left out, so the dump lists only those switched on.
    if (!c->enabled()) continue;
    if (auto* img = dynamic_cast<Image*>(c.get())) {
      out += fmt::format(" Image(color={}", ColorHex(img->color()));
      if (img->type() == Image::Type::Filled) out += fmt::format(" fill={:.2f}", img->fillAmount());
      if (!img->sprite().empty()) out += " sprite=" + img->sprite();
      out += ")";
    } else if (auto* t = dynamic_cast<Text*>(c.get())) {
      out += fmt::format(" Text(\"{}\"", t->PlainText());
      // Lists just the runs that differ from the widget's own style; plain text adds nothing after
      // the quoted string.
      for (auto& run : t->Runs())
        if (run.bold || run.color != t->color())
          out += fmt::format(" [{}{}{}]", run.text, run.bold ? " bold" : "",
                             run.color != t->color() ? " " + ColorHex(run.color) : "");
      out += ")";
    } else if (auto* b = dynamic_cast<Button*>(c.get())) {
      out += b->interactable() ? " Button" : " Button(disabled)";
    } else if (auto* s = dynamic_cast<Slider*>(c.get())) {
      out += fmt::format(" Slider({:g} in {:g}..{:g})", s->value(), s->minValue(), s->maxValue());
    } else if (auto* f = dynamic_cast<InputField*>(c.get())) {
      out += fmt::format(" InputField(\"{}\")", f->text());
    } else if (dynamic_cast<Canvas*>(c.get())) {
      out += " Canvas";
    }
  }
  out += "\n";
  for (Transform* child : go.transform().children()) DumpInto(child->gameObject(), depth + 1, out);
}
}  // namespace

std::string Dump(const GameObject& root) {
  std::string out;
  DumpInto(root, 0, out);
  return out;
}

}  // namespace UiDump

}  // namespace doz

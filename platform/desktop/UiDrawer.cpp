/*
 * Paints the widget trees of root canvases into ImGui's background draw list and, in separate
 * walks, finds the widget under a pixel or with a given name. These walks build their Mapping from
 * parent to child in the same way, so a press lands where the widget was drawn. PointerDown
 * remembers the dragged slider or the focused field; the move, release and typing calls then work
 * on what it remembered. LoadFonts has to run before text is drawn, as it sets the fonts DrawText
 * measures with.
 */
#include "platform/desktop/UiDrawer.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/App.h"
#include "engine/ui/RectTransform.h"
#include "platform/desktop/FrameBuilder.h"
#include "platform/desktop/TextShaper.h"

namespace doz::desktop {

// Canvas units (y up) to window pixels (y down), with the scales of the
// objects on the way down applied about their pivots.
struct UiDrawer::Mapping {
  glm::vec2 base{0};  // pixel of canvas (0, 0)
  glm::vec2 k{1};     // pixels per canvas unit
  // The accumulated scale in canvas units: p -> origin + (p - origin) * scale, composed.
  glm::vec2 scale{1}, offset{0};

  glm::vec2 ToCanvas(glm::vec2 p) const { return p * scale + offset; }
  // For a 1920 by 1080 canvas in a 960 by 540 window, k is 0.5 and base is (0, 540), so an
  // unscaled (100, 200) lands on pixel (50, 440).
  glm::vec2 ToPixel(glm::vec2 canvas) const {
    glm::vec2 c = ToCanvas(canvas);
    return {base.x + c.x * k.x, base.y - c.y * k.y};
  }
  // Pixel rect (min top-left, max bottom-right) of a canvas rect.
  void Rect(const UiRect& r, glm::vec2& min, glm::vec2& max) const {
    // The y flip turns the canvas rect's lower corner into the larger pixel y, so the corners have
    // to be sorted again per axis.
    glm::vec2 a = ToPixel(r.min), b = ToPixel(r.max);
    min = glm::min(a, b);
    max = glm::max(a, b);
  }
  // Gives the mapping for an object and its subtree. Without a RectTransform there is no pivot to
  // scale about, so the object's scale is left out and the parent's mapping is passed on.
  Mapping Child(const GameObject& go) const {
    Mapping m = *this;
    glm::vec3 s = go.transform().localScale();
    if (s.x == 1 && s.y == 1) return m;
    auto* rt = go.GetComponent<RectTransform>();
    if (!rt) return m;
    UiRect r = rt->rect();
    glm::vec2 pivot = r.min + r.size() * rt->pivot();
    // p' = pivot + (p - pivot) * s, then the parent's mapping.
    glm::vec2 sc(s.x, s.y);
    m.scale = scale * sc;
    // Uses the parent's scale and offset, not those of m. With an unscaled parent, pivot 100 and
    // scale 2 the offset is -100: the pivot stays at 100 and 110 moves to 120.
    m.offset = ToCanvas(pivot - pivot * sc);
    return m;
  }
};

// The result of a FindHit walk. Kind tells which one of the three references is set; the rect is
// in pixels and is kept for slider drags.
struct UiDrawer::Hit {
  enum Kind { None, Button, Slider, Field } kind = None;
  Ref<doz::Button> button;
  Ref<doz::Slider> slider;
  Ref<InputField> field;
  glm::vec2 min{0}, max{0};
};

namespace {

// Channels are clamped before scaling, so values outside 0 to 1 cannot spill into a neighbouring
// byte; 0.5 becomes 128.
ImU32 ToImColor(Color c, float alpha = 1) {
  auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a * alpha));
}

// Canvas (0, 0) is the window's bottom left corner, hence the base at full height. The size is
// held to at least 1 so that an unsized canvas does not divide by zero.
UiDrawer::Mapping ScreenMapping(const Canvas& c, int width, int height) {
  UiDrawer::Mapping m;
  glm::vec2 size = glm::max(c.size(), glm::vec2(1));
  m.base = {0, static_cast<float>(height)};
  m.k = {static_cast<float>(width) / size.x, static_cast<float>(height) / size.y};
  return m;
}

// Only the searched string is lowered, so the words have to be given in lower case.
bool HasContains(const std::string& s, std::initializer_list<const char*> words) {
  std::string lower = s;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
  for (const char* w : words)
    if (lower.find(w) != std::string::npos) return true;
  return false;
}

// Depths in metres between which a world canvas changes size with distance.
constexpr float kPlateNear = 3.0f, kPlateFar = 14.0f;

// A nested canvas is reached through its root's tree; treating it as a root too would draw it
// twice.
bool IsRootCanvas(const Canvas& c) {
  for (Transform* p = c.transform().parent(); p; p = p->parent())
    if (p->gameObject().GetComponent<Canvas>()) return false;
  return true;
}

}  // namespace

UiDrawer::UiDrawer(App& app) : _app(app) {}

// An empty or missing path leaves its font unset for the fallbacks below. The range table is pairs
// of first and last code points ended by 0, and is static because ImGui keeps the pointer, not a
// copy.
void UiDrawer::LoadFonts(const std::string& regular, const std::string& bold) {
  ImGuiIO& io = ImGui::GetIO();
  // The eight languages' scripts: Latin with its accents, Cyrillic, Arabic
  // with the joined forms the shaper gives, and the punctuation, arrows and
  // signs the texts use.
  static const ImWchar kRanges[] = {0x0020, 0x024F, 0x0300, 0x036F, 0x0400, 0x052F, 0x0600, 0x06FF,
                                    0x1E00, 0x1EFF, 0x2000, 0x206F, 0x20A0, 0x20CF, 0x2100, 0x22FF,
                                    0x2500, 0x25FF, 0xFB50, 0xFDFF, 0xFE70, 0xFEFF, 0};
  std::error_code ec;
  if (!regular.empty() && std::filesystem::exists(regular, ec))
    _font = io.Fonts->AddFontFromFileTTF(regular.c_str(), 36.0f, nullptr, kRanges);
  if (!bold.empty() && std::filesystem::exists(bold, ec))
    _bold = io.Fonts->AddFontFromFileTTF(bold.c_str(), 36.0f, nullptr, kRanges);
  if (!_font) _font = io.Fonts->AddFontDefault();
  // DrawText recognises a missing bold face by the two pointers being equal.
  if (!_bold) _bold = _font;
}

std::vector<Canvas*> UiDrawer::ScreenCanvases() const {
  std::vector<Canvas*> out;
  for (Canvas* c : _app.FindObjectsOfType<Canvas>())
    if (c->enabled() && c->renderMode() == Canvas::RenderMode::ScreenSpaceOverlay && IsRootCanvas(*c)) out.push_back(c);
  // Lowest order first: drawing goes forwards and the pointer searches go backwards, so the canvas
  // drawn last is asked first. The stable sort keeps canvases of equal order in the order they
  // were found.
  std::stable_sort(out.begin(), out.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
  return out;
}

// Keeps each canvas's height and derives its width: 1080 units in a 1280 by 800 window give 1728.
// A window without area is skipped, since it has no aspect.
void UiDrawer::FitCanvases(int width, int height) {
  if (width <= 0 || height <= 0) return;
  float aspect = static_cast<float>(width) / static_cast<float>(height);
  for (Canvas* c : ScreenCanvases()) {
    float h = c->size().y > 0 ? c->size().y : 1080.0f;
    glm::vec2 want(std::round(h * aspect), h);
    // The rounded width comes out the same for the same window, so SetSize runs only when the
    // shape has changed.
    if (c->size() != want) c->SetSize(want);
  }
}

// ------------------------------------------------------------ drawing

void UiDrawer::Draw(int width, int height, const ViewSetup& view) {
  ++_frame;
  ImDrawList& dl = *ImGui::GetBackgroundDrawList();
  // World-space canvases first, under the screen's panels.
  glm::mat4 viewProj = view.projection * view.view;
  for (Canvas* c : _app.FindObjectsOfType<Canvas>()) {
    if (!c->enabled() || c->renderMode() != Canvas::RenderMode::WorldSpace || !IsRootCanvas(*c)) continue;
    glm::vec3 at = c->transform().position();
    glm::vec4 clip = viewProj * glm::vec4(at, 1);
    // At or behind a perspective camera w is near zero or negative, and the division below would
    // blow up or mirror the position.
    if (clip.w <= 0.05f) continue;
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // Only the canvas's position is tested, so the margin past 1 keeps a plate whose centre has
    // just left the screen but whose edge still shows.
    if (std::abs(ndc.x) > 1.2f || std::abs(ndc.y) > 1.2f) continue;
    float depth = glm::dot(at - view.position, view.forward);
    if (depth >= view.farPlane) continue;
    // Pixels per metre at that depth, times the canvas's own scale (units to
    // metres). A plate keeps a readable size: never larger than at 3 m (a
    // name beside the camera would fill the screen), never smaller than at 14 m.
    float perMetre =
        view.projection[1][1] * static_cast<float>(height) * 0.5f / std::clamp(depth, kPlateNear, kPlateFar);
    // With projection[1][1] at 1 and a height of 1000, a depth of 5 m gives 100 pixels per metre;
    // a canvas scale of 0.01 then makes one unit one pixel. The x scale serves both axes.
    float s = perMetre * c->transform().lossyScale().x;
    Mapping m;
    m.k = {s, s};
    glm::vec2 center = c->size() * 0.5f;
    glm::vec2 pixel((ndc.x * 0.5f + 0.5f) * static_cast<float>(width),
                    (0.5f - ndc.y * 0.5f) * static_cast<float>(height));
    // Puts the canvas's centre on the projected pixel. Half the height is added because the base
    // is the bottom left corner and pixel y grows downwards.
    m.base = {pixel.x - center.x * s, pixel.y + center.y * s};
    DrawTree(dl, c->gameObject(), m, 0, {}, {});
  }
  for (Canvas* c : ScreenCanvases()) DrawTree(dl, c->gameObject(), ScreenMapping(*c, width, height), 0, {}, {});
}

// Draws an object's components in their order and then its children, so children lie on top. The
// mapping and pixel rect found here are handed down, and an inactive object hides its whole
// subtree. The depth limit bounds the recursion.
void UiDrawer::DrawTree(ImDrawList& dl, const GameObject& go, const Mapping& parent, int depth, glm::vec2 parentMin,
                        glm::vec2 parentMax) {
  if (!go.activeInHierarchy() || depth > 64) return;
  Mapping m = parent.Child(go);
  auto* rt = go.GetComponent<RectTransform>();
  // An object without a rect of its own covers its parent's.
  glm::vec2 mn = parentMin, mx = parentMax;
  if (rt) {
    m.Rect(rt->rect(), mn, mx);
  } else if (auto* canvas = go.GetComponent<Canvas>()) {
    m.Rect({{0, 0}, canvas->size()}, mn, mx);
  }
  // Pixels per canvas unit with all scales applied; font sizes and line widths follow it.
  float pixelScale = m.k.y * m.scale.y;
  ImVec2 a(mn.x, mn.y), b(mx.x, mx.y);
  bool hovered = _pointer.x >= mn.x && _pointer.x <= mx.x && _pointer.y >= mn.y && _pointer.y <= mx.y;

  for (const auto& comp : go.components()) {
    if (!comp->enabled()) continue;
    if (auto* img = dynamic_cast<const Image*>(comp.get())) {
      Color c = img->color();
      if (c.a <= 0) continue;
      ImVec2 fa = a, fb = b;
      // A 200 by 20 bar at 0.25 keeps its left 50 pixels. A 40 by 40 icon at 0.25 keeps its bottom
      // 10.
      if (img->type() == Image::Type::Filled) {
        float f = img->fillAmount();
        // Bars fill from the left; square or tall images (cooldowns) from the bottom.
        if (mx.x - mn.x >= mx.y - mn.y)
          fb.x = a.x + (b.x - a.x) * f;
        else
          fa.y = b.y - (b.y - a.y) * f;
        if (f <= 0) continue;
      }
      // The name picks the shape, and the first matching word list wins, so the order of these
      // tests matters: "circle_arrow" becomes a disc, not a triangle.
      const std::string& sprite = img->sprite();
      float rounding = std::min(fb.x - fa.x, fb.y - fa.y) * 0.15f;
      if (sprite.empty()) {
        dl.AddRectFilled(fa, fb, ToImColor(c));
      } else if (HasContains(sprite, {"circle", "round", "dot", "ring"})) {
        ImVec2 ctr((a.x + b.x) / 2, (a.y + b.y) / 2);
        float r = std::min(b.x - a.x, b.y - a.y) / 2;
        // Rings share the disc's centre and radius but are drawn as an outline.
        if (HasContains(sprite, {"ring"}))
          dl.AddCircle(ctr, r * 0.9f, ToImColor(c), 32, std::max(1.0f, r * 0.15f));
        else
          dl.AddCircleFilled(ctr, r, ToImColor(c), 32);
      } else if (HasContains(sprite, {"triangle", "arrow", "play"})) {
        dl.AddTriangleFilled(ImVec2(a.x, a.y), ImVec2(b.x, (a.y + b.y) / 2), ImVec2(a.x, b.y), ToImColor(c));
      } else if (HasContains(sprite, {"speaker", "voice"})) {
        // A loudspeaker with two sound arcs: the talking player's sign.
        float w = b.x - a.x, h = b.y - a.y, cy = (a.y + b.y) / 2;
        ImU32 col = ToImColor(c);
        dl.AddRectFilled(ImVec2(a.x + w * 0.08f, cy - h * 0.14f), ImVec2(a.x + w * 0.3f, cy + h * 0.14f), col);
        dl.AddQuadFilled(ImVec2(a.x + w * 0.3f, cy - h * 0.14f), ImVec2(a.x + w * 0.55f, cy - h * 0.36f),
                         ImVec2(a.x + w * 0.55f, cy + h * 0.36f), ImVec2(a.x + w * 0.3f, cy + h * 0.14f), col);
        float thick = std::max(1.0f, w * 0.07f);
        // Angle 0 points right, so each arc opens evenly above and below the loudspeaker's axis.
        for (float r : {0.22f, 0.36f}) {
          dl.PathArcTo(ImVec2(a.x + w * 0.55f, cy), w * r, -0.9f, 0.9f, 12);
          dl.PathStroke(col, 0, thick);
        }
      } else if (HasContains(sprite, {"frame", "border", "outline"})) {
        dl.AddRect(fa, fb, ToImColor(c), rounding, 0, std::max(1.0f, pixelScale * 3));
      } else {
        // A named picture: a rounded plate with a rim, the game's generated icon look.
        dl.AddRectFilled(fa, fb, ToImColor(c), rounding);
        dl.AddRect(fa, fb, ToImColor(Color(c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a)), rounding, 0,
                   std::max(1.0f, pixelScale * 2));
      }
    } else if (auto* t = dynamic_cast<const Text*>(comp.get())) {
      DrawText(dl, *t, mn, mx, pixelScale, 1);
    } else if (auto* btn = dynamic_cast<const Button*>(comp.get())) {
      // A button has no face of its own: this is a tint over what is already drawn, dark when it
      // cannot be pressed and light under the pointer.
      if (!btn->IsInteractable())
        dl.AddRectFilled(a, b, IM_COL32(0, 0, 0, 90));
      else if (hovered)
        dl.AddRectFilled(a, b, IM_COL32(255, 255, 255, 40));
    } else if (auto* s = dynamic_cast<const Slider*>(comp.get())) {
      float h = b.y - a.y;
      float midY = (a.y + b.y) / 2, track = std::max(2.0f, h * 0.25f);
      // DragSlider does the reverse over the same rect: in one from 100 to 300, a value of 0.25
      // puts the knob at 150.
      float x = a.x + (b.x - a.x) * s->normalizedValue();
      dl.AddRectFilled(ImVec2(a.x, midY - track / 2), ImVec2(b.x, midY + track / 2), IM_COL32(60, 60, 60, 220), track);
      dl.AddRectFilled(ImVec2(a.x, midY - track / 2), ImVec2(x, midY + track / 2), IM_COL32(200, 170, 90, 255), track);
      dl.AddCircleFilled(ImVec2(x, midY), std::max(4.0f, h * 0.45f),
                         s->IsInteractable() ? IM_COL32(240, 240, 240, 255) : IM_COL32(140, 140, 140, 255), 20);
    } else if (auto* f = dynamic_cast<const InputField*>(comp.get())) {
      bool focused = _focus.Get() == f;
      dl.AddRect(a, b, focused ? IM_COL32(240, 200, 90, 255) : IM_COL32(160, 160, 160, 200), 3, 0,
                 std::max(1.0f, pixelScale * 2));
      ImFont* font = _font ? _font : ImGui::GetFont();
      // The text takes 60% of the field's height, counting at most 48 canvas units of it, so a
      // field of 100 pixels at scale 1 gets 28.8. It never goes below 8 pixels.
      float size = std::max(8.0f, std::min(b.y - a.y, 48 * pixelScale) * 0.6f);
      ImVec2 pos(a.x + size * 0.4f, (a.y + b.y) / 2 - size / 2);
      // Keeps long text and the caret inside the field; popped below, before the children are
      // drawn.
      dl.PushClipRect(a, b, true);
      std::string shown = TextShaper::VisualLine(f->text());
      // Dark letters on a light field, light ones on a dark field.
      const Image* back = go.GetComponent<Image>();
      Color bc = back ? back->color() : Color{0, 0, 0, 0};
      // Brightness weighs green most and blue least. A field with no image, or one at most half
      // opaque, counts as dark.
      bool light = bc.a > 0.5f && (0.3f * bc.r + 0.59f * bc.g + 0.11f * bc.b) > 0.6f;
      ImU32 ink = light ? IM_COL32(20, 20, 28, 255) : IM_COL32(240, 240, 240, 255);
      dl.AddText(font, size, pos, ink, shown.c_str());
      // The caret shows for 30 draws and hides for 30, so its pace follows the frame rate.
      if (focused && (_frame / 30) % 2 == 0) {
        float w = font->CalcTextSizeA(size, FLT_MAX, 0, shown.c_str()).x;
        dl.AddLine(ImVec2(pos.x + w + 2, pos.y), ImVec2(pos.x + w + 2, pos.y + size), ink, std::max(1.0f, size / 16));
      }
      dl.PopClipRect();
    }
  }
  // Pushed after the object's own components, so the mask clips only the children. The clip is
  // intersected with the one in force, so nested masks can only narrow it.
  bool masked = rt && go.GetComponent<RectMask>();
  if (masked) dl.PushClipRect(a, b, true);
  for (Transform* child : go.transform().children()) DrawTree(dl, child->gameObject(), m, depth + 1, mn, mx);
  if (masked) dl.PopClipRect();
}

// Works in three passes: break the runs into measured lines, reorder the lines with right-to-left
// script, then draw. Breaking comes first because VisualLine takes one finished line at a time.
void UiDrawer::DrawText(ImDrawList& dl, const Text& text, glm::vec2 mn, glm::vec2 mx, float pixelScale, float alpha) {
  if (text.text().empty()) return;
  float size = static_cast<float>(text.fontSize()) * pixelScale;
  if (size < 4) return;
  // Words of the runs laid out in lines that fit the rect's width, each line
  // centred, the block centred.
  struct Piece {
    std::string text;
    ImU32 color;
    bool bold;
    float width;
  };
  std::vector<std::vector<Piece>> lines(1);
  std::vector<float> widths(1, 0);
  float wrap = std::max(mx.x - mn.x, size);
  auto fontOf = [&](bool bold) { return bold ? _bold : _font; };
  auto measure = [&](const std::string& s, bool bold) {
    return fontOf(bold)->CalcTextSizeA(size, FLT_MAX, 0, s.data(), s.data() + s.size()).x;
  };
  for (const TextRun& run : text.Runs()) {
    ImU32 color = ToImColor(run.color, alpha);
    size_t i = 0;
    while (i < run.text.size()) {
      // A newline always opens a line, so blank lines keep their height in the block.
      if (run.text[i] == '\n') {
        lines.emplace_back();
        widths.push_back(0);
        ++i;
        continue;
      }
      // A word with the spaces after it.
      size_t j = i;
      while (j < run.text.size() && run.text[j] != ' ' && run.text[j] != '\n') ++j;
      while (j < run.text.size() && run.text[j] == ' ') ++j;
      // Never empty: the character at i is not a newline, so one of the two loops has moved j past
      // it and the outer loop advances.
      std::string word = run.text.substr(i, j - i);
      float w = measure(word, run.bold);
      // The first word of a line is placed even when it is wider than the rect, which avoids an
      // empty line before it. The half pixel absorbs rounding: at a wrap of 100, words of 60 and
      // 40.3 still share a line.
      if (widths.back() > 0 && widths.back() + w > wrap + 0.5f) {
        lines.emplace_back();
        widths.push_back(0);
      }
      lines.back().push_back({word, color, run.bold, w});
      widths.back() += w;
      i = j;
    }
  }
  // A line with right-to-left script is drawn as one piece in display order
  // (in its first piece's colour).
  for (size_t l = 0; l < lines.size(); ++l) {
    std::string all;
    // The pieces are joined first, so that ordering and letter joining see across changes of
    // colour or weight.
    for (const Piece& p : lines[l]) all += p.text;
    if (lines[l].empty() || !TextShaper::HasRightToLeft(all)) continue;
    Piece one = lines[l].front();
    one.text = TextShaper::VisualLine(all);
    // Joined letter forms can differ in width from the separate ones, so the old sum would centre
    // the line wrongly.
    one.width = measure(one.text, one.bold);
    lines[l] = {one};
    widths[l] = one.width;
  }
  float lineHeight = size * 1.15f;
  // Three lines at size 20 are 69 pixels tall, so in a rect centred on 100 the first starts at
  // 65.5.
  float y = (mn.y + mx.y) / 2 - lineHeight * static_cast<float>(lines.size()) / 2;
  for (size_t l = 0; l < lines.size(); ++l, y += lineHeight) {
    float x = (mn.x + mx.x) / 2 - widths[l] / 2;
    for (const Piece& p : lines[l]) {
      dl.AddText(fontOf(p.bold), size, ImVec2(x, y), p.color, p.text.c_str());
      // Without a bold face, bold is the text drawn twice.
      if (p.bold && _bold == _font) dl.AddText(_font, size, ImVec2(x + 1, y), p.color, p.text.c_str());
      x += p.width;
    }
  }
}

// ------------------------------------------------------------ pointer and typing

void UiDrawer::FindHit(const GameObject& go, const Mapping& parent, glm::vec2 pixel, Hit& hit) const {
  // The hit is written only on a match, so its kind stays None when nothing lies under the pixel.
  if (!go.activeInHierarchy()) return;
  Mapping m = parent.Child(go);
  if (auto* rt = go.GetComponent<RectTransform>()) {
    glm::vec2 mn, mx;
    m.Rect(rt->rect(), mn, mx);
    bool inside = pixel.x >= mn.x && pixel.x <= mx.x && pixel.y >= mn.y && pixel.y <= mx.y;
    // What a mask hides cannot be pressed either.
    if (!inside && go.GetComponent<RectMask>()) return;
    if (inside) {
      // Later in the tree is drawn later, so on top: the last match wins.
      for (const auto& comp : go.components()) {
        // A widget that is not interactable is passed over, which leaves an earlier match in
        // place.
        if (auto* b = dynamic_cast<Button*>(comp.get()); b && b->IsInteractable()) {
          hit = {Hit::Button, Ref<Button>(b), {}, {}, mn, mx};
        } else if (auto* s = dynamic_cast<Slider*>(comp.get()); s && s->IsInteractable()) {
          hit = {Hit::Slider, {}, Ref<Slider>(s), {}, mn, mx};
        } else if (auto* f = dynamic_cast<InputField*>(comp.get()); f && f->IsInteractable()) {
          hit = {Hit::Field, {}, {}, Ref<InputField>(f), mn, mx};
        }
      }
    }
  }
  // Children are searched even when the pixel is outside this rect, as they may reach beyond it;
  // only a mask stops the walk.
  for (Transform* child : go.transform().children()) FindHit(child->gameObject(), m, pixel, hit);
}

// Returns the first match in tree order, a parent before its children. A match needs its own
// RectTransform, as that gives the rect; min and max are left alone when nothing is found.
bool UiDrawer::FindNamed(const GameObject& go, const Mapping& parent, const std::string& name, glm::vec2& min,
                         glm::vec2& max) const {
  if (!go.activeInHierarchy()) return false;
  Mapping m = parent.Child(go);
  if (auto* rt = go.GetComponent<RectTransform>(); rt && go.name() == name) {
    m.Rect(rt->rect(), min, max);
    return true;
  }
  for (Transform* child : go.transform().children())
    if (FindNamed(child->gameObject(), m, name, min, max)) return true;
  return false;
}

bool UiDrawer::FindWidget(const std::string& name, int width, int height, glm::vec2& min, glm::vec2& max) const {
  auto canvases = ScreenCanvases();
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
    if (FindNamed((*it)->gameObject(), ScreenMapping(**it, width, height), name, min, max)) return true;
  return false;
}

// Within a canvas the last match wins, and the first canvas with a match ends the search. Only
// buttons, sliders and fields can match.
bool UiDrawer::PointerDown(glm::vec2 pixel, int width, int height) {
  _pointer = pixel;
  auto canvases = ScreenCanvases();
  // The top canvas first.
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    Hit hit;
    FindHit((*it)->gameObject(), ScreenMapping(**it, width, height), pixel, hit);
    if (hit.kind == Hit::None) continue;
    // Ends the edit before the button or slider acts, so whatever that sets off finds the field
    // finished.
    if (hit.kind != Hit::Field) ClearFocus();
    switch (hit.kind) {
      case Hit::Button: hit.button->Click(); break;
      case Hit::Slider:
        _drag = hit.slider;
        // Later moves are measured against the rect as it was at the press.
        _dragMin = hit.min;
        _dragMax = hit.max;
        DragSlider(*hit.slider, pixel);
        break;
      case Hit::Field:
        // Pressing the field that already has focus does not end its edit.
        if (_focus.Get() != hit.field.Get()) ClearFocus();
        _focus = hit.field;
        break;
      case Hit::None: break;
    }
    return true;
  }
  // A press that meets no widget also ends the edit, yet reports false so the caller can use it.
  ClearFocus();
  return false;
}

// The same search as PointerDown without its effects: a button on a higher canvas hides a field
// below it.
bool UiDrawer::FieldAt(glm::vec2 pixel, int width, int height) const {
  auto canvases = ScreenCanvases();
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    Hit hit;
    FindHit((*it)->gameObject(), ScreenMapping(**it, width, height), pixel, hit);
    if (hit.kind != Hit::None) return hit.kind == Hit::Field;
  }
  return false;
}

// In a rect from 100 to 300, pixel 250 gives 0.75, which is 7.5 on a slider from 0 to 10. Past
// either end the value stays at the limit.
void UiDrawer::DragSlider(Slider& s, glm::vec2 pixel) const {
  float w = _dragMax.x - _dragMin.x;
  if (w <= 0) return;
  float t = std::clamp((pixel.x - _dragMin.x) / w, 0.0f, 1.0f);
  s.SetValue(s.minValue() + t * (s.maxValue() - s.minValue()));
}

void UiDrawer::PointerMove(glm::vec2 pixel, int, int) {
  _pointer = pixel;
  if (Slider* s = _drag.Get(); s && s->IsInteractable()) DragSlider(*s, pixel);
}

void UiDrawer::PointerUp() { _drag = {}; }

bool UiDrawer::TypeText(const std::string& utf8) {
  InputField* f = _focus.Get();
  if (!f || !f->IsInteractable()) return false;
  f->Type(utf8);
  return true;
}

bool UiDrawer::Backspace() {
  InputField* f = _focus.Get();
  if (!f || !f->IsInteractable()) return false;
  std::string t = f->text();
  // The key still counts as taken, so the caller does not use it for something else.
  if (t.empty()) return true;
  // Back over one whole UTF-8 character.
  size_t cut = t.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
  // In "aé", bytes 61 C3 A9, the cut starts on A9, a continuation byte, and steps back to C3,
  // leaving "a".
  f->SetText(t.substr(0, cut));
  return true;
}

bool UiDrawer::SubmitField() {
  InputField* f = _focus.Get();
  if (!f) return false;
  // Cleared before EndEdit, so code run from there finds no focused field and cannot end the same
  // edit twice.
  _focus = {};
  f->EndEdit();
  return true;
}

void UiDrawer::ClearFocus() {
  if (InputField* f = _focus.Get()) {
    _focus = {};
    f->EndEdit();
  }
}

}  // namespace doz::desktop

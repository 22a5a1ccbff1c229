/*
 * Drives the UI widgets through a real App without drawing: layout, clicks, the text dump, rich
 * text parsing, and value changes of sliders and input fields. The fixture makes an 800 by 600
 * canvas, and tests hang widgets under it with Widget. Rectangles follow from the parent chain,
 * and both the clicks and the expected dump rely on them.
 */
#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "tests/support/TestClient.h"

namespace doz {
namespace {

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    root = &app.CreateGameObject("Canvas");
    root->AddComponent<Canvas>().SetSize({800, 600});
    root->AddComponent<RectTransform>();
  }
  // The anchor is a single point of the parent, so size is the widget's full size and pos is the
  // offset of its centre from that point.
  GameObject& Widget(const char* name, GameObject& parent, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos) {
    GameObject& go = app.CreateGameObject(name);
    go.transform().SetParent(&parent.transform(), false);
    auto& rt = go.AddComponent<RectTransform>();
    rt.SetAnchors(anchor);
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(pos);
    return go;
  }
  test::TestClient client{{.name = "ui"}};
  // Must stay below client, since members are initialized in declaration order and this reference
  // comes from it.
  App& app = client.app();
  GameObject* root;
};

TEST_F(UiTest, LayoutClicksAndDump) {
  GameObject& panel = Widget("Panel", *root, {0.5f, 0.5f}, {400, 300}, {0, 0});
  auto& img = panel.AddComponent<Image>();
  img.SetColor({1, 0, 0, 0.5f});
  img.SetType(Image::Type::Filled);
  // Above the range on purpose: the dump below shows the fill as 1.00.
  img.SetFillAmount(1.5f);
  GameObject& ok = Widget("Ok", panel, {0, 0}, {100, 40}, {60, 30});
  auto& button = ok.AddComponent<Button>();
  int clicks = 0;
  auto sub = button.onClick.Subscribe([&] { ++clicks; });
  GameObject& label = Widget("Label", ok, {0.5f, 0.5f}, {100, 40}, {0, 0});
  label.AddComponent<Text>().SetText("Score: <color=#FF0000><b>12</b></color>");

  UiRect r = ok.GetComponent<RectTransform>()->rect();
  // Panel is centred: 400 - 200 = 200 and 300 - 150 = 150. Ok's centre is (60, 30) from that
  // corner, at (260, 180), and half its size back gives (210, 160).
  EXPECT_EQ(r.min, glm::vec2(200 + 10, 150 + 10));
  EXPECT_EQ(r.size(), glm::vec2(100, 40));
  // The point is inside Ok and also inside Label, which covers the same rectangle; the click must
  // still reach the button. The next point is outside Panel.
  EXPECT_TRUE(root->GetComponent<Canvas>()->ClickAt({250, 180}));
  EXPECT_FALSE(root->GetComponent<Canvas>()->ClickAt({100, 100}));
  button.SetInteractable(false);
  EXPECT_FALSE(button.Click());
  EXPECT_EQ(clicks, 1);

  EXPECT_EQ(UiDump::Dump(*root),
            "Canvas rect=(0,0 800x600) Canvas\n"
            "  Panel rect=(200,150 400x300) Image(color=#FF000080 fill=1.00)\n"
            "    Ok rect=(210,160 100x40) Button(disabled)\n"
            "      Label rect=(210,160 100x40) Text(\"Score: 12\" [12 bold #FF0000FF])\n");
  // An inactive object keeps its own line but loses its rectangle, components and children.
  panel.SetActive(false);
  EXPECT_EQ(UiDump::Dump(*root), "Canvas rect=(0,0 800x600) Canvas\n  Panel (inactive)\n");
}

TEST(UiTextTest, RichTextRunsAndBrokenMarkup) {
  // A bad colour leaves its opening and closing tags as literal text in one run. A closing tag
  // with nothing open is literal too, while a trailing opening tag disappears without adding an
  // empty run.
  struct Case {
    const char* in;
    const char* plain;
    size_t runs;
  } cases[] = {
      {"plain", "plain", 1},
      {"<b>a</b>b", "ab", 2},
      {"<color=red>x</color><color=#00FF0080>y</color>", "xy", 2},
      {"a < b", "a < b", 1},
      {"<color=nope>x</color>", "<color=nope>x</color>", 1},
      {"</b>x<b>", "</b>x", 1},
  };
  for (auto& c : cases) {
    auto runs = Text::ParseRichText(c.in, {1, 1, 1, 1});
    std::string plain;
    for (auto& r : runs) plain += r.text;
    EXPECT_EQ(plain, c.plain) << c.in;
    EXPECT_EQ(runs.size(), c.runs) << c.in;
  }
}

TEST_F(UiTest, SliderAndInputField) {
  auto& slider = Widget("Volume", *root, {0, 0}, {10, 10}, {0, 0}).AddComponent<Slider>();
  std::vector<float> seen;
  auto sub = slider.onValueChanged.Subscribe([&](float v) { seen.push_back(v); });
  slider.SetValue(0.25f);
  slider.SetValue(0.25f);
  slider.SetValue(7);
  slider.SetValueWithoutNotify(0.5f);
  // Four calls give two events: the repeated 0.25 is no change, 7 is clamped to 1, and
  // SetValueWithoutNotify changes the value silently.
  EXPECT_EQ(seen, (std::vector<float>{0.25f, 1.0f}));
  EXPECT_FLOAT_EQ(slider.value(), 0.5f);

  auto& field = Widget("Key", *root, {0, 0}, {10, 10}, {0, 0}).AddComponent<InputField>();
  field.SetCharacterLimit(8);
  field.Type("ABCDÉFGHIJ");
  // The limit counts characters, not bytes: the accented letter takes two bytes in UTF-8, so these
  // 8 characters fill 9. Text beyond the limit is cut off rather than the whole input refused.
  EXPECT_EQ(field.text(), "ABCDÉFGH");
  field.SetInteractable(false);
  field.Type("Z");
  EXPECT_EQ(field.text(), "ABCDÉFGH");
}

}  // namespace
}  // namespace doz

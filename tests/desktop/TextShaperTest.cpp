// Right-to-left lines as the drawer places them: Arabic joined and reversed,
// everything else as it was.
#include <gtest/gtest.h>

#include <vector>

#include "platform/desktop/TextShaper.h"

namespace doz::desktop {
namespace {

std::vector<uint32_t> CodePoints(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    uint32_t v = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(v);
    i += static_cast<size_t>(len);
  }
  return out;
}

TEST(TextShaper, LeftToRightTextIsUnchanged) {
  for (const char* text : {"", "Quick play", "Быстрая игра", "Réapparaître", "F1 (x)"}) {
    EXPECT_FALSE(TextShaper::HasRightToLeft(text)) << text;
    EXPECT_EQ(TextShaper::VisualLine(text), text);
  }
}

TEST(TextShaper, ArabicIsJoinedAndDrawnRightToLeft) {
  // "العربية": alef, lam, ain, reh, beh, yeh, teh marbuta.
  std::string arabic = "\u0627\u0644\u0639\u0631\u0628\u064A\u0629";
  ASSERT_TRUE(TextShaper::HasRightToLeft(arabic));
  std::vector<uint32_t> shown = CodePoints(TextShaper::VisualLine(arabic));
  ASSERT_EQ(shown.size(), 7u);
  // Every letter in its presentation form, which the UI atlas carries.
  for (uint32_t c : shown) EXPECT_TRUE(c >= 0xFE70 && c <= 0xFEFF) << std::hex << c;
  // The last letter comes first from the left: teh marbuta in its final form;
  // the first letter last: alef in its isolated form.
  EXPECT_EQ(shown.front(), 0xFE94u);
  EXPECT_EQ(shown.back(), 0xFE8Du);
  // A joined middle letter: ain between lam and reh takes its medial form.
  EXPECT_EQ(shown[4], 0xFECCu);
}

TEST(TextShaper, NumbersAndLatinKeepTheirOrderInsideArabic) {
  // "F1 للإغلاق" style: a Latin key name inside an Arabic sentence.
  std::vector<uint32_t> shown = CodePoints(TextShaper::VisualLine("\u0627\u0636\u063A\u0637 F1"));
  // The base direction is right to left: "F1" stands at the left end, in its own order.
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[0], static_cast<uint32_t>('F'));
  EXPECT_EQ(shown[1], static_cast<uint32_t>('1'));
}

}  // namespace
}  // namespace doz::desktop

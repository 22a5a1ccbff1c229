/*
 * Checks the random keys, the slicing and joining of byte arrays, and the clipboard of the session
 * helpers. Keys are drawn through an App passed as an argument, slicing and joining take no App,
 * and the clipboard calls find their client through the current one.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/App.h"
#include "session/MyUtility.h"
#include "tests/support/TestClient.h"

namespace doz {
namespace {

TEST(MyUtility, RandomStringsUseFiftyLettersAndNeverZ) {
  App app(AppConfig{.name = "util", .seed = 3});
  std::set<char> seen;
  for (int i = 0; i < 400; ++i) {
    std::string key = MyUtility::GetRandomString(app, 8);
    ASSERT_EQ(key.size(), 8u);
    for (char c : key) {
      ASSERT_TRUE((c >= 'a' && c <= 'y') || (c >= 'A' && c <= 'Y')) << key;
      seen.insert(c);
    }
  }
  // 400 keys of 8 letters give 3200 draws, so a letter that never turns up points to a gap in the
  // alphabet.
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_EQ(MyUtility::GetRandomString(app, 0), "");
}

TEST(MyUtility, SplitFollowsTheSlicingRule) {
  MyUtility::Bytes src{1, 2, 3, 4, 5};
  using B = MyUtility::Bytes;
  EXPECT_EQ(MyUtility::SplitByteArray(src, {2, 3}), (std::vector<B>{{1, 2}, {3, 4, 5}}));
  EXPECT_EQ(MyUtility::SplitByteArray(src, {5}), (std::vector<B>{src}));
  // Past the end, zero or negative lengths, and an empty source give empty pieces; offsets still advance.
  EXPECT_EQ(MyUtility::SplitByteArray(src, {4, 2, 1}), (std::vector<B>{{1, 2, 3, 4}, {}, {}}));
  // The offsets run 0, 0, -1: a zero length stays put, a negative one steps back, and a negative
  // start gives an empty piece.
  EXPECT_EQ(MyUtility::SplitByteArray(src, {0, -1, 2}), (std::vector<B>{{}, {}, {}}));
  EXPECT_EQ(MyUtility::SplitByteArray(B{}, {1}), (std::vector<B>{{}}));
  EXPECT_EQ(MyUtility::Slice(src, -1, 2), B{});
  EXPECT_EQ(MyUtility::JoinByteArrays({{1}, {}, {2, 3}}), (B{1, 2, 3}));
}

TEST(MyUtility, ClipboardIsTheDevicesOfTheCurrentClient) {
  test::TestClient client({.name = "clip"});
  App& app = client.app();
  MyUtility::CopyToClipboard("ABCDEFGH");
  EXPECT_EQ(app.Device().clipboard, "ABCDEFGH");
  EXPECT_EQ(MyUtility::GetClipboard(), "ABCDEFGH");
}

}  // namespace
}  // namespace doz

// Batch frames: what goes in comes out in order, and a damaged frame hands
// over what came before the fault and names the fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rooms/Batch.h"

namespace rooms {
namespace {

// Unpacks a frame into copies of its messages, since the spans handed over are views of bytes. A
// nonzero stopAfter refuses the rest once that many are taken; error becomes empty on success.
std::vector<Bytes> Split(const Bytes& frame, size_t maxMessage, std::string* error = nullptr, size_t stopAfter = 0) {
  std::vector<Bytes> out;
  auto left = ForEachInBatch(frame, maxMessage, [&](std::span<const uint8_t> m) {
    out.emplace_back(m.begin(), m.end());
    return stopAfter == 0 || out.size() < stopAfter;
  });
  if (error) *error = left ? "" : left.Error();
  return out;
}

TEST(Batch, MessagesOfEverySizeComeOutInOrder) {
  // Lengths take 7 bits per byte, so 127 is the longest that fits one byte, 128 needs two and
  // 20000 three.
  std::vector<Bytes> in = {Bytes{13}, Bytes(127, 1), Bytes(128, 2), Bytes(20000, 3), Bytes{70, 1, 2}};
  Bytes frame;
  for (auto& m : in) AppendToBatch(frame, m);
  ASSERT_TRUE(IsBatch(frame));
  std::string error;
  EXPECT_EQ(Split(frame, 1 << 20, &error), in);
  EXPECT_EQ(error, "");
}

TEST(Batch, ARefusedRestIsCountedWithoutBeingHandedOver) {
  Bytes frame;
  for (int i = 0; i < 10; ++i) AppendToBatch(frame, Bytes{13, static_cast<uint8_t>(i)});
  size_t handed = 0;
  // The third call returns false, yet that message counts as handed over, so 10 - 3 = 7 are left.
  auto left = ForEachInBatch(frame, 1024, [&](std::span<const uint8_t>) { return ++handed < 3; });
  ASSERT_TRUE(left);
  EXPECT_EQ(handed, 3u);
  EXPECT_EQ(*left, 7u);
}

TEST(Batch, DamagedFramesHandOverWhatCameBeforeTheFault) {
  Bytes good;
  AppendToBatch(good, Bytes{13, 1});
  struct Case {
    const char* what;
    Bytes tail;
    const char* error;
  };
  const Case cases[] = {
      {"a length past the end", {5, 1, 2}, "5 bytes, 2 left"},
      {"an empty message", {0}, "is empty"},
      {"an unfinished length", {0x80}, "bad length"},
      {"a length over 32 bits", {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, "bad length"},
      {"a message over the bound", {0x81, 0x08}, "over the bound of 1000"},
  };
  // Each bad tail follows one good message, which must still come out. The bytes 0x81 0x08 mean 1
  // + 8 * 128 = 1025, just over the bound of 1000, and the five-byte length carries 35 one bits.
  for (const Case& c : cases) {
    Bytes frame = good;
    frame.insert(frame.end(), c.tail.begin(), c.tail.end());
    std::string error;
    auto out = Split(frame, 1000, &error);
    EXPECT_EQ(out.size(), 1u) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
  std::string error;
  // A bare message without the batch marker is refused before anything is handed over.
  EXPECT_TRUE(Split(Bytes{13, 1}, 1000, &error).empty());
  EXPECT_EQ(error, "not a batch frame");
}

}  // namespace
}  // namespace rooms

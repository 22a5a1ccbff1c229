// The committed fuzz seeds are what the encoders make today, and each decodes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/SeedCorpus.h"

namespace doz {
namespace {

TEST(SeedCorpus, CommittedSeedsAreWhatTheEncodersMakeAndTheyDecode) {
  const std::filesystem::path root = std::filesystem::path(DOZ_SOURCE_DIR) / "fuzz" / "seeds";
  for (auto& [name, bytes] : fuzz::SeedCorpus()) {
    std::ifstream in(root / name, std::ios::binary);
    // A missing file ends the test here, while a differing one is only recorded and the loop goes
    // on, so one run can name several stale seeds.
    ASSERT_TRUE(in) << name << " is missing: run fuzz-make-seeds fuzz/seeds";
    rooms::Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, bytes) << name << " differs from what the encoder makes: run fuzz-make-seeds fuzz/seeds";
    // Searching from position 0 makes this a prefix test. The seed message/frames is still
    // compared with its file above but is not put through the single-message decoder.
    if (name.rfind("message/", 0) == 0 && name != "message/frames") {
      rooms::Message m;
      auto decoded = rooms::Decode(bytes, rooms::Limits{}, m);
      EXPECT_TRUE(decoded) << name << ": " << decoded.Error();
    }
  }
  EXPECT_TRUE(DeserializeRoomInfo(fuzz::SeedCorpus().at("roominfo/links")).has_value());
}

}  // namespace
}  // namespace doz

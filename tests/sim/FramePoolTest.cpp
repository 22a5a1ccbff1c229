#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "apps/sim/FramePool.h"

namespace doz::sim {
namespace {

// Every item of every frame runs exactly once and is done when Run returns,
// however many threads share the frames and however the number of items
// changes from one frame to the next (clients leave and join).
TEST(FramePool, EachFrameRunsEveryItemOnceAndEndsWithItsLastOne) {
  for (int threads : {1, 2, 3, 6}) {
    SCOPED_TRACE(threads);
    FramePool pool(threads);
    EXPECT_EQ(pool.Threads(), threads);
    std::vector<std::atomic<int>> runs(8);
    for (int frame = 0; frame < 3000; ++frame) {
      size_t n = 1 + static_cast<size_t>(frame * 7 % 8);
      for (auto& r : runs) r = 0;
      pool.Run(n, [&](size_t i) { runs[i].fetch_add(1); });
      for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), i < n ? 1 : 0) << "frame " << frame;
    }
  }
}

}  // namespace
}  // namespace doz::sim

#include "platform/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

// A part that throws (out of memory, say) comes back to the caller as a
// throw once every other part has ended, on a thread of its own or not; it
// never ends the process with the other threads still running.
TEST(RunParts, AThrowingPartComesBackAfterEveryOtherPartHasRun) {
  constexpr int kParts = 4;
  for (const bool threaded : {true, false}) {
    for (const int throwing : {0, 2}) {
      SCOPED_TRACE(testing::Message() << "threaded " << threaded << ", part " << throwing << " throws");
      std::vector<std::atomic<bool>> ran(kParts);
      const auto part = [&](int i) {
        if (i == throwing) throw std::runtime_error("part " + std::to_string(i));
        ran[size_t(i)] = true;
      };
      EXPECT_THROW(platform::RunParts(kParts, part, threaded), std::runtime_error);
      for (int i = 0; i < kParts; ++i) {
        if (i != throwing) {
          EXPECT_TRUE(ran[size_t(i)]) << "part " << i;
        }
      }
    }
  }
}

}  // namespace

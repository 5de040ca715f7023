#include "platform/retry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace archset {
namespace {

// Replaces the write call for one test and puts the real one back after.
class FakeWrites : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = writeCallForTesting(); }
  void TearDown() override { writeCallForTesting() = saved_; }

  // Each entry is what one call does: n > 0 takes n bytes, -1 fails with the
  // errno in the pair.
  void script(std::vector<std::pair<ssize_t, int>> steps) {
    steps_ = std::move(steps);
    writeCallForTesting() = [this](int, const void* data, size_t size) -> ssize_t {
      if (next_ >= steps_.size()) return -1;
      auto [n, err] = steps_[next_++];
      if (n < 0) {
        errno = err;
        return -1;
      }
      std::size_t taken = std::min(static_cast<std::size_t>(n), size);
      out_.append(static_cast<const char*>(data), taken);
      return static_cast<ssize_t>(taken);
    };
  }

  std::string out_;
  std::size_t next_ = 0;

 private:
  WriteCall saved_;
  std::vector<std::pair<ssize_t, int>> steps_;
};

TEST_F(FakeWrites, InterruptionsAndPartialWritesAreContinued) {
  script({{-1, EINTR}, {3, 0}, {-1, EINTR}, {-1, EINTR}, {100, 0}});
  std::size_t written = 0;
  EXPECT_TRUE(writeAll(1, "abcdefgh", &written));
  EXPECT_EQ(out_, "abcdefgh");
  EXPECT_EQ(written, 8u);
}

TEST_F(FakeWrites, AnErrorStopsAndKeepsItsErrno) {
  script({{2, 0}, {-1, EIO}});
  std::size_t written = 0;
  EXPECT_FALSE(writeAll(1, "abcdef", &written));
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(written, 2u);
}

TEST_F(FakeWrites, AWriteThatTakesNothingIsADiskFull) {
  script({{4, 0}, {0, 0}});
  std::size_t written = 0;
  EXPECT_FALSE(writeAll(1, "abcdef", &written));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(written, 4u);
}

}  // namespace
}  // namespace archset

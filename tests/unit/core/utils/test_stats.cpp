// CPU time, the statistics report and the data-segment limit.
#include "core/utils/utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace {

// Puts real work, a real report and a real limit through the utilities and compares what comes
// back. The clock test spins until the reading has moved, the report test looks for the labels in
// their order, and the limit test changes the limit in a child process, so that the test process
// keeps its own.
TEST(Stats, CpuTimeAdvancesWithWork)
{
  const long t0 = util_cpu_time();
  EXPECT_GE(t0, 0);
  // volatile keeps the compiler from dropping a sum that nothing reads.
  volatile unsigned long x = 0;
  long t1 = t0;
  for (unsigned long i = 0; t1 - t0 < 20; i++) {  // until 20 ms of user time
    x = x + i * i;
    // Reading the clock once per million rounds leaves the time to the arithmetic.
    if (i % 1000000 == 0) t1 = util_cpu_time();
  }
  EXPECT_GE(t1, t0 + 20);
}

TEST(Stats, ReportLines)
{
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  util_print_cpu_stats(f);
  // buf and len are valid only once the stream is flushed or closed.
  std::fclose(f);
  const std::string out(buf, len);
  std::free(buf);
  const char *lines[] = {
      "Runtime Statistics\n------------------\nMachine name: ",
      "\nUser time   ",
      " seconds\nSystem time ",
      "Average resident text size       = ",
      "Average resident data+stack size = ",
      "Maximum resident size            = ",
      "Virtual text size                = ",
      "Virtual data size                = ",
      "    data size initialized        = ",
      "    data size uninitialized      = ",
      "    data size sbrk               = ",
      "Virtual memory limit             = ",
      "Major page faults = ",
      "Minor page faults = ",
      "Swaps = ",
      "Input blocks = ",
      "Output blocks = ",
      "Context switch (voluntary) = ",
      "Context switch (involuntary) = ",
  };
  size_t pos = 0;
  for (const char *l : lines) {
    // Searching from the previous match makes the order of the labels count.
    size_t at = out.find(l, pos);
    ASSERT_NE(at, std::string::npos) << l;
    pos = at;
  }
  EXPECT_EQ(out.back(), '\n');
}

// The child sets a limit and reports by its exit status whether the
// answer matched.
TEST(StatsDeath, SoftDataLimit)
{
  EXPECT_EXIT(
      {
        struct rlimit rl;
        getrlimit(RLIMIT_DATA, &rl);
        rl.rlim_cur = (rlim_t)1 << 60;  // finite, yet no hindrance
        if (rl.rlim_max != RLIM_INFINITY && rl.rlim_max < rl.rlim_cur)
          rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_DATA, &rl);
        std::exit(getSoftDataLimit() == (long)rl.rlim_cur ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  struct rlimit rl;
  ASSERT_EQ(getrlimit(RLIMIT_DATA, &rl), 0);
  if (rl.rlim_cur == RLIM_INFINITY) {
    // With no limit set the answer is 64 MiB, 64 * 1024 * 1024 = 67108864.
    EXPECT_EQ(getSoftDataLimit(), 67108864L);
  }
}

}  // namespace

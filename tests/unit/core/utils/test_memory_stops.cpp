// Allocation wrappers, the out-of-memory hook and the fatal stops.
#include "core/utils/utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <unistd.h>

// Huge requests must fail by returning null so that the hook is reached.
extern "C" const char *__asan_default_options()
{
  return "allocator_may_return_null=1";
}

namespace {

// The hook receives only a size and has no context argument, so it records into globals; SetUp
// clears them for each test.
size_t g_hook_size = 0;
int g_hook_calls = 0;
void recording_hook(size_t size)
{
  g_hook_size = size;
  g_hook_calls++;
}

// Swaps the global out-of-memory hook for a recording one that returns instead of ending the
// process. The old hook must be put back, or MemoryDeath, which expects the initial hook, would
// depend on test order.
class HookSwap : public ::testing::Test {
 protected:
  void SetUp() override
  {
    saved_ = MMoutOfMemory;
    MMoutOfMemory = recording_hook;
    g_hook_size = 0;
    g_hook_calls = 0;
  }
  void TearDown() override { MMoutOfMemory = saved_; }
  MMoutOfMemoryHook saved_ = nullptr;
};

const size_t kHuge = SIZE_MAX / 2;

TEST(Memory, ZeroSizeGivesEightUsableBytes)
{
  unsigned char *p = (unsigned char *)MMalloc(0);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xab, 8);  // the sanitizer catches a shorter block
  // Shrinking to zero must still leave 8 bytes, so the byte at index 7 keeps its 0xab.
  p = (unsigned char *)MMrealloc(p, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[7], 0xab);
  MMfree(p);
  MMfree(nullptr);
}

TEST(Memory, ReallocOfNullAllocatesAndGrowthKeepsContents)
{
  char *p = (char *)MMrealloc(nullptr, 4);
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "abc", 4);
  p = (char *)MMrealloc(p, 4096);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "abc");
  MMfree(p);
}

TEST_F(HookSwap, FailedAllocationCallsTheHookAndReturnsNull)
{
  EXPECT_EQ(MMalloc(kHuge), nullptr);
  EXPECT_EQ(g_hook_calls, 1);
  EXPECT_EQ(g_hook_size, kHuge);
}

TEST_F(HookSwap, FailedReallocLeavesTheOldBlockValid)
{
  char *p = (char *)MMalloc(16);
  std::strcpy(p, "still here");
  EXPECT_EQ(MMrealloc(p, kHuge), nullptr);
  EXPECT_EQ(g_hook_calls, 1);
  // The failed call returned null without freeing p, so the caller still owns the block and has to
  // release it.
  EXPECT_STREQ(p, "still here");
  MMfree(p);
}

TEST(MemoryDeath, InitialHookEndsWithStatusOne)
{
  // The exit happens in a child process, so this process survives to check that the hook is still
  // the initial one.
  EXPECT_EXIT(MMout_of_memory(123), ::testing::ExitedWithCode(1),
              "^\nout of memory allocating 123 bytes\n$");
  EXPECT_EQ(MMoutOfMemory, MMout_of_memory);
}

// The stops are wrapped in named functions because the report contains the name of the enclosing
// function, which the patterns below match.
void stop_unreachable() { error_unreachable_code(); }
void stop_unreachable_msg() { error_unreachable_code_msg("bad %d", 7); }
void check_snprintf(long chars, long size) { SNPRINTF_CHECK(chars, size); }

TEST(FatalStops, Reports)
{
  EXPECT_EXIT(stop_unreachable(), ::testing::ExitedWithCode(4),
              "test_memory_stops.cpp:[0-9]+:stop_unreachable: reached "
              "invalid code\n$");
  EXPECT_EXIT(stop_unreachable_msg(), ::testing::ExitedWithCode(4),
              ":stop_unreachable_msg: reached invalid code\n$");
  EXPECT_EXIT(check_snprintf(-1, 10), ::testing::ExitedWithCode(5),
              ":check_snprintf: Error in buffer writing$");
  // The count excludes the terminating null, as with snprintf: 10 characters need 11 bytes and
  // overflow a buffer of 10, while 9 just fit.
  EXPECT_EXIT(check_snprintf(10, 10), ::testing::ExitedWithCode(5),
              ":check_snprintf: String buffer overflow$");
  check_snprintf(9, 10);  // fits: nothing happens
}

TEST(FatalStops, MessageOnStandardOutputBeforeTheReport)
{
  EXPECT_EXIT(
      {
        dup2(2, 1);  // standard output joins the checked stream
        stop_unreachable_msg();
      },
      ::testing::ExitedWithCode(4),
      "^bad 7[^\n]*:stop_unreachable_msg: reached invalid code\n$");
}

}  // namespace

// Linked into every unit test. A death test's child ends through exit() with
// whatever it had allocated still live, by design; leak checking there would
// turn every specified exit status into 1. The parent process is still checked.
#include <gtest/gtest.h>

extern "C" int __lsan_is_turned_off()
{
  return testing::internal::InDeathTestChild() ? 1 : 0;
}

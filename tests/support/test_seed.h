// The random tests' seeds: the fixed ones, moved by QORVY_TEST_SEED when it
// is set (fresh seeds for a run by hand; the default run is unchanged).
#pragma once

#include <cstdlib>

namespace qorvy_test {

inline unsigned test_seed(unsigned fixed)
{
  const char* s = std::getenv("QORVY_TEST_SEED");
  return s ? fixed + static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : fixed;
}

}  // namespace qorvy_test

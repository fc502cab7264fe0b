// The random tests' seeds: the fixed ones, moved by QORVY_TEST_SEED when it
// is set (fresh seeds for a run by hand; the default run is unchanged).
#pragma once

#include <cstdlib>

namespace zolv_test {

inline unsigned sweep_seed(unsigned fixed)
{
  const char* s = std::getenv("QORVY_TEST_SEED");
  return s ? fixed + static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : fixed;
}

}  // namespace zolv_test

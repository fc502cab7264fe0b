// The solver tests' name for the shared seed rule.
#pragma once

#include "support/test_seed.h"

namespace zolv_test {

inline unsigned sweep_seed(unsigned fixed) { return qorvy_test::test_seed(fixed); }

}  // namespace zolv_test

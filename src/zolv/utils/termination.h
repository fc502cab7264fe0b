// The callback that long computations poll: it returns while they may go
// on and raises TerminationTest::terminated when they must stop. The base
// test never stops anything.
#pragma once

#include <string>

#include "zolv/utils/exception.h"

namespace zolv {

class TerminationTest {
 public:
  class terminated : public Exception {
   public:
    explicit terminated(const std::string& msg = std::string()) : Exception(msg) {}
  };

  virtual ~TerminationTest() = default;
  virtual void operator()() const {}
};

}  // namespace zolv

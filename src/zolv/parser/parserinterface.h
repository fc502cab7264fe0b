// The common face of the SMT-LIB readers: a stream in, the conjunction of
// its assertions out, plus what the input declared about itself.
#pragma once

#include <istream>
#include <string>

#include "zolv/utils/exception.h"

namespace zolv {

class Term;

class ParserInterface {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  virtual ~ParserInterface() = default;
  virtual const Term* parse(std::istream& in) = 0;
  virtual std::string get_logic() const { return std::string(); }
  virtual int get_status() const { return 0; }
};

}  // namespace zolv

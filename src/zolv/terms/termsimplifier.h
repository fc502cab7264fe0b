// The construction-time simplifier a term manager hands its applications to.
#pragma once

#include <vector>

#include "zolv/terms/term.h"

namespace zolv {

class TermSimplifier {
 public:
  virtual ~TermSimplifier() = default;
  // Null: no simplification, the manager hash-conses the application itself.
  virtual const Term* operator()(const Symbol* symbol, const std::vector<const Term*>& args) = 0;
};

}  // namespace zolv

// The callback of all-SAT enumeration: told each model projected on the
// important atoms, it may stop the enumeration and may supply clauses of
// its own while the search runs.
#pragma once

#include <vector>

#include "zolv/utils/keys.h"

namespace zolv {

class AllSatModelFoundHook {
 public:
  virtual ~AllSatModelFoundHook() = default;
  // False asks the enumeration to stop.
  virtual bool operator()(const std::vector<TheoryLit>& model) const
  {
    (void)model;
    return true;
  }
  virtual bool has_new_clauses() const { return false; }
  virtual void get_new_clause(std::vector<TheoryLit>& clause) const { (void)clause; }
};

}  // namespace zolv

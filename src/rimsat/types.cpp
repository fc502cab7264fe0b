// Clause-level operations of the SAT solver's clause region: the subsumption
// test, strengthening and relocation into a fresh region.
#include "rimsat/types.h"

namespace Rimsat {

Lit Clause::subsumes(const Clause& other) const {
  if (other.size() < size() || (abstraction() & ~other.abstraction()) != 0) return lit_Error;

  Lit ret = lit_Undef;
  const Lit* c = lits();
  const Lit* d = other.lits();
  for (int i = 0; i < size(); i++) {
    bool found = false;
    for (int j = 0; j < other.size(); j++) {
      if (c[i] == d[j]) {
        found = true;
        break;
      }
      // Only one literal may be flipped, or the resolvent is no subset.
      if (ret == lit_Undef && c[i] == ~d[j]) {
        ret = c[i];
        found = true;
        break;
      }
    }
    if (!found) return lit_Error;
  }
  return ret;
}

void Clause::strengthen(Lit p) {
  int n = size();
  int j = 0;
  for (; j < n && data_[j].lit != p; j++) {
  }
  if (j == n) return;
  for (; j < n - 1; j++) data_[j] = data_[j + 1];
  shrink(1);
  if (has_extra() && !learnt()) calcAbstraction();
}

void ClauseAllocator::reloc(CRef& cr, ClauseAllocator& to) {
  Clause& c = operator[](cr);
  if (c.reloced()) {
    cr = c.relocation();
    return;
  }
  cr = to.alloc(c, c.learnt());
  Clause& moved = to[cr];
  moved.mark(c.mark());
  if (moved.learnt())
    moved.activity() = c.activity();
  else if (moved.has_extra())
    moved.calcAbstraction();
  c.relocate(cr);
}

}  // namespace Rimsat

// Cycles of order literals over floating-point terms. Interval propagation
// narrows a < b < a by one value per round, so a search over intervals
// meets such a cycle only after as many conflicts as the format has values;
// seen as a graph of the literals it is one contradiction.
#pragma once

#include <cstddef>
#include <vector>

#include "zolv/terms/termmanager.h"
#include "zolv/utils/keys.h"

namespace zolv {
namespace fp {

struct OrderCycle {
  // lits[k] (indices into the literals searched) orders nodes[k] before
  // nodes[k + 1], the last one before nodes[0].
  std::vector<std::size_t> lits;
  std::vector<const Term*> nodes;
  // Literals that keep terms of negated orders away from NaN.
  std::vector<std::size_t> support;
  // When not empty the cycle is no contradiction: it says that one of these
  // terms of its negated orders is NaN (no literal says either way).
  std::vector<const Term*> maybe_nan;
};

// Looks for literals whose conjunction makes a term smaller than itself:
// fp.lt, fp.leq, fp.eq and = literals in a cycle with at least one strict
// order, or a negated fp.eq between two terms such a cycle of non-strict
// orders joins (with negated set, also when a term may be NaN: then
// maybe_nan holds it). With negated set, negated fp.lt and fp.leq count too (as
// the reverse order) when other literals keep both sides from NaN (they
// go to support), else when no literal makes one of them NaN (a cycle
// through those fills maybe_nan); without it only positive literals do,
// and the cycle alone is the contradiction. Linear in the literals.
bool find_order_cycle(const TermManager* tm, const std::vector<TheoryLit>& lits, bool negated, OrderCycle& out);

// A negated = between two floating-point terms that other literals hold
// equal as numbers: paths of fp.lt, fp.leq, fp.eq and = literals (negated
// orders as the reverse order) both ways between them. Unless the two are
// one pattern, they are the two zeros (a NaN joins others by = alone), or a
// term of a negated order on the paths is NaN.
struct ZeroPair {
  std::size_t disequality;
  // The literals of both paths.
  std::vector<std::size_t> lits;
  const Term* x;
  const Term* y;
  // The terms of the paths' negated orders.
  std::vector<const Term*> maybe_nan;
};

// Such pairs among lits, at most limit of them (each costs a walk over the
// literals).
std::vector<ZeroPair> find_zero_pairs(const TermManager* tm, const std::vector<TheoryLit>& lits, std::size_t limit);

}  // namespace fp
}  // namespace zolv

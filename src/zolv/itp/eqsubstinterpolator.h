// Interpolants without a proof: the equalities of one side go into an
// E-graph, every uninterpreted constant (or term if-then-else) equal to a
// common term is replaced by it, and when all literals then speak only of
// common symbols their conjunction is the interpolant. The bit-vector and
// floating-point interpolators try this first.
#pragma once

#include <vector>

#include "zolv/theory/euf/eufsolver.h"
#include "zolv/theory/itpclassifier.h"
#include "zolv/utils/keys.h"

namespace zolv {

class Term;
class TermManager;

namespace itp {

// The free-function form handed to the lazy bit-vector solver.
const Term* eqsubst_interpolant(TermManager* mgr, TheoryClassifier* classifier,
                                const std::vector<TheoryLit>& a_lits, const std::vector<TheoryLit>& b_lits);

class EqSubstInterpolator {
 public:
  EqSubstInterpolator(TermManager* mgr, TheoryClassifier* classifier) : mgr(mgr), classifier(classifier) {}

  // An interpolant of (a_lits, b_lits) over common symbols, or null when
  // substitution reaches a common formula on neither side.
  const Term* get_interpolant(const std::vector<TheoryLit>& a_lits, const std::vector<TheoryLit>& b_lits);
  // The conjunction of lits with the equalities inlined, or null.
  const Term* inline_equalities(const std::vector<TheoryLit>& lits);
  bool check_good(const Term* t, const std::vector<TheoryLit>& other) const;
  bool as_constant(const Term* t) const;

 private:
  bool common(const Term* t) const { return classifier->classify(t, false) == TheoryClassifier::AB_COMMON; }

  TermManager* mgr;
  TheoryClassifier* classifier;
};

}  // namespace itp
}  // namespace zolv

// An equality between two interface terms, as one theory solver passes it
// to the others. The term with the smaller id is on the left. Solvers derive
// their own kinds, which can explain themselves; whoever keeps one keeps a
// new_copy().
#pragma once

#include <string>
#include <vector>

#include "zolv/utils/keys.h"

namespace zolv {

class Term;

namespace dpll::proof {
class TheoryProof;
}

class TheoryEq {
 public:
  TheoryEq(const Term* a, const Term* b);
  virtual ~TheoryEq() = default;
  // The literals the equality rests on and, with proofs, its proof (one
  // reference for the caller); the base knows none.
  virtual bool explain(std::vector<TheoryLit>& reasons, dpll::proof::TheoryProof** proof);
  virtual TheoryEq* new_copy() const;
  virtual void destroy();
  // "Teq(= left right)".
  std::string to_str() const;

  const Term* left;
  const Term* right;

 protected:
  TheoryEq(const TheoryEq&) = default;
  TheoryEq& operator=(const TheoryEq&) = default;
};

}  // namespace zolv

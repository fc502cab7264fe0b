// Interpolants of the lazy floating-point solver's conflicts: equality
// substitution over the conflict's literals when asked, otherwise the
// conflict proved again by a fresh interval solver with proofs on and its
// proof interpolated.
#pragma once

#include <cstdint>
#include <string>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/bv/bvlazyinterface.h"
#include "zolv/theory/fp/fpbvlazysolver.h"
#include "zolv/theory/itpclassifier.h"
#include "zolv/utils/exception.h"

namespace zolv {
namespace fp {

class FpLazyBvInterpolator {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // algorithm as FpIntervalInterpolator::Algorithm. Without a backend
  // equality substitution gives nothing.
  FpLazyBvInterpolator(TermManager* tm, bool eq_subst, int algorithm, bv::lazy::EqSubstBackend eqsubst = nullptr);

  const Term* get_interpolant(itp::TheoryClassifier* classifier, FpBvProof* proof);
  const Term* get_eq_interpolant(FpBvProof* proof);
  const Term* get_interval_interpolant(FpBvProof* proof);

  // Interval solvers built so far (tests see whether the fallback ran).
  std::uint64_t interval_solvers() const { return d_interval_solvers; }

 private:
  TermManager* d_tm;
  bool d_eq_subst;
  int d_algorithm;
  bv::lazy::EqSubstBackend d_eqsubst;
  itp::TheoryClassifier* d_classifier = nullptr;
  std::uint64_t d_interval_solvers = 0;
};

}  // namespace fp
}  // namespace zolv

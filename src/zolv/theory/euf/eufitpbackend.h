// Where the equality solver hands its interpolation requests: theory
// interpolants of E-graph conflicts and splits of conflicts at AB-mixed
// equalities. The interpolator lives above the solver, so the solver gets a
// maker for it and builds it on first use.
#pragma once

#include <utility>

namespace zolv {

class Term;
class TermManager;

namespace proof {
class Proof;
}

namespace itp {
class EqItpMap;
class TheoryClassifier;
}  // namespace itp

namespace euf {

class Solver;

class ItpBackend {
 public:
  virtual ~ItpBackend() = default;
  virtual const Term* get_interpolant(itp::TheoryClassifier* classifier, proof::Proof* proof) = 0;
  // Each non-null proof returned carries one reference for the caller.
  virtual std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryClassifier* classifier,
                                                                    proof::Proof* proof, itp::EqItpMap* map) = 0;
};

// Makes the interpolator over the solver's term manager and E-graph; the
// caller owns the result.
typedef ItpBackend* (*ItpBackendMaker)(TermManager* manager, Solver* egraph);

}  // namespace euf
}  // namespace zolv

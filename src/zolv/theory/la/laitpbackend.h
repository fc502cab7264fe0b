// Where the arithmetic solver hands its interpolation requests: theory
// interpolants of its conflicts, splits of proofs at AB-mixed equalities
// and exported proofs. The interpolator lives above the solver, so the
// solver gets a maker for it and builds it on first use.
#pragma once

#include <utility>

namespace zolv {

class ExternalProof;
class LaSolverInterface;
class ProofManager;
class Term;

namespace proof {
class Proof;
}

namespace itp {
class EqItpMap;
class TheoryClassifier;
}  // namespace itp

namespace la {

class ItpBackend {
 public:
  virtual ~ItpBackend() = default;
  virtual const Term* get_interpolant(itp::TheoryClassifier* classifier, proof::Proof* proof) = 0;
  virtual std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryClassifier* classifier,
                                                                    proof::Proof* proof, itp::EqItpMap* map) = 0;
  virtual ExternalProof* get_external_proof(ProofManager* manager, proof::Proof* proof) = 0;
};

typedef ItpBackend* (*ItpBackendMaker)(LaSolverInterface* solver);

}  // namespace la
}  // namespace zolv

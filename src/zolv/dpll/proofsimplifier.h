// Simplification of DPLL proofs: resolution steps that do not remove a
// literal of the running resolvent are dropped, and a chain left without
// steps is replaced by its first premise.
#pragma once

#include "zolv/utils/proof.h"

namespace zolv {

class ProofSimplifier {
 public:
  // The simplified proof with one reference for the caller; the caller's
  // reference on the argument is left as it was.
  proof::Proof* simplify(proof::Proof* p);
};

}  // namespace zolv

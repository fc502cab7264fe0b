// Re-checks of a verdict on the system the engine was given, each on a
// solver environment of its own (the standard preprocessing and theory
// route, not the engines' back ends): an invariant must contain the
// initial states, be closed under the transition relation and imply the
// property; a counterexample's states must extend to a run of the system
// that ends outside the property.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zolv/ic3/smtmodelparser.h"
#include "zolv/terms/termmanager.h"

namespace zolv::ic3 {

class EvidenceChecker {
 public:
  explicit EvidenceChecker(TermManager* tm) : d_tm(tm) {}

  // Each answers the empty text when the evidence stands, else the reason.
  // An invariant is a conjunction of clauses over the current state.
  std::string check_invariant(const TransitionSystem& ts, const Term* prop,
                              const std::vector<std::vector<const Term*>>& clauses);
  // A counterexample is one cube a step, the first an initial state.
  std::string check_trace(const TransitionSystem& ts, const Term* prop,
                          const std::vector<std::vector<const Term*>>& states);

 private:
  // t with every current-state variable and input read at step k and every
  // next-state variable at step k + 1.
  const Term* at_step(const Term* t, int k);
  const Term* step_copy(const Term* v, int k);
  void index(const TransitionSystem& ts);

  TermManager* d_tm;
  std::unordered_map<const Term*, const Term*> d_cur_of;  // next -> current
  std::unordered_map<const Term*, std::vector<const Term*>> d_copies;
};

}  // namespace zolv::ic3

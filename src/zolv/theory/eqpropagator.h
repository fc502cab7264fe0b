// Equality propagation between theories: a solver that derives an equality
// between interface terms broadcasts it, and every other subscribed solver
// assumes it at once. While held (around a backjump) equalities queue up and
// the next flush delivers them.
#pragma once

#include <utility>
#include <vector>

#include "zolv/dpll/dpllproof.h"
#include "zolv/theory/theoryeq.h"

namespace zolv {

class TheorySolver;

class TheoryEqPropagator {
 public:
  TheoryEqPropagator() = default;
  ~TheoryEqPropagator();
  TheoryEqPropagator(const TheoryEqPropagator&) = delete;
  TheoryEqPropagator& operator=(const TheoryEqPropagator&) = delete;

  // No check for duplicates: a solver subscribed twice receives twice.
  void subscribe(TheorySolver* solver);
  // Removes the first occurrence; nothing when absent.
  void unsubscribe(TheorySolver* solver);
  // eq stays the caller's. False when a subscriber refused it at once;
  // queued (and true) while held or while others wait.
  bool propagate(TheorySolver* source, TheoryEq* eq);
  void hold() { held = true; }
  // Delivers everything pending, also what is propagated meanwhile; false
  // when any subscriber refused any equality.
  bool flush();

  bool is_held() const { return held; }
  std::size_t num_pending() const { return pending.size(); }
  const std::vector<TheorySolver*>& get_subscribers() const { return subscribers; }

 private:
  std::vector<TheorySolver*> subscribers;
  std::vector<std::pair<TheorySolver*, TheoryEq*>> pending;
  bool held = false;
};

namespace proof {

// The proof of a conclusion that used equalities received from other
// solvers: the receiver's own proof (the head), then per equality used the
// equality and its proof by the source solver. Owns the head's and the
// steps' references and the step equalities.
class TheoryCombinationChain : public Proof {
 public:
  typedef std::pair<TheoryEq*, dpll::proof::TheoryProof*> Step;

  explicit TheoryCombinationChain(dpll::proof::TheoryProof* head) : head_(head) {}
  ~TheoryCombinationChain() override;
  // eq must be a heap copy (new_copy); the chain takes it and the reference
  // of proof.
  void add_to_chain(TheoryEq* eq, dpll::proof::TheoryProof* proof) { steps_.emplace_back(eq, proof); }
  dpll::proof::TheoryProof* get_head() const { return head_; }
  const std::vector<Step>& get_steps() const { return steps_; }

 private:
  dpll::proof::TheoryProof* head_;
  std::vector<Step> steps_;
};

}  // namespace proof

}  // namespace zolv

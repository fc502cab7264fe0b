// Proof nodes of the engine. With proof logging every kept clause has a node
// that says how it came about; an unsatisfiable answer ends in a resolution
// chain down to the empty clause. Leaves are hypotheses (input clauses and
// unit hypotheses) and theory lemmas.
//
// Constructors take pointers without taking references: the caller hands
// over one clause reference (hypotheses, lemmas), one node reference per
// premise, and the reference of the theory proof it gives a lemma.
#pragma once

#include <utility>
#include <vector>

#include "zolv/dpll/clause.h"
#include "zolv/utils/proof.h"

namespace zolv {

class TheorySolver;

namespace dpll::proof {

// Drops one reference of a node. Nodes released while another release is
// under way are queued, so that long chains of learnt clauses are freed
// without deep recursion. Null is ignored.
// The part for a node whose last reference goes (it is deleted or queued).
void release_last(zolv::proof::Proof* p);
inline void release(zolv::proof::Proof* p)
{
  // A node that stays alive needs no queue.
  if (p && p->get_refcount() > 1)
    p->decr_ref();
  else if (p)
    release_last(p);
}

// The clause a DPLL proof node shows, by replaying its resolution chains
// from their leaves (hypotheses and theory lemmas); false when a step does
// not resolve (the pivot missing on either side, a tautology) or a node is
// not a clause proof. Iterative over the node graph.
bool derived_clause(const zolv::proof::Proof* p, std::vector<Lit>& out);

// A hypothesis: an input clause, or the unit clause of a literal assumed to
// hold.
class ClauseHyp : public zolv::proof::Proof {
 public:
  explicit ClauseHyp(Clause* c) : clause_(c) {}
  ~ClauseHyp() override { Clause::release(clause_); }
  Clause* get_clause() const { return clause_; }

 private:
  Clause* clause_;
};

// Resolves the first premise's clause with each step's clause in turn, on
// the variable of the step's pivot (the literal the premise implied).
class BooleanResolutionChain : public zolv::proof::Proof {
 public:
  typedef std::pair<Lit, zolv::proof::Proof*> Step;

  explicit BooleanResolutionChain(zolv::proof::Proof* first) : first_(first) {}
  BooleanResolutionChain(zolv::proof::Proof* first, std::vector<Step> steps) : first_(first), steps_(std::move(steps)) {}
  ~BooleanResolutionChain() override;
  void add_step(Lit pivot, zolv::proof::Proof* premise) { steps_.emplace_back(pivot, premise); }
  zolv::proof::Proof* get_first() const { return first_; }
  const std::vector<Step>& get_steps() const { return steps_; }

 private:
  zolv::proof::Proof* first_;
  std::vector<Step> steps_;
};

// What a theory solver produced: the solver (null for a lemma of the
// cardinality checker) and its own proof, if any.
class TheoryProof : public zolv::proof::Proof {
 public:
  TheoryProof(TheorySolver* solver, zolv::proof::Proof* nested) : solver_(solver), nested_(nested) {}
  ~TheoryProof() override
  {
    release(nested_);
  }
  TheorySolver* get_solver() const { return solver_; }
  zolv::proof::Proof* get_proof() const { return nested_; }

 private:
  TheorySolver* solver_;
  zolv::proof::Proof* nested_;
};

// A clause valid in the theories, with the theory's proof of it.
class TheoryLemma : public zolv::proof::Proof {
 public:
  TheoryLemma(Clause* c, TheoryProof* p) : clause_(c), proof_(p) {}
  ~TheoryLemma() override
  {
    Clause::release(clause_);
    release(proof_);
  }
  Clause* get_clause() const { return clause_; }
  TheoryProof* get_proof() const { return proof_; }

 private:
  Clause* clause_;
  TheoryProof* proof_;
};

}  // namespace dpll::proof

namespace proof {

// A clause that an all-SAT hook added during the enumeration.
class AllSatNewClause : public dpll::proof::ClauseHyp {
 public:
  explicit AllSatNewClause(dpll::Clause* c) : ClauseHyp(c) {}
};

}  // namespace proof

}  // namespace zolv

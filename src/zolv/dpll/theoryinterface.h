// What the DPLL engine asks of its theory side. The theory manager of
// zolv/theory implements it and calls the engine back (new variables,
// proxies); the engine knows only this contract, so the engine sits below
// the theories.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zolv/dpll/dpllproof.h"

namespace zolv {

class Term;

class DpllTheoryInterface {
 public:
  virtual ~DpllTheoryInterface() = default;

  virtual void tell_atom(const Term* atom, int var) = 0;
  virtual void retract_atom(const Term* atom, int var) = 0;
  // Only for variables whose theory-atom bit is clear, in assignment order.
  virtual void do_assume(dpll::Lit lit, bool filter) = 0;
  virtual void check_approx() = 0;
  virtual void check_complete() = 0;
  // At the start of every search, before its first decision.
  virtual void begin_solve() {}
  // After a complete check without a conflict: the theories gave up on the
  // assignment within their budget (it is neither refuted nor a model).
  // The engine searches on and the next such check has a larger budget.
  // Only an engine that calls begin_solve is given such an answer.
  virtual bool check_undecided() const { return false; }
  // Then: phases for the next search, from a model the theories found of
  // their own constraints alone (possibly none).
  virtual void get_undecided_phases(std::vector<dpll::Lit>& out) { out.clear(); }
  virtual bool conflict() const = 0;
  virtual void get_conflict(std::vector<dpll::Lit>& out) = 0;
  // The theory proofs, each a new node naming the solver that found it.
  virtual dpll::proof::TheoryProof* get_conflict_proof() = 0;
  virtual dpll::Lit get_next_implied() = 0;
  // lit must be one get_next_implied returned.
  virtual bool get_explanation(dpll::Lit lit, bool now, std::vector<dpll::Lit>& out) = 0;
  virtual dpll::proof::TheoryProof* get_implied_proof(dpll::Lit lit) = 0;
  virtual bool has_lemmas() = 0;
  virtual int get_lemma(std::vector<dpll::Lit>& out, bool* first, bool* second) = 0;
  virtual dpll::proof::TheoryProof* get_lemma_proof(unsigned id) = 0;
  virtual void retract_lemma(unsigned id) = 0;
  virtual void new_decision_level() = 0;
  virtual void cancel_until(int level) = 0;
  virtual void push_backtrack_point() = 0;
  // Called at the level of the points that stay open: above level 0 only
  // when the theories were given nothing at level 0 inside the point and
  // pop_keeps_open_levels answered true once the point's atoms were
  // retracted; the engine backtracks to level 0 first otherwise.
  virtual void pop_backtrack_point() = 0;
  // Whether what the theories hold of the open levels is still what they
  // were given, after the retractions of a pop (so the pop can leave those
  // levels open instead of giving all of them again).
  virtual bool pop_keeps_open_levels() const { return false; }
  // A level to backtrack to, or -1: the full-assignment step of theory
  // combination.
  virtual int boolean_model_found() = 0;
  virtual void build_model() = 0;

  // True for a variable that stands for no theory atom (or is unknown).
  // Asked for every assigned literal, so it reads the mask inline.
  bool is_non_theory_var(int var) const
  {
    return static_cast<std::size_t>(var) >= d_non_theory.size() || d_non_theory[static_cast<std::size_t>(var)] != 0;
  }
  std::size_t theory_mask_size() const { return d_non_theory.size(); }
  // The mask itself (theory_mask_size() bytes); valid until the next call
  // that may tell the manager an atom.
  const std::uint8_t* non_theory_mask() const { return d_non_theory.data(); }

 protected:
  // Kept by the implementation: 0 for the variables of theory atoms, else
  // 1 (bytes, not bits: the engine reads it for every assigned literal).
  std::vector<std::uint8_t> d_non_theory;
};

}  // namespace zolv

// The floating-point front in the theory manager's slot 3: it makes the
// solver that "theory.fp.mode" names once, at construction, and forwards
// every theory-solver operation to it.
#pragma once

#include <memory>

#include "zolv/theory/bv/bvlazyinterface.h"
#include "zolv/theory/slotsolvers.h"
#include "zolv/theory/theorymanager.h"

namespace zolv {

// Stands in for a single inner solver so that the theory manager sees one floating-point theory
// whatever the mode. Assertions, backtracking, checks, conflicts, lemmas, models and interpolation
// go straight to that solver, which holds the search state, so calls must keep the order the inner
// solver expects. Shared bit-vector terms take a second route through the listener pointer, which
// refers to the same object. The factory below creates the front for the floating-point slot and
// leaves the other slots to a wrapped or default factory.
class FPSolverInterface : public FpSolverBase, public FpBvCombListener {
 public:
  // Mode 0 makes the lazy bit-blasting solver, mode 1 the eager one, mode
  // 2 the interval one; any other mode raises TheorySolver::error naming
  // the mode.
  // eqsubst (may be null) is handed to the interpolators of modes 0 and 2.
  FPSolverInterface(Configuration::Theory::Fp* config, TermManager* manager, DpllSolver* dpll,
                    bv::lazy::EqSubstBackend eqsubst = nullptr);
  ~FPSolverInterface() override;

  const char* get_name() const override { return "fp"; }
  void set_logger(Logger* logger) override;
  void set_termination_test(const TerminationTest* test) override;
  std::pair<bool, bool> tell_atom(const Term* atom) override { return d_solver->tell_atom(atom); }
  void retract_atom(const Term* atom) override { d_solver->retract_atom(atom); }
  void new_decision_level() override { d_solver->new_decision_level(); }
  void cancel_until(int level) override { d_solver->cancel_until(level); }
  void push_backtrack_point() override { d_solver->push_backtrack_point(); }
  void pop_backtrack_point() override { d_solver->pop_backtrack_point(); }
  bool pop_keeps_open_levels() const override { return d_solver->pop_keeps_open_levels(); }
  bool assume(TheoryLit lit) override { return d_solver->assume(lit); }
  bool assume(TheoryEq* eq) override { return d_solver->assume(eq); }
  bool check(bool approx) override { return d_solver->check(approx); }
  void get_conflict(std::vector<TheoryLit>& out) override { d_solver->get_conflict(out); }
  proof::Proof* get_conflict_proof() override { return d_solver->get_conflict_proof(); }
  TheoryLit get_next_implied() override { return d_solver->get_next_implied(); }
  bool get_explanation(TheoryLit lit, bool required, std::vector<TheoryLit>& out) override
  {
    return d_solver->get_explanation(lit, required, out);
  }
  proof::Proof* get_implied_proof(TheoryLit lit) override { return d_solver->get_implied_proof(lit); }
  bool has_lemmas() override { return d_solver->has_lemmas(); }
  LemmaInfo get_lemma(std::vector<TheoryLit>& out) override { return d_solver->get_lemma(out); }
  // The id is passed on unread, here and in retract_lemma, so its meaning belongs to the inner
  // solver.
  proof::Proof* get_lemma_proof(void* id) override { return d_solver->get_lemma_proof(id); }
  void retract_lemma(void* id) override { d_solver->retract_lemma(id); }
  void build_model() override { d_solver->build_model(); }
  const Term* get_model_value(const Term* t) override { return d_solver->get_model_value(t); }
  void build_abstract_model() override { d_solver->build_abstract_model(); }
  bool equal_in_model(const Term* a, const Term* b) override { return d_solver->equal_in_model(a, b); }
  // The manager buckets interface terms by this key and then confirms a pair with equal_in_model,
  // so both answers have to come from the same model.
  ModelKey model_key(const Term* term, std::uint64_t* key) override { return d_solver->model_key(term, key); }
  // The manager's detector takes a solver as an owner of a term when this is false, so the inner
  // solver's view decides which terms become shared.
  bool is_alien(const Term* t) override { return d_solver->is_alien(t); }
  void notify_interface_term(const Term* t) override { d_solver->notify_interface_term(t); }
  void retract_interface_term(const Term* t) override { d_solver->retract_interface_term(t); }
  bool is_interesting_interface_equality(const Term* a, const Term* b) override
  {
    return d_solver->is_interesting_interface_equality(a, b);
  }
  // Under interface policy 2 a pair is considered only if some theory answers true here for one of
  // its terms, so a wrong false can hide the pair from is_interesting_interface_equality.
  bool may_be_interesting(const Term* t) override { return d_solver->may_be_interesting(t); }
  Stats get_stats() const override { return d_solver->get_stats(); }
  void set_classifier(itp::GroupClassifier* c) override { d_solver->set_classifier(c); }
  const Term* get_theory_interpolant(itp::TheoryClassifier* c, proof::Proof* p) override
  {
    return d_solver->get_theory_interpolant(c, p);
  }
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryClassifier* c, proof::Proof* p,
                                                            itp::EqItpMap* m) override
  {
    return d_solver->split_mixed_proof(c, p, m);
  }
  ExternalProof* get_external_proof(ProofManager* m, proof::Proof* p) override
  {
    return d_solver->get_external_proof(m, p);
  }

  void set_fp_bv_combination(FpBvCombination* c) override;
  // The front offers itself in each mode, so mode 2 also has a listener, one that throws when a
  // shared term is told.
  FpBvCombListener* get_fp_bv_listener() override { return this; }
  void fp_bv_comb_notify_tell(const Term* t) override;
  void fp_bv_comb_get_bits_value(const Term* t, std::vector<lbool>& values) override;

  TheorySolver* get_solver() const { return d_solver.get(); }

 private:
  // Set by the constructor, which throws for an unknown mode, so the forwarding methods need no
  // null check.
  std::unique_ptr<TheorySolver> d_solver;
  // Not owned: it points into the object d_solver holds and is null in mode 2.
  FpBvCombListener* d_listener = nullptr;
};

// The manager's solver factory with the floating-point front in slot 3 and
// every other slot left to the factory it wraps.
class FpSolverFactory : public TheoryManager::SolverFactory {
 public:
  // A null base is allowed and selects the default factory. The base is not owned and has to
  // outlive this object.
  explicit FpSolverFactory(const TheoryManager::SolverFactory* base, bv::lazy::EqSubstBackend eqsubst = nullptr)
      : d_base(base), d_eqsubst(eqsubst)
  {
  }
  TheorySolver* make(int slot, Configuration::Theory* config, TermManager* manager, DpllSolver* dpll,
                     TheorySolver* euf) const override;

 private:
  const TheoryManager::SolverFactory* d_base;
  bv::lazy::EqSubstBackend d_eqsubst;
};

}  // namespace zolv

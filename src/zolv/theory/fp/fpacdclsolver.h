// The interval floating-point solver ("theory.fp.mode" 2): a full check
// runs the conflict-driven search over intervals (fpacdclengine.h) on the
// assumed literals. Rounding-mode equalities go to a small congruence of
// rounding terms; a positive one with a constant fixes the term's mode for
// the interval reasoning, and terms left symbolic are enumerated over the
// five modes. A point that every interval narrows to is checked by exact
// evaluation, so a sat answer always comes with a model that satisfies
// every assumed literal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "zolv/terms/termmanager.h"
#include "zolv/terms/termsimplifier.h"
#include "zolv/theory/fp/fpicp.h"
#include "zolv/theory/fp/fpintervalabduction.h"
#include "zolv/theory/fp/fpintervaldomain.h"
#include "zolv/theory/fp/fpintervalheuristics.h"
#include "zolv/theory/fp/fpintervalinterpolator.h"
#include "zolv/theory/fp/fpintervalproof.h"
#include "zolv/theory/theorysolver.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/ieeefloat.h"

namespace zolv {
namespace fp {

class FpAcdclSolver : public TheorySolver {
 public:
  // The search counters of the last full check (summed over its rounding
  // assignments), and the number of checks that searched.
  struct stats {
    std::uint64_t checks = 0;
    std::uint64_t decisions = 0;
    std::uint64_t conflicts = 0;
    std::uint64_t propagations = 0;
    std::uint64_t learnts = 0;
    std::uint64_t restarts = 0;
    std::uint64_t mode_assignments = 0;
    std::uint64_t order_cycles = 0;
    std::uint64_t bit_level_checks = 0;
  };

  // config is not owned. conflict_budget bounds the conflicts of one full
  // check and 50 times it the propagation calls; past either the check
  // raises TheorySolver::error "... gave up ..." (no verdict). Without
  // proofs a check past a quarter of the conflicts is decided by the
  // bit-level encoding instead.
  FpAcdclSolver(Configuration::Theory::Fp* config, TermManager* tm, std::uint64_t conflict_budget = 2000);
  ~FpAcdclSolver() override;

  const char* get_name() const override { return "fp"; }
  // Raises "unimplemented" for atoms over terms the interval engine cannot
  // narrow (uninterpreted functions, bit-vector conversions of non-constant
  // words, to-bit-vector conversions, if-then-else, arrays); under
  // set_opaque_terms_as_variables applications, if-then-else terms and
  // array reads are variables instead.
  std::pair<bool, bool> tell_atom(const Term* atom) override;
  void retract_atom(const Term* atom) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  bool assume(TheoryLit lit) override;
  bool assume(TheoryEq* eq) override;
  // A cycle of orders through negated ones, or terms equal as numbers but
  // not as patterns, give a lemma (some term is NaN, or zero) in place of
  // the search: the check is then consistent with lemmas pending, no sat
  // answer yet. The search comes when the same literals are met again.
  bool check(bool approx) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  void build_model() override {}
  // Values are read from the search's assignment, as for the full model.
  void build_abstract_model() override {}
  const Term* get_model_value(const Term* t) override;
  bool equal_in_model(const Term* a, const Term* b) override;
  ModelKey model_key(const Term* term, std::uint64_t* key) override;
  bool is_alien(const Term* t) override;
  void notify_interface_term(const Term* t) override;
  Stats get_stats() const override;
  bool has_lemmas() override { return !d_pending_lemmas.empty() || !d_nan_lemmas.empty(); }
  LemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  void retract_lemma(void*) override {}
  // With "proof_generation": the refutation of the last conflict, a
  // resolution proof over bound literals from assumed literals; the caller
  // takes the reference.
  proof::Proof* get_conflict_proof() override;
  // The rounding lemma of the term id (see get_lemma).
  proof::Proof* get_lemma_proof(void* id) override;
  ExternalProof* get_external_proof(ProofManager* manager, proof::Proof* proof) override;
  // The interpolant of an interval proof (a conflict or rounding lemma
  // proof of this solver) by "theory.fp.interpolation_mode"; raises
  // FpIntervalInterpolator::error when it cannot make one.
  const Term* get_theory_interpolant(itp::TheoryClassifier* classifier, proof::Proof* proof) override;
  // For refutations only: if-then-else terms, uninterpreted function
  // applications and array reads of floating-point or rounding sort are
  // taken as variables (their arguments unread). A conflict of the lazy
  // solver holds with them opaque, as it encodes them; a model found this
  // way says nothing about the formula, and must not be handed out.
  void set_opaque_terms_as_variables(bool on) { d_opaque_as_variables = on; }
  // Lets equality inlining use the framework's equality substitution.
  void set_eqsubst_backend(bv::lazy::EqSubstBackend b) { d_eqsubst = b; }
  FpIntervalInterpolator* get_interpolator() const { return d_interpolator.get(); }

  // Told every learnt constraint of the searches, with the rounding modes
  // they ran under (tests check learnt constraints by other means).
  std::function<void(const FpBoundsConstraint&)> learnt_listener;

  bool should_handle(const Term* atom) const;
  const stats& get_search_stats() const { return d_stats; }

 private:
  class SimplifierScope;
  struct AtomInfo {
    const Term* work = nullptr;  // null for rounding-mode equalities
    int told = 0;
  };

  const Term* prepare(const Term* atom);
  // One assignment of the rounding terms: true with d_model set, false
  // with the assumed literals the refutation used in used.
  // With proof set (proof generation), *proof receives the refutation
  // (one reference), whose clause is the negated assumptions.
  bool search(const std::vector<TheoryLit>& lits, const std::vector<TheoryLit>& orig,
              const std::vector<const Term*>& rm_vars, const std::vector<IEEEFloat::rounding_mode>& modes,
              std::vector<TheoryLit>& used, const std::vector<TheoryLit>& assumptions, FpIntervalProof** proof);
  bool proofs_on() const;
  void set_pending(FpIntervalProof* p);
  bool rounding_conflict(const std::vector<TheoryLit>& rm_lits);
  void collect_roundings(const Term* atom, std::vector<const Term*>& out) const;
  bool holds_at_point(const std::vector<TheoryLit>& lits, const hsh::HashMap<const Term*, IEEEFloat>& point,
                      const std::vector<const Term*>& rm_vars, const std::vector<IEEEFloat::rounding_mode>& modes,
                      std::size_t* failing = nullptr);
  int rounding_value(const Term* t, const std::vector<const Term*>& rm_vars,
                     const std::vector<IEEEFloat::rounding_mode>& modes) const;
  void poll();
  // The assumed literals decided by their bit-level encoding (the search
  // gave up): true with d_model and d_rm_model set once exact evaluation
  // confirms every literal, false with d_conflict the literals blamed.
  bool bit_level_check();
  // The full check by intervals; raises "gave up" past the budget.
  bool interval_check();

  Configuration::Theory::Fp* d_config;
  std::uint64_t d_budget;
  std::uint64_t d_check_conflicts = 0;
  std::uint64_t d_check_propagations = 0;
  // The running check went past its conflict budget.
  bool d_gave_up = false;
  hsh::HashMap<const Term*, AtomInfo> d_atoms;
  // Symbolic rounding terms per told atom, and how many tellings hold each:
  // a term leaves the known set only when none does.
  hsh::HashMap<const Term*, std::vector<const Term*>> d_rm_per_atom;
  // The rounding terms whose mode the running check read.
  hsh::HashSet<const Term*> d_mode_reads;
  hsh::HashMap<const Term*, int> d_known_roundings;
  std::vector<const Term*> d_pending_lemmas;
  // Lemmas "one of these terms is NaN" of order cycles through negated
  // orders, and the keys of those given (each once).
  std::vector<std::vector<TheoryLit>> d_nan_lemmas;
  hsh::HashSet<std::uint64_t> d_nan_lemma_keys;
  FpDecDepManager d_decdep;
  FpIcp::stats d_icp_stats;
  FpIntervalAbductionManager::stats d_gen_stats;
  std::vector<TheoryLit> d_assumed;
  std::vector<std::size_t> d_level_marks;
  // The answer of the last full check and the literals it was given.
  std::vector<TheoryLit> d_checked;
  bool d_have_answer = false;
  bool d_answer = true;
  std::vector<TheoryLit> d_conflict;
  hsh::HashMap<const Term*, IEEEFloat> d_model;
  hsh::HashMap<const Term*, int> d_rm_model;
  stats d_stats;
  FpIntervalProof* d_pending_proof = nullptr;
  std::unique_ptr<TermSimplifier> d_simplifier;
  bv::lazy::EqSubstBackend d_eqsubst = nullptr;
  std::unique_ptr<FpIntervalInterpolator> d_interpolator;
  bool d_opaque_as_variables = false;
};

}  // namespace fp
}  // namespace zolv

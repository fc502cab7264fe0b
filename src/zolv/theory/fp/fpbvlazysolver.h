// The lazy floating-point solver: atoms are encoded as bit-vector terms in a
// private term manager only when the next full check comes, and each full
// check hands the whole literal trail, at a fresh inner level, to a private
// lazy bit-vector solver. Inner conflicts come back as outer literals, with
// an FpBvProof listing them when proofs are on.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/bv/bvlazyinterface.h"
#include "zolv/theory/fp/fpbvencoder.h"
#include "zolv/theory/slotsolvers.h"
#include "zolv/theory/theoryeq.h"
#include "zolv/theory/theorysolver.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/proof.h"

namespace zolv {
namespace fp {

// The literals of one lazy conflict, as outer literals (an inner literal
// without an outer atom stays as it is).
class FpBvProof : public proof::Proof {
 public:
  std::vector<TheoryLit> lits;
};

class FpLazyBvInterpolator;

class FpBvLazySolver : public TheorySolver, public FpBvCombListener {
 public:
  // The inner bit-vector solver shows the outer FP/BV combination the outer
  // terms of its inner words.
  class FpBvEncCombination : public FpBvCombination {
   public:
    explicit FpBvEncCombination(FpBvLazySolver* owner) : d_owner(owner) {}
    void tell_term(const Term*) override {}
    void retract_term(const Term*) override {}
    void get_bits_value(const Term* t, std::vector<lbool>& values) override;
    void get_bits(const Term* t, std::vector<const Term*>& bits) override;
    const Term* get_bit(const Term* t, std::size_t i) override;
    bool debug_has_bit(const Term*) override { return false; }

   private:
    FpBvLazySolver* d_owner;
  };

  // config and tm are borrowed; the inner solver runs with config->bv (the
  // "theory.fp.bit_blast_mode" and "theory.fp.dpll." options).
  FpBvLazySolver(Configuration::Theory::Fp* config, TermManager* tm);
  ~FpBvLazySolver() override;
  FpBvLazySolver(const FpBvLazySolver&) = delete;
  FpBvLazySolver& operator=(const FpBvLazySolver&) = delete;

  const char* get_name() const override { return "fp"; }
  void set_logger(Logger* logger) override;
  void set_termination_test(const TerminationTest* test) override;
  std::pair<bool, bool> tell_atom(const Term* atom) override;
  void retract_atom(const Term* atom) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  bool assume(TheoryLit lit) override;
  bool assume(TheoryEq* eq) override;
  bool check(bool approx) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  // The caller takes the reference.
  proof::Proof* get_conflict_proof() override;
  void build_model() override { d_inner->build_model(); }
  const Term* get_model_value(const Term* t) override;
  void build_abstract_model() override { d_inner->build_abstract_model(); }
  bool equal_in_model(const Term* a, const Term* b) override;
  ModelKey model_key(const Term* term, std::uint64_t* key) override;
  bool is_alien(const Term* t) override;
  void notify_interface_term(const Term* t) override;
  void retract_interface_term(const Term*) override {}
  Stats get_stats() const override;
  // By "theory.fp.interpolation_mode"; raises FpLazyBvInterpolator::error
  // when no interpolant can be made (the solver stays as it was).
  const Term* get_theory_interpolant(itp::TheoryClassifier* classifier, proof::Proof* proof) override;
  void set_eqsubst_backend(bv::lazy::EqSubstBackend b) { d_eqsubst = b; }
  FpLazyBvInterpolator* get_interpolator() const { return d_interpolator.get(); }
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryClassifier* classifier,
                                                            proof::Proof* proof, itp::EqItpMap* map) override;
  ExternalProof* get_external_proof(ProofManager* manager, proof::Proof* proof) override;

  void set_fp_bv_combination(FpBvCombination* c) override;
  void fp_bv_comb_notify_tell(const Term* t) override;
  void fp_bv_comb_get_bits_value(const Term* t, std::vector<lbool>& values) override;

  bool has_alien_terms() const { return d_has_alien; }
  bool has_atom(const Term* t) const { return d_encoder->get_cached(t) != nullptr; }
  bool has_constraint(const Term* t) const { return d_constraints.find(t) != d_constraints.end(); }
  bool has_bv_comb_terms() const { return d_inner->has_bv_comb_terms(); }
  void cancel_until_last() { cancel_until(static_cast<int>(d_level_marks.size()) - 1); }
  bool should_handle(const Term* atom) const;
  void tell_pending();
  // True when a literal of the current inner conflict, read back as an
  // outer literal, is in set.
  bool conflict_intersects(const hsh::HashSet<TheoryLit>& set) const;

  // Views for tests.
  FpBvEncoder& get_encoder() { return *d_encoder; }
  TermManager* get_bv_manager() { return d_bv_manager.get(); }
  bv::lazy::LazyBVSolverInterface* get_inner() { return d_inner.get(); }
  std::size_t num_pending() const { return d_pending.size(); }
  std::size_t trail_size() const { return d_trail.size(); }

 private:
  struct Origin {
    const Term* outer = nullptr;
    const Term* side = nullptr;  // the inner conjunction of side constraints, or null
    // The atoms still told that encode to the inner term, oldest first
    // (fp.isNaN of x and of its negation share one): the inner atom goes
    // with the last of them, and outer names the newest.
    std::vector<const Term*> atoms;
  };

  Logger& log(int level);
  bool proofs_on() const;
  void do_tell_atom(const Term* atom);
  // Encodes t (an atom or a shared term): side constraints told for good,
  // the term map filled, new bit-vector terms shared. Returns the encoding.
  const Term* encode(const Term* t, bool atom);
  void share_new_bv_terms();
  void map_term(const Term* inner, const Term* outer, const Term* side, bool atom);
  bool do_assume(TheoryLit lit);
  const Term* inner_of(const Term* outer) const;
  const Term* outer_of(const Term* inner) const;
  TheoryLit to_outer(TheoryLit inner) const;
  void release_conflict_proof();
  void drop_conflict_eq();

  Configuration::Theory::Fp* d_config;
  std::unique_ptr<TermManager> d_bv_manager;
  std::unique_ptr<StdTermSimplifier> d_simplifier;
  std::unique_ptr<FpBvEncoder> d_encoder;
  std::unique_ptr<bv::lazy::LazyBVSolverInterface> d_inner;
  std::deque<const Term*> d_pending;
  std::vector<TheoryLit> d_trail;
  hsh::HashMap<const Term*, unsigned> d_constraints;
  hsh::HashMap<const Term*, Origin> d_term_map;
  // Inner keys of the term map in the order they were made, and per open
  // backtrack point the length of that list and of the encoder's trail: a
  // pop takes the inner clauses of the point, so its encodings go too.
  std::vector<const Term*> d_map_trail;
  std::vector<std::pair<std::size_t, std::size_t>> d_point_marks;
  std::vector<std::size_t> d_level_marks;
  std::vector<std::size_t> d_eq_level_marks;
  std::vector<TheoryLit> d_inner_conflict;
  // The inner literal assumed for each trail literal in the last full
  // check: two atoms may share one encoding, and a conflict must name the
  // one that was assumed.
  hsh::HashMap<TheoryLit, TheoryLit> d_assumed;
  TheoryEq* d_conflict_eq = nullptr;
  bool d_conflict_eq_owned = false;
  hsh::HashMap<TheoryLit, TheoryEq*> d_eq_map;
  std::vector<TheoryEq*> d_eq_trail;
  bool d_has_alien = false;
  const Term* d_alien_marker = nullptr;
  const Term* d_last_told = nullptr;
  proof::Proof* d_conflict_proof = nullptr;
  std::vector<const Term*> d_side;
  std::uint64_t d_calls = 0;
  FpBvCombination* d_combination = nullptr;
  FpBvEncCombination d_enc_combination;
  bv::lazy::EqSubstBackend d_eqsubst = nullptr;
  std::unique_ptr<FpLazyBvInterpolator> d_interpolator;
};

}  // namespace fp
}  // namespace zolv

// The lazy bit-vector solver: bit-vector atoms are bit-blasted into an inner
// DPLL engine of its own, and at each complete check the inner problem is
// solved under the literals the main search assumed; an unsatisfiable answer
// gives a conflict read back from the inner engine's final conflict (the
// assumption-based core extraction of incremental SAT solving). With proofs
// on, each conflict carries a BvProof exported under "bv-conflict".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/theory/bv/atommap.h"
#include "zolv/theory/bv/blastglue.h"
#include "zolv/theory/bv/clausesink.h"
#include "zolv/theory/bv/sharedleaves.h"
#include "zolv/theory/bv/wordclausifierinterface.h"
#include "zolv/theory/slotsolvers.h"
#include "zolv/theory/theoryeq.h"
#include "zolv/theory/theorysolver.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/hashmap.h"

namespace zolv {
namespace bv {
namespace lazy {

// Clauses of the clausifiers into the inner engine; bit literal v + 2 is
// inner variable v, and no term has a proxy there.
class LazyClauseSink : public ClauseSink {
 public:
  explicit LazyClauseSink(DpllSolver* dpll) : d_dpll(dpll) {}
  BvLit new_atom() override { return bvlit_of_var(d_dpll->new_var()); }
  bool get_proxy(const Term*, BvLit*) override { return false; }
  void add_clause() override;
  std::uint64_t num_clauses() const { return d_count; }

  static dpll::Lit to_dpll(BvLit l) { return dpll::make_lit(l.var(), l.is_negative()); }

 private:
  DpllSolver* d_dpll;
  std::vector<dpll::Lit> d_scratch;
  std::uint64_t d_count = 0;
};

// The proof of one conflict: the literals whose conjunction the inner
// problem refutes.
class BvProof : public proof::Proof {
 public:
  explicit BvProof(std::vector<TheoryLit> lits) : d_lits(std::move(lits)) {}
  const std::vector<TheoryLit>& get_lits() const { return d_lits; }

 private:
  std::vector<TheoryLit> d_lits;
};

class Interpolator;
// The equality-substitution interpolant of A and B literal lists, or null;
// it lives with the interpolation framework, which hands it down.
typedef const Term* (*EqSubstBackend)(TermManager*, itp::TheoryClassifier*, const std::vector<TheoryLit>&,
                                      const std::vector<TheoryLit>&);

// The interpolant of two integer formulas of one manager (A first), or null
// when they are satisfiable together; the interpolation framework hands it
// down as well.
typedef const Term* (*LiaItpBackend)(TermManager*, const Term*, const Term*);

class LazyBVSolverInterface : public TheorySolver, public FpBvCombListener {
 public:
  // config is not owned; the inner engine runs on a copy of its lazydpll
  // record.
  LazyBVSolverInterface(Configuration::Theory::Bv* config, TermManager* manager);
  ~LazyBVSolverInterface() override;

  const char* get_name() const override { return "bv"; }
  void set_logger(Logger* logger) override;
  void set_logger(Logger* logger, const char* section);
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
  void begin_search() override;
  bool gave_up() const override { return d_gave_up; }
  void get_give_up_phases(std::vector<TheoryLit>& out) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  // The caller takes the reference.
  proof::Proof* get_conflict_proof() override;
  void build_model() override {}
  const Term* get_model_value(const Term* t) override { return do_get_model_value(t, true); }
  void build_abstract_model() override {}
  bool equal_in_model(const Term* a, const Term* b) override;
  ModelKey model_key(const Term* term, std::uint64_t* key) override;
  bool is_alien(const Term* t) override;
  void notify_interface_term(const Term* t) override;
  Stats get_stats() const override;
  // Through the interpolation driver, made on first use.
  const Term* get_theory_interpolant(itp::TheoryClassifier* classifier, proof::Proof* proof) override;
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryClassifier* classifier,
                                                            proof::Proof* proof, itp::EqItpMap* map) override;
  ExternalProof* get_external_proof(ProofManager* manager, proof::Proof* proof) override;

  void set_fp_bv_combination(FpBvCombination* c) override;
  void fp_bv_comb_notify_tell(const Term* t) override;
  void fp_bv_comb_get_bits_value(const Term* t, std::vector<lbool>& values) override;

  Logger& log(int level);
  void set_handle_boolean_connectives(bool b) { d_handle_bool = b; }
  // Lets the interpolation driver use equality substitution.
  void set_eqsubst_backend(EqSubstBackend b) { d_eqsubst = b; }
  void set_lia_backend(LiaItpBackend b) { d_lia = b; }
  bool has_bv_comb_terms() const { return !d_shared_by_var.empty(); }
  // Told for good: t's literal is asserted as a unit clause.
  void tell_unlabeled_atom(const Term* t);
  bool should_handle(const Term* atom) const;
  void do_tell_atom(const Term* atom);

  // Null when t has none; evaluate lets terms without bits be rebuilt from
  // their parts.
  const Term* do_get_model_value(const Term* t, bool evaluate);
  const Term* evaluate_with_current_model(const Term* t);
  // The inner model's truth of a Boolean term the inner engine knows (an
  // atom or a bit-blasted term); null when it knows none.
  const Term* bool_model_value(const Term* t);

  // Views for tests.
  const AtomMap& get_atom_map() const { return d_atoms; }
  DpllSolver* get_inner() const { return d_inner; }
  WordClausifierInterface* get_clausifier() const { return d_clausifier; }
  LazyClauseSink* get_sink() const { return d_sink; }
  const std::vector<TheoryLit>& get_trail() const { return d_trail; }
  const std::vector<std::uint64_t>& get_level_marks() const { return d_level_marks; }
  std::size_t num_assumed_eqs() const { return d_assumed_eqs.size(); }

 private:
  bool proofs_on() const;
  Interpolator* interpolator();
  bool has_foreign_leaf(const Term* atom);
  void release_conflict_proof();
  // Appends the literals that force the inner bits of shared terms to the
  // main engine's values; false, with the conflict set, when a circuit fixes
  // a bit against the main engine.
  bool force_shared_bits(bool with_log);
  // The inner engine's answer under d_assumptions: a satisfiable answer is
  // kept, and asked again under the same assumptions with no clause added
  // since, it is given without searching (the main engine asks a complete
  // check again once it has found its model). Undefined when the conflict
  // budget of the search ran out.
  lbool solve_inner();
  // Gives the inner engine, as unit clauses, the literals the main engine
  // assumed at its level 0 while no backtrack point was open: those never
  // come off its trail, and as units they simplify the inner clauses at the
  // inner root, as the eager solver's clauses are in the main engine.
  // Only without proofs, interpolants and cores, whose conflicts must list
  // every literal they rest on.
  void add_root_units();
  // After a give-up: d_phases from a model of the inner clauses alone, the
  // atoms it gave other values than assumed in this search first.
  void find_phases();
  void link_new_fp_terms();
  void record_shared(const Term* t);
  BvLit bit_of(const Term* t, std::size_t i) const;
  void new_mark(const Term* t);

  Configuration::Theory::Bv* d_config;
  WordClausifierInterface* d_clausifier = nullptr;
  LazyClauseSink* d_sink = nullptr;
  AtomMap d_atoms;
  Interpolator* d_interpolator = nullptr;
  EqSubstBackend d_eqsubst = nullptr;
  LiaItpBackend d_lia = nullptr;
  std::vector<TheoryLit> d_trail;
  std::vector<std::uint64_t> d_level_marks;
  Configuration d_inner_config;
  DpllSolver* d_inner = nullptr;
  std::vector<dpll::Lit> d_assumptions;
  // The last inner search answered satisfiable and no clause, retraction
  // or backtrack point has changed the inner problem since: its model is
  // still a model of the clauses.
  bool d_sat_valid = false;
  // Inner conflicts a complete check may take, 0 for no limit: the main
  // engine fixes every atom before the inner search sees one, and an
  // assignment whose bits are hard to refute (wide dividers, multipliers)
  // is better left for another that the main search can reach instead.
  // Set by begin_search, for the main engine's searches alone.
  std::uint64_t d_budget = 0;
  long d_round = 0;
  static constexpr std::uint64_t kBudgetUnit = 300;
  bool d_gave_up = false;
  std::uint64_t d_give_ups = 0;
  std::vector<TheoryLit> d_phases;
  hsh::HashSet<const Term*> d_culprits;
  std::uint64_t d_sat_clauses = 0;
  // The trail entries before this index that add_root_units has seen.
  std::size_t d_units_done = 0;
  std::vector<TheoryLit> d_conflict;
  TheoryEq* d_conflict_eq = nullptr;
  proof::Proof* d_conflict_proof = nullptr;
  hsh::HashMap<TheoryLit, TheoryEq*> d_eq_by_atom;
  std::vector<TheoryEq*> d_assumed_eqs;
  InterfaceWatch d_interface;
  bool d_handle_bool = false;
  hsh::HashMap<const Term*, BvLits> d_shared_bits;
  hsh::HashMap<int, const Term*> d_shared_by_var;
  FpBvCombination* d_combination = nullptr;
  const char* d_section = "BV";
  hsh::HashMap<const Term*, char> d_foreign;
  SharedLeaves d_shared;
  std::unique_ptr<StdTermSimplifier> d_folder;
  // The atoms added to the map, oldest first, and per open backtrack point
  // the length of that list and the first term the clausifier cached inside
  // it: a pop removes the clauses of the point from the inner engine, so its
  // atoms and cached words go too.
  std::vector<const Term*> d_atom_trail;
  std::vector<std::size_t> d_point_atoms;
  // The same for the shared terms of the FP/BV combination.
  std::vector<const Term*> d_shared_trail;
  std::vector<std::size_t> d_point_shared;
  PointMarks d_point_marks;
  // The told atoms whose tell started the clausifier's trail: only those
  // may be cut back at.
  hsh::HashSet<const Term*> d_own_trails;
};

}  // namespace lazy
}  // namespace bv
}  // namespace zolv

// The eager bit-vector solver: every bit-vector atom told to it is
// bit-blasted at once into clauses of the main DPLL engine, whose own
// propagation and conflict analysis then decide the bit-vector part. What is
// left here is the glue: unit lemmas for atoms whose circuit folds to a
// constant, interface equalities turned into Boolean proxies equivalent to
// the bitwise equality and reported as implied literals, model values read
// from the bits, and the bit-vector side of the floating-point/bit-vector
// combination. It produces no proofs.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "zolv/theory/bv/blastglue.h"
#include "zolv/theory/bv/eagerclausesink.h"
#include "zolv/theory/bv/sharedleaves.h"
#include "zolv/theory/bv/wordclausifierinterface.h"
#include "zolv/theory/slotsolvers.h"
#include "zolv/theory/theoryeq.h"
#include "zolv/theory/theorysolver.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

class DpllSolver;
class StdTermSimplifier;

namespace bv {
namespace eager {

class EagerBVSolverInterface : public TheorySolver, public FpBvCombListener {
 public:
  // The clausifier by "theory.bv.bit_blast_mode": 0 the direct one, 2 the
  // AIG one with conversion by cuts, any other value the AIG one with the
  // Tseitin conversion. config and dpll are not owned.
  EagerBVSolverInterface(Configuration::Theory::Bv* config, TermManager* manager, DpllSolver* dpll);
  ~EagerBVSolverInterface() override;

  const char* get_name() const override { return "bv"; }
  void set_logger(Logger* logger) override;
  void set_termination_test(const TerminationTest* test) override;
  // Bit-blasts a bit-vector atom (once); (true, true) for a handled atom so
  // that the manager also retracts it, (false, false) otherwise. With
  // proofs on, the first atom raises TheorySolver::error.
  std::pair<bool, bool> tell_atom(const Term* atom) override;
  void retract_atom(const Term* atom) override;
  void new_decision_level() override { ++d_level; }
  void cancel_until(int level) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  bool assume(TheoryEq* eq) override;
  bool check(bool approx) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  TheoryLit get_next_implied() override;
  bool get_explanation(TheoryLit lit, bool now, std::vector<TheoryLit>& out) override;
  bool has_lemmas() override { return !d_lemmas.empty(); }
  LemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  proof::Proof* get_lemma_proof(void* id) override;
  void retract_lemma(void*) override {}
  void build_model() override;
  const Term* get_model_value(const Term* t) override { return do_get_model_value(t, true, true); }
  int get_model_value_hint(const Term* t) override;
  void build_abstract_model() override;
  bool equal_in_model(const Term* a, const Term* b) override;
  ModelKey model_key(const Term* term, std::uint64_t* key) override;
  bool is_alien(const Term* t) override;
  void notify_interface_term(const Term* t) override;

  void set_fp_bv_combination(FpBvCombination* c) override;
  void fp_bv_comb_notify_tell(const Term* t) override;
  void fp_bv_comb_get_bits_value(const Term* t, std::vector<lbool>& values) override;

  bool should_handle(const Term* atom) const;
  const Term* do_get_model_value(const Term* t, bool evaluate, bool use_model);
  void do_fp_bv_bitblast(const Term* t);

  // Views for tests.
  WordClausifierInterface* get_clausifier() const { return d_clausifier; }
  EagerClauseSink& get_sink() { return d_sink; }

 private:
  Logger& bvlog(int level);
  // Atoms with a leaf of another theory that the equality solver does not
  // share are refused.
  bool has_foreign_leaf(const Term* atom);
  void new_mark(const Term* t);

  Configuration::Theory::Bv* d_config;
  DpllSolver* d_dpll;
  WordClausifierInterface* d_clausifier = nullptr;
  EagerClauseSink d_sink;
  hsh::HashMap<TheoryLit, TheoryEq*> d_eq_by_proxy;
  std::deque<TheoryLit> d_implied;
  // The decision level each implied proxy (and the conflict equality) came
  // at: backtracking keeps what came at or below its target level, since
  // the equality solver keeps the merge behind it and never sends it again.
  std::deque<int> d_implied_levels;
  int d_level = 0;
  EqConflict d_conflict;
  hsh::HashMap<const Term*, const Term*> d_proxy_by_eq;
  hsh::HashMap<TheoryLit, std::vector<TheoryLit>> d_explanations;
  std::deque<TheoryLit> d_lemmas;
  InterfaceWatch d_interface;
  FpBvCombination* d_combination = nullptr;
  hsh::HashMap<const Term*, char> d_foreign;
  SharedLeaves d_shared;
  std::unique_ptr<StdTermSimplifier> d_folder;
  PointMarks d_point_marks;
  // The told atoms whose tell started the clausifier's trail: only those
  // may be cut back at.
  hsh::HashSet<const Term*> d_own_trails;
};

}  // namespace eager
}  // namespace bv
}  // namespace zolv

// The single theory interface of the DPLL engine: owns the five theory
// solvers (slots 0 EUF, 1 LA, 2 BV, 3 FP, 4 arrays), tells them the atoms
// the engine creates, routes assignments to the solvers that want them, runs
// their checks and turns their conflicts, implications, explanations and
// lemmas into DPLL literals and clauses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zolv/dpll/dpllproof.h"
#include "zolv/dpll/theoryinterface.h"
#include "zolv/proof/externalproof.h"
#include "zolv/terms/term.h"
#include "zolv/theory/slotsolvers.h"
#include "zolv/theory/theorysolver.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/keys.h"
#include "zolv/utils/logger.h"
#include "zolv/utils/termination.h"

namespace zolv {

class DpllSolver;
class Symbol;
class PolarityChecker;
class TermManager;
class TheoryEqPropagator;
class TManagerModelComputer;
namespace itp {
class TheoryClassifier;
class EqItpMap;
}  // namespace itp
namespace proof {
class TheoryCombinationChain;
}  // namespace proof

class TheoryManager : public DpllTheoryInterface, public TheoryProofExporter {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  enum Slot { EUF = 0, LA = 1, BV = 2, FP = 3, ARR = 4, NUM_SLOTS = 5 };

  // Makes the solver of a slot; the manager owns what it returns. The
  // default makes the five slot classes; tests put solvers of their own in.
  class SolverFactory {
   public:
    virtual ~SolverFactory() = default;
    // euf is the slot-0 solver when slot is 4, else null.
    virtual TheorySolver* make(int slot, Configuration::Theory* config, TermManager* manager, DpllSolver* dpll,
                               TheorySolver* euf) const;
    // The cardinality checker on the equality solver's E-graph.
    virtual CardinalityCheckerBase* make_cardinality_checker(euf::Solver* egraph) const
    {
      return new CardinalityCheckerBase(egraph);
    }
  };

  struct TLemmaInfo {
    TheorySolver* solver;  // null for the cardinality checker
    void* id;
  };

  struct TSBasicStats {
    std::uint64_t total_calls = 0, complete_calls = 0, conflicts = 0, implications = 0, explanations = 0;
    // Time (steady clock) in the solver's assume and check calls.
    double seconds = 0;
  };

  typedef std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> Stats;

  TheoryManager(Configuration::Theory* config, TermManager* manager, DpllSolver* dpll,
                const SolverFactory* factory = nullptr);
  ~TheoryManager() override;
  TheoryManager(const TheoryManager&) = delete;
  TheoryManager& operator=(const TheoryManager&) = delete;

  // Called by the DPLL engine.
  void tell_atom(const Term* atom, int var) override;
  void retract_atom(const Term* atom, int var) override;
  // Only for variables whose theory-atom bit is clear, in assignment order.
  void do_assume(dpll::Lit lit, bool filter) override;
  void check_approx() override;
  void check_complete() override;
  void begin_solve() override;
  bool check_undecided() const override { return d_undecided; }
  void get_undecided_phases(std::vector<dpll::Lit>& out) override;
  bool conflict() const override { return d_conflict_slot != -1; }
  void get_conflict(std::vector<dpll::Lit>& out) override;
  // The theory proofs, each a new node naming the solver that found it.
  dpll::proof::TheoryProof* get_conflict_proof() override;
  dpll::Lit get_next_implied() override;
  // lit must be one get_next_implied returned.
  bool get_explanation(dpll::Lit lit, bool now, std::vector<dpll::Lit>& out) override;
  dpll::proof::TheoryProof* get_implied_proof(dpll::Lit lit) override;
  bool has_lemmas() override;
  int get_lemma(std::vector<dpll::Lit>& out, bool* first, bool* second) override;
  dpll::proof::TheoryProof* get_lemma_proof(unsigned id) override;
  void retract_lemma(unsigned id) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  bool pop_keeps_open_levels() const override;
  // A level to backtrack to, or -1: the full-assignment step of theory
  // combination.
  int boolean_model_found() override;
  void build_model() override;
  const Term* get_model_value(const Term* term);

  // Called by the environment.
  void set_logger(Logger* logger);
  void set_termination_test(const TerminationTest* test);
  void set_polarity_checker(PolarityChecker* checker);
  void set_classifier(itp::GroupClassifier* classifier);
  Stats get_stats() const;

  // Literal conversions.
  dpll::Lit to_dpll(TheoryLit l) const;
  TheoryLit to_theory(dpll::Lit l) const;

  // True when the solver of slot wants the truth value of var.
  bool solver_wants(int var, int slot) const
  {
    return static_cast<std::size_t>(var) < d_solver_sets.size() &&
           (d_solver_sets[static_cast<std::size_t>(var)] >> slot & 1);
  }
  TheorySolver* get_solver(int slot) const { return d_solvers[static_cast<std::size_t>(slot)]; }
  bool is_enabled(int slot) const { return d_enabled[static_cast<std::size_t>(slot)]; }
  CardinalityCheckerBase* get_cardinality_checker() const { return d_cardinality; }
  TheoryEqPropagator* get_eq_propagator() const { return d_eq_propagator; }
  FpBvDpllCombination* get_fp_bv_combination() const { return d_fp_bv; }
  const TSBasicStats& get_slot_stats(int slot) const { return d_stats[static_cast<std::size_t>(slot)]; }
  // Interface-term collection is off while a lemma flagged 0x02 is turned
  // into variables; the variables made so are the manager-made ones.
  bool collection_suspended() const { return d_collection_suspended; }
  bool is_manager_made(int var) const { return d_manager_made.find(var) != d_manager_made.end(); }
  bool is_theory_atom(const Term* atom) const;

  Logger& log(int level);

  // Theory combination (interfaceterms.cpp): interface terms shared between
  // the EUF group (slots 0, 4) and the others, interface equalities at full
  // assignments.
  struct TSolverIndexSet {
    std::uint16_t mask = 0;
    std::uint16_t count = 0;
  };
  struct ArgPos_hash_eq {
    typedef std::pair<const Symbol*, int> Key;
    std::uint64_t operator()(const Key& k) const
    {
      return static_cast<std::uint64_t>(static_cast<std::int64_t>(k.second)) * (std::uint64_t(1) << 40) + k.first->id;
    }
    bool operator()(const Key& a, const Key& b) const { return a == b; }
  };
  typedef hsh::HashSet<std::pair<const Symbol*, int>, ArgPos_hash_eq, ArgPos_hash_eq> ArgPosSet;
  // kind 0 atom marker (var), 1 interface term, 2 owner bit, 3 argument
  // position, 4 constant equality.
  struct TCombUndoFrame {
    unsigned kind;
    const Term* term;
    const Symbol* symbol;
    int number;
  };
  class InterfaceTermDetector;

  void update_interface_terms(const Term* atom);
  // Whether a and b may be equated at all: sorts that meet, not two numbers.
  bool is_interface_pair(const Term* a, const Term* b) const;
  bool check_same_args(const Term* a, const Term* b);
  // The argument positions (0 and up) of the terms of each equality class,
  // by the class's representative.
  typedef hsh::HashMap<const Term*, ArgPosSet> ClassArgPositions;
  void collect_class_arg_positions(ClassArgPositions& out) const;
  // check_same_args, or some positions of a's class and b's class meet.
  bool check_same_class_args(const Term* a, const Term* b, const ClassArgPositions& classes);
  int generate_interface_equalities(bool* added);
  // The interface equalities a complete check needs, over terms sorted by
  // id: pairs some theory's model holds equal and the equality solver
  // apart, and reads the equality solver joined to terms of another
  // arithmetic value. Terms are bucketed by model value, so the cost
  // follows the buckets, not the square of the terms.
  void find_interface_candidates(const std::vector<const Term*>& terms, std::vector<const Term*>& out);
  bool tell_interface_equality_to_classifier(int var, const Term* eq);
  const hsh::HashSet<const Term*>& get_interface_terms() const { return d_interface_terms; }
  // Whether a complete check has looked at the pairs since the last
  // retraction (the eager policies list all of them from then on).
  bool pairs_listed() const { return d_pairs_listed; }
  const TSolverIndexSet* get_owner_groups(const Term* t) const
  {
    auto it = d_owner_groups.find(t);
    return it == d_owner_groups.end() ? nullptr : &it->second;
  }
  const ArgPosSet* get_arg_positions(const Term* t) const
  {
    auto it = d_arg_positions.find(t);
    return it == d_arg_positions.end() ? nullptr : &it->second;
  }
  bool is_const_eq(const Term* eq) const { return d_const_eqs.find(eq) != d_const_eqs.end(); }
  std::size_t undo_trail_size() const { return d_comb_undo.size(); }

  // Models across theories (tmanagermodel.cpp).
  void do_build_model();
  const Term* do_get_model_value(const Term* t);
  TManagerModelComputer* get_model_computer() const { return d_model_computer; }
  void model_needs_rebuild();

  // Theory-combination proofs (tmanagerproofs.cpp).
  ExternalProof* get_external_proof(ProofManager* pm, dpll::proof::TheoryProof* tp) override;
  const Term* get_theory_interpolant(itp::TheoryClassifier* c, dpll::proof::TheoryProof* tp);
  // A lemma of a solver whose lemmas are axiom instances (not a
  // combination chain).
  bool is_axiom_instance(const dpll::proof::TheoryProof* tp) const;
  std::pair<dpll::proof::TheoryProof*, dpll::proof::TheoryProof*> split_mixed_proof(
      itp::TheoryClassifier* c, dpll::proof::TheoryProof* tp, itp::EqItpMap& map);
  const Term* get_theory_combination_interpolant(itp::TheoryClassifier* c, proof::TheoryCombinationChain* chain);
  std::pair<proof::TheoryCombinationChain*, proof::TheoryCombinationChain*> split_theory_combination_mixed_proof(
      itp::TheoryClassifier* c, proof::TheoryCombinationChain* chain, itp::EqItpMap& map);

 private:
  friend class InterfaceTermDetector;
  friend class TManagerModelComputer;
  void undo_comb_frame(const TCombUndoFrame& f);
  void retract_comb_records();
  bool add_interface_term(const Term* t, std::vector<const Term*>* fresh);
  bool set_owner_bit(const Term* t, int bit);
  void add_arg_position(const Term* t, const Symbol* s, int pos);
  void add_array_parent(const Term* t, const Term* parent);
  bool record_const_eq(const Term* eq);
  void register_step_equality(itp::TheoryClassifier* c, const Term* e);
  hsh::HashSet<const Term*> d_interface_terms;
  hsh::HashMap<const Term*, TSolverIndexSet> d_owner_groups;
  hsh::HashMap<const Term*, ArgPosSet> d_arg_positions;
  // For a term in an index or element position of array reads and
  // writes, those applications, in the order found (undone by kind 6).
  hsh::HashMap<const Term*, std::vector<const Term*>> d_array_parents;
  hsh::HashSet<const Term*> d_const_eqs;
  hsh::HashMap<const Term*, hsh::HashSet<const Term*>> d_const_eq_args;
  bool d_pairs_listed = false;
  std::vector<TCombUndoFrame> d_comb_undo;
  // Subterms the interface detection has walked (undone with the trail):
  // what a walk records depends on the term alone, so lemma atoms over
  // long chains walk only their new part. The marks are the walker's,
  // kept so that a walk costs what it visits.
  hsh::HashSet<const Term*> d_comb_walked;
  std::uint32_t d_comb_walked_groups = 0;
  std::vector<bool> d_comb_marks;
  TManagerModelComputer* d_model_computer = nullptr;

 private:
  void ensure_var(int var);
  bool filtered(dpll::Lit lit, TheoryLit tl) const;
  void dump_tlemma(TheoryLit implied, const std::vector<TheoryLit>& reasons, bool negated);
  void log_lits(int level, const char* head, const std::vector<dpll::Lit>& lits);
  void drop_var_entries(std::size_t keep);

  Configuration::Theory* d_config;
  TermManager* d_mgr;
  DpllSolver* d_dpll;
  Logger* d_logger;
  bool d_owns_logger = true;
  const TerminationTest* d_termination = nullptr;
  PolarityChecker* d_polarity = nullptr;
  // Equality propagation between theories hooks in here (created when
  // "theory.eq_propagation" is on); null until it exists.
  TheoryEqPropagator* d_eq_propagator = nullptr;
  TheorySolver* d_solvers[NUM_SLOTS] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  unsigned char d_enabled[NUM_SLOTS] = {0, 0, 0, 0, 0};
  std::vector<std::uint8_t> d_solver_sets;
  // The slots ever told an atom they own or want: the others hold nothing
  // of the levels.
  std::uint8_t d_slots_told = 0;
  int d_conflict_slot = -1;
  std::vector<TheoryLit> d_scratch;
  int d_implied_cursor = 0;
  hsh::HashMap<TheoryLit, int> d_implied;
  int d_next_lemma_id = 1;
  std::vector<unsigned> d_free_ids;
  TheorySolver* d_lemma_solver = nullptr;
  hsh::HashMap<int, TLemmaInfo> d_lemmas;
  int d_dump_counter = 1;
  // Theory-combination state: the manager-made variables and the
  // collection flag; the interface terms come with theory combination.
  hsh::HashSet<int> d_manager_made;
  // Variables lemmas asked to leave to propagation (and those whose
  // decision follows one of them), and the lemmas that hold one, by id: at
  // the complete check such a variable still unset in a lemma that nothing
  // satisfies becomes a decision again. A lemma's implication made above
  // the level where its other literals became false is lost by a
  // backjump between the two levels; a decision variable is then decided
  // later, a held one would stay unset with its lemma false. Held only
  // within one search: later formulas may share the atoms.
  hsh::HashSet<int> d_held;
  // The manager's own variables left to propagation for good: the extra
  // interface equality a lemma leaves undecided, and the atoms whose
  // decision follows a variable that is no decision. The same hole, so the
  // same release, but not at a new search.
  hsh::HashSet<int> d_kept;
  hsh::HashMap<int, std::vector<dpll::Lit>> d_held_lemmas;
  bool d_searching = false;
  // The last complete check found no conflict but a solver gave up.
  bool d_undecided = false;
  void release_held(bool all);
  bool d_collection_suspended = false;
  TSBasicStats d_stats[NUM_SLOTS];
  std::uint64_t d_necessary_ieqs = 0, d_extra_ieqs = 0;
  itp::GroupClassifier* d_classifier = nullptr;
  CardinalityCheckerBase* d_cardinality = nullptr;
  FpBvDpllCombination* d_fp_bv = nullptr;
  // With the floating-point/bit-vector combination switched off: the terms
  // already walked for conversions between the two (refused, see
  // refuse_fp_bv_conversions).
  hsh::HashSet<const Term*> d_conversion_free;
  void refuse_fp_bv_conversions(const Term* atom);
};

}  // namespace zolv

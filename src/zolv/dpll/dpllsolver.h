// The conflict-driven clause-learning engine of the SMT solver: clause
// database with two watched literals, first-UIP learning with minimisation,
// activity decisions with phase saving, four restart schedules, clause
// database reduction and root simplification, Boolean models.
//
// Truth values are lbool bytes; the value of a literal is its variable's
// byte XOR the literal's sign bit: 0 true, 1 false, 2 or 3 unassigned.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "zolv/dpll/clause.h"
#include "zolv/dpll/containers.h"
#include "zolv/dpll/dpllproof.h"
#include "zolv/dpll/ghostfilter.h"
#include "zolv/dpll/restarts.h"
#include "zolv/utils/allsathook.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/lbool.h"
#include "zolv/utils/logger.h"
#include "zolv/utils/reallocvector.h"
#include "zolv/utils/termination.h"

namespace zolv {

class Term;
class TermManager;
class DpllTheoryInterface;
class DpllPreprocessor;
class ExternalDpllEngineHook;

namespace dpll {

// The compression of "dpll.proof_simplification" lives above the engine
// (zolv/proof): proof::install_proof_simplifier() sets this, the same for
// every engine, before an engine with the option runs. It returns a proof
// of the same clause with one reference for the caller.
extern zolv::proof::Proof* (*proof_simplifier)(zolv::proof::Proof* root);

}  // namespace dpll

class DpllSolver {
 public:
  typedef dpll::Lit Lit;
  typedef dpll::Clause Clause;
  typedef dpll::VarOrderLt VarOrderLt;

  class interrupted : public Exception {
   public:
    explicit interrupted(const std::string& msg = std::string()) : Exception(msg) {}
  };

  // A watch of a clause whose watched literal is the negation of the
  // list's literal; bit 0 of the pointer word marks a binary clause.
  struct Watch {
    Lit blocker;
    std::uintptr_t word;
    Watch(Lit b, Clause* c)
        : blocker(b), word(reinterpret_cast<std::uintptr_t>(c) | (c->size() == 2 ? 1u : 0u))
    {
    }
    Clause* clause() const { return reinterpret_cast<Clause*>(word & ~std::uintptr_t(1)); }
    bool binary() const { return word & 1; }
  };

  struct Stats {
    std::uint64_t checks = 0, restarts = 0, decisions = 0, random_decisions = 0, propagations = 0,
                  theory_propagations = 0, watched_clauses = 0, binary_watches = 0, conflicts = 0,
                  theory_conflicts = 0;
    std::uint64_t unused[5] = {0, 0, 0, 0, 0};
  };

  DpllSolver(Configuration::Dpll* config, TermManager* manager);
  virtual ~DpllSolver();
  DpllSolver(const DpllSolver&) = delete;
  DpllSolver& operator=(const DpllSolver&) = delete;

  // Slots in their fixed order; the engine's own calls go through them.
  virtual bool make_proxy(const Term* term, int* var);
  virtual Clause* add_clause_inplace(std::vector<Lit>& literals, bool theory_lemma, bool tell_ghost_filter);
  virtual bool solve();
  virtual void build_model();
  virtual void set_frozen(int var, bool frozen);
  virtual int new_var();
  virtual int pop_var();
  virtual bool enqueue_theory_implications();
  virtual lbool add_theory_lemmas();
  virtual void cancel_until(unsigned level);
  virtual bool solve(const std::vector<Lit>& assumptions);
  // Backtrack points (dpllsolver_btpoints.cpp): the selector variable of
  // the new or popped point. After an exception inside either the engine
  // is unusable: push, pop and solve then raise instead of going on.
  virtual int push_backtrack_point();
  virtual int pop_backtrack_point();
  virtual void remove_clauses_containing(int var);

  lbool solve_limited(const std::vector<Lit>& assumptions, std::uint64_t conflict_limit,
                      std::uint64_t propagation_limit, std::uint64_t decision_limit);

  void set_theory_manager(DpllTheoryInterface* tm) { theory_manager = tm; }
  DpllTheoryInterface* get_theory_manager() const { return theory_manager; }
  void set_termination_test(const TerminationTest* t) { termination = t; }
  void set_logger(Logger* logger, const std::string& section, const std::string& prefix);
  // Selects the section and level; with the prefix when it will print.
  Logger& log(int level, bool with_prefix = true);

  // Clause database.
  bool do_add_clause(std::vector<Lit>& literals, Clause*& out, bool simplify);
  bool do_add_clause(std::vector<Lit>& literals)
  {
    Clause* c = nullptr;
    return do_add_clause(literals, c, true);
  }
  void attach_clause(Clause& c);
  void detach_clause(Clause& c);
  // False (the clause stays attached) for a theory lemma held by the
  // theories above the root unless it is retracted.
  bool remove_clause(Clause& c, bool retract);
  bool removal_refused(const Clause& c, bool retract) const;
  // Removes every clause of `doomed`, none of them refused.
  void remove_clauses_at_once(const std::vector<Clause*>& doomed, bool retract);
  void release_detached(Clause& c, bool retract);
  std::size_t reduce_db();
  bool simplify();
  void remove_satisfied(std::vector<Clause*>& list, int barrier_variable);
  std::size_t remove_learnt_clauses();
  std::size_t remove_clauses(const hsh::HashSet<const Clause*>& set);
  bool add_pending_units();

  // Models.
  std::size_t minimize_model();
  bool model_is_good(bool relaxed) const;
  lbool get_model_value(int var) const
  {
    return static_cast<std::size_t>(var) < model.size() ? model[static_cast<std::size_t>(var)] : l_Undef;
  }
  const std::vector<lbool>& get_model() const { return model; }
  // The model as the search left it, before minimisation made don't-cares
  // of some variables: the values theories read their models from.
  lbool get_full_model_value(int var) const
  {
    const std::vector<lbool>& m = full_model.empty() ? model : full_model;
    return static_cast<std::size_t>(var) < m.size() ? m[static_cast<std::size_t>(var)] : l_Undef;
  }
  const std::vector<Lit>& get_final_conflict() const { return final_conflict; }

  // Variables, proxies, decisions.
  int num_vars() const { return static_cast<int>(assigns.size()); }
  void set_problem_var(int var, bool yes) { problem_vars[static_cast<std::size_t>(var)] = yes; }
  bool is_problem_var(int var) const { return problem_vars[static_cast<std::size_t>(var)]; }
  void set_decision_var(int var, bool yes);
  int proxy_for_term(const Term* t) const;
  TermManager* get_term_manager() const { return term_manager; }
  const Term* get_proxy_term(int var) const
  {
    return static_cast<std::size_t>(var) < proxy_terms.size() ? proxy_terms[static_cast<std::size_t>(var)] : nullptr;
  }
  void unproxy(int var);
  // var becomes a decision variable exactly when parent is, and follows
  // parent's later set_decision_var.
  void set_decision_var_dep(int var, int parent);
  bool is_decision_var(int var) const { return decision[static_cast<std::size_t>(var)]; }
  void set_saved_phase(int var, bool value) { saved_phase[static_cast<std::size_t>(var)] = value ? l_True : l_False; }
  lbool get_saved_phase(int var) const { return static_cast<lbool>(saved_phase[static_cast<std::size_t>(var)]); }
  // Random decisions pass over var: a theory's lemma made it with a fresh
  // term whose value only propagation should set (a random value there
  // forces the lemma's other literals, index equalities the formula keeps
  // apart, and phase saving keeps it).
  void set_random_exempt(int var) { random_exempt[static_cast<std::size_t>(var)] = 1; }
  bool is_random_exempt(int var) const { return random_exempt[static_cast<std::size_t>(var)] != 0; }
  const hsh::HashMap<int, hsh::HashSet<int>>& get_decision_deps() const { return decision_deps; }
  const std::vector<int>& get_preferred() const { return preferred; }
  void add_preferred_for_branching(int var) { preferred.push_back(var); }
  void clear_preferred_for_branching() { preferred.clear(); }
  Lit pick_branch_lit();
  void reset_var_order();
  // reset_var_order for the variables off the trail only.
  void reset_free_var_order();

  Stats get_stats() const { return stats; }
  dpll::GhostFilter* get_ghost_filter() const { return ghost_filter; }
  DpllPreprocessor* get_preprocessor() const { return preprocessor; }

  // Read-only views of the state.
  lbool value(Lit l) const { return lit_values[static_cast<std::size_t>(l)]; }
  lbool var_value(int v) const { return assigns[static_cast<std::size_t>(v)]; }
  int level_of(int v) const { return levels[static_cast<std::size_t>(v)]; }
  const Clause* reason_of(int v) const { return reasons[static_cast<std::size_t>(v)]; }
  unsigned decision_level() const { return static_cast<unsigned>(level_starts.size()); }
  const std::vector<Lit>& get_trail() const { return trail; }
  const std::vector<Clause*>& problem_clauses() const { return clauses; }
  const std::vector<Clause*>& learnt_clauses() const { return learnts; }
  double var_activity(int v) const { return activity[static_cast<std::size_t>(v)]; }
  double var_activity_increment() const { return var_inc; }
  double clause_activity_increment() const { return cla_inc; }
  int unsat_depth() const { return unsat_level; }
  double get_agility() const { return agility; }
  bool in_order_heap(int v) const { return order_heap.in_heap(v); }
  std::size_t order_heap_size() const { return order_heap.size(); }

  // Backtrack points and the theory side.
  void get_backtrack_points(std::vector<int>& out) const;
  const std::vector<Lit>& get_backtrack_point_lits() const { return btpoint_lits; }
  bool is_unusable() const { return unusable; }
  // With "dpll.store_tlemmas": every theory conflict, reason and lemma.
  const std::vector<Clause*>& get_theory_clauses() const { return theory_clauses; }
  const Clause* get_theory_reason_placeholder() const { return theory_reason_placeholder; }
  int lemma_id_of_clause(int clause_id) const
  {
    auto it = theory_lemma_map.find(clause_id);
    return it == theory_lemma_map.end() ? 0 : it->second;
  }

  // Proofs (dpllproof.cpp). The proof map holds one node reference per
  // entry; store_proof takes over the caller's reference.
  void set_proof_logging(bool on) { proof_logging = on; }
  bool get_proof_logging() const { return proof_logging; }
  void store_proof(Clause* c, proof::Proof* p);
  void store_hyp_proof(Clause* c);
  proof::Proof* get_proof_of(const Clause* c) const
  {
    // Ids count up from 0 (the placeholder's -1 falls outside).
    std::size_t id = static_cast<std::size_t>(c->id());
    return id < proof_map.size() ? proof_map[id] : nullptr;
  }
  void delete_proof(Clause* c);
  void create_assumption_proof(Lit l);
  void build_toplevel_conflict_proof(Clause* conflict);
  void build_toplevel_conflict_proof(Lit l);
  // The last unsatisfiability proof (null when none), simplified once
  // under dpll.proof_simplification; the engine keeps its reference.
  proof::Proof* get_unsat_proof();
  std::ostream& print_proof(std::ostream& out);
  // Replays every resolution chain of the proof from its leaves and answers
  // whether it derives the empty clause; with lits, whether it derives a
  // clause within those literals instead.
  bool check_unsat_proof(proof::Proof* p, std::vector<Lit>* lits);
  const std::vector<Clause*>& get_unit_learnt_clauses() const { return unit_learnts; }

  // All-SAT (allsat.cpp): the number of models projected on the important
  // variables (all proxied ones when empty), or -2.
  int allsat(const AllSatModelFoundHook* hook, const std::vector<int>& important);

  // Dumps.
  std::ostream& dump_trail(std::ostream& out, bool only_atoms) const;
  void dump_trail(bool only_atoms) const;
  void dump_trail_smtlib(std::ostream& out, bool theory_atoms_only, bool mark_ghosts);
  void dump_trail_smtlib(bool theory_atoms_only, bool mark_ghosts);
  void dump_bool_model();

 protected:
  // Internal steps of the search.
  void unchecked_enqueue(Lit p, Clause* reason);
  void new_decision_level();
  Clause* propagate();
  void analyze(Clause* conflict, std::vector<Lit>& out_learnt, int& out_btlevel);
  bool backjump_and_learn(Clause* conflict, bool theory_conflict);
  lbool search();
  lbool do_solve(const std::vector<Lit>& assumptions);
  // p and the negations of the assumption decisions p's variable depends on.
  void analyze_final(Lit p, std::vector<Lit>& out);
  void analyze_final(Lit p) { analyze_final(p, final_conflict); }
  // 2 proceed, 0 a backtrack-point literal was just decided, 1 unsatisfiable
  // under the open points.
  int search_btpoints();

  // Theory interplay (dpllsolver_theory.cpp).
  bool check_theory(bool approx);
  bool pending_theory_lemmas();
  int next_theory_lemma(std::vector<Lit>& out, bool* first, bool* second);
  // One reference for the caller.
  Clause* get_theory_conflict();
  // Null when the theory declines to explain yet (now false); the learnt
  // clauses hold the only reference.
  Clause* get_theory_reason(Lit lit, bool now);
  // The theory reason of a placeholder-explained trail literal, stored.
  Clause* explain_placeholder(Lit lit);

  // At an accepted complete model during all-SAT: block it and go on;
  // false when no further model exists.
  bool allsat_backjump_and_learn();
  // Counts the accepted model, builds its blocking clause (without the
  // point literal; minimised when asked) and tells the hook.
  void allsat_blocking_clause(std::vector<Lit>& block, bool minimize);

  // The variables a call answers about (assumptions, all-SAT's important
  // atoms) are frozen in the preprocessor for that call, eliminated ones
  // brought back; the flags are restored when the scope ends, also by an
  // exception. Does nothing without a preprocessor.
  class FrozenForCall {
   public:
    FrozenForCall(DpllSolver& s, const std::vector<int>& vars);
    ~FrozenForCall();
    FrozenForCall(const FrozenForCall&) = delete;
    FrozenForCall& operator=(const FrozenForCall&) = delete;

   private:
    DpllSolver& solver;
    std::vector<std::pair<int, bool>> saved;
  };

 private:
  typedef ReallocVector<Watch> WatchList;
  // The SAT-level preprocessor works on the clause database and the trail.
  friend class DpllPreprocessor;
  // The external-engine hook mirrors the outside trail in these members.
  friend class ExternalDpllEngineHook;
  // Defined inline in preprocessor.h: unchecked_enqueue and cancel_until
  // ask it for every literal while a preprocessor exists.
  inline bool eliminated(int v) const;

  // A new clause in the problem or learnt list, attached when asked; a
  // failed allocation leaves both lists and the watches as they were.
  Clause* store_clause(const std::vector<Lit>& lits, bool learnt, bool attach);
  // The reason of one of its literals (inline: the preprocessor's
  // subsumption asks it for every candidate).
  bool locked(const Clause& c) const
  {
    if (c.size() == 0) return false;
    const Clause* self = &c;
    const std::size_t v0 = static_cast<std::size_t>(dpll::var(c[0]));
    if (proof_logging)
      return reasons[v0] == self || (c.size() == 2 && reasons[static_cast<std::size_t>(dpll::var(c[1]))] == self);
    // The assignment byte first: it is the smaller array.
    if (value(c[0]) == l_True && reasons[v0] == self) return true;
    return c.size() == 2 && value(c[1]) == l_True && reasons[static_cast<std::size_t>(dpll::var(c[1]))] == self;
  }
  // Refuses a literal outside the variables with a clear error.
  void check_literals(const std::vector<Lit>& lits) const;
  void var_bump_activity(int v);
  void cla_bump_activity(Clause& c);
  void update_agility(Lit p);
  void release_conflict(Clause* c) { Clause::release(c); }
  bool limits_reached() const;
  void reduce_db_schedule();
  bool lit_redundant(Lit p, std::uint32_t level_mask);
  unsigned compute_lbd(const std::vector<Lit>& lits);
  void sort_theory_clause(std::vector<Lit>& lits);
  void restart_log();
  // A complete check the theories left undecided: back to the root with
  // the phases of the decisions shuffled, so that the next search meets
  // another assignment first.
  void restart_after_undecided_check();
  void log_clause_line(int level, const char* head, const Clause& c);
  unsigned root_level() const { return static_cast<unsigned>(btpoint_lits.size()); }
  // Unsatisfiable whatever is assumed: a final conflict of an earlier
  // answer must not be read as this one's.
  void set_unsat()
  {
    unsat_level = static_cast<int>(btpoint_lits.size());
    final_conflict.clear();
  }
  // From level 0: propagates the whole trail and decides the open points
  // again, setting the unsat depth where a conflict or a false point
  // literal shows up.
  void redecide_btpoints();
  void repoint_heap() { order_heap.order().activity = activity.data(); }
  void set_assign(std::size_t v, lbool a)
  {
    assigns[v] = a;
    lit_values[2 * v] = a;
    lit_values[2 * v + 1] = static_cast<lbool>(a ^ 1);
  }
  void literal_line(std::ostream& out, Lit l) const;

  Configuration::Dpll* config;
  std::vector<lbool> model;
  std::vector<lbool> full_model;  // filled by minimize_model only
  std::vector<Lit> final_conflict;
  std::size_t reduce_interval = 20000, reduce_increment = 500, reduce_multiplier = 1;
  double reduce_fraction = 0.5;
  std::size_t learnt_cap = 0;
  double learnt_cap_growth = 1.1;
  int restart_strategy;
  dpll::RestartSchedule restarts;
  double agility = 0.0;
  Stats stats;
  std::uint64_t theory_propagations_unreported = 0;
  std::size_t clause_literals = 0, learnt_literals = 0;
  std::size_t literals_before_min = 0, literals_after_min = 0;
  std::size_t learnt_theory_lemmas = 0;
  std::uint64_t solve_conflicts = 0, solve_propagations = 0, solve_decisions = 0;
  int unsat_level = -1;
  std::vector<Clause*> clauses, learnts;
  double cla_inc = 1.0;
  std::vector<double> activity;
  double var_inc = 1.0;
  std::vector<WatchList> watches;
  // Emptied lists of popped variables, reused by new ones.
  std::vector<WatchList> spare_watches;
  std::vector<lbool> assigns;
  // The value of each literal, indexed by the literal (assigns[v] XOR its
  // sign), for propagation's reads; set with assigns through set_assign.
  std::vector<lbool> lit_values;
  std::vector<std::uint8_t> saved_phase;
  // Some saved phase was invalidated (4) by a random decision.
  bool phase_invalidated = false;
  std::vector<lbool> forced_phase;
  // Variables a random decision passes over (see set_random_exempt).
  std::vector<std::uint8_t> random_exempt;
  std::vector<std::uint8_t> decision;
  std::vector<int> preferred;
  // The atoms the theories gave phases for after a check they gave up on,
  // decided before the others until all of them are assigned at once.
  std::vector<int> theory_first;
  std::vector<Lit> trail;
  std::vector<int> trail_pos;
  std::vector<int> level_starts;
  std::vector<Clause*> reasons;
  std::vector<int> levels;
  std::size_t qhead = 0;
  std::size_t simp_trail_size = ~std::size_t(0);
  std::int64_t simp_budget = 0;
  std::vector<Lit> assumptions;
  dpll::Heap<VarOrderLt> order_heap;
  dpll::Random rng;
  bool simplify_problem_clauses;
  std::vector<Lit> learnt_level_lits;
  int next_clause_id = 0;
  DpllTheoryInterface* theory_manager = nullptr;
  TermManager* term_manager;
  Logger* logger;
  bool owns_logger = true;
  std::string log_section = "DPLL", log_prefix;
  const TerminationTest* termination = nullptr;
  std::vector<const Term*> proxy_terms;
  hsh::HashMap<const Term*, int> term_to_var;
  std::vector<bool> problem_vars;
  std::vector<Lit> btpoint_lits;
  Clause* theory_reason_placeholder = nullptr;
  dpll::GhostFilter* ghost_filter = nullptr;
  std::vector<int> vars_to_reinsert;
  bool limits_on = false;
  std::uint64_t conflict_limit = 0, decision_limit = 0, propagation_limit = 0;
  std::vector<std::uint8_t> seen;
  std::vector<Lit> analyze_clear, learnt_buffer;
  // Literals minimisation found not removable, unmarked when analysis ends.
  std::vector<Lit> analyze_failed;
  // lit_redundant's path: a literal, its reason, the next position to read.
  struct RedundancyFrame {
    const Clause* reason;
    std::uint32_t next;
    Lit lit;
  };
  std::vector<RedundancyFrame> analyze_frames;
  // The literals minimisation removed, for the proof of the learnt clause.
  std::vector<Lit> analyze_removed;
  dpll::IntSet level_set;
  std::vector<Clause*> pending_units;
  DpllPreprocessor* preprocessor = nullptr;
  bool preprocessing_done = false;

  // Theory interplay and backtrack points.
  // The backtrack-point literal a clause over lits is tied to, or lit_Undef.
  Lit btpoint_tag(const std::vector<Lit>& lits) const;
  // Learnt list, attach, activity bump (the conflict and reason steps).
  void learn_theory_clause(Clause* c);
  void keep_theory_clause(Clause* c);
  void undo_decision_deps();
  void rebuild_level0(std::size_t from);
  void assign_btpoints();
  void settle_point_levels();
  // The point literal a, next to be decided, is false under the points
  // before it: the clauses contradict the points up to a.
  void point_literal_false(Lit a);
  void check_usable() const;

  std::size_t theory_trail_size = 0;
  std::vector<std::size_t> theory_trail_stack;
  hsh::HashMap<int, int> theory_lemma_map;
  std::vector<Clause*> theory_clauses;
  std::vector<std::size_t> theory_clause_marks;
  std::vector<std::size_t> theory_level0_marks;
  std::vector<Lit> theory_lits;
  hsh::HashSet<int> btpoint_vars;
  std::vector<int> clause_id_marks;
  std::vector<std::pair<int, int>> btpoint_records;
  bool btpoint_flag = false;
  hsh::HashMap<int, hsh::HashSet<int>> decision_deps;
  std::vector<std::pair<Lit, Clause*>> pop_bookkeeping;
  bool unusable = false;

  // Proofs.
  bool proof_logging = false;
  std::vector<Clause*> unit_learnts;
  proof::Proof* unsat_proof = nullptr;
  bool proof_simplified = false;
  // The chain conflict analysis is building: its first premise and steps,
  // each with one reference; the node is made once the chain is complete,
  // with its steps in one block.
  proof::Proof* proof_chain_first = nullptr;
  std::vector<dpll::proof::BooleanResolutionChain::Step> proof_chain_steps;
  // Releases what the chain being built holds (after an interrupted analysis).
  void discard_proof_chain();
  // Indexed by clause id (ids are handed out in order): conflict analysis
  // looks a premise up at every step.
  std::vector<proof::Proof*> proof_map;
  // The proof of the next learnt clause, from analyze.
  proof::Proof* pending_learnt_proof = nullptr;
  void release_unsat_proof();
  // The chain being built gets a step (a reference more on the premise).
  void chain_step(Lit pivot, const Clause* reason)
  {
    proof::Proof* p = get_proof_of(reason);
    if (p) p->incr_ref();
    proof_chain_steps.emplace_back(pivot, p);
  }
  // A theory lemma node for c with the theory's proof (taken over).
  void store_theory_proof(Clause* c, dpll::proof::TheoryProof* p);

  // All-SAT.
  bool allsat_mode = false;
  std::vector<int> allsat_important;
  int allsat_count = 0;
  const AllSatModelFoundHook* allsat_hook = nullptr;
  std::vector<TheoryLit> allsat_model_lits;
};

}  // namespace zolv

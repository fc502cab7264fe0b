// The SAT-level preprocessor of the DPLL engine: backward subsumption with
// self-subsuming strengthening and bounded variable elimination on the
// problem clauses, incremental across backtrack points, with the model
// reconstruction of eliminated variables.
//
// Every clause it manages carries the preprocessor words: the state in word
// n+4 (bits 0-29), the backtrack-point variable in word n+5. Each list entry
// (occurrence lists, subsumption queue, saved lists, resolvents of a step,
// set-aside lists) holds one reference of the clause block.
#pragma once

#include <cstdint>
#include <vector>

#include "zolv/dpll/clause.h"
#include "zolv/dpll/containers.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/utils/configuration.h"

namespace zolv {

class DpllSolver;

namespace dpll {

// Clause lists per literal; a list is cleaned of deleted clauses only when
// it was marked dirty and someone asks for it.
class OccLists {
 public:
  typedef std::vector<Clause*> List;

  // A clause the preprocessor no longer keeps active.
  static bool deleted(const Clause* c) { return c->has_preprocessor_words() && c->pp_state() != 0; }

  void add_var()
  {
    lists.emplace_back();
    lists.emplace_back();
    dirty.push_back(0);
    dirty.push_back(0);
  }
  // The last variable's two lists go, with their references.
  void pop_var();
  std::size_t size() const { return lists.size(); }
  List& operator[](Lit l) { return lists[static_cast<std::size_t>(l)]; }
  const List& operator[](Lit l) const { return lists[static_cast<std::size_t>(l)]; }
  void smudge(Lit l)
  {
    if (!dirty[static_cast<std::size_t>(l)]) {
      dirty[static_cast<std::size_t>(l)] = 1;
      dirties.push_back(l);
    }
  }
  bool is_dirty(Lit l) const { return dirty[static_cast<std::size_t>(l)]; }
  void clean(Lit l);
  void clean_all();
  void clear_dirty_flags();
  // Releases every reference held.
  void clear();

 private:
  std::vector<List> lists;
  std::vector<std::uint8_t> dirty;
  std::vector<Lit> dirties;
};

}  // namespace dpll

class DpllPreprocessor {
 public:
  typedef dpll::Lit Lit;
  typedef dpll::Clause Clause;
  enum ClauseState : std::uint32_t { ACTIVE = 0, INACTIVE = 1, IGNORED = 2, LOCKED = 3, DROPPED = 4 };

  class RewriteStep {
   public:
    virtual ~RewriteStep() = default;
    virtual int type() const = 0;
    virtual void extend_model_based_on_this_rewrite() = 0;
    bool active = true;
  };

  class VariableEliminationStep : public RewriteStep {
   public:
    VariableEliminationStep(DpllPreprocessor* owner, int var) : owner(owner), var(var) {}
    ~VariableEliminationStep() override;
    int type() const override { return 2; }
    void extend_model_based_on_this_rewrite() override;

    DpllPreprocessor* owner;
    int var;
    std::vector<Clause*> resolvents;
  };

  // Cheaper elimination first: the product of the two occurrence counts,
  // in 32-bit arithmetic. A variable past the counters costs 0.
  struct ElimLt {
    const std::vector<std::uint32_t>* n_occ;
    std::uint32_t cost(int v) const
    {
      std::size_t i = 2 * static_cast<std::size_t>(v);
      return i + 1 < n_occ->size() ? (*n_occ)[i] * (*n_occ)[i + 1] : 0u;
    }
    bool operator()(int x, int y) const { return cost(x) < cost(y); }
  };

  struct Stats {
    std::uint64_t elim_calls = 0, eliminated = 0, half = 0, full = 0, subsumptions = 0,
                  provisional_subsumptions = 0, strengthened = 0, resolvents_removed = 0, clauses_added = 0,
                  clauses_removed = 0;
    std::uint64_t reelim_calls = 0, not_reappeared = 0, reeliminated = 0, not_reeliminated = 0;
  };

  DpllPreprocessor(Configuration::Dpll::Preprocessor* config, DpllSolver* solver);
  ~DpllPreprocessor();
  DpllPreprocessor(const DpllPreprocessor&) = delete;
  DpllPreprocessor& operator=(const DpllPreprocessor&) = delete;

  // Engine-facing operations.
  void new_var();
  void pop_var();
  // Freezing an eliminated variable brings it back at the next pass (the
  // engine runs one before its next decision).
  void set_frozen(int var, bool yes)
  {
    frozen[static_cast<std::size_t>(var)] = yes;
    if (yes && has_been_eliminated(var)) touch_eliminated(var);
  }
  bool is_frozen(int var) const { return frozen[static_cast<std::size_t>(var)]; }
  bool has_been_eliminated(int var) const
  {
    return static_cast<std::size_t>(var) < elim_index.size() && elim_index[static_cast<std::size_t>(var)] != -1;
  }
  void tell_clause(Clause* c);
  void retract_clause(Clause* c);
  void push_backtrack_point();
  void pop_backtrack_point();
  void mark_satisfied_clauses_as_dropped();
  // The engine also backtracks below the point levels without a pop (units
  // asserted at level 0, then the points decided again): clauses set aside
  // above level 0 that are no longer satisfied come back, and the trail is
  // looked at again from the end of level 0.
  void resync_with_trail();
  void clean_solver_database();
  bool perform_reelimination();
  bool boolean_preprocessing();
  void extend_model();
  void flush_elimination_queue();
  void flush_model_reconstruction_stack();
  // A clause added since the last pass mentions an eliminated variable.
  bool reelimination_pending() const { return first_touched_elim != -1; }
  // The engine backtracked below the point levels: what was set aside there
  // is looked at again before the search goes on.
  void note_root_backtrack() { root_undone = true; }
  bool needs_pass() const { return first_touched_elim != -1 || root_undone; }
  // Before the engine adds a clause: its eliminated variables are touched
  // now, so that the root assignments the clause makes are kept.
  void note_new_clause(const std::vector<Lit>& lits)
  {
    for (Lit l : lits)
      if (has_been_eliminated(dpll::var(l))) touch_eliminated(dpll::var(l));
  }

  // The pass and its parts.
  bool boolean_preprocessing_loop();
  bool eliminate(int var);
  bool test_merge(const Clause& a, const Clause& b, int var, unsigned long& size) const;
  int merge(const Clause& a, const Clause& b, int var, std::vector<Lit>& out) const;
  void add_resolvant(Clause* c);
  bool reeliminate(VariableEliminationStep& step, bool force, bool& unsat);
  bool return_saved_clauses(int var);
  void delete_resolvents_containing(int bt_var);
  void delete_saved_clauses_containing(int bt_var);
  void add_to_subsumption_queue(Clause& c);
  void gather_touched_clauses();
  bool backward_subsumption_check();
  bool strenghten_clause(Clause* c, Lit lit);
  int check_satsified(const Clause& c, int& level, Lit& unit) const;
  bool is_pending(const Clause& c) const;
  bool is_pending_unit_clause(int var) const;
  // The first variables of both pending-unit lists, marked so that the
  // question above is answered without walking the lists per candidate.
  void mark_pending_units();
  std::uint32_t get_number_of_active_occurences(int var) const
  {
    return n_occ[2 * static_cast<std::size_t>(var)] + n_occ[2 * static_cast<std::size_t>(var) + 1];
  }
  bool add_pending_shortend_clauses();
  void add_clause_to_problem(Clause* c);
  void clean_learnt_clauses(std::vector<Clause*>& learnts);
  void print_stats(double seconds, bool unsat);

  // Clause states.
  void make_active_clause_locked(Clause* c, int level, bool release);
  void make_active_clause_ignored(Clause* c, int level, bool release);
  void make_active_clause_dropped(Clause* c, bool release);
  void make_active_clause_inactive(Clause* c, bool release);
  void make_locked_clause_active(Clause* c);
  void make_ignored_clause_active(Clause* c);
  bool make_inactive_clause_active(Clause* c);
  void make_inactive_clause_ignored(Clause* c, int level);
  void make_ignored_clause_dropped(Clause* c);
  void make_inactive_clause_dropped(Clause* c);

  // Read-only views for the engine's dumps and for tests.
  const Stats& get_stats() const { return stats; }
  // Over all passes (the statistics line shows one pass).
  struct Totals {
    std::uint64_t passes = 0, eliminated = 0, subsumptions = 0, strengthened = 0;
  };
  const Totals& get_totals() const { return totals; }
  std::uint32_t occurrences(Lit l) const { return n_occ[static_cast<std::size_t>(l)]; }
  const dpll::OccLists::List& occurrence_list(Lit l) const { return occurs[l]; }
  bool is_rejected(int v) const { return rejected[static_cast<std::size_t>(v)]; }
  bool is_touched(int v) const { return touched[static_cast<std::size_t>(v)]; }
  const std::vector<std::vector<Clause*>>& set_aside() const { return set_aside_lists; }
  const std::vector<Clause*>& saved(Lit l) const
  {
    return dpll::sign(l) ? saved_neg[static_cast<std::size_t>(dpll::var(l))]
                         : saved_pos[static_cast<std::size_t>(dpll::var(l))];
  }
  const std::vector<Clause*>& pending_unit_list() const { return pending_units; }
  const std::vector<Clause*>& subsumption_queue() const { return subsumption_queue_; }
  std::size_t reconstruction_steps() const { return reconstruction_stack.size(); }
  int first_touched_eliminated() const { return first_touched_elim; }

 private:
  void add_to_occurence_and_update_following_clause_addition(Clause* c);
  void updates_occurence_stats_following_clause_removal(Clause* c);
  void update_elim_heap(int v);
  // Between passes the counters change with every clause the engine adds
  // or removes; the heap follows once, when the next pass starts (or its
  // size is asked), instead of at every literal. A variable is recorded
  // only when it would have been inserted or repositioned at that moment.
  void note_count_change(int v);
  void flush_elim_heap();
  // The engine's termination test, every 256 steps of a pass (between
  // eliminations and between queued clauses, where the lists are whole).
  void poll_termination();
  void purge_stale_entries(Clause* c);
  void mark_pending_first(const Clause* c);
  bool eligible(int v) const;
  void touch_eliminated(int v);
  void set_state(Clause* c, std::uint32_t s) { c->set_pp_state(s); }
  static std::uint32_t state_of(const Clause* c) { return c->has_preprocessor_words() ? c->pp_state() : 0; }
  static int btvar_of(const Clause* c) { return c->has_preprocessor_words() ? c->pp_btpoint_var() : -1; }
  int level_of_var(int v) const;
  // The level of the clause's backtrack point, 0 for none.
  int btlevel_of(const Clause* c) const;
  // Satisfied for good, as far as the assignment tells, only without open
  // points: a pop may undo the level-0 literals behind it, so with points
  // open it waits in the set-aside list of its own point's level.
  bool keep_satisfied() const;
  bool propagate_ok();
  // A failure of the pass proves the clauses unsatisfiable under the first
  // depth points (0: at the root): the engine's unsat depth says so, so
  // that popping the points above does not make the engine usable again.
  void note_unsat_depth(int depth);
  // Every literal of c is false: the depth is the highest of their levels.
  void note_falsified(const Clause& c);
  // Files the resolvents of (a on var, b on ~var) into the step.
  void resolve_into(const Clause& a, const Clause& b, int var, VariableEliminationStep& step, bool& falsified);
  bool restored_via_force(int var) const;

  Configuration::Dpll::Preprocessor* config;
  DpllSolver* solver;
  dpll::OccLists occurs;
  Stats stats;
  Totals totals;
  std::size_t processed_trail = 0;
  int first_touched_elim = -1, last_touched_elim = -1;
  // A pop may unassign level-0 literals (the level-0 rebuild): the level-0
  // set-aside list is looked at again at the next pass.
  bool recheck_root = false;
  bool root_undone = false;
  int learnt_report_level = 4;
  int recent_var_bound = -1;
  std::vector<std::uint32_t> n_occ;
  dpll::Heap<ElimLt> elim_heap;
  std::vector<VariableEliminationStep*> elimination_queue;
  std::vector<std::vector<Clause*>> saved_pos, saved_neg;
  std::vector<std::vector<Clause*>> set_aside_lists;
  std::vector<int> elim_index;
  std::vector<Clause*> pending_units, pending_shortened;
  std::vector<Clause*> subsumption_queue_;
  std::vector<RewriteStep*> reconstruction_stack;
  std::vector<bool> frozen, rejected, touched;
  int grow_limit, clause_size_limit, subsumption_size_limit;
  std::vector<Lit> scratch, resolvent_buffer;
  std::vector<std::uint8_t> pending_first;
  std::vector<std::uint8_t> heap_pending;
  std::vector<int> heap_pending_vars;
  bool in_pass = false;
  std::uint64_t poll_count = 0;
  std::vector<int> pending_first_vars;
};

inline bool DpllSolver::eliminated(int v) const { return preprocessor && preprocessor->has_been_eliminated(v); }

}  // namespace zolv

// The Boolean search handed to a SAT engine outside the solver: clauses,
// variables and assumptions go to it through ExternalDpllInterface, and it
// calls back through DpllCallbackEvents when it assigns, opens a level,
// backtracks, finishes propagation, finds a model or needs a theory
// reason. The engine's own trail mirrors the outside assignments so that
// the theory interplay works unchanged; theories, proxies, backtrack points
// and lemmas stay here.
//
// Literal exchange: variable v is v+1 outside, a literal is +(v+1) or
// -(v+1), and 0 ends every list.
#pragma once

#include <vector>

#include "zolv/dpll/dpllsolver.h"

namespace zolv {

class ExternalDpllEngineHook;

namespace dpll {

// What the outside engine calls while its solve runs. Answers of the two
// checking calls: 0 a conflict clause is in the vector, 1 the clause set or
// the assignment changed (propagate again), 2 nothing to add.
class DpllCallbackEvents {
 public:
  explicit DpllCallbackEvents(ExternalDpllEngineHook* hook) : hook(hook) {}
  ~DpllCallbackEvents() {}

  void inform_hook_of_assignment(int literal);
  void inform_hook_of_new_level();
  void inform_hook_of_backtrack(int level);
  int no_conflict_ater_bcp(std::vector<int>& conflict);
  int model_found(std::vector<int>& conflict);
  int ask_hook_for_theory_reason(int literal, std::vector<int>& reason);

 private:
  ExternalDpllEngineHook* hook;
};

class ExternalDpllInterface {
 public:
  virtual ~ExternalDpllInterface() = default;
  virtual void add_clause(std::vector<int>& literals, bool second, bool in_callback) = 0;
  // 1 satisfiable, 0 unsatisfiable (conflict filled), anything else unknown.
  virtual int solve(std::vector<int>& assumptions, std::vector<int>& conflict) = 0;
  // 1 true, -1 false, anything else undefined.
  virtual int model_value(int var) = 0;
  virtual void set_decision_var(int var, bool yes) = 0;
  virtual void set_frozen(int var, bool yes) = 0;
  virtual int new_var(bool first, bool second) = 0;
  virtual void enqueue_assignment(int literal) = 0;
  virtual void remove_clauses_containing(int var) = 0;
  virtual void reset_interface() = 0;
  // Called before a pop and, inside a callback, before a clause that is
  // false, has one literal, or is unit below the current level.
  virtual void fiver_reset() {}
  virtual void set_callback_sink(DpllCallbackEvents* sink) = 0;
};

inline int to_external(Lit l) { return sign(l) ? -(var(l) + 1) : var(l) + 1; }
inline Lit from_external(int x) { return make_lit((x < 0 ? -x : x) - 1, x < 0); }

}  // namespace dpll

class ExternalDpllEngineHook : public DpllSolver {
 public:
  ExternalDpllEngineHook(Configuration::Dpll* config, TermManager* manager);
  ~ExternalDpllEngineHook() override;

  void set_dpll_engine_interface(dpll::ExternalDpllInterface* engine);
  void set_incallback() { in_callback = true; }
  void unset_incallback();
  void call_back_safe_cancel_until(std::size_t level);

  bool make_proxy(const Term* term, int* var) override;
  Clause* add_clause_inplace(std::vector<Lit>& literals, bool theory_lemma, bool tell_ghost_filter) override;
  bool solve() override;
  void build_model() override;
  void set_frozen(int var, bool frozen) override;
  int new_var() override;
  int pop_var() override;
  bool enqueue_theory_implications() override;
  lbool add_theory_lemmas() override;
  void cancel_until(unsigned level) override;
  bool solve(const std::vector<Lit>& assumptions) override;
  int push_backtrack_point() override;
  int pop_backtrack_point() override;
  void remove_clauses_containing(int var) override;

  // Callback side (DpllCallbackEvents forwards here).
  void inform_hook_of_assignment(int literal);
  void inform_hook_of_new_level() { new_decision_level(); }
  void inform_hook_of_backtrack(int level) { call_back_safe_cancel_until(static_cast<std::size_t>(level)); }
  int no_conflict_ater_bcp(std::vector<int>& conflict);
  int model_found(std::vector<int>& conflict);
  int ask_hook_for_theory_reason(int literal, std::vector<int>& reason);

  dpll::DpllCallbackEvents* callback_sink() const { return sink; }
  int deferred_level() const { return level_to_go_back_to; }

  // Unassigned literals first, then false, then true ones, each group by
  // latest assignment first.
  struct ClauseLitLess {
    const ExternalDpllEngineHook* hook;
    bool operator()(Lit x, Lit y) const;
  };

 private:
  void assign_reported(Lit p);
  // The outside engine's solve; refused when it assigned a literal whose
  // negation held.
  int run_engine(std::vector<int>& assume);
  void append_external(const Clause& c, std::vector<int>& out) const;
  int answer_conflict(std::vector<int>& conflict);
  // Takes the theories back to a level and tells them the trail above it
  // again, level by level (the outside engine keeps its assignment).
  void retell_theories_above(unsigned level);

  std::vector<Lit> saved_assignments;
  int level_to_go_back_to = -1;
  dpll::ExternalDpllInterface* engine = nullptr;
  dpll::DpllCallbackEvents* sink;
  std::vector<int> external_conflict;
  std::vector<bool> frozen;
  bool in_callback = false;
  bool new_var_in_callback = false;
  // The first literal of a solve reported against its negation, or 0.
  int contradicted = 0;
};

}  // namespace zolv

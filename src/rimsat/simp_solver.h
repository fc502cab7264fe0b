// The simplifying SAT solver: before search it runs backward subsumption and
// self-subsuming resolution over a queue of touched clauses, optional
// asymmetric branching, and bounded variable elimination by clause
// distribution, keeping the removed clauses to extend models to the
// eliminated variables. Frozen variables are never eliminated.
#pragma once

#include <cstdint>

#include "rimsat/solver.h"

namespace Rimsat {

class SimpSolver : public Solver {
 public:
  SimpSolver();
  ~SimpSolver() override;

  Var newVar(lbool user_pol = l_Undef, bool dvar = true);
  void releaseVar(Lit l);
  bool addClause_(vec<Lit>& ps);
  bool substitute(Var v, Lit x);

  // Freezing a variable keeps it from elimination; thawing makes it a
  // candidate again while simplification is on.
  void setFrozen(Var v, bool b);
  bool isEliminated(Var v) const { return eliminated[v]; }

  // Runs the simplification loop; with turn_off_elim the simplifier's data
  // are dropped for good. Returns the consistency flag.
  bool eliminate(bool turn_off_elim = false);

  // Simplifying solve under `assumptions` (frozen for its duration).
  lbool solve_(bool do_simp = true, bool turn_off_simp = false);

  void garbageCollect() override;

  struct ElimLt {
    const IntMap<Lit, int, MkIndexLit>& n_occ;
    explicit ElimLt(const IntMap<Lit, int, MkIndexLit>& no) : n_occ(no) {}
    uint64_t cost(Var x) const {
      return static_cast<uint64_t>(n_occ[mkLit(x)]) * static_cast<uint64_t>(n_occ[~mkLit(x)]);
    }
    bool operator()(Var x, Var y) const { return cost(x) < cost(y); }
  };

  struct ClauseDeleted {
    const ClauseAllocator& ca;
    explicit ClauseDeleted(const ClauseAllocator& c) : ca(c) {}
    // Under a stale variable an entry also goes once its clause lost the
    // variable (strengthening leaves the entry behind).
    bool operator()(const CRef& cr, Var v, bool stale) const {
      const Clause& c = ca[cr];
      if (c.mark() == 1) return true;
      if (!stale) return false;
      for (int i = 0; i < c.size(); i++)
        if (var(c[i]) == v) return false;
      return true;
    }
  };

  // Fields, in the documented order.
  int grow;
  int clause_lim;
  int subsumption_lim;
  double simp_garbage_frac;
  bool use_asymm;
  bool use_rcheck;
  bool use_elim;
  bool model_extension;
  int merge_count;
  int asymm_literal_count;
  int eliminated_var_count;
  bool simplification_on;
  int simp_var_limit;
  vec<uint32_t> elim_record;
  VMap<Var, char> touched;
  OccLists<Var, vec<CRef>, ClauseDeleted> occurrences;
  IntMap<Lit, int, MkIndexLit> occurrence_counts;
  Heap<Var, ElimLt> elim_heap;
  RingQueue<CRef> subsumption_queue;
  VMap<Var, char> frozen;
  VMap<Var, char> eliminated;
  int subsumed_trail_pos;
  int touched_count;
  CRef unit_probe_clause;

  // Internal steps.
  void gatherTouchedClauses();
  bool merge(const Clause& ps, const Clause& qs, Var v, vec<Lit>& out_clause);
  bool merge(const Clause& ps, const Clause& qs, Var v, int& size);
  bool backwardSubsumptionCheck(bool verbose = false);
  bool eliminateVar(Var v);
  bool asymm(Var v, CRef cr);
  bool asymmVar(Var v);
  void updateElimHeap(Var v) {
    if (elim_heap.inHeap(v) || (!frozen[v] && !isEliminated(v) && value(v) == l_Undef)) elim_heap.update(v);
  }
  void extendModel();
  void removeClause(CRef cr);
  // unlist false: the caller takes cr off the list of var(l) itself.
  bool strengthenClause(CRef cr, Lit l, bool unlist = true);
  bool implied(const vec<Lit>& c);
  void relocAll(ClauseAllocator& to);
};

}  // namespace Rimsat

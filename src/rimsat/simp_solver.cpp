// Simplifying solver: occurrence lists, backward subsumption and
// strengthening over a queue of touched clauses, asymmetric branching and
// bounded variable elimination (clause distribution with resolvent size and
// count bounds), with an elimination record for model extension.
#include "rimsat/simp_solver.h"

#include <cstdio>

#include "rimsat/options.h"

namespace Rimsat {

namespace {

void mkElimClause(vec<uint32_t>& elimclauses, Lit x) {
  elimclauses.push(static_cast<uint32_t>(toInt(x)));
  elimclauses.push(1);
}

// The clause's literals with the one on v first, then the length.
void mkElimClause(vec<uint32_t>& elimclauses, Var v, const Clause& c) {
  int first = elimclauses.size();
  int v_pos = -1;
  for (int i = 0; i < c.size(); i++) {
    elimclauses.push(static_cast<uint32_t>(toInt(c[i])));
    if (var(c[i]) == v) v_pos = i + first;
  }
  uint32_t tmp = elimclauses[v_pos];
  elimclauses[v_pos] = elimclauses[first];
  elimclauses[first] = tmp;
  elimclauses.push(static_cast<uint32_t>(c.size()));
}

bool holds(const Clause& c, Lit p) {
  for (int i = 0; i < c.size(); i++)
    if (c[i] == p) return true;
  return false;
}

}  // namespace

SimpSolver::SimpSolver()
    : grow(solverOptions().grow),
      clause_lim(solverOptions().clause_lim),
      subsumption_lim(solverOptions().subsumption_lim),
      simp_garbage_frac(solverOptions().simp_garbage_frac),
      use_asymm(solverOptions().use_asymm),
      use_rcheck(solverOptions().use_rcheck),
      use_elim(solverOptions().use_elim),
      model_extension(true),
      merge_count(0),
      asymm_literal_count(0),
      eliminated_var_count(0),
      simplification_on(true),
      simp_var_limit(0),
      occurrences(ClauseDeleted(clause_region)),
      elim_heap(ElimLt(occurrence_counts)),
      subsumed_trail_pos(0),
      touched_count(0) {
  vec<Lit> probe;
  probe.push(lit_Undef);
  clause_region.problem_abstractions = true;
  unit_probe_clause = clause_region.alloc(probe);
  purge_satisfied = false;
}

SimpSolver::~SimpSolver() = default;

Var SimpSolver::newVar(lbool user_pol, bool dvar) {
  Var v = Solver::newVar(user_pol, dvar);
  frozen.insert(v, 0);
  eliminated.insert(v, 0);
  if (simplification_on) {
    occurrence_counts.insert(mkLit(v), 0);
    occurrence_counts.insert(~mkLit(v), 0);
    occurrences.init(v);
    touched.insert(v, 0);
    elim_heap.insert(v);
  }
  return v;
}

void SimpSolver::releaseVar(Lit l) {
  if (!simplification_on && var(l) >= simp_var_limit) {
    Solver::releaseVar(l);
  } else if (value(l) == l_Undef) {
    // The simplifier may still refer to the variable: fix it, never reuse it.
    // An assigned literal is left alone, as the base solver does, so that a
    // release never makes the clause set inconsistent.
    scratch_clause.clear();
    scratch_clause.push(l);
    Solver::addClause_(scratch_clause);
  }
}

bool SimpSolver::addClause_(vec<Lit>& ps) {
  // Implied by a kept assignment is no fact.
  if (use_rcheck && decisionLevel() == 0 && implied(ps)) return true;

  int nclauses = problem_clauses.size();
  if (!Solver::addClause_(ps)) return false;

  if (simplification_on && problem_clauses.size() == nclauses + 1) {
    CRef cr = problem_clauses.last();
    const Clause& c = clause_region[cr];
    subsumption_queue.insert(cr);
    for (int i = 0; i < c.size(); i++) {
      Var x = var(c[i]);
      occurrences[x].push(cr);
      occurrence_counts[c[i]]++;
      touched[x] = 1;
      touched_count++;
      if (elim_heap.inHeap(x)) elim_heap.increase(x);
    }
  }
  return true;
}

void SimpSolver::removeClause(CRef cr) {
  const Clause& c = clause_region[cr];
  if (simplification_on) {
    for (int i = 0; i < c.size(); i++) {
      occurrence_counts[c[i]]--;
      updateElimHeap(var(c[i]));
      occurrences.smudge(var(c[i]));
    }
  }
  Solver::removeClause(cr);
}

bool SimpSolver::strengthenClause(CRef cr, Lit l, bool unlist) {
  Clause& c = clause_region[cr];
  subsumption_queue.insert(cr);

  if (c.size() == 2) {
    removeClause(cr);
    c.strengthen(l);
  } else {
    // No list is searched for the clause (a literal or a variable shared
    // by many clauses has a long list, and a search per strengthening was
    // quadratic): the lists are smudged as stale and their next cleaning
    // drops the entries left behind and repairs the blockers, one of which
    // may be l.
    const bool watched = c[0] == l || c[1] == l;
    if (watched) watches.smudge(~l, true);
    c.strengthen(l);
    watches.smudge(~c[0], true);
    watches.smudge(~c[1], true);
    // strengthen keeps the order: the literal after the watched ones
    // moved up to the second place.
    if (watched) watches[~c[1]].push(Watcher{cr, c[0]});
    if (c.learnt())
      learnt_literal_count--;
    else
      problem_literal_count--;
    if (unlist) occurrences.smudge(var(l), true);
    occurrence_counts[l]--;
    updateElimHeap(var(l));
  }

  return c.size() == 1 ? enqueue(c[0]) && propagate() == CRef_Undef : true;
}

bool SimpSolver::merge(const Clause& ps_, const Clause& qs_, Var v, vec<Lit>& out_clause) {
  merge_count++;
  out_clause.clear();

  bool ps_smallest = ps_.size() < qs_.size();
  const Clause& ps = ps_smallest ? qs_ : ps_;
  const Clause& qs = ps_smallest ? ps_ : qs_;

  for (int i = 0; i < qs.size(); i++) {
    if (var(qs[i]) == v) continue;
    bool skip = false;
    for (int j = 0; j < ps.size(); j++) {
      if (var(ps[j]) == var(qs[i])) {
        if (ps[j] == ~qs[i]) return false;
        skip = true;
        break;
      }
    }
    if (!skip) out_clause.push(qs[i]);
  }
  for (int i = 0; i < ps.size(); i++)
    if (var(ps[i]) != v) out_clause.push(ps[i]);
  return true;
}

bool SimpSolver::merge(const Clause& ps_, const Clause& qs_, Var v, int& size) {
  merge_count++;

  bool ps_smallest = ps_.size() < qs_.size();
  const Clause& ps = ps_smallest ? qs_ : ps_;
  const Clause& qs = ps_smallest ? ps_ : qs_;
  const Lit* p = ps.lits();
  const Lit* q = qs.lits();

  size = ps.size() - 1;
  for (int i = 0; i < qs.size(); i++) {
    if (var(q[i]) == v) continue;
    bool skip = false;
    for (int j = 0; j < ps.size(); j++) {
      if (var(p[j]) == var(q[i])) {
        if (p[j] == ~q[i]) return false;
        skip = true;
        break;
      }
    }
    if (!skip) size++;
  }
  return true;
}

void SimpSolver::gatherTouchedClauses() {
  if (touched_count == 0) return;

  // Mark 2 keeps a clause from being queued twice in one gathering.
  for (int i = 0; i < subsumption_queue.size(); i++)
    if (clause_region[subsumption_queue[i]].mark() == 0) clause_region[subsumption_queue[i]].mark(2);

  for (int v = 0; v < nVars(); v++) {
    if (touched[v]) {
      const vec<CRef>& cs = occurrences.lookup(v);
      for (int j = 0; j < cs.size(); j++) {
        if (clause_region[cs[j]].mark() == 0) {
          subsumption_queue.insert(cs[j]);
          clause_region[cs[j]].mark(2);
        }
      }
      touched[v] = 0;
    }
  }

  for (int i = 0; i < subsumption_queue.size(); i++)
    if (clause_region[subsumption_queue[i]].mark() == 2) clause_region[subsumption_queue[i]].mark(0);

  touched_count = 0;
}

bool SimpSolver::implied(const vec<Lit>& c) {
  newDecisionLevel();
  for (int i = 0; i < c.size(); i++) {
    if (value(c[i]) == l_True) {
      cancelUntil(0);
      return true;
    }
    if (value(c[i]) != l_False) uncheckedEnqueue(~c[i]);
  }
  bool result = propagate() != CRef_Undef;
  cancelUntil(0);
  return result;
}

bool SimpSolver::backwardSubsumptionCheck(bool verbose) {
  int cnt = 0;
  int subsumed = 0;
  int deleted_literals = 0;

  while (subsumption_queue.size() > 0 || subsumed_trail_pos < trail.size()) {
    if (interrupt_requested) {
      subsumption_queue.clear();
      subsumed_trail_pos = trail.size();
      break;
    }

    // Level-0 literals act as unit subsumers through the probe clause.
    if (subsumption_queue.size() == 0 && subsumed_trail_pos < trail.size()) {
      Lit l = trail[subsumed_trail_pos++];
      clause_region[unit_probe_clause][0] = l;
      clause_region[unit_probe_clause].calcAbstraction();
      subsumption_queue.insert(unit_probe_clause);
    }

    CRef cr = subsumption_queue.peek();
    subsumption_queue.pop();
    Clause& c = clause_region[cr];

    if (c.mark()) continue;

    // A unit meets every clause on its variable's list, and each one it
    // subsumes or strengthens leaves the list: the list is compacted in one
    // pass (taking them out one by one would shift a long list each time).
    if (cr == unit_probe_clause) {
      vec<CRef>& cs = occurrences.lookup(var(c[0]));
      int keep = 0;
      for (int j = 0; j < cs.size(); j++) {
        CRef d = cs[j];
        const Clause& dc = clause_region[d];
        if (dc.mark() == 1) continue;
        if (dc.mark() != 0) {
          cs[keep++] = d;
          continue;
        }
        Lit l = subsumption_lim != -1 && dc.size() >= subsumption_lim ? lit_Error : c.subsumes(dc);
        if (l == lit_Undef) {
          subsumed++;
          removeClause(d);
        } else if (l != lit_Error) {
          deleted_literals++;
          if (!strengthenClause(d, ~l, false)) {
            for (int k = j + 1; k < cs.size(); k++) cs[keep++] = cs[k];
            cs.shrink(cs.size() - keep);
            return false;
          }
        } else {
          cs[keep++] = d;
        }
      }
      cs.shrink(cs.size() - keep);
      continue;
    }

    if (verbose && verbosity >= 2 && cnt++ % 1000 == 0)
      printf("subsumption left: %10d (%10d subsumed, %10d deleted literals)\r", subsumption_queue.size(), subsumed,
             deleted_literals);

    // Only clauses sharing every variable can be subsumed: scan the
    // shortest list.
    Var best = var(c[0]);
    for (int i = 1; i < c.size(); i++)
      if (occurrences[var(c[i])].size() < occurrences[best].size()) best = var(c[i]);

    vec<CRef>& cs = occurrences.lookup(best);
    for (int j = 0; j < cs.size(); j++) {
      if (c.mark()) break;
      CRef d = cs[j];
      const Clause& dc = clause_region[d];
      if (dc.mark() || d == cr || (subsumption_lim != -1 && dc.size() >= subsumption_lim)) continue;
      Lit l = c.subsumes(dc);
      if (l == lit_Undef) {
        subsumed++;
        removeClause(d);
      } else if (l != lit_Error) {
        deleted_literals++;
        // d stays on this list until its next cleaning.
        if (!strengthenClause(d, ~l)) return false;
      }
    }
  }
  return true;
}

bool SimpSolver::asymm(Var v, CRef cr) {
  Clause& c = clause_region[cr];
  if (c.mark() || satisfied(c)) return true;

  newDecisionLevel();
  Lit l = lit_Undef;
  for (int i = 0; i < c.size(); i++) {
    if (var(c[i]) != v && value(c[i]) != l_False)
      uncheckedEnqueue(~c[i]);
    else
      l = c[i];
  }

  if (propagate() != CRef_Undef) {
    cancelUntil(0);
    if (l == lit_Undef) return true;
    asymm_literal_count++;
    if (!strengthenClause(cr, l)) return false;
  } else {
    cancelUntil(0);
  }
  return true;
}

bool SimpSolver::asymmVar(Var v) {
  const vec<CRef>& cls = occurrences.lookup(v);
  if (value(v) != l_Undef || cls.size() == 0) return true;

  // Strengthening may shrink v's list while we walk it: walk a copy.
  vec<CRef> copy;
  cls.copyTo(copy);
  for (int i = 0; i < copy.size(); i++)
    if (!asymm(v, copy[i])) return false;

  return backwardSubsumptionCheck();
}

bool SimpSolver::eliminateVar(Var v) {
  const vec<CRef>& cls = occurrences.lookup(v);
  vec<CRef> pos, neg;
  for (int i = 0; i < cls.size(); i++) (holds(clause_region[cls[i]], mkLit(v)) ? pos : neg).push(cls[i]);

  // Check the bounds on length alone before changing anything.
  int cnt = 0;
  int clause_size = 0;
  int n_cls = cls.size();
  for (int i = 0; i < pos.size(); i++) {
    for (int j = 0; j < neg.size(); j++) {
      if (merge(clause_region[pos[i]], clause_region[neg[j]], v, clause_size) &&
          (++cnt > n_cls + grow || (clause_lim != -1 && clause_size > clause_lim)))
        return true;
    }
  }

  eliminated[v] = 1;
  setDecisionVar(v, false);
  eliminated_var_count++;

  if (pos.size() > neg.size()) {
    for (int i = 0; i < neg.size(); i++) mkElimClause(elim_record, v, clause_region[neg[i]]);
    mkElimClause(elim_record, mkLit(v));
  } else {
    for (int i = 0; i < pos.size(); i++) mkElimClause(elim_record, v, clause_region[pos[i]]);
    mkElimClause(elim_record, ~mkLit(v));
  }

  for (int i = 0; i < pos.size(); i++) removeClause(pos[i]);
  for (int i = 0; i < neg.size(); i++) removeClause(neg[i]);

  // Removed clauses stay readable in the region until the next collection.
  vec<Lit> resolvent;
  for (int i = 0; i < pos.size(); i++) {
    for (int j = 0; j < neg.size(); j++) {
      if (merge(clause_region[pos[i]], clause_region[neg[j]], v, resolvent)) {
        resolvent.copyTo(scratch_clause);
        if (!addClause_(scratch_clause)) return false;
      }
    }
  }

  occurrences[v].clear(true);
  if (watches[mkLit(v)].size() == 0) watches[mkLit(v)].clear(true);
  if (watches[~mkLit(v)].size() == 0) watches[~mkLit(v)].clear(true);

  return backwardSubsumptionCheck();
}

bool SimpSolver::substitute(Var v, Lit x) {
  if (!consistent) return false;

  eliminated[v] = 1;
  setDecisionVar(v, false);
  const vec<CRef>& cls = occurrences.lookup(v);
  vec<CRef> copy;
  cls.copyTo(copy);

  for (int i = 0; i < copy.size(); i++) {
    const Clause& c = clause_region[copy[i]];
    if (c.mark()) continue;
    vec<Lit> subst;
    for (int j = 0; j < c.size(); j++) {
      Lit p = c[j];
      subst.push(var(p) == v ? x ^ sign(p) : p);
    }
    removeClause(copy[i]);
    subst.copyTo(scratch_clause);
    if (!addClause_(scratch_clause)) return consistent = false;
  }
  return true;
}

void SimpSolver::extendModel() {
  // Entries end with their length; walking them backwards settles later
  // eliminations first, and each variable's default (its unit entry) before
  // the clause entries that may flip it.
  int i, j;
  for (i = elim_record.size() - 1; i > 0; i -= j) {
    for (j = static_cast<int>(elim_record[i--]); j > 1; j--, i--)
      if (modelValue(toLit(static_cast<int>(elim_record[i]))) != l_False) goto next;
    {
      Lit x = toLit(static_cast<int>(elim_record[i]));
      model[var(x)] = lbool(static_cast<uint8_t>(sign(x)));
    }
  next:;
  }
}

void SimpSolver::setFrozen(Var v, bool b) {
  frozen[v] = static_cast<char>(b);
  if (simplification_on && !b) updateElimHeap(v);
}

bool SimpSolver::eliminate(bool turn_off_elim) {
  if (!simplify()) return false;
  if (!simplification_on) return true;

  while (touched_count > 0 || subsumed_trail_pos < trail.size() || elim_heap.size() > 0) {
    gatherTouchedClauses();

    if ((subsumption_queue.size() > 0 || subsumed_trail_pos < trail.size()) && !backwardSubsumptionCheck(true)) {
      consistent = false;
      goto cleanup;
    }

    if (interrupt_requested) {
      elim_heap.clear();
      goto cleanup;
    }

    for (int cnt = 0; !elim_heap.empty(); cnt++) {
      Var elim = elim_heap.removeMin();
      if (interrupt_requested) break;
      if (isEliminated(elim) || value(elim) != l_Undef) continue;

      if (verbosity >= 2 && cnt % 100 == 0) printf("elimination left: %10d\r", elim_heap.size());

      if (use_asymm) {
        bool was_frozen = frozen[elim];
        frozen[elim] = 1;
        if (!asymmVar(elim)) {
          consistent = false;
          goto cleanup;
        }
        frozen[elim] = was_frozen;
      }

      if (use_elim && value(elim) == l_Undef && !frozen[elim] && !eliminateVar(elim)) {
        consistent = false;
        goto cleanup;
      }

      checkGarbage(simp_garbage_frac);
    }
  }

cleanup:
  if (turn_off_elim) {
    touched.clear(true);
    occurrences.clear(true);
    occurrence_counts.clear(true);
    elim_heap.clear(true);
    subsumption_queue.clear(true);

    simplification_on = false;
    purge_satisfied = true;
    clause_region.problem_abstractions = false;
    simp_var_limit = nVars();

    rebuildOrderHeap();
    garbageCollect();
  } else {
    checkGarbage();
  }

  if (verbosity >= 1 && elim_record.size() > 0)
    printf("|  Eliminated clauses:     %10.2f Mb                                      |\n",
           static_cast<double>(elim_record.size()) * sizeof(uint32_t) / (1024 * 1024));

  return consistent;
}

lbool SimpSolver::solve_(bool do_simp, bool turn_off_simp) {
  vec<Var> extra_frozen;
  lbool result = l_True;

  do_simp &= simplification_on;

  if (do_simp) {
    for (int i = 0; i < assumptions.size(); i++) {
      Var v = var(assumptions[i]);
      if (!frozen[v]) {
        setFrozen(v, true);
        extra_frozen.push(v);
      }
    }
    result = lbool(eliminate(turn_off_simp));
  }

  if (result == l_True) {
    result = Solver::solve_();
  } else {
    model.clear();
    conflict.clear();
    if (verbosity >= 1) printf("===============================================================================\n");
  }

  if (result == l_True && model_extension) extendModel();

  if (do_simp)
    for (int i = 0; i < extra_frozen.size(); i++) setFrozen(extra_frozen[i], false);

  return result;
}

void SimpSolver::relocAll(ClauseAllocator& to) {
  // Stale watch lists are cleaned by reading their clauses' literals: that
  // must happen before the clauses below move (a moved clause's old place
  // holds its forwarding address).
  watches.cleanAll();
  if (!simplification_on) return;

  occurrences.cleanAll();
  for (int v = 0; v < nVars(); v++) {
    vec<CRef>& cs = occurrences[v];
    for (int j = 0; j < cs.size(); j++) clause_region.reloc(cs[j], to);
  }

  for (int i = subsumption_queue.size(); i > 0; i--) {
    CRef cr = subsumption_queue.peek();
    subsumption_queue.pop();
    if (clause_region[cr].mark()) continue;
    clause_region.reloc(cr, to);
    subsumption_queue.insert(cr);
  }

  clause_region.reloc(unit_probe_clause, to);
}

void SimpSolver::garbageCollect() {
  ClauseAllocator to(clause_region.size() - clause_region.wasted());
  to.problem_abstractions = clause_region.problem_abstractions;
  relocAll(to);
  Solver::relocAll(to);
  if (verbosity >= 2)
    printf("|  Garbage collection:   %12d bytes => %12d bytes             |\n",
           static_cast<int>(clause_region.size() * 4), static_cast<int>(to.size() * 4));
  to.moveTo(clause_region);
}

}  // namespace Rimsat

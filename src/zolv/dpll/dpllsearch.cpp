// The search of the engine: assignment and backtracking, two-watched-literal
// propagation, first-UIP analysis with minimisation, learning, decisions,
// the search loop and the solve entry points.
#include <algorithm>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <type_traits>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/dpll/preprocessor.h"
#include "zolv/terms/termmanager.h"
#include "zolv/dpll/theoryinterface.h"

namespace zolv {

using dpll::lit_Error;
using dpll::lit_Undef;
using dpll::make_lit;
using dpll::negate;
using dpll::sign;
using dpll::var;

namespace {

inline std::size_t uv(dpll::Lit l) { return static_cast<std::size_t>(dpll::var(l)); }

}  // namespace

// Makes p true at the current level without testing that it is unassigned; the caller must know
// that. A null reason stands for a decision, an assumption or a root fact kept without a proof.
// The call can leave p unassigned: a literal of an eliminated variable is dropped unless a
// re-elimination is pending.
void DpllSolver::unchecked_enqueue(Lit p, Clause* reason)
{
  std::size_t v = uv(p);
  if (preprocessor && !preprocessor->reelimination_pending() && eliminated(static_cast<int>(v))) return;
  // The sign serves directly as the value: 0 for a positive literal is l_True, 1 for a negative
  // one is l_False.
  set_assign(v, static_cast<lbool>(sign(p)));
  levels[v] = static_cast<int>(level_starts.size());
  reasons[v] = reason;
  // Taken before the push, so that it is the index p is about to get.
  trail_pos[v] = static_cast<int>(trail.size());
  trail.push_back(p);
}

// Opens a level that is still empty; its decision has to be enqueued afterwards, since
// level_starts records the trail index where the level begins. The theory trail size is saved
// alongside for cancel_until to restore.
void DpllSolver::new_decision_level()
{
  if (theory_manager) {
    theory_manager->new_decision_level();
    theory_trail_stack.push_back(theory_trail_size);
  }
  level_starts.push_back(static_cast<int>(trail.size()));
}

// Undoes every level above the given one, which itself stays. With level_starts {3, 7, 9} and
// level 1, the trail is cut to 7 entries and one level stays open. A level at or above the current
// one leaves the trail alone, but the theories are still told and the set-aside variables still
// return to the heap.
void DpllSolver::cancel_until(unsigned level)
{
  if (preprocessor && level < btpoint_lits.size()) preprocessor->note_root_backtrack();
  if (theory_manager) {
    // One saved size is popped per closed level, so the last one restored is the size from when
    // level + 1 was opened.
    for (unsigned d = decision_level(); d > level && !theory_trail_stack.empty(); --d) {
      theory_trail_size = theory_trail_stack.back();
      theory_trail_stack.pop_back();
    }
    theory_manager->cancel_until(static_cast<int>(level));
  }
  if (level < decision_level()) {
    std::size_t start = static_cast<std::size_t>(level_starts[level]);
    std::size_t deepest = static_cast<std::size_t>(level_starts.back());
    // Cache mode 2 saves the phase of each undone literal. Mode 1 saves only those after the first
    // literal of the deepest level, so that literal and the levels below it keep their older
    // phase. Other modes save none.
    int cache = config->branching_cache_phase;
    std::uint8_t initial = config->branching_initial_phase == 1 ? l_True : l_False;
    // Saved phases from this point down; none when the cache is off.
    std::size_t phase_from = cache == 2 ? start : cache == 1 ? deepest + 1 : trail.size();
    // The arrays in locals: the byte stores below would otherwise make the
    // compiler reload every member pointer on each literal.
    const Lit* const tr = trail.data();
    lbool* const as = assigns.data();
    lbool* const lv = lit_values.data();
    std::uint8_t* const phase = saved_phase.data();
    int* const pos = trail_pos.data();
    Clause** const rs = reasons.data();
    const std::uint8_t* const dec = decision.data();
    // An undefined variable has two literal values, one per sign, and both must read as undefined.
    // Flipping the lowest bit mirrors negation and leaves the undefined bit (2) set.
    static constexpr lbool undef_pair[2] = {l_Undef, static_cast<lbool>(l_Undef ^ 1)};
    // Every literal's phase saved and none invalidated (4) by a random
    // decision, the common case: the saved phase is the value, no test.
    auto unassign = [&](auto every_phase) {
      for (std::size_t c = trail.size(); c-- > start;) {
        std::size_t v = uv(tr[c]);
        if constexpr (decltype(every_phase)::value)
          phase[v] = as[v];
        else if (c >= phase_from)
          phase[v] = phase[v] == 4 ? initial : as[v];
        // The value goes only after the phase above has been read from it.
        as[v] = l_Undef;
        std::memcpy(lv + 2 * v, undef_pair, 2);
        pos[v] = -1;
        rs[v] = nullptr;
        // pick_branch_lit pops variables, so an unassigned one may have to be put back or it would
        // never be decided again. Many are still in the heap, because propagation assigns without
        // removing; the membership test prevents duplicates.
        if (dec[v] && !order_heap.in_heap(static_cast<int>(v)) && !eliminated(static_cast<int>(v)))
          order_heap.insert(static_cast<int>(v));
      }
    };
    if (phase_from == start && !phase_invalidated)
      unassign(std::true_type());
    else
      unassign(std::false_type());
    // The propagation queue is the trail itself, so its head must not point past the cut.
    qhead = start;
    trail.resize(start);
    level_starts.resize(level);
  }
  // Ghost variables were popped but never assigned, so the loop over the trail does not bring them
  // back.
  for (int v : vars_to_reinsert)
    if (v < num_vars() && decision[static_cast<std::size_t>(v)] && !order_heap.in_heap(v)) order_heap.insert(v);
  vars_to_reinsert.clear();
}

// A decaying average of how often assignments go against the saved phase. With a decay of 0.9, an
// agility of 0.5 becomes 0.45 when the phase agrees and 0.55 when it differs. A variable with an
// undefined saved phase leaves it unchanged.
void DpllSolver::update_agility(Lit p)
{
  std::uint8_t saved = saved_phase[uv(p)];
  if (saved & 2) return;
  agility *= config->agility_decay;
  if (saved != static_cast<std::uint8_t>(sign(p))) agility += 1 - config->agility_decay;
}

// Propagates to a fixpoint or to the first conflict. watches[p] lists the clauses that watch the
// negation of p, the ones to visit when p becomes true. A returned conflict carries an extra
// reference, which backjump_and_learn gives back.
DpllSolver::Clause* DpllSolver::propagate()
{
  enqueue_theory_implications();
  Clause* conflict = nullptr;
  std::uint64_t props = 0, visited = 0, binary = 0;
  const bool agile = restart_strategy == 2;
  // The assignment does not grow during propagation; values by literal.
  const lbool* const val = lit_values.data();
  auto value_of = [val](Lit l) { return val[l]; };
  // unchecked_enqueue without a preprocessor, in place: the level does not
  // change during propagation.
  const bool plain = preprocessor == nullptr;
  const int level = static_cast<int>(level_starts.size());
  auto enqueue = [&](Lit p, Clause* reason) {
    // With a preprocessor the full method is needed, as it filters out eliminated variables.
    if (!plain) {
      unchecked_enqueue(p, reason);
      return;
    }
    std::size_t v = uv(p);
    set_assign(v, static_cast<lbool>(sign(p)));
    levels[v] = level;
    reasons[v] = reason;
    trail_pos[v] = static_cast<int>(trail.size());
    trail.push_back(p);
  };
  while (qhead < trail.size()) {
    Lit p = trail[qhead++];
    ++props;
    Lit false_lit = negate(p);
    WatchList& ws = watches[static_cast<std::size_t>(p)];
    // The list is compacted while it is read: i reads, j writes the watches that stay, and j never
    // passes i.
    Watch* i = ws.begin();
    Watch* j = i;
    Watch* end = ws.end();
    while (i != end) {
      Lit blocker = i->blocker;
      lbool bv = value_of(blocker);
      // A true blocker satisfies the clause, so the watch stays and the clause's memory is not
      // touched.
      if (bv == l_True) {
        *j++ = *i++;
        continue;
      }
      ++visited;
      // In a binary clause the blocker is the only other literal: there is no replacement to look
      // for, and its value alone decides between conflict and implication.
      if (i->binary()) {
        ++binary;
        Clause* c = i->clause();
        *j++ = *i++;
        if (bv == l_False) {
          if ((*c)[0] == false_lit) std::swap((*c)[0], (*c)[1]);
          conflict = c;
          break;
        }
        // The clause is not reordered here, so the implied literal may be its second; analyze and
        // lit_redundant allow for that.
        enqueue(blocker, c);
        if (agile) update_agility(blocker);
        continue;
      }
      Clause& c = *i->clause();
      Lit* lits = c.begin();
      // Puts the falsified watch second. The first place then holds the literal that may be
      // implied, where conflict analysis expects it in a reason of more than two literals.
      if (lits[0] == false_lit) {
        lits[0] = lits[1];
        lits[1] = false_lit;
      }
      Lit first = lits[0];
      lbool fv = value_of(first);
      // The other watch satisfies the clause. As the new blocker it lets the next visit stop
      // before reading the clause.
      if (first != blocker && fv == l_True) {
        i->blocker = first;
        *j++ = *i++;
        continue;
      }
      std::uint32_t n = c.size();
      bool moved = false;
      // Any literal that is not false can take over the watch, undefined ones included.
      for (std::uint32_t k = 2; k < n; ++k)
        if (value_of(lits[k]) != l_False) {
          lits[1] = lits[k];
          lits[k] = false_lit;
          Watch w = *i;
          w.blocker = first;
          // This push cannot reallocate the list being read: the new watch is not false, so it
          // differs from false_lit and its list is not that of p.
          watches[static_cast<std::size_t>(negate(lits[1]))].push_back(w);
          moved = true;
          break;
        }
      if (moved) {
        // Skipped without a copy, which removes the watch from this list.
        ++i;
        continue;
      }
      // All literals but the first are false, so the watch stays and the first literal is either
      // implied or in conflict.
      i->blocker = first;
      *j++ = *i++;
      if (fv == l_False) {
        conflict = &c;
        break;
      }
      enqueue(first, &c);
      if (agile) update_agility(first);
    }
    // The unread watches must still be moved down, or the shrink below would drop them and their
    // clauses would no longer be watched. Moving the head to the end abandons the rest of the
    // queue.
    if (conflict) {
      conflict->retain();
      qhead = trail.size();
      while (i != end) *j++ = *i++;
    }
    ws.shrink(static_cast<std::size_t>(j - ws.begin()));
    if (conflict) break;
  }
  stats.watched_clauses += visited;
  stats.binary_watches += binary;
  stats.propagations += props;
  solve_propagations += props;
  simp_budget -= static_cast<std::int64_t>(props);
  return conflict;
}

// Raises a variable's activity and restores its place in the heap. When a value passes 1e100, all
// activities and the increment are scaled by the same factor, which keeps their proportions; the
// heap then needs to move only v.
void DpllSolver::var_bump_activity(int v)
{
  double& a = activity[static_cast<std::size_t>(v)];
  a += var_inc;
  if (a > 1e100) {
    for (double& x : activity) x *= 1e-100;
    var_inc *= 1e-100;
  }
  if (order_heap.in_heap(v)) order_heap.increase(v);
}

// Clause activities are floats, so they are scaled down far earlier than the variables' doubles,
// well before a float could overflow. The increment shrinks with them, keeping new bumps in
// proportion.
void DpllSolver::cla_bump_activity(Clause& c)
{
  float a = c.activity() + static_cast<float>(cla_inc);
  c.set_activity(a);
  if (a > 1e20f) {
    for (Clause* l : learnts) l->set_activity(l->activity() * 1e-20f);
    cla_inc *= 1e-20;
  }
}

// Counts the distinct decision levels among the literals: levels 5, 5, 3 and 0 give 3. The
// literals must be assigned, or their levels are stale.
unsigned DpllSolver::compute_lbd(const std::vector<Lit>& lits)
{
  level_set.begin_pass();
  for (Lit l : lits) level_set.add(levels[uv(l)]);
  return static_cast<unsigned>(level_set.size());
}

// Tells whether q follows from the other literals of the learnt clause. q must have a real reason,
// neither null nor the placeholder; analyze tests that first. The mask holds one bit per level
// modulo 32, so level 35 passes for level 3. Such a collision only prolongs the search, since it
// must still end in marked literals. On success the visited literals stay marked and shorten later
// queries.
bool DpllSolver::lit_redundant(Lit q, std::uint32_t mask)
{
  // Depth-first over the reasons, one frame per literal being expanded, so
  // that a failure knows its path: every literal on it reaches a literal
  // that can never be resolved away (a decision, an explained-later theory
  // literal, a level outside the clause), so it stays failed for the rest
  // of this analysis (seen 2) and later queries stop there at once. The
  // answer is the one a fresh search would give; what a failed query
  // visited off its path is unmarked as before.
  std::vector<RedundancyFrame>& stack = analyze_frames;
  stack.clear();
  // Entries from here on were added by this query and are the ones to unmark if it fails.
  std::size_t top = analyze_clear.size();
  stack.push_back({reasons[uv(q)], 1, q});
  while (!stack.empty()) {
    RedundancyFrame& f = stack.back();
    const Clause& c = *f.reason;
    const std::uint32_t n = c.size();
    // The reason's literals after the one it implies; a binary reason may
    // hold that one second.
    const bool flipped = n == 2 && uv(c[0]) != uv(f.lit);
    std::uint32_t k = f.next;
    Lit l = lit_Undef;
    for (; k < n; ++k) {
      Lit x = flipped ? c[0] : c[k];
      std::size_t v = uv(x);
      std::uint8_t s = seen[v];
      // A marked literal is in the clause or already shown redundant. A root literal is false for
      // good and needs no search, but a proof has to resolve it away explicitly.
      if (s == 1 || (levels[v] == 0 && !proof_logging)) continue;
      const Clause* r = reasons[v];
      if (s == 2 || !r || r == theory_reason_placeholder || !(mask & (1u << (levels[v] & 31)))) {
        // This reset must come before the path is marked 2: the path's literals are in
        // analyze_clear as well and would lose their failure mark.
        for (std::size_t j = top; j < analyze_clear.size(); ++j) seen[uv(analyze_clear[j])] = 0;
        analyze_clear.resize(top);
        // The path below q; q itself is a literal of the clause.
        for (std::size_t j = 1; j < stack.size(); ++j) {
          seen[uv(stack[j].lit)] = 2;
          analyze_failed.push_back(stack[j].lit);
        }
        return false;
      }
      l = x;
      break;
    }
    if (l == lit_Undef) {
      // Each literal of this reason is covered, so the frame's literal is redundant and keeps its
      // mark.
      stack.pop_back();
      continue;
    }
    // Stored before the push, which may move the frames and leave f dangling. The parent resumes
    // behind this literal.
    f.next = k + 1;
    seen[uv(l)] = 1;
    analyze_clear.push_back(l);
    stack.push_back({reasons[uv(l)], 1, l});
  }
  return true;
}

// Resolves the conflict backwards along the trail until one literal of the current level is left,
// the first UIP. The conflict needs a literal of the current level. On return out[0] is the
// negated UIP, out[1] has the highest level among the others, btlevel is that level (0 for a unit)
// and all marks are cleared. With proof logging the derivation is left in pending_learnt_proof.
void DpllSolver::analyze(Clause* conflict, std::vector<Lit>& out, int& btlevel)
{
  out.clear();
  // Holds the first place for the asserting literal, known only after the loop.
  out.push_back(lit_Error);
  btlevel = 0;
  Lit p = lit_Undef;
  int path = 0;
  std::size_t index = trail.size();
  // Root literals are false for good and can be left out, unless a proof or a stored theory lemma
  // has to account for them.
  const bool drop_root = !config->store_tlemmas && !proof_logging;
  const int current = static_cast<int>(decision_level());
  Clause* c = conflict;
  if (proof_logging) {
    discard_proof_chain();
    proof_chain_first = get_proof_of(conflict);
    if (proof_chain_first) proof_chain_first->incr_ref();
  }
  for (;;) {
    Clause& cl = *c;
    // A binary reason may hold its implied literal second; it must come first because the loop
    // below skips index 0.
    if (p != lit_Undef && cl.size() == 2 && var(cl[0]) != var(p)) std::swap(cl[0], cl[1]);
    if (cl.learnt()) cla_bump_activity(cl);
    for (std::uint32_t k = p == lit_Undef ? 0 : 1; k < cl.size(); ++k) {
      Lit q = cl[k];
      std::size_t v = uv(q);
      if (seen[v] || (drop_root && levels[v] == 0)) continue;
      var_bump_activity(static_cast<int>(v));
      seen[v] = 1;
      if (levels[v] < current) {
        out.push_back(q);
        btlevel = std::max(btlevel, levels[v]);
      } else {
        // path counts the marked literals of the current level that are not yet resolved.
        ++path;
        if (config->glucose_var_activity && reasons[v] && reasons[v]->learnt()) learnt_level_lits.push_back(q);
      }
    }
    // Going back along the trail guarantees that a literal is resolved only after all later
    // literals that could have brought it in.
    do --index;
    while (!seen[uv(trail[index])]);
    p = trail[index];
    c = reasons[uv(p)];
    // A theory reason is explained only when it will be resolved on. With path at 1, p is the UIP
    // and its reason is not needed.
    if (path > 1 && c == theory_reason_placeholder) c = explain_placeholder(p);
    seen[uv(p)] = 0;
    if (path == 1) break;
    --path;
    if (proof_logging) chain_step(p, c);
  }
  out[0] = negate(p);

  std::uint32_t mask = 0;
  bool root_in_clause = false;
  for (std::size_t i = 1; i < out.size(); ++i) {
    int l = levels[uv(out[i])];
    mask |= 1u << (l & 31);
    root_in_clause |= l == 0;
  }
  bool protect_root = false;
  // With stored theory lemmas, root literals stay in the clause as soon as one root assignment
  // still has an unexplained theory reason.
  if (root_in_clause && config->store_tlemmas) {
    std::size_t end = level_starts.empty() ? trail.size() : static_cast<std::size_t>(level_starts[0]);
    for (std::size_t i = 0; i < end && !protect_root; ++i)
      protect_root = reasons[uv(trail[i])] == theory_reason_placeholder;
  }
  // The clause's literals come first, then whatever the redundancy queries mark; learnt_part is
  // the border between the two.
  analyze_clear.assign(out.begin(), out.end());
  const std::size_t learnt_part = analyze_clear.size();
  std::vector<Lit>& removed = analyze_removed;
  removed.clear();
  std::size_t j = 1;
  for (std::size_t i = 1; i < out.size(); ++i) {
    Lit q = out[i];
    const Clause* r = reasons[uv(q)];
    // The reason tests come first because lit_redundant dereferences the reason.
    if (!r || r == theory_reason_placeholder || (protect_root && levels[uv(q)] == 0) || !lit_redundant(q, mask))
      out[j++] = q;
    else if (proof_logging)
      removed.push_back(q);
  }
  literals_before_min += out.size();
  literals_after_min += j;
  out.resize(j);
  if (proof_logging) {
    // The removed literals and what their removal went through, resolved
    // away latest first.
    removed.insert(removed.end(), analyze_clear.begin() + static_cast<std::ptrdiff_t>(learnt_part),
                   analyze_clear.end());
    // Resolving on a literal brings in only earlier ones, so taking the latest first removes each
    // with a single step.
    std::sort(removed.begin(), removed.end(),
              [this](Lit x, Lit y) { return trail_pos[uv(x)] > trail_pos[uv(y)]; });
    for (Lit q : removed) chain_step(negate(q), reasons[uv(q)]);
  }

  // Shortens small clauses with binary ones. From (~p, ~b, c) and the binary clause (~p, b)
  // follows (~p, c), so ~b can go. These steps are not recorded in a chain, hence the test for
  // proof logging. Mark 3 means in the clause, mark 4 means removable.
  if (!proof_logging && config->glucose_learnt_minimization && out.size() < 31 && compute_lbd(out) <= 6) {
    // analyze_clear already holds every literal of out.
    for (std::size_t i = 1; i < out.size(); ++i) seen[uv(out[i])] = 3;
    for (const Watch& w : watches[static_cast<std::size_t>(p)])
      if (w.binary() && seen[uv(w.blocker)] == 3 && value(w.blocker) == l_True) seen[uv(w.blocker)] = 4;
    std::size_t k = 1;
    for (std::size_t i = 1; i < out.size(); ++i)
      if (seen[uv(out[i])] != 4) out[k++] = out[i];
    out.resize(k);
  }

  if (out.size() == 1) {
    btlevel = 0;
  } else {
    // The literal with the highest level becomes the second watch: after the backjump it is among
    // the last to be false, as a watch beside the asserting literal should be.
    std::size_t best = 1;
    for (std::size_t i = 2; i < out.size(); ++i)
      if (levels[uv(out[i])] > levels[uv(out[best])]) best = i;
    std::swap(out[1], out[best]);
    btlevel = levels[uv(out[1])];
  }
  // Covers marks 3 and 4 too, since all the clause's first literals are in analyze_clear.
  for (Lit l : analyze_clear) seen[uv(l)] = 0;
  for (Lit l : analyze_failed) seen[uv(l)] = 0;
  analyze_failed.clear();
  if (proof_logging) {
    // A chain of one premise is that premise.
    dpll::proof::release(pending_learnt_proof);
    pending_learnt_proof = nullptr;
    if (proof_chain_steps.empty() && proof_chain_first)
      pending_learnt_proof = proof_chain_first;
    else
      pending_learnt_proof = new dpll::proof::BooleanResolutionChain(
          proof_chain_first, std::vector<dpll::proof::BooleanResolutionChain::Step>(proof_chain_steps.begin(),
                                                                                   proof_chain_steps.end()));
    // The references now belong to the pending proof, so the pointers are dropped without a
    // release.
    proof_chain_first = nullptr;
    proof_chain_steps.clear();
  }
}

// Turns a conflict into a learnt clause and an implied literal, or returns false when it holds at
// level 0. It consumes one reference of the conflict on every path. The first two literals must
// include one of the conflict's highest level, as the level to analyse is read from them.
bool DpllSolver::backjump_and_learn(Clause* conflict, bool)
{
  Clause& cf = *conflict;
  unsigned clevel = cf.size() == 0   ? 0
                    : cf.size() == 1 ? static_cast<unsigned>(levels[uv(cf[0])])
                                     : static_cast<unsigned>(std::max(levels[uv(cf[0])], levels[uv(cf[1])]));
  // A conflict may lie wholly below the current level; analyze needs a literal of the current
  // level, so the deeper levels are undone first.
  if (clevel < decision_level()) {
    cancel_until(clevel);
    std::vector<Lit> lits(cf.begin(), cf.end());
    sort_theory_clause(lits);
    std::copy(lits.begin(), lits.end(), cf.begin());
  }
  ++stats.conflicts;
  ++solve_conflicts;
  if (decision_level() == 0) {
    build_toplevel_conflict_proof(conflict);
    Clause::release(conflict);
    unsat_level = 0;
    return false;
  }
  // A unit clause needs no analysis: its literal holds at the root, and backtracking there frees
  // it to be set.
  if (cf.size() == 1) {
    if (logger->verbosity() >= 3) log(3) << "unit conflict, backtracking to level zero" << endlog;
    cancel_until(0);
    Clause* reason = nullptr;
    if (proof_logging) {
      // Held as the root reason (and by the proofs through it).
      if (unit_learnts.size() == unit_learnts.capacity()) unit_learnts.reserve(2 * unit_learnts.size() + 8);
      // A second reference for unit_learnts, since the one received is released at the end.
      conflict->retain();
      unit_learnts.push_back(conflict);
      reason = conflict;
    }
    unchecked_enqueue(cf[0], reason);
    update_agility(cf[0]);
  } else {
    int btlevel = 0;
    analyze(conflict, learnt_buffer, btlevel);
    unsigned lbd = compute_lbd(learnt_buffer);
    if (config->glucose_var_activity) {
      // Second bump for current-level variables implied by learnt clauses of lower LBD than the
      // new one. It has to run before cancel_until, which clears the reasons.
      for (Lit l : learnt_level_lits) {
        const Clause* r = reasons[uv(l)];
        if (r && r->lbd() < lbd) var_bump_activity(var(l));
      }
      learnt_level_lits.clear();
    }
    cancel_until(static_cast<unsigned>(btlevel));
    if (restart_strategy == 3) restarts.learnt(lbd);
    Lit asserted = learnt_buffer[0];
    Clause* learnt = nullptr;
    if (learnt_buffer.size() > 1) {
      learnt = store_clause(learnt_buffer, true, true);
      learnt->set_lbd(lbd);
      // The remaining case, a unit without proof logging or model minimisation, stores no clause
      // and is enqueued with a null reason.
      cla_bump_activity(*learnt);
    } else if (proof_logging) {
      if (unit_learnts.size() == unit_learnts.capacity()) unit_learnts.reserve(2 * unit_learnts.size() + 8);
      learnt = dpll::Clause_new(false, next_clause_id++, learnt_buffer, true, false);
      unit_learnts.push_back(learnt);
    } else if (allsat_mode && config->allsat_minimize_model) {
      learnt = store_clause(learnt_buffer, true, false);
    }
    if (proof_logging) {
      store_proof(learnt, pending_learnt_proof);
      pending_learnt_proof = nullptr;
    }
    if (logger->verbosity() >= 3) {
      log(3) << "backtracking to level " << btlevel << endlog;
      if (learnt)
        log(3) << "learnt clause: " << *learnt << endlog;
      else
        log(3) << "learnt clause: " << learnt_buffer << endlog;
    }
    unchecked_enqueue(asserted, learnt);
    update_agility(asserted);
    // Growing the increment favours recent conflicts without having to decay each activity.
    var_inc *= config->var_inc_factor;
    cla_inc *= config->clause_inc_factor;
  }
  Clause::release(conflict);
  return true;
}

// Chooses the next decision: preferred variables first, then those the theories asked for, then
// perhaps a random one, then the heap's root. A forced phase wins over random and saved phases.
// lit_Undef means that no candidate is left.
DpllSolver::Lit DpllSolver::pick_branch_lit()
{
  // An undefined saved phase counts as negative.
  auto saved_sign = [this](int v) {
    std::uint8_t s = saved_phase[static_cast<std::size_t>(v)];
    return s == l_False || s == l_Undef;
  };
  for (int v : preferred) {
    if (v >= num_vars() || !(assigns[static_cast<std::size_t>(v)] & 2) || eliminated(v)) continue;
    lbool f = forced_phase[static_cast<std::size_t>(v)];
    return make_lit(v, f != l_Undef ? f == l_False : saved_sign(v));
  }
  auto valid = [this](int v) {
    return (assigns[static_cast<std::size_t>(v)] & 2) && decision[static_cast<std::size_t>(v)] && !eliminated(v);
  };
  if (!theory_first.empty()) {
    for (int v : theory_first) {
      if (v >= num_vars() || !valid(v)) continue;
      lbool f = forced_phase[static_cast<std::size_t>(v)];
      return make_lit(v, f != l_Undef ? f == l_False : saved_sign(v));
    }
    // Dropped once none of its variables is open, so later decisions go straight to the heap.
    theory_first.clear();
  }
  int next = -1;
  bool random_phase = false;
  double r = rng.real();
  if (config->branching_random_frequency > r && !order_heap.empty()) {
    int cand = order_heap[rng.index(static_cast<std::uint32_t>(order_heap.size()))];
    if (cand < num_vars() && valid(cand) && !random_exempt[static_cast<std::size_t>(cand)]) {
      ++stats.random_decisions;
      random_phase = config->branching_random_ignore_polarity;
      if (config->branching_random_invalidate_phase_cache) {
        saved_phase[static_cast<std::size_t>(cand)] = 4;
        phase_invalidated = true;
      }
      // The candidate is not taken out of the heap; if it is popped while assigned, the validity
      // test discards it.
      next = cand;
    }
  }
  for (;;) {
    while (next == -1 || !valid(next)) {
      if (order_heap.empty()) return lit_Undef;
      next = order_heap.remove_min();
      if (next >= num_vars()) next = -1;
    }
    lbool f = forced_phase[static_cast<std::size_t>(next)];
    bool neg = f != l_Undef ? f == l_False : random_phase ? rng.phase() : saved_sign(next);
    // A ghost is set aside until the next cancel_until. If only ghosts remain, the heap runs empty
    // and the result is lit_Undef although they are unassigned.
    if (config->ghost_filtering && ghost_filter && ghost_filter->is_ghost(next)) {
      vars_to_reinsert.push_back(next);
      next = -1;
      continue;
    }
    if (logger->verbosity() >= 3) {
      Logger& l = log(3);
      l << "branching on: " << (neg ? "~" : "") << next;
      if (const Term* t = get_proxy_term(next)) {
        if (logger->verbosity() >= 4) l << loglevel(4) << " (" << t->to_shallow_str().c_str() << ")";
      }
      l << endlog;
    }
    return make_lit(next, neg);
  }
}

void DpllSolver::reset_var_order()
{
  // Emptied before the activities change, because changing keys under a filled heap would break
  // its order. Reinserted with equal activities, the variables come out by index.
  order_heap.clear();
  for (int v = 0; v < num_vars(); ++v) {
    activity[static_cast<std::size_t>(v)] = 0.0;
    // Variables never branched on stay out: the search would only pop them.
    if (decision[static_cast<std::size_t>(v)]) order_heap.insert(v);
  }
}

void DpllSolver::reset_free_var_order()
{
  // The variables the heap holds (every unassigned decision variable is
  // there): those on the trail below the points keep their activity, so a
  // pop costs what is free, not what is deep.
  std::vector<int> free;
  free.reserve(order_heap.size());
  for (std::size_t i = 0; i < order_heap.size(); ++i) free.push_back(order_heap[i]);
  order_heap.clear();
  for (int v : free) {
    if (v >= num_vars()) continue;
    activity[static_cast<std::size_t>(v)] = 0.0;
    if (decision[static_cast<std::size_t>(v)]) order_heap.insert(v);
  }
}

// A limit of zero means no limit. The counters are those of the current solve.
bool DpllSolver::limits_reached() const
{
  return (conflict_limit && solve_conflicts >= conflict_limit) ||
         (decision_limit && solve_decisions >= decision_limit) ||
         (propagation_limit && solve_propagations >= propagation_limit);
}

// Runs one restart interval. l_True leaves the full assignment on the trail for do_solve to read,
// l_False means unsatisfiable under the open points and assumptions, and l_Undef asks for another
// round or reports a limit. Each new fact sends the loop back to propagation, so decisions are
// made only at a fixpoint.
lbool DpllSolver::search()
{
  ++stats.restarts;
  std::uint64_t conflicts = 0;
  for (;;) {
    if (termination && conflicts % 100 == 0) (*termination)();
    if ((limits_on && limits_reached()) || restarts.should_restart(conflicts, solve_conflicts)) {
      cancel_until(root_level());
      return l_Undef;
    }
    if (!pending_units.empty() && !add_pending_units()) return l_False;
    Clause* conflict = propagate();
    // Cleared for conflicts of the complete theory check, which then do not count towards the
    // restart schedule.
    bool counts = true;
    if (conflict) {
      if (logger->verbosity() >= 3) log(3) << "boolean conflict: " << *conflict << endlog;
    } else {
      int bt = search_btpoints();
      if (bt == 1) return l_False;
      if (bt == 0) continue;
      check_theory(true);
      if (theory_manager && theory_manager->conflict()) {
        conflict = get_theory_conflict();
        if (logger->verbosity() >= 3) log(3) << "theory conflict: " << *conflict << endlog;
      }
    }
    if (!conflict) {
      lbool lemmas = add_theory_lemmas();
      if (lemmas == l_False) return l_False;
      if (lemmas == l_True || enqueue_theory_implications()) continue;
      if (decision_level() <= root_level() && !simplify()) return l_False;
      // The preprocessor asserts its units at level 0: the point levels are
      // then opened again, each point literal checked, before any decision.
      if (decision_level() < root_level()) continue;
      reduce_db_schedule();

      bool assumed = false;
      // Assumption i owns level root_level() + i + 1. With a root level of 2, at level 3 the next
      // one is assumption 1. An assumption that already holds still opens an empty level, or the
      // index would stop matching.
      while (decision_level() - root_level() < assumptions.size()) {
        Lit a = assumptions[decision_level() - root_level()];
        lbool v = value(a);
        if (v == l_True) {
          new_decision_level();
          continue;
        }
        // The other assumptions and the clauses imply the opposite of this one, so the answer is
        // final for this set of assumptions.
        if (v == l_False) {
          analyze_final(negate(a));
          build_toplevel_conflict_proof(a);
          return l_False;
        }
        new_decision_level();
        unchecked_enqueue(a, nullptr);
        assumed = true;
        break;
      }
      if (assumed) continue;

      ++stats.decisions;
      ++solve_decisions;
      if (stats.decisions % 100 == 0) logger->show_interactive_progress();
      Lit next = pick_branch_lit();
      if (next != lit_Undef) {
        new_decision_level();
        unchecked_enqueue(next, nullptr);
        continue;
      }
      // Every variable is assigned: the complete check, its lemmas and the
      // combination step may still add work.
      if (theory_manager) {
        check_theory(false);
        if (theory_manager->conflict()) {
          conflict = get_theory_conflict();
          counts = false;
        } else if (theory_manager->check_undecided()) {
          restart_after_undecided_check();
          return l_Undef;
        }
        if (!conflict) {
          lemmas = add_theory_lemmas();
          if (lemmas == l_False) return l_False;
          if (lemmas == l_True || enqueue_theory_implications()) continue;
          // A level of zero or more asks for a backtrack to it; a negative one accepts the model
          // so far.
          int level = theory_manager->boolean_model_found();
          if (level >= 0) {
            cancel_until(static_cast<unsigned>(level));
            continue;
          }
          // The model step may have left variables to decide, so the heap is asked again before
          // the last complete check.
          next = pick_branch_lit();
          if (next != lit_Undef) {
            new_decision_level();
            unchecked_enqueue(next, nullptr);
            continue;
          }
          if (!pending_units.empty()) continue;
          check_theory(false);
          if (theory_manager->conflict()) {
            conflict = get_theory_conflict();
            counts = false;
          } else if (theory_manager->check_undecided()) {
            restart_after_undecided_check();
            return l_Undef;
          } else {
            lemmas = add_theory_lemmas();
            if (!pending_units.empty()) continue;
            if (lemmas == l_False) return l_False;
            if (lemmas == l_True || enqueue_theory_implications()) continue;
          }
        }
        if (conflict && logger->verbosity() >= 3) log(3) << "theory complete conflict: " << *conflict << endlog;
      }
      if (!conflict) {
        if (!pending_units.empty()) continue;
        if (allsat_mode) {
          // When enumerating, a model is treated like a conflict and the search goes on until this
          // returns false.
          if (!allsat_backjump_and_learn()) return l_False;
          continue;
        }
        dump_bool_model();
        if (theory_manager && config->parent && config->parent->model_generation) theory_manager->build_model();
        return l_True;
      }
    }
    if (!backjump_and_learn(conflict, false)) return l_False;
    if (counts) ++conflicts;
  }
}

// Prepares a different assignment after a complete check that gave no verdict. The decisions are
// collected first, as cancel_until removes them from the trail, and the phases are changed
// afterwards, as it may overwrite them.
void DpllSolver::restart_after_undecided_check()
{
  // The levels above the root and the assumptions each start with their
  // decision.
  std::vector<int> decided;
  for (std::size_t l = root_level() + assumptions.size(); l < level_starts.size(); ++l)
    if (static_cast<std::size_t>(level_starts[l]) < trail.size())
      decided.push_back(var(trail[static_cast<std::size_t>(level_starts[l])]));
  cancel_until(root_level());
  // Each phase flipped or kept at random: flipping all of them could lead
  // back to the same assignment after the next one. The theories' phases
  // then win, where they have one.
  for (int v : decided) {
    std::uint8_t& p = saved_phase[static_cast<std::size_t>(v)];
    if (rng.phase()) p = p == l_True ? l_False : l_True;
  }
  // Written last so that the theories' wishes override the random flips; theory_first makes
  // pick_branch_lit decide these variables early.
  std::vector<Lit> phases;
  theory_manager->get_undecided_phases(phases);
  theory_first.clear();
  for (Lit l : phases) {
    if (var(l) >= num_vars()) continue;
    saved_phase[static_cast<std::size_t>(var(l))] = sign(l) ? l_False : l_True;
    theory_first.push_back(var(l));
  }
}

void DpllSolver::restart_log()
{
  if (logger->verbosity() < 2) return;
  Logger& l = log(2);
  l << "restarting (after " << solve_conflicts << " conflicts";
  if (restart_strategy == 2) {
    std::ostringstream a;
    a << std::setprecision(3) << agility;
    l << ", with agility " << a.str().c_str() << " and luby unit " << restarts.unit();
  }
  l << ")" << endlog;
}

// Freezes the listed variables for one call and remembers each earlier flag. The destructor
// restores them on every way out, exceptions included.
DpllSolver::FrozenForCall::FrozenForCall(DpllSolver& s, const std::vector<int>& vars) : solver(s)
{
  if (!s.preprocessor) return;
  for (int v : vars) {
    if (v < 0 || v >= s.num_vars()) continue;
    saved.emplace_back(v, s.preprocessor->is_frozen(v));
    s.preprocessor->set_frozen(v, true);
  }
}

DpllSolver::FrozenForCall::~FrozenForCall()
{
  // Newest first, so a variable listed twice gets its first flag back.
  for (auto it = saved.rbegin(); it != saved.rend(); ++it)
    if (solver.preprocessor && it->first < solver.num_vars()) solver.preprocessor->set_frozen(it->first, it->second);
}

// Sets up one solve, repeats search until it decides or a limit is reached, and returns to the
// root level. With limits on, l_Undef means that the search was cut short.
lbool DpllSolver::do_solve(const std::vector<Lit>& assume)
{
  // A search stopped by the termination test leaves its trail behind;
  // answer only from the root.
  check_usable();
  if (decision_level() > root_level()) cancel_until(root_level());
  check_literals(assume);
  // An eliminated variable is never decided: an assumption on one would
  // be dropped silently.
  std::vector<int> assumed_vars;
  if (preprocessor)
    for (Lit a : assume) assumed_vars.push_back(var(a));
  FrozenForCall frozen_assumptions(*this, assumed_vars);
  // A contradiction found earlier still stands, so no search is needed.
  if (unsat_level >= 0) return l_False;
  btpoint_flag = true;
  ++stats.checks;
  model.clear();
  final_conflict.clear();
  release_unsat_proof();
  preprocessing_done = false;
  assumptions = assume;
  theory_first.clear();
  if (theory_manager) theory_manager->begin_solve();
  settle_point_levels();
  const std::string rule(77, '=');
  if (logger->verbosity() >= 2) log(2) << rule.c_str() << endlog;
  solve_conflicts = solve_propagations = solve_decisions = 0;
  if (logger->verbosity() >= 2)
    log(2) << "searching (vars: " << order_heap.size() << ", clauses: " << clauses.size() << ")" << endlog;
  // The reduction schedule counts this solve's conflicts, so it starts
  // again here whole: a multiplier left by a long earlier solve would hold
  // every later, shorter one off reducing at all.
  std::size_t n = clauses.size();
  // With 6000 clauses the interval is 6000, the cap 100000 and the increment 600. With 2400, n / 3
  // is 800, so the cap is 50000, and the lower bounds 3000 and 500 apply.
  reduce_interval = std::max<std::size_t>(3000, n);
  learnt_cap = n / 3 < 1000 ? 50000 : (n / 3) * 50;
  reduce_increment = std::max<std::size_t>(500, n / 10);
  reduce_multiplier = 1;
  restarts = dpll::RestartSchedule(restart_strategy, config->restart_initial, config->restart_geometric_factor,
                                   config->agility_upper, config->agility_lower);
  restarts.start_solve();
  lbool status = l_Undef;
  for (;;) {
    restart_log();
    status = search();
    restarts.after_search(agility);
    if (limits_on && limits_reached()) break;
    if (status != l_Undef) break;
  }
  log(1, false) << flushlog;
  if (logger->verbosity() >= 2) log(2) << rule.c_str() << endlog;
  // The model is read from the assignment, so it must be built before cancel_until clears it.
  if (status == l_True) {
    build_model();
    if (config->minimize_model) minimize_model();
  }
  cancel_until(root_level());
  return status;
}

bool DpllSolver::solve()
{
  return solve(std::vector<Lit>());
}

// Resets limits left by an earlier solve_limited. Only l_True gives true.
bool DpllSolver::solve(const std::vector<Lit>& assume)
{
  limits_on = false;
  conflict_limit = propagation_limit = decision_limit = 0;
  return do_solve(assume) == l_True;
}

// Zero switches a single limit off; with all three zero the search is unlimited.
lbool DpllSolver::solve_limited(const std::vector<Lit>& assume, std::uint64_t conflicts, std::uint64_t propagations,
                                std::uint64_t decisions)
{
  conflict_limit = conflicts;
  propagation_limit = propagations;
  decision_limit = decisions;
  limits_on = conflicts || propagations || decisions;
  return do_solve(assume);
}

}  // namespace zolv

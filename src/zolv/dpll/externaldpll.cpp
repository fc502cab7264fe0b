// The external-engine hook: the engine's virtual operations redirected to
// an outside SAT engine, and the callbacks through which that engine keeps
// the trail here in step and consults the theories.
#include "zolv/dpll/externaldpll.h"

#include <algorithm>

#include "zolv/dpll/theoryinterface.h"
#include "zolv/utils/sort.h"

namespace zolv {

using dpll::from_external;
using dpll::lit_Undef;
using dpll::make_lit;
using dpll::negate;
using dpll::sign;
using dpll::to_external;
using dpll::var;

namespace dpll {

// The sink's methods only forward to the hook; they are defined here because the header declares
// ExternalDpllEngineHook no further than its name at that point.
void DpllCallbackEvents::inform_hook_of_assignment(int literal) { hook->inform_hook_of_assignment(literal); }
void DpllCallbackEvents::inform_hook_of_new_level() { hook->inform_hook_of_new_level(); }
void DpllCallbackEvents::inform_hook_of_backtrack(int level) { hook->inform_hook_of_backtrack(level); }
int DpllCallbackEvents::no_conflict_ater_bcp(std::vector<int>& conflict) { return hook->no_conflict_ater_bcp(conflict); }
int DpllCallbackEvents::model_found(std::vector<int>& conflict) { return hook->model_found(conflict); }
int DpllCallbackEvents::ask_hook_for_theory_reason(int literal, std::vector<int>& reason)
{
  return hook->ask_hook_for_theory_reason(literal, reason);
}

}  // namespace dpll

namespace {

// Proofs cannot be logged through an outside search: refused before the
// engine part is built.
Configuration::Dpll* refuse_proofs(Configuration::Dpll* c)
{
  // A configuration without a parent passes, since there is then no proof setting to read.
  if (c->parent && c->parent->proof_generation)
    throw Exception("proof generation is not compatible with external SAT solvers");
  return c;
}

}  // namespace

// The check sits inside the base initialiser so that it throws before DpllSolver is constructed
// and before the sink is allocated. The sink merely stores the this pointer, so passing it from
// the initialiser list is fine.
ExternalDpllEngineHook::ExternalDpllEngineHook(Configuration::Dpll* config, TermManager* manager)
    : DpllSolver(refuse_proofs(config), manager), sink(new dpll::DpllCallbackEvents(this))
{
}

// The hook owns the sink but not the engine. The engine holds the sink's address from
// set_callback_sink, so it must make no callback after this point.
ExternalDpllEngineHook::~ExternalDpllEngineHook() { delete sink; }

// Needed before any variable, clause or solve: engine starts as null and the other methods use it
// without a test.
void ExternalDpllEngineHook::set_dpll_engine_interface(dpll::ExternalDpllInterface* e)
{
  engine = e;
  engine->set_callback_sink(sink);
}

// add_clause_inplace relies on this order: lits[0] is the literal that may still become true and
// lits[1] the most recently falsified one. With a unassigned, b false at trail position 9 and c
// false at position 4, the result is a, b, c.
bool ExternalDpllEngineHook::ClauseLitLess::operator()(Lit x, Lit y) const
{
  lbool vx = hook->value(x), vy = hook->value(y);
  // Bit 2 marks an unassigned value, which may be stored as 2 or 3; testing the bit keeps these
  // two from ranking as different groups.
  bool ux = vx & 2, uy = vy & 2;
  if ((!uy && vx == vy) || (ux && uy)) {
    int px = hook->trail_pos[static_cast<std::size_t>(var(x))], py = hook->trail_pos[static_cast<std::size_t>(var(y))];
    if (px != py) return px > py;
    // Equal positions fall back to the literal's own number, so the order stays strict and
    // repeatable.
    return x < y;
  }
  // Unassigned (2 or 3) before false (1) before true (0).
  int nx = ux ? 2 : vx, ny = uy ? 2 : vy;
  return ny < nx;
}

// Appends without clearing, so whatever the vector already holds stays in front. An empty clause
// yields just the closing 0.
void ExternalDpllEngineHook::append_external(const Clause& c, std::vector<int>& out) const
{
  for (std::uint32_t i = 0; i < c.size(); ++i) out.push_back(to_external(c[i]));
  out.push_back(0);
}

// ---------------------------------------------------------------------------
// Variables, clauses, solving

int ExternalDpllEngineHook::new_var()
{
  // The base class picks the index v and the engine's own return value is not used, so both sides
  // must create variables in the same order for v to match v + 1 outside.
  int v = DpllSolver::new_var();
  engine->new_var(true, true);
  // Variables start out frozen on both sides; the local flags must record this, because set_frozen
  // forwards nothing but changes.
  engine->set_frozen(v + 1, true);
  if (frozen.size() <= static_cast<std::size_t>(v)) frozen.resize(static_cast<std::size_t>(v) + 1, false);
  frozen[static_cast<std::size_t>(v)] = true;
  // model_found reads this flag: a variable created during the theory check means the model just
  // found does not cover it.
  if (in_callback) new_var_in_callback = true;
  return v;
}

int ExternalDpllEngineHook::pop_var() { return DpllSolver::pop_var(); }

void ExternalDpllEngineHook::set_frozen(int v, bool yes)
{
  std::size_t i = static_cast<std::size_t>(v);
  if (frozen.size() <= i) frozen.resize(i + 1, false);
  // Without a change there is no call to the engine, which makes repeated freezing of a variable
  // cheap.
  if (frozen[i] == yes) return;
  frozen[i] = yes;
  engine->set_frozen(v + 1, yes);
}

// Returns true only when the term gets a new variable; *v is set in both cases.
bool ExternalDpllEngineHook::make_proxy(const Term* term, int* v)
{
  auto it = term_to_var.find(term);
  if (it != term_to_var.end()) {
    *v = it->second;
    return false;
  }
  int nv = new_var();
  std::size_t need = static_cast<std::size_t>(nv) + 1;
  if (proxy_terms.size() < need) proxy_terms.resize(std::max(need, 2 * proxy_terms.size()), nullptr);
  proxy_terms[static_cast<std::size_t>(nv)] = term;
  term_to_var.insert(std::make_pair(term, nv));
  *v = nv;
  // The theories hear of the atom last, when both term-to-variable maps already answer for it.
  if (theory_manager) theory_manager->tell_atom(term, nv);
  return true;
}

// Sends the clause out and keeps no Clause object, hence the null result. The caller's vector is
// changed: it gains the backtrack literal and is reordered.
DpllSolver::Clause* ExternalDpllEngineHook::add_clause_inplace(std::vector<Lit>& lits, bool, bool second)
{
  if (logger->verbosity() >= 4) {
    Logger& l = log(4);
    l << "adding clause: ";
    for (std::size_t i = 0; i < lits.size(); ++i) {
      if (i) l << " ";
      if (sign(lits[i])) l << "~";
      l << var(lits[i]);
    }
    l << endlog;
  }
  check_literals(lits);
  // The negated literal of the innermost backtrack point ties the clause to that point. solve()
  // assumes the positive literal, so the clause acts as if the extra literal were absent, and
  // pop_backtrack_point can remove it by that variable.
  if (!btpoint_lits.empty()) lits.push_back(negate(btpoint_lits.back()));
  sort(lits, ClauseLitLess{this});
  std::vector<int> ext;
  ext.reserve(lits.size() + 1);
  for (Lit l : lits) ext.push_back(to_external(l));
  ext.push_back(0);
  // Stays true for an empty clause, which therefore also triggers the reset inside a callback.
  bool all_false = true;
  for (Lit l : lits) all_false = all_false && value(l) == l_False;
  bool rest_false = true;
  for (std::size_t i = 1; i < lits.size(); ++i) rest_false = rest_false && value(lits[i]) == l_False;
  bool unit = !lits.empty() && (value(lits[0]) & 2) && rest_false;
  if (in_callback) {
    // The clause is unit, but its latest false literal is from an earlier level, so it should have
    // propagated there. With lits[1] falsified at level 3 and the search at level 5, the test
    // holds; with lits[1] at level 5 it does not.
    bool below = unit && lits.size() > 1 &&
                 levels[static_cast<std::size_t>(var(lits[1]))] != static_cast<int>(decision_level());
    // The reset has to come before the clause is handed over. Any backtrack the engine reports
    // from it is deferred, since in_callback is set.
    if (all_false || lits.size() == 1 || below) engine->fiver_reset();
  }
  engine->add_clause(ext, second, in_callback);
  return nullptr;
}

// Assumes the literal of each open backtrack point, which switches on the clauses tagged with its
// negation.
bool ExternalDpllEngineHook::solve()
{
  std::vector<int> assume;
  for (Lit l : btpoint_lits) assume.push_back(to_external(l));
  assume.push_back(0);
  return run_engine(assume) == 1;
}

bool ExternalDpllEngineHook::solve(const std::vector<Lit>& assumptions)
{
  check_literals(assumptions);
  std::vector<int> assume;
  std::vector<std::pair<int, bool>> restore;
  // Assumption variables are frozen for the duration of the solve, and their former state is noted
  // first. A variable beyond the frozen vector counts as not frozen.
  for (Lit l : assumptions) {
    assume.push_back(to_external(l));
    int v = var(l);
    std::size_t i = static_cast<std::size_t>(v);
    restore.emplace_back(v, i < frozen.size() && frozen[i]);
    set_frozen(v, true);
  }
  assume.push_back(0);
  int answer = 0;
  try {
    answer = run_engine(assume);
  } catch (...) {
    for (auto it = restore.rbegin(); it != restore.rend(); ++it) set_frozen(it->first, it->second);
    throw;
  }
  // Restoring backwards matters when a variable occurs twice: the first entry holds the true old
  // state, say false, the second holds true from the freeze just made. In reverse, false is
  // written last.
  for (auto it = restore.rbegin(); it != restore.rend(); ++it) set_frozen(it->first, it->second);
  return answer == 1;
}

void ExternalDpllEngineHook::build_model()
{
  model.assign(static_cast<std::size_t>(num_vars()), l_Undef);
  for (int i = 0; i < num_vars(); ++i) {
    int m = engine->model_value(i + 1);
    model[static_cast<std::size_t>(i)] = m == 1 ? l_True : m == -1 ? l_False : l_Undef;
  }
}

// Opens a scope guarded by a fresh variable, whose positive literal solve() will assume. The ghost
// filter and the theories open theirs alongside and must be popped with it.
int ExternalDpllEngineHook::push_backtrack_point()
{
  btpoint_flag = false;
  int v = new_var();
  btpoint_lits.push_back(make_lit(v, false));
  btpoint_vars.insert(v);
  if (ghost_filter) ghost_filter->push_backtrack_point();
  if (theory_manager) theory_manager->push_backtrack_point();
  return v;
}

int ExternalDpllEngineHook::pop_backtrack_point()
{
  if (btpoint_lits.empty()) throw Exception("no backtrack point to pop");
  // The engine is reset before any clause is taken away from it.
  engine->fiver_reset();
  int v = var(btpoint_lits.back());
  remove_clauses_containing(v);
  // The variables stay (outside they cannot be removed); they lose their
  // atoms.
  for (int w = num_vars() - 1; w >= v; --w) {
    if (theory_manager)
      if (const Term* t = get_proxy_term(w)) theory_manager->retract_atom(t, w);
    unproxy(w);
  }
  btpoint_lits.pop_back();
  btpoint_vars.erase(v);
  if (theory_manager) theory_manager->pop_backtrack_point();
  if (ghost_filter) ghost_filter->pop_backtrack_point();
  btpoint_flag = false;
  return v;
}

void ExternalDpllEngineHook::remove_clauses_containing(int v)
{
  if (logger->verbosity() >= 4) log(4) << "removing clauses containing: " << v << " ==> " << v + 1 << endlog;
  engine->remove_clauses_containing(v + 1);
}

// Undoes the theories first, then the trail. A level at or above the current one leaves the trail
// as it is but is still passed to the theories.
void ExternalDpllEngineHook::cancel_until(unsigned level)
{
  if (logger->verbosity() >= 4) log(4) << "canceling until " << level << " .." << endlog;
  if (theory_manager) {
    // The stack holds the told-trail size for each level opened. Going from level 5 to 3 pops two
    // entries and leaves the size noted when level 4 was opened.
    for (unsigned d = decision_level(); d > level && !theory_trail_stack.empty(); --d) {
      theory_trail_size = theory_trail_stack.back();
      theory_trail_stack.pop_back();
    }
    theory_manager->cancel_until(static_cast<int>(level));
  }
  if (decision_level() > level) {
    // level_starts[level] is the trail length at which level + 1 began, so literals of the target
    // level itself survive.
    std::size_t start = static_cast<std::size_t>(level_starts[level]);
    for (std::size_t c = trail.size(); c-- > start;) {
      std::size_t x = static_cast<std::size_t>(var(trail[c]));
      set_assign(x, l_Undef);
      trail_pos[x] = -1;
    }
    trail.resize(start);
    // Both marks must not point past the shortened trail, or later literals would be skipped.
    qhead = std::min(qhead, start);
    level_starts.resize(level);
    theory_trail_size = std::min(theory_trail_size, trail.size());
  }
  for (int v : vars_to_reinsert)
    if (v < num_vars() && decision[static_cast<std::size_t>(v)] && !order_heap.in_heap(v)) order_heap.insert(v);
  vars_to_reinsert.clear();
}

bool ExternalDpllEngineHook::enqueue_theory_implications()
{
  // Nothing is passed on until there are at least as many decision levels as open backtrack
  // points.
  if (!theory_manager || decision_level() < btpoint_lits.size()) return false;
  bool any = false;
  for (Lit l; (l = theory_manager->get_next_implied()) != lit_Undef;) {
    // The result is dropped here; the engine fetches the reason later, through
    // ask_hook_for_theory_reason.
    get_theory_reason(l, false);
    if (logger->verbosity() >= 4)
      log(4) << "Passing down assigment l:" << l << " ==> " << to_external(l) << " .." << endlog;
    engine->enqueue_assignment(to_external(l));
    ++stats.theory_propagations;
    any = true;
  }
  return any;
}

// Drains all pending lemmas into the engine. Returns l_True if at least one was added, otherwise
// l_Undef.
lbool ExternalDpllEngineHook::add_theory_lemmas()
{
  // The clauses of an all-SAT hook take this path too, also without theories.
  if (!theory_manager && !allsat_hook) return l_Undef;
  lbool result = l_Undef;
  std::vector<Lit> lits;
  while (pending_theory_lemmas()) {
    bool first = true, second = true;
    next_theory_lemma(lits, &first, &second);
    Lit tag = btpoint_tag(lits);
    if (tag != lit_Undef) lits.push_back(negate(tag));
    add_clause_inplace(lits, true, true);
    result = l_True;
  }
  std::size_t p = clauses.size() / 3;
  // The cap only grows. Up to 2999 clauses the candidate is 50000; 6000 clauses give p = 2000 and
  // a candidate of 100000.
  learnt_cap = std::max(learnt_cap, p < 1000 ? std::size_t(50000) : 50 * p);
  return result;
}

// ---------------------------------------------------------------------------
// Callback state and callbacks

void ExternalDpllEngineHook::call_back_safe_cancel_until(std::size_t level)
{
  if (logger->verbosity() >= 3)
    log(3) << "Recieved a safe_cancel_unit request to: " << level << " level_to_go_back_to_:" << level_to_go_back_to
           << " d:" << decision_level() << " .." << endlog;
  if (!in_callback) {
    cancel_until(static_cast<unsigned>(level));
    return;
  }
  if (level_to_go_back_to == -1 || static_cast<int>(level) < level_to_go_back_to) {
    level_to_go_back_to = static_cast<int>(level);
    // Assignments saved for the earlier, higher target are undone by the deeper backtrack, so they
    // must not be replayed.
    saved_assignments.clear();
  }
}

// Ends a callback and catches up with what was deferred: first the backtrack, then the assignments
// reported after it. If the engine went back to level 2 and then reported 7, the trail is cut to
// level 2 and variable 6 is put on it there. Each return path of the two checking callbacks has to
// pass through here.
void ExternalDpllEngineHook::unset_incallback()
{
  in_callback = false;
  if (level_to_go_back_to != -1) {
    cancel_until(static_cast<unsigned>(level_to_go_back_to));
    level_to_go_back_to = -1;
    std::vector<Lit> replay;
    replay.swap(saved_assignments);
    for (Lit p : replay) {
      if (logger->verbosity() >= 4) log(4) << "Assigning " << p << " .." << endlog;
      assign_reported(p);
    }
  }
  level_to_go_back_to = -1;
  new_var_in_callback = false;
}

void ExternalDpllEngineHook::assign_reported(Lit p)
{
  // A literal the outside engine reports twice, or one outside the
  // variables, would corrupt the trail: the first is ignored, the second
  // refused. One whose negation holds here (the engine dropped it without
  // backtracking past it) would leave the theories without it: the solve
  // that met it fails.
  if (var(p) >= num_vars())
    throw Exception("external SAT solver reported literal ") << to_external(p) << " of an unknown variable";
  // Only the first contradiction is kept. It is not thrown from here but raised by run_engine once
  // the engine has returned.
  if (value(p) == l_False && contradicted == 0) contradicted = to_external(p);
  if (!(value(p) & 2)) return;
  unchecked_enqueue(p, nullptr);
}

int ExternalDpllEngineHook::run_engine(std::vector<int>& assume)
{
  // Cleared at the start so that a contradiction from an earlier solve cannot fail this one.
  contradicted = 0;
  int answer = 0;
  try {
    answer = engine->solve(assume, external_conflict);
  } catch (...) {
    // A recorded contradiction takes precedence over the exception that ended the solve; without
    // one, the exception goes on unchanged. The -1 never reaches the caller, because the test
    // below throws.
    if (contradicted == 0) throw;
    answer = -1;
  }
  if (contradicted != 0) {
    const int l = contradicted;
    contradicted = 0;
    throw Exception("external SAT solver assigned literal ") << l << " while its negation held (no backtrack over it)";
  }
  return answer;
}

void ExternalDpllEngineHook::inform_hook_of_assignment(int l)
{
  Lit p = from_external(l);
  if (logger->verbosity() >= 4) log(4) << "hook being told about assignment " << l << " ==> " << p << endlog;
  // While a backtrack is pending the local trail is still the old, longer one, so the literal
  // waits until that has been cut.
  if (level_to_go_back_to == -1) {
    if (logger->verbosity() >= 4) log(4) << "Assigning " << p << " .." << endlog;
    assign_reported(p);
  } else {
    saved_assignments.push_back(p);
  }
}

// Reports the theories' conflict as answer 0. The literals are copied out before unset_incallback,
// which may backtrack the theories, and the clause reference obtained here is released afterwards.
int ExternalDpllEngineHook::answer_conflict(std::vector<int>& conflict)
{
  Clause* c = get_theory_conflict();
  append_external(*c, conflict);
  unset_incallback();
  Clause::release(c);
  if (logger->verbosity() >= 3) {
    Logger& l = log(3);
    l << "T-Conflict: ";
    for (std::size_t i = 0; i < conflict.size(); ++i) l << (i ? " " : "") << conflict[i];
    l << " .." << endlog;
  }
  return 0;
}

int ExternalDpllEngineHook::no_conflict_ater_bcp(std::vector<int>& conflict)
{
  if (logger->verbosity() >= 4) log(4) << "BCP sucessfull .." << endlog;
  set_incallback();
  check_theory(true);
  // The check itself may have made the engine backtrack. The trail is then out of date, so the
  // conflict is not even asked for; answer 1 makes the engine propagate again.
  if (level_to_go_back_to != -1) {
    unset_incallback();
    if (logger->verbosity() >= 4) log(4) << "Early case splits .." << endlog;
    return 1;
  }
  if (theory_manager && theory_manager->conflict()) return answer_conflict(conflict);
  bool changed = add_theory_lemmas() != l_Undef;
  // Implications are passed on only when no lemma was added; otherwise they wait for the next
  // round.
  if (!changed) changed = enqueue_theory_implications();
  if (!changed) {
    unset_incallback();
    if (logger->verbosity() >= 4) log(4) << "OK .." << endlog;
    return 2;
  }
  if (logger->verbosity() >= 4) log(4) << "Late case splits .." << endlog;
  unset_incallback();
  return 1;
}

int ExternalDpllEngineHook::model_found(std::vector<int>& conflict)
{
  if (logger->verbosity() >= 3) log(3) << "Worker finds model .." << endlog;
  set_incallback();
  check_theory(false);
  // As after propagation, a pending backtrack means the model no longer stands.
  if (level_to_go_back_to != -1) {
    unset_incallback();
    return 1;
  }
  if (theory_manager) {
    if (theory_manager->conflict()) return answer_conflict(conflict);
    int level = theory_manager->boolean_model_found();
    // A new variable alone is enough to reject the model, even when no level is returned.
    if (level >= 0 || new_var_in_callback) {
      // The built-in search backtracks to that level so that the withheld
      // equality reaches the theories; the outside engine cannot be asked
      // to, so the theories alone go back and hear the trail again.
      if (level >= 0) retell_theories_above(static_cast<unsigned>(level));
      unset_incallback();
      return 1;
    }
    check_theory(false);
    if (theory_manager->conflict()) return answer_conflict(conflict);
  }
  bool changed = add_theory_lemmas() != l_Undef;
  if (!changed) changed = enqueue_theory_implications();
  // Reached only by a model that brought neither lemmas nor implications, so rejected models are
  // never blocked or counted as found.
  if (!changed && allsat_mode) {
    // The outside engine knows nothing of the enumeration: the accepted
    // model is blocked here and the search goes on until it finds none.
    // No minimisation: the ghost filter holds no clauses behind this hook.
    std::vector<Lit> block;
    try {
      allsat_blocking_clause(block, false);
    } catch (...) {
      // Leaves callback mode before the exception goes on, so that later backtracks are not
      // deferred forever.
      unset_incallback();
      throw;
    }
    add_clause_inplace(block, false, true);
    changed = true;
  }
  if (!changed) {
    dump_bool_model();
    unset_incallback();
    return 2;
  }
  unset_incallback();
  return 1;
}

// The trail itself is untouched. From level 5 back to 3 with five stack entries, keep is 3: the
// told size returns to that noted when level 4 opened, then the loop announces levels 4 and 5
// anew.
void ExternalDpllEngineHook::retell_theories_above(unsigned level)
{
  const unsigned top = decision_level();
  // Does nothing if there is no level above the target or the stack has too few entries to go back
  // that far.
  if (level >= top || theory_trail_stack.size() < top - level) return;
  std::size_t keep = theory_trail_stack.size() - (top - level);
  theory_trail_size = std::min(theory_trail_stack[keep], trail.size());
  theory_trail_stack.resize(keep);
  theory_manager->cancel_until(static_cast<int>(level));
  for (unsigned d = level; d < top; ++d) {
    std::size_t start = static_cast<std::size_t>(level_starts[d]);
    // Tells what is left of level d before opening the next one, so that each literal reaches the
    // theories on its own level.
    for (std::size_t i = theory_trail_size; i < start; ++i)
      if (!theory_manager->is_non_theory_var(var(trail[i]))) theory_manager->do_assume(trail[i], true);
    theory_trail_size = std::max(theory_trail_size, start);
    theory_manager->new_decision_level();
    theory_trail_stack.push_back(theory_trail_size);
  }
  // The newest level is told by the next check.
}

int ExternalDpllEngineHook::ask_hook_for_theory_reason(int l, std::vector<int>& reason)
{
  Lit p = from_external(l);
  if (logger->verbosity() >= 3) log(3) << "Asking for the reaons for " << p << " <== " << l << " .." << endlog;
  Clause* c = get_theory_reason(p, true);
  // A missing reason ends in an exception, so the engine never gets an empty answer for a literal;
  // a normal return is 1.
  if (!c) throw Exception("no theory reason for the literal ") << l;
  append_external(*c, reason);
  if (logger->verbosity() >= 3) {
    Logger& lg = log(3);
    lg << "hook explained " << l << " ==> ";
    for (std::size_t i = 0; i < reason.size(); ++i) lg << (i ? " " : "") << reason[i];
    lg << " .." << endlog;
  }
  return 1;
}

}  // namespace zolv

// Construction, variables, proxies and the clause database of the engine.
#include "zolv/dpll/dpllsolver.h"

#include <algorithm>
#include <cmath>

#include "zolv/dpll/preprocessor.h"
#include "zolv/terms/termmanager.h"
#include "zolv/dpll/theoryinterface.h"
#include "zolv/utils/sort.h"

namespace zolv {

using dpll::lit_Undef;
using dpll::negate;
using dpll::sign;
using dpll::var;

namespace {

// Growth by doubling, ahead of a push that must not fail.
void room_for_one(std::vector<DpllSolver::Clause*>& v)
{
  // A push_back within the capacity can't reallocate, so once this has returned the next push
  // can't throw. Sizes 0 and 16 grow to room for 16 and 48.
  if (v.size() == v.capacity()) v.reserve(2 * v.size() + 16);
}

std::uint64_t seed_of(const Configuration::Dpll* c)
{
  // The step through unsigned keeps a negative seed from being sign-extended: with 32-bit
  // unsigned, -1 becomes 4294967295.
  return c->parent ? static_cast<std::uint64_t>(static_cast<unsigned>(c->parent->random_seed)) : 91648253u;
}

}  // namespace

// The heap starts with a null comparator pointer and can't order anything until new_var has called
// repoint_heap().
DpllSolver::DpllSolver(Configuration::Dpll* config, TermManager* manager)
    : config(config), restart_strategy(config->restart_strategy),
      restarts(config->restart_strategy, config->restart_initial, config->restart_geometric_factor,
               config->agility_upper, config->agility_lower),
      order_heap(VarOrderLt{nullptr}), rng(seed_of(config)), term_manager(manager), logger(new Logger())
{
  // The preprocessor rewrites clauses no proof mentions.
  if (config->parent && config->parent->proof_generation && config->preprocessor.mode != 0) {
    // The destructor doesn't run when a constructor throws, so the logger made in the initializer
    // list has to be freed by hand.
    delete logger;
    throw Exception("proof generation is not compatible with SAT-level preprocessing");
  }
  proof_logging = config->parent && config->parent->proof_generation;
  // The filter gets the addresses of the vectors themselves, not of their elements, so it stays
  // valid when new_var makes them reallocate.
  if (config->ghost_filtering || config->minimize_model || config->allsat_minimize_model)
    ghost_filter = new dpll::GhostFilter(&assigns, &trail_pos);
  simplify_problem_clauses = config->clause_simplification;
  if (config->preprocessor.mode != 0) {
    // With this off, simplify() leaves the problem clauses alone, and do_add_clause stores unit
    // clauses too instead of just enqueuing them.
    simplify_problem_clauses = false;
    preprocessor = new DpllPreprocessor(&config->preprocessor, this);
  }
  theory_reason_placeholder = dpll::Clause_new(preprocessor != nullptr, -1, nullptr, 0, false, false);
}

// The preprocessor goes first, while the clauses and the engine it was given still exist.
// pending_units needs no release of its own: add_clause_inplace queues clauses that the clause
// list already owns.
DpllSolver::~DpllSolver()
{
  delete preprocessor;
  for (Clause* c : learnts) Clause::release(c);
  for (Clause* c : clauses) Clause::release(c);
  for (Clause* c : theory_clauses) Clause::release(c);
  for (Clause* c : unit_learnts) Clause::release(c);
  dpll::proof::release(unsat_proof);
  dpll::proof::release(pending_learnt_proof);
  discard_proof_chain();
  for (proof::Proof* p : proof_map) dpll::proof::release(p);
  Clause::release(theory_reason_placeholder);
  delete ghost_filter;
  if (owns_logger) delete logger;
}

// The engine doesn't take ownership of l: from here on the destructor leaves the logger alone, so
// the caller must keep it alive as long as the engine may log.
void DpllSolver::set_logger(Logger* l, const std::string& section, const std::string& prefix)
{
  if (owns_logger) delete logger;
  owns_logger = false;
  logger = l;
  log_section = section;
  log_prefix = prefix;
}

Logger& DpllSolver::log(int level, bool with_prefix)
{
  Logger& l = (*logger)(log_section.c_str());
  l << loglevel(level);
  // The prefix is written just when the message itself would be shown, since it also clears the
  // interactive progress display.
  if (with_prefix && level >= 0 && logger->verbosity() >= level && logger->section_enabled(log_section.c_str())) {
    logger->clear_interactive_progress();
    l << log_prefix.c_str();
  }
  return l;
}

// ---------------------------------------------------------------------------
// Variables and proxies

int DpllSolver::new_var()
{
  // The index is taken before the arrays grow, so each push below fills slot v. Arrays kept per
  // literal get two entries: with v = 3, watches and lit_values end up with eight. An array added
  // here needs its pop in pop_var.
  int v = num_vars();
  for (int k = 0; k < 2; ++k) {
    if (spare_watches.empty()) {
      watches.emplace_back();
    } else {
      // pop_var stacks the second literal's list first and the first literal's list last, so
      // taking from the back gives each literal its old list again.
      watches.push_back(std::move(spare_watches.back()));
      spare_watches.pop_back();
    }
  }
  reasons.push_back(nullptr);
  assigns.push_back(l_Undef);
  lit_values.push_back(l_Undef);
  // An undefined value thus has two encodings, l_Undef and l_Undef ^ 1. Both keep the bit of value
  // 2, which is why the code tests "v & 2" rather than comparing with l_Undef.
  lit_values.push_back(static_cast<lbool>(l_Undef ^ 1));
  saved_phase.push_back(config->branching_initial_phase == 1 ? l_True : l_False);
  levels.push_back(-1);
  activity.push_back(0.0);
  // This has to follow the push to activity, which may have moved the array, and precede the heap
  // calls below, which compare by it.
  repoint_heap();
  seen.push_back(0);
  forced_phase.push_back(l_Undef);
  random_exempt.push_back(0);
  decision.push_back(1);
  trail_pos.push_back(-1);
  problem_vars.push_back(false);
  if (preprocessor) preprocessor->new_var();
  // A popped variable of the same index may still sit in the heap, with
  // the old activity as its key.
  if (order_heap.in_heap(v))
    order_heap.update(v);
  else
    order_heap.insert(v);
  return v;
}

// Removes the variable with the highest index and returns the new count, which is also the index
// just freed: with five variables it drops 4 and returns 4. The term maps aren't touched; unproxy
// clears those.
int DpllSolver::pop_var()
{
  // The heap keeps the variable; whoever takes it out skips it.
  if (preprocessor) preprocessor->pop_var();
  // The lists keep their room for the variable made next in this place (a
  // bound's unrolling is popped and made again, list for list).
  for (int k = 0; k < 2; ++k) {
    watches.back().clear();
    spare_watches.push_back(std::move(watches.back()));
    watches.pop_back();
  }
  reasons.pop_back();
  assigns.pop_back();
  lit_values.pop_back();
  lit_values.pop_back();
  saved_phase.pop_back();
  levels.pop_back();
  activity.pop_back();
  seen.pop_back();
  forced_phase.pop_back();
  random_exempt.pop_back();
  decision.pop_back();
  trail_pos.pop_back();
  problem_vars.pop_back();
  return num_vars();
}

void DpllSolver::set_frozen(int v, bool yes)
{
  if (preprocessor) preprocessor->set_frozen(v, yes);
}

// Switching a variable off leaves its heap entry in place; simplify() filters such entries out
// when it rebuilds the heap at level 0. Switching it on must insert it if it is absent, or it
// could not be picked from the heap.
void DpllSolver::set_decision_var(int v, bool yes)
{
  decision[static_cast<std::size_t>(v)] = yes;
  if (yes && !order_heap.in_heap(v)) order_heap.insert(v);
  if (decision_deps.empty()) return;
  // Dependents follow, and theirs after them; a work list, since chains of
  // lemma variables can be long.
  std::vector<int> work{v};
  hsh::HashSet<int> done;
  done.insert(v);
  while (!work.empty()) {
    int p = work.back();
    work.pop_back();
    auto it = decision_deps.find(p);
    if (it == decision_deps.end()) continue;
    for (int w : it->second) {
      // The done set stops cycles and repeated visits. The range test skips dependents whose
      // variable has been popped since the pair was recorded.
      if (!done.insert(w).second || w >= num_vars()) continue;
      decision[static_cast<std::size_t>(w)] = yes;
      if (yes && !order_heap.in_heap(w)) order_heap.insert(w);
      work.push_back(w);
    }
  }
}

// v takes the parent's present flag at once, and the recorded pair makes later set_decision_var
// calls on the parent reach v as well. A pair that is already known adds no second entry to
// btpoint_records.
void DpllSolver::set_decision_var_dep(int v, int parent)
{
  bool f = decision[static_cast<std::size_t>(parent)];
  set_decision_var(v, f);
  auto& deps = decision_deps[parent];
  if (deps.insert(v).second) btpoint_records.emplace_back(parent, v);
}

// Returns true if a variable was made for the term and false if it already had one; *v is set in
// both cases.
bool DpllSolver::make_proxy(const Term* term, int* v)
{
  auto it = term_to_var.find(term);
  if (it != term_to_var.end()) {
    *v = it->second;
    return false;
  }
  int nv = new_var();
  std::size_t need = static_cast<std::size_t>(nv) + 1;
  // Doubling keeps repeated calls cheap: for nv = 10 and a size of 10, the table grows to 20. It
  // may therefore be longer than the number of variables, with null in the slots that have no
  // term.
  if (proxy_terms.size() < need) proxy_terms.resize(std::max(need, 2 * proxy_terms.size()), nullptr);
  proxy_terms[static_cast<std::size_t>(nv)] = term;
  term_to_var.insert(std::make_pair(term, nv));
  *v = nv;
  if (preprocessor) {
    // Theory atoms are never eliminated; Boolean constants and connective
    // proxies may be.
    bool atom = false;
    // A term counts as an atom if it is Boolean, not a constant and not headed by one of the
    // connectives below. Without a theory manager nothing is frozen here.
    if (term_manager && theory_manager && term && term->get_symbol()->get_output_type() == term_manager->get_bool_type() &&
        !term_manager->is_constant(term->get_symbol())) {
      switch (term_manager->get_tag(term->get_symbol())) {
        case SymbolTag::TRUE:
        case SymbolTag::FALSE:
        case SymbolTag::AND:
        case SymbolTag::OR:
        case SymbolTag::NOT:
        case SymbolTag::IFF: break;
        default: atom = true;
      }
    }
    preprocessor->set_frozen(nv, atom);
  }
  if (logger->verbosity() >= 4 && term_manager)
    log(4) << "proxied term: " << term_manager->to_shallow_str_literal(term).c_str() << ", with var: " << nv
           << endlog;
  // This comes last, when both maps already hold the pair, so a lookup of the term during the call
  // finds its variable.
  if (theory_manager) theory_manager->tell_atom(term, nv);
  return true;
}

void DpllSolver::unproxy(int v)
{
  // Variables made by new_var alone may lie past the end of the table or have a null slot; for
  // them this does nothing.
  if (static_cast<std::size_t>(v) >= proxy_terms.size() || !proxy_terms[static_cast<std::size_t>(v)]) return;
  term_to_var.erase(proxy_terms[static_cast<std::size_t>(v)]);
  proxy_terms[static_cast<std::size_t>(v)] = nullptr;
}

int DpllSolver::proxy_for_term(const Term* t) const
{
  // Unlike make_proxy, this makes no variable: an unknown term gives -1.
  if (term_to_var.empty()) return -1;
  auto it = term_to_var.find(t);
  return it == term_to_var.end() ? -1 : it->second;
}

// ---------------------------------------------------------------------------
// Clauses

void DpllSolver::check_literals(const std::vector<Lit>& lits) const
{
  // Later code indexes watches, lit_values and levels by these literals without a check.
  // add_clause_inplace calls this before it changes any state, so a bad literal leaves the clause
  // database as it was.
  for (Lit l : lits)
    if (l < 0 || var(l) >= num_vars())
      throw Exception("literal ") << l << " is not one of the " << num_vars() << " variables of the engine";
}

// Steps that can fail come before the ones that record the clause: room in the list, then
// allocation, then attachment. If one throws, the clause is in no list and the id isn't used up.
DpllSolver::Clause* DpllSolver::store_clause(const std::vector<Lit>& lits, bool learnt, bool attach)
{
  std::vector<Clause*>& list = learnt ? learnts : clauses;
  room_for_one(list);
  Clause* c = dpll::Clause_new(preprocessor != nullptr, next_clause_id, lits, learnt, false);
  if (attach) {
    try {
      attach_clause(*c);
    } catch (...) {
      Clause::release(c);
      throw;
    }
  }
  ++next_clause_id;
  list.push_back(c);
  return c;
}

// Each of the first two literals is watched in the list of its negation, the list to visit when
// that literal becomes false. The watch also carries the other literal. Empty and unit clauses
// have no watches, so their effect must be enqueued by the caller.
void DpllSolver::attach_clause(Clause& c)
{
  if (c.size() < 2) return;
  // Room in both lists first, so a failed growth attaches nothing. A new
  // list starts with room for a few watches: most literals get several,
  // and growing from two took a reallocation for almost every attach.
  constexpr std::size_t first_room = 8;
  WatchList& w0 = watches[static_cast<std::size_t>(negate(c[0]))];
  WatchList& w1 = watches[static_cast<std::size_t>(negate(c[1]))];
  w0.reserve(std::max(w0.size() + 1, first_room));
  // Both watches go to the same list when the first two literals are equal; it then needs room for
  // two.
  w1.reserve(std::max(w1.size() + 1 + (&w0 == &w1 ? 1 : 0), first_room));
  watches[static_cast<std::size_t>(negate(c[0]))].push_back(Watch(c[1], &c));
  watches[static_cast<std::size_t>(negate(c[1]))].push_back(Watch(c[0], &c));
  (c.learnt() ? learnt_literals : clause_literals) += c.size();
}

// Finds the watches through c[0] and c[1], so these must still be the watched literals. Shifting,
// rather than swapping in the last entry, keeps the order of the remaining watches.
void DpllSolver::detach_clause(Clause& c)
{
  if (c.size() < 2) return;
  for (int k = 0; k < 2; ++k) {
    WatchList& ws = watches[static_cast<std::size_t>(negate(c[static_cast<std::size_t>(k)]))];
    for (std::size_t i = 0; i < ws.size(); ++i)
      if (ws[i].clause() == &c) {
        for (std::size_t j = i + 1; j < ws.size(); ++j) ws[j - 1] = ws[j];
        ws.pop_back();
        break;
      }
  }
  (c.learnt() ? learnt_literals : clause_literals) -= c.size();
  if (c.learnt() && c.theory_lemma() && learnt_theory_lemmas) --learnt_theory_lemmas;
}

namespace {

// Inactive and ignored clauses of the preprocessor are detached already.
bool in_watch_lists(const dpll::Clause& c)
{
  // A clause without the preprocessor's words counts as state 0, so its size alone decides.
  std::uint32_t state = c.has_preprocessor_words() ? c.pp_state() : 0;
  return c.size() > 1 && (state == 0 || state == 3);
}

}  // namespace

bool DpllSolver::removal_refused(const Clause& c, bool retract) const
{
  // A theory lemma the theories still hold stays while a level is open.
  return !retract && decision_level() > 0 && c.theory_lemma() && !theory_lemma_map.empty() &&
         theory_lemma_map.find(c.id()) != theory_lemma_map.end();
}

// Last step of every removal. The clause must already be out of the watch lists and of the owning
// list, and must not be the reason of an assignment, since its memory is freed here.
void DpllSolver::release_detached(Clause& c, bool retract)
{
  if (c.theory_lemma() && !theory_lemma_map.empty()) {
    auto it = theory_lemma_map.find(c.id());
    if (it != theory_lemma_map.end()) {
      // With retract the theories and the ghost filter are told that the lemma is gone. Without it
      // just the map entry is dropped; removal_refused has kept that case to level 0.
      if (retract) {
        if (theory_manager) theory_manager->retract_lemma(static_cast<unsigned>(it->second));
        if (ghost_filter) ghost_filter->retract_lemma(&c);
      }
      theory_lemma_map.erase(it);
    }
  }
  if (proof_logging) delete_proof(&c);
  if (preprocessor && !c.learnt()) preprocessor->retract_clause(&c);
  Clause::release(&c);
}

// Returns false, changing nothing, if the clause has to stay. The caller takes the pointer out of
// clauses or learnts.
bool DpllSolver::remove_clause(Clause& c, bool retract)
{
  if (removal_refused(c, retract)) return false;
  if (in_watch_lists(c)) detach_clause(c);
  release_detached(c, retract);
  return true;
}

// Callers sift the list with removal_refused first, or pass retract, which is never refused: the
// batch path doesn't ask, and the short path ignores what remove_clause answers.
void DpllSolver::remove_clauses_at_once(const std::vector<Clause*>& doomed, bool retract)
{
  // Detaching one by one shifts a watch list per clause, quadratic in the
  // list's length when many clauses share it. A long list losing a few
  // clauses still shifts; one losing more is compacted once against its
  // removed clauses, sorted.
  if (doomed.size() < 4) {
    for (Clause* c : doomed) remove_clause(*c, retract);
    return;
  }
  std::vector<std::pair<std::size_t, const Clause*>> hits;
  hits.reserve(2 * doomed.size());
  for (Clause* c : doomed) {
    if (!in_watch_lists(*c)) continue;
    std::size_t w0 = static_cast<std::size_t>(negate((*c)[0])), w1 = static_cast<std::size_t>(negate((*c)[1]));
    // Short lists cost little to shift.
    if (watches[w0].size() <= 32 && watches[w1].size() <= 32) {
      detach_clause(*c);
      continue;
    }
    // These clauses skip detach_clause, so the counters it would lower are lowered here.
    hits.emplace_back(w0, c);
    hits.emplace_back(w1, c);
    (c->learnt() ? learnt_literals : clause_literals) -= c->size();
    if (c->learnt() && c->theory_lemma() && learnt_theory_lemmas) --learnt_theory_lemmas;
  }
  // Sorting by list index and then by clause puts the removals of one list side by side, in the
  // order the binary search below needs.
  std::sort(hits.begin(), hits.end());
  for (std::size_t from = 0; from < hits.size();) {
    std::size_t to = from;
    while (to < hits.size() && hits[to].first == hits[from].first) ++to;
    WatchList& ws = watches[hits[from].first];
    if (to - from < 8) {
      for (std::size_t h = from; h < to; ++h)
        for (std::size_t i = 0; i < ws.size(); ++i)
          if (ws[i].clause() == hits[h].second) {
            for (std::size_t j = i + 1; j < ws.size(); ++j) ws[j - 1] = ws[j];
            ws.pop_back();
            break;
          }
    } else {
      // One pass over the list with a binary search per watch. For 1000 watches losing 50 that is
      // about six comparisons each, in place of 50 scans and shifts.
      auto by_clause = [](const std::pair<std::size_t, const Clause*>& x, const Clause* c) { return x.second < c; };
      std::size_t j = 0;
      for (std::size_t i = 0; i < ws.size(); ++i) {
        const Clause* c = ws[i].clause();
        auto it = std::lower_bound(hits.begin() + static_cast<std::ptrdiff_t>(from),
                                   hits.begin() + static_cast<std::ptrdiff_t>(to), c, by_clause);
        if (it == hits.begin() + static_cast<std::ptrdiff_t>(to) || it->second != c) ws[j++] = ws[i];
      }
      ws.shrink(j);
    }
    from = to;
  }
  // Freed last: until the loop above ends, watch lists may still hold pointers to these clauses.
  for (Clause* c : doomed) release_detached(*c, retract);
}

// Puts the best literals to watch in front: unassigned, then true, then false. A false literal
// from trail position 5, an unassigned one, a false one from 9 and a true one end up as
// unassigned, true, false at 9, false at 5.
void DpllSolver::sort_theory_clause(std::vector<Lit>& lits)
{
  auto less = [this](Lit x, Lit y) {
    lbool vx = value(x), vy = value(y);
    bool ux = vx & 2, uy = vy & 2;
    if (ux != uy) return ux;
    // True before false, so that a clause satisfied by a later literal
    // never watches two false ones.
    if (!ux && vx != vy) return vx == l_True;
    // Among false literals the latest comes first, because backtracking frees it first. The final
    // comparison by literal makes the order total.
    int px = trail_pos[static_cast<std::size_t>(var(x))], py = trail_pos[static_cast<std::size_t>(var(y))];
    if (px != py) return px > py;
    return x < y;
  };
  sort(lits, less);
}

// Changes lits: a point literal may be appended and the order may change. A null result means that
// no clause was stored, either because the engine is already unsatisfiable or because the clause
// was satisfied or reduced to a bare assignment.
DpllSolver::Clause* DpllSolver::add_clause_inplace(std::vector<Lit>& lits, bool theory_lemma, bool tell_ghost_filter)
{
  if (logger->verbosity() >= 3) log(3) << "adding clause (size " << lits.size() << "): " << lits << endlog;
  check_literals(lits);
  // Ties the clause to the newest point: (a or b) under point p is stored as (a or b or not p),
  // which binds just while p holds. Even an empty clause becomes a unit this way.
  if (!btpoint_lits.empty()) lits.push_back(negate(btpoint_lits.back()));
  if (preprocessor) preprocessor->note_new_clause(lits);
  Clause* out = nullptr;
  if (decision_level() > root_level()) {
    if (unsat_level >= 0) return nullptr;
    if (lits.size() <= 1) {
      // The empty clause waits with the units: at the root it is a conflict.
      room_for_one(pending_units);
      out = store_clause(lits, false, false);
      if (proof_logging && !theory_lemma) store_hyp_proof(out);
      pending_units.push_back(out);
    } else {
      sort_theory_clause(lits);
      // Room is made before the clause is stored, so a clause can't end up stored but missing from
      // the queue.
      room_for_one(pending_units);
      out = store_clause(lits, false, true);
      if (proof_logging && !theory_lemma) store_hyp_proof(out);
      // After the sort, two unassigned literals in front mean the watches suffice. The clause is
      // queued if its first literal is already assigned or all others are false: (undefined,
      // false, false) is queued, (undefined, undefined, false) is not.
      bool rest_false = true;
      for (std::size_t i = 1; i < lits.size() && rest_false; ++i) rest_false = value(lits[i]) == l_False;
      if (!(value(lits[0]) & 2) || rest_false) pending_units.push_back(out);
    }
  } else {
    do_add_clause(lits, out, !theory_lemma);
  }
  if (!out) return nullptr;
  if (preprocessor && !btpoint_lits.empty()) {
    out->set_pp_btpoint_var(var(btpoint_lits.back()));
    out->recompute_signature();
  }
  if (theory_lemma) out->set_theory_lemma(true);
  if (tell_ghost_filter && ghost_filter) ghost_filter->tell_clause(out);
  if (preprocessor) preprocessor->tell_clause(out);
  return out;
}

// Adds a clause at the root and propagates at once. Returns false if the engine is unsatisfiable
// afterwards. A satisfied clause, or one with a literal and its negation, returns true with out
// left null.
bool DpllSolver::do_add_clause(std::vector<Lit>& lits, Clause*& out, bool simp)
{
  out = nullptr;
  // Dropping a false literal uses the fact that made it false. Proofs and cores have to see that
  // dependence, and above level 0 the assignment can still be undone, so the literals stay in
  // these cases.
  if (proof_logging || decision_level() > 0 || (config->parent && config->parent->unsat_core_generation != 0))
    simp = false;
  if (unsat_level >= 0) return false;
  sort(lits, [](Lit a, Lit b) { return a < b; });
  if (!lits.empty() && value(lits[0]) == l_True) return true;
  std::size_t j = 0;
  Lit prev = lit_Undef;
  // Compacts in place, relying on the sort to bring equal and opposite literals together. From a,
  // a, b, c with b false, simp leaves a, c; otherwise a, b, c remain.
  for (std::size_t i = 0; i < lits.size(); ++i) {
    Lit l = lits[i];
    lbool v = value(l);
    if (v == l_True || l == negate(prev)) return true;
    if (l == prev) continue;
    prev = l;
    if (simp && v == l_False) continue;
    lits[j++] = l;
  }
  lits.resize(j);
  if (lits.empty()) {
    // The empty clause is its own proof.
    if (proof_logging) {
      out = store_clause(lits, false, false);
      store_hyp_proof(out);
      build_toplevel_conflict_proof(out);
    }
    set_unsat();
    return false;
  }
  if (lits.size() == 1) {
    // Under proof logging the unit must exist as a clause, because it serves as the reason of its
    // own assignment.
    if (proof_logging) {
      out = store_clause(lits, false, false);
      store_hyp_proof(out);
      if (value(lits[0]) == l_False) {
        build_toplevel_conflict_proof(out);
        set_unsat();
        return false;
      }
      unchecked_enqueue(lits[0], out);
    } else {
      if (value(lits[0]) == l_False) {
        set_unsat();
        return false;
      }
      if (!simplify_problem_clauses) out = store_clause(lits, false, false);
      unchecked_enqueue(lits[0], nullptr);
    }
  } else {
    if (!simp) {
      // False literals may have survived, so the two watched places are filled with others where
      // possible: (F, F, U, U) becomes (U, F, F, U) and then (U, U, F, F). With simp no false
      // literal is left and this isn't needed.
      for (std::size_t k = 0; k < 2; ++k) {
        if (value(lits[k]) != l_False) continue;
        for (std::size_t i = k + 1; i < lits.size(); ++i)
          if (value(lits[i]) != l_False) {
            std::swap(lits[k], lits[i]);
            break;
          }
      }
      // A false second watch is the one assigned last: a backtrack below
      // the point levels (the preprocessor asserts its units at level 0 and
      // decides the points again) then re-visits the clause when it is redone.
      if (preprocessor && value(lits[1]) == l_False)
        for (std::size_t i = 2; i < lits.size(); ++i)
          if (levels[static_cast<std::size_t>(var(lits[i]))] > levels[static_cast<std::size_t>(var(lits[1]))])
            std::swap(lits[1], lits[i]);
    }
    out = store_clause(lits, false, true);
    if (proof_logging) store_hyp_proof(out);
    // The first place is false just when every literal is, which is a conflict. If the second
    // alone is false, the clause is unit; its first literal is unassigned, since a true one would
    // have returned above.
    if (value(lits[0]) == l_False) {
      build_toplevel_conflict_proof(out);
      set_unsat();
      return false;
    }
    if (value(lits[1]) != l_False) return true;
    unchecked_enqueue(lits[0], out);
  }
  if (Clause* conflict = propagate()) {
    // The proof is built before release_conflict, while the conflict clause can still be read.
    build_toplevel_conflict_proof(conflict);
    release_conflict(conflict);
    set_unsat();
  }
  return unsat_level < 0;
}

// Replays at level 0 what add_clause_inplace queued deeper in the search. It enqueues without
// propagating, so the caller still has to do that. Returns false on a conflict.
bool DpllSolver::add_pending_units()
{
  cancel_until(0);
  // Values are read afresh, as backtracking has undone many of them and earlier entries set new
  // ones: for the units a and not a, the first assigns a and the second is then the conflict.
  for (Clause* c : pending_units) {
    bool conflict = false;
    const Clause& cl = *c;
    if (cl.size() == 0) {
      conflict = true;
    } else if (cl.size() == 1) {
      lbool v = value(cl[0]);
      if (v & 2)
        unchecked_enqueue(cl[0], proof_logging ? c : nullptr);
      else if (v == l_False)
        conflict = true;
    } else {
      bool rest_false = true;
      for (std::size_t i = 1; i < cl.size() && rest_false; ++i) rest_false = value(cl[i]) == l_False;
      if (rest_false) {
        lbool v = value(cl[0]);
        if (v == l_False)
          conflict = true;
        else if (v & 2)
          unchecked_enqueue(cl[0], c);
      }
    }
    if (conflict) {
      build_toplevel_conflict_proof(c);
      // No point or decision is open after the backtrack, so the contradiction belongs to level 0.
      unsat_level = 0;
      pending_units.clear();
      return false;
    }
  }
  pending_units.clear();
  return true;
}

// Sorts the learnt clauses from least to most useful and drops most freely from the front. With
// 1000 clauses, a fraction of 0.5 and cla_inc 1, the first 500 go unless protected, while the rest
// go just if their activity is below 0.001.
std::size_t DpllSolver::reduce_db()
{
  std::size_t before = learnts.size();
  if (before == 0) return 0;
  double limit = cla_inc / static_cast<double>(before);
  float w = static_cast<float>(config->reduce_db_factor);
  auto weighted = [w](const Clause* c) { return c->theory_lemma() ? c->activity() * w : c->activity(); };
  // Clauses of two literals sort last. The others go by activity, weighted for theory lemmas: with
  // a factor of 2, a lemma of activity 3 ranks above a plain clause of activity 5.
  sort(learnts, [&](const Clause* x, const Clause* y) {
    return x->size() > 2 && (y->size() == 2 || weighted(x) < weighted(y));
  });
  std::size_t half = static_cast<std::size_t>(std::floor(reduce_fraction * static_cast<double>(before)));
  std::size_t j = 0;
  std::vector<Clause*> doomed;
  for (std::size_t i = 0; i < before; ++i) {
    Clause* c = learnts[i];
    // A locked clause must stay because an assignment still refers to it as its reason. The limit
    // is compared with the plain activity, not the weighted one.
    bool keep = c->lbd() == 1 || c->lbd() == 2 || locked(*c) ||
                (i >= half && !(static_cast<double>(c->activity()) < limit));
    if (keep || removal_refused(*c, true))
      learnts[j++] = c;
    else
      doomed.push_back(c);
  }
  learnts.resize(j);
  remove_clauses_at_once(doomed, true);
  if (logger->verbosity() >= 2)
    log(2) << "reduced clause db (removed " << before - j << " / " << before << " learnt clauses)" << endlog;
  logger->show_interactive_progress();
  return before - j;
}

// Reduces on either of two triggers: enough conflicts, or more learnt clauses than the cap. A cap
// of 0 switches the second one off.
void DpllSolver::reduce_db_schedule()
{
  auto raise_cap = [this] {
    learnt_cap = static_cast<std::size_t>(std::floor(static_cast<double>(learnt_cap) * learnt_cap_growth));
  };
  if (solve_conflicts < reduce_interval * reduce_multiplier) {
    if (learnt_cap != 0 && learnts.size() > learnt_cap) {
      raise_cap();
      reduce_db();
    }
    return;
  }
  if (learnt_cap != 0 && learnts.size() > learnt_cap) {
    raise_cap();
  } else {
    // With interval 2000, multiplier 1 and increment 300, reaching 2000 conflicts sets the
    // multiplier to 2 and the interval to 2300, so the next threshold is 4600.
    reduce_multiplier = solve_conflicts / reduce_interval + 1;
    reduce_interval += reduce_increment;
  }
  reduce_db();
}

// Drops clauses that are true now. With a barrier, a clause lying wholly below that variable
// stays, as it may be true just because of the open point: for barrier 10, a clause over 3 and 7
// is kept and one over 3 and 12 can go.
void DpllSolver::remove_satisfied(std::vector<Clause*>& list, int barrier)
{
  std::size_t j = 0;
  std::vector<Clause*> doomed;
  for (std::size_t i = 0; i < list.size(); ++i) {
    Clause* c = list[i];
    bool sat = false;
    for (std::size_t k = 0; k < c->size() && !sat; ++k) sat = value((*c)[k]) == l_True;
    bool keep = !sat || locked(*c);
    if (!keep && barrier != -1 && var((*c)[0]) < barrier) {
      keep = true;
      for (std::size_t k = 0; k < c->size() && keep; ++k) keep = var((*c)[k]) < barrier;
    }
    if (keep || removal_refused(*c, false))
      list[j++] = c;
    else
      doomed.push_back(c);
  }
  list.resize(j);
  remove_clauses_at_once(doomed, false);
}

bool DpllSolver::simplify()
{
  if (unsat_level >= 0) return false;
  if (decision_level() == 0) {
    if (Clause* conflict = propagate()) {
      build_toplevel_conflict_proof(conflict);
      release_conflict(conflict);
      set_unsat();
      return false;
    }
  }
  // A clause on an eliminated variable must reach the preprocessor before
  // the search: its variable is never decided while it stays eliminated.
  bool reelim = preprocessor && preprocessor->needs_pass();
  // Without new trail entries no further clause can have become satisfied, and while the budget is
  // positive the sweep is put off.
  if (!reelim && (trail.size() == simp_trail_size || simp_budget > 0)) return true;
  int barrier = decision_level() > 0 && !btpoint_lits.empty() ? var(btpoint_lits.back()) : -1;
  std::size_t learnts_before = learnts.size(), clauses_before = clauses.size();
  remove_satisfied(learnts, barrier);
  if (simplify_problem_clauses) remove_satisfied(clauses, barrier);
  // Mode 1 runs the pass once, mode 2 at each sweep that gets this far; a pending need for a pass
  // overrides both.
  if (preprocessor && (reelim || (config->preprocessor.mode == 1 && !preprocessing_done) ||
                       config->preprocessor.mode == 2)) {
    preprocessing_done = true;
    if (!preprocessor->boolean_preprocessing() || unsat_level >= 0) {
      // The pass may have found the depth (a conflict at the root is
      // unsatisfiability under no point at all).
      if (unsat_level < 0) set_unsat();
      return false;
    }
  }
  std::size_t heap_before = order_heap.size();
  // At level 0 assigned variables stay assigned, so they can leave the heap. The rebuild also
  // drops the indices pop_var left behind, which is why the range is tested before assigns is
  // read.
  if (decision_level() == 0) {
    std::vector<int> keep;
    keep.reserve(heap_before);
    for (std::size_t i = 0; i < heap_before; ++i) {
      int v = order_heap[i];
      if (v < num_vars() && (assigns[static_cast<std::size_t>(v)] & 2) && decision[static_cast<std::size_t>(v)])
        keep.push_back(v);
    }
    order_heap.build(keep);
  }
  // Recorded after preprocessing, which may itself have lengthened the trail. The budget grows
  // with the number of watched literals, so a large database is swept less often.
  simp_trail_size = trail.size();
  simp_budget = static_cast<std::int64_t>(clause_literals + learnt_literals);
  if (logger->verbosity() >= 2)
    log(2) << "simplified clause db (removed " << clauses_before - clauses.size() << " / " << clauses_before
           << " orig clauses, " << learnts_before - learnts.size() << " / " << learnts_before << " learnt, "
           << heap_before - order_heap.size() << " / " << heap_before << " vars)" << endlog;
  return true;
}

// Unlike reduce_db, this doesn't ask locked(), so no assignment may still rely on a learnt clause
// as its reason.
std::size_t DpllSolver::remove_learnt_clauses()
{
  std::size_t n = learnts.size();
  std::vector<Clause*> doomed;
  doomed.swap(learnts);
  remove_clauses_at_once(doomed, true);
  return n;
}

// Clauses that are locked stay even if they are in the set, so the returned count can be smaller
// than the set.
std::size_t DpllSolver::remove_clauses(const hsh::HashSet<const Clause*>& set)
{
  std::size_t j = 0;
  std::vector<Clause*> doomed;
  for (std::size_t i = 0; i < clauses.size(); ++i) {
    Clause* c = clauses[i];
    if (set.find(c) != set.end() && !locked(*c) && !removal_refused(*c, true))
      doomed.push_back(c);
    else
      clauses[j++] = c;
  }
  clauses.resize(j);
  remove_clauses_at_once(doomed, true);
  return doomed.size();
}

// ---------------------------------------------------------------------------
// Models

void DpllSolver::build_model()
{
  // The copy must be complete before extend_model, which works on top of it for the variables the
  // preprocessor eliminated.
  model.assign(assigns.begin(), assigns.end());
  full_model.clear();
  if (preprocessor) preprocessor->extend_model();
}

// Unsets variables greedily in index order and returns how many; full_model keeps the model as it
// was. For (a or b) with both true and a first, a is dropped and b then has to stay.
std::size_t DpllSolver::minimize_model()
{
  if (!ghost_filter) return 0;
  full_model = model;
  std::size_t count = 0;
  auto true_in_model = [this](Lit l) { return (model[static_cast<std::size_t>(var(l))] ^ sign(l)) == l_True; };
  for (std::size_t v = 0; v < model.size() && v < levels.size(); ++v) {
    lbool mv = model[v];
    if (mv & 2) continue;
    // The assumptions' levels stay too: a model must keep what it was
    // asked to assume, even where the clauses do not need it.
    if (levels[v] <= static_cast<int>(btpoint_lits.size() + assumptions.size())) continue;
    // Unset before the test, so that the clauses must be satisfied by some other literal; the old
    // value is put back if one isn't.
    model[v] = l_Undef;
    // Just clauses containing the literal the model made true can lose their support. With no such
    // clauses the variable is dropped.
    Lit made_true = dpll::make_lit(static_cast<int>(v), mv == l_False);
    bool all = true;
    if (const std::vector<Clause*>* occ = ghost_filter->get_clauses_of(made_true)) {
      for (const Clause* c : *occ) {
        bool sat = false;
        for (std::size_t k = 0; k < c->size() && !sat; ++k) sat = true_in_model((*c)[k]);
        if (!sat) {
          all = false;
          break;
        }
      }
    }
    if (all)
      ++count;
    else
      model[v] = mv;
  }
  return count;
}

// Checks the problem clauses alone, not the learnt ones. With relaxed, an undefined variable that
// isn't a decision variable counts as satisfying its literal.
bool DpllSolver::model_is_good(bool relaxed) const
{
  for (const Clause* c : clauses) {
    bool sat = false;
    for (std::size_t k = 0; k < c->size() && !sat; ++k) {
      Lit l = (*c)[k];
      lbool m = get_model_value(var(l));
      sat = (m ^ sign(l)) == l_True || (relaxed && (m & 2) && !decision[static_cast<std::size_t>(var(l))]);
    }
    if (!sat) return false;
  }
  return true;
}

}  // namespace zolv

// The theory manager: solver slots, atom routing, checks, conflicts,
// implications, explanations and lemmas as DPLL literals, statistics and
// the theory-lemma dumps.
#include "zolv/theory/theorymanager.h"

#include <chrono>
#include <fstream>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/itpclassifier.h"
#include "zolv/theory/eqpropagator.h"
#include "zolv/theory/polaritychecker.h"
#include "zolv/theory/tmanagermodel.h"

namespace zolv {

namespace {

// Adds the time of its scope to a slot's figure (the steady clock is read
// without a system call; a processor-time clock would be one per literal).
struct SlotTimer {
  // A reference into d_stats, so the figure is updated in place; the object timed must outlive the
  // timer.
  double& total;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  explicit SlotTimer(double& t) : total(t) {}
  ~SlotTimer() { total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
};

}  // namespace

using dpll::lit_Undef;

TheorySolver* TheoryManager::SolverFactory::make(int slot, Configuration::Theory* config, TermManager* manager,
                                                 DpllSolver* dpll, TheorySolver* euf) const
{
  switch (slot) {
    case EUF: return new EufStandIn(&config->euf, manager);
    case LA: return new LaStandIn(&config->la, manager);
    case BV: return new BvStandIn(&config->bv, manager);
    case FP: return new FpStandIn(&config->fp, manager, dpll);
    // Slot 4 and any other number end here. Only the array solver is handed the equality solver.
    default: return new ArrStandIn(&config->arr, manager, euf);
  }
}

TheoryManager::TheoryManager(Configuration::Theory* config, TermManager* manager, DpllSolver* dpll,
                             const SolverFactory* factory)
    : d_config(config), d_mgr(manager), d_dpll(dpll), d_logger(new Logger())
{
  SolverFactory standard;
  const SolverFactory& f = factory ? *factory : standard;
  // The destructor does not run for an object whose constructor throws, so the handler below has
  // to free whatever exists by then. It can delete every pointer because the members start out
  // null.
  try {
    // Slots are filled in ascending order, so the EUF solver in slot 0 exists by the time slot 4
    // asks for it. Disabled slots get a solver too, which lets the setters below loop over
    // d_solvers without a null check.
    for (int s = 0; s < NUM_SLOTS; ++s)
      d_solvers[s] = f.make(s, config, manager, dpll, s == ARR ? d_solvers[EUF] : nullptr);
    d_model_computer = new TManagerModelComputer(this);
    // A factory may supply a solver of another class. The cast then yields null and the
    // array-specific wiring is skipped, as with the other casts in this constructor.
    if (auto* arr = dynamic_cast<ArrSolverFront*>(d_solvers[ARR])) arr->set_model_computer(d_model_computer);
    d_enabled[EUF] = config->euf.enabled;
    d_enabled[LA] = config->la.enabled;
    d_enabled[BV] = config->bv.enabled;
    d_enabled[FP] = config->fp.enabled;
    d_enabled[ARR] = config->arr.enabled;
    if (config->eq_propagation) {
      d_eq_propagator = new TheoryEqPropagator();
      for (int s = 0; s < NUM_SLOTS; ++s)
        if (d_enabled[s]) {
          d_solvers[s]->set_eq_propagator(d_eq_propagator);
          d_eq_propagator->subscribe(d_solvers[s]);
        }
    }
    auto* euf = dynamic_cast<EufSolverBase*>(d_solvers[EUF]);
    if (d_enabled[ARR] && euf) euf->add_dyn_ack_tag(SymbolTag::ARRAY_READ);
    bool model_generation = config->parent && config->parent->model_generation;
    // With arrays on, EUF takes terms of finite sorts (array reads of
    // bit-vector elements), so the checker must keep their classes within
    // the sort's size even without model generation.
    bool finite_in_euf = d_enabled[ARR] && euf && euf->get_solver();
    // The checker works on the equality solver's E-graph, so without EUF none is made whatever the
    // other conditions say. The other enabled solvers are then registered with it.
    if ((model_generation || config->arr.mode == 1 || finite_in_euf) && d_enabled[EUF]) {
      d_cardinality = f.make_cardinality_checker(euf ? euf->get_solver() : nullptr);
      for (int s = LA; s < NUM_SLOTS; ++s)
        if (d_enabled[s]) d_cardinality->add_theory_solver(d_solvers[s]);
    }
    // Must follow the creation of the checker: the second argument tells EUF whether one exists,
    // and EUF takes terms of finite sorts only on that condition.
    if (euf) euf->set_extensions(d_enabled[ARR] != 0, d_cardinality != nullptr);
    auto* bv = dynamic_cast<BvSolverBase*>(d_solvers[BV]);
    auto* fp = dynamic_cast<FpSolverBase*>(d_solvers[FP]);
    // The combination needs both solvers enabled and of the expected classes. Each side's listener
    // is registered with the shared object, so both solvers must already be built here.
    if (d_enabled[BV] && d_enabled[FP] && config->fp.bv_combination_enabled && bv && fp) {
      d_fp_bv = new FpBvDpllCombination(manager, dpll, d_logger);
      bv->set_fp_bv_combination(d_fp_bv);
      fp->set_fp_bv_combination(d_fp_bv);
      d_fp_bv->set_fp_listener(fp->get_fp_bv_listener());
      d_fp_bv->set_bv_listener(bv->get_fp_bv_listener());
    }
  } catch (...) {
    delete d_model_computer;
    delete d_eq_propagator;
    delete d_cardinality;
    for (TheorySolver* s : d_solvers) delete s;
    delete d_fp_bv;
    delete d_logger;
    throw;
  }
}

// The combination object goes after the solvers, which were given a pointer to it, and the logger
// goes last, and only while the manager still owns it.
TheoryManager::~TheoryManager()
{
  delete d_model_computer;
  delete d_eq_propagator;
  delete d_cardinality;
  for (TheorySolver* s : d_solvers) delete s;
  delete d_fp_bv;
  if (d_owns_logger) delete d_logger;
}

// The prefix and the clearing of the progress display happen only when the message would be shown.
// Callers still get a usable stream otherwise, so costly arguments are better guarded by a
// verbosity test at the call.
Logger& TheoryManager::log(int level)
{
  Logger& l = (*d_logger)("TMANAGER");
  l << loglevel(level);
  if (level >= 0 && d_logger->verbosity() >= level && d_logger->section_enabled("TMANAGER")) {
    d_logger->clear_interactive_progress();
    l << "TMANAGER - ";
  }
  return l;
}

// The caller keeps ownership of the new logger. The combination object was built with the
// manager's own logger, which may just have been deleted, so it has to be given the new one along
// with the solvers.
void TheoryManager::set_logger(Logger* logger)
{
  if (d_owns_logger) delete d_logger;
  d_owns_logger = false;
  d_logger = logger;
  for (TheorySolver* s : d_solvers) s->set_logger(logger);
  if (d_cardinality) d_cardinality->set_logger(logger);
  if (d_fp_bv) d_fp_bv->set_logger(logger);
}

void TheoryManager::set_termination_test(const TerminationTest* test)
{
  d_termination = test;
  for (TheorySolver* s : d_solvers) s->set_termination_test(test);
}

void TheoryManager::set_polarity_checker(PolarityChecker* checker)
{
  d_polarity = checker;
  for (TheorySolver* s : d_solvers) s->set_polarity_checker(checker);
}

void TheoryManager::set_classifier(itp::GroupClassifier* classifier)
{
  d_classifier = classifier;
  for (TheorySolver* s : d_solvers) s->set_classifier(classifier);
}

// ---------------------------------------------------------------------------
// Literals and atoms

dpll::Lit TheoryManager::to_dpll(TheoryLit l) const
{
  // An atom without a variable gives a literal with a negative variable, which get_next_implied
  // tests for before using it.
  return dpll::make_lit(d_dpll->proxy_for_term(l.atom()), l.is_negated());
}

TheoryLit TheoryManager::to_theory(dpll::Lit l) const
{
  return TheoryLit(d_dpll->get_proxy_term(dpll::var(l)), dpll::sign(l));
}

// Null, constants and plain Boolean variables are no theory atoms, nor are the Boolean
// connectives, which the engine handles itself. So p and (and p q) answer false, while (< x 1)
// answers true.
bool TheoryManager::is_theory_atom(const Term* atom) const
{
  if (!atom || atom->get_arity() == 0) return false;
  if (atom->get_symbol()->get_output_type() != d_mgr->get_bool_type()) return false;
  switch (d_mgr->get_tag(atom->get_symbol())) {
    case SymbolTag::TRUE:
    case SymbolTag::FALSE:
    case SymbolTag::AND:
    case SymbolTag::OR:
    case SymbolTag::NOT:
    case SymbolTag::IFF: return false;
    default: return true;
  }
}

void TheoryManager::ensure_var(int var)
{
  std::size_t need = static_cast<std::size_t>(var) + 1;
  if (d_non_theory.size() >= need) return;
  // Growth at least doubles, so telling many atoms stays cheap. With 4 entries and var 4, need is
  // 5 and the size becomes 8; the spare entries 5 to 7 count as non-theory with no solver until
  // their atoms are told.
  std::size_t size = std::max(need, 2 * d_non_theory.size());
  d_non_theory.resize(size, true);
  d_solver_sets.resize(size, 0);
}

void TheoryManager::tell_atom(const Term* atom, int var)
{
  // The old entry is overwritten in full, since a variable number can be used again after a
  // retraction. On each failing path the non-theory bit is set before the throw, so a later
  // retract_atom does not ask the solvers to undo the atom.
  ensure_var(var);
  std::size_t v = static_cast<std::size_t>(var);
  d_solver_sets[v] = 0;
  if (!is_theory_atom(atom)) {
    d_non_theory[v] = true;
    return;
  }
  if (d_enabled[FP] && !d_config->fp.bv_combination_enabled) {
    // A refused atom is left to no theory.
    d_non_theory[v] = true;
    refuse_fp_bv_conversions(atom);
  }
  d_non_theory[v] = false;
  bool claimed = false;
  for (int s = 0; s < NUM_SLOTS; ++s) {
    if (!d_enabled[s]) continue;
    std::pair<bool, bool> answer = d_solvers[s]->tell_atom(atom);
    // An extension of EUF (arrays) adds axioms over terms EUF decides; it
    // decides no atom EUF and the others decline.
    if (s == EUF || !d_solvers[s]->is_euf_extension()) claimed |= answer.first || answer.second;
    // The first part of the answer says the solver takes the atom, the second that it wants the
    // truth value. Only the second sets a routing bit: if slots 0 and 2 want the value, the set is
    // 5 and do_assume calls just those two.
    if (answer.second) d_solver_sets[v] |= static_cast<std::uint8_t>(1u << s);
    if (answer.first || answer.second) d_slots_told |= static_cast<std::uint8_t>(1u << s);
  }
  // An atom no enabled solver takes would be decided as a free Boolean,
  // which answers satisfiable for (< x 1) and (> x 2) together.
  if (!claimed) {
    d_non_theory[v] = true;
    throw error("no theory solver for atom: ") << d_mgr->to_shallow_str_literal(atom);
  }
  // The marker goes on the trail before the records update_interface_terms adds, so these lie
  // above it. It is pushed even when collection is off, because retract_atom calls
  // retract_comb_records for every theory atom.
  d_comb_undo.push_back({0, atom, nullptr, var});
  if (!d_collection_suspended && !is_manager_made(var)) update_interface_terms(atom);
}

// Without the combination the floating-point solver's bits of a word and
// the bit-vector solver's are unrelated: a conversion between the two over
// anything but constants would be decided on free bits (wrong verdicts and
// models), so it is refused.
void TheoryManager::refuse_fp_bv_conversions(const Term* atom)
{
  // Terms are marked only once the whole atom passed, so that an atom told
  // again after a refusal is refused again.
  hsh::HashSet<const Term*> seen;
  std::vector<const Term*> stack{atom};
  // An explicit stack keeps deep terms from exhausting the call stack, and the two sets make each
  // shared subterm count once. Atoms that share terms with earlier accepted ones walk only what is
  // new.
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (d_conversion_free.find(t) != d_conversion_free.end() || !seen.insert(t).second) continue;
    bool constant = true;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
      const Term* c = t->get_child(i);
      // An argument counts as constant only if it is an interpreted symbol without children. One
      // variable or compound argument is enough to have a conversion refused, even if that
      // compound would simplify to a number.
      constant = constant && c->get_arity() == 0 && d_mgr->is_interpreted(c->get_symbol());
      stack.push_back(c);
    }
    switch (d_mgr->get_tag(t->get_symbol())) {
      case SymbolTag::FP_TO_BV:
      case SymbolTag::FP_AS_IEEEBV:
      case SymbolTag::FP_FROM_SBV:
      case SymbolTag::FP_FROM_UBV:
      case SymbolTag::FP_FROM_IEEEBV:
        if (!constant)
          throw error("conversion between floating point and bit-vectors needs "
                      "theory.fp.bv_combination_enabled: ")
              << t->to_shallow_str();
        break;
      default: break;
    }
  }
  for (const Term* t : seen) d_conversion_free.insert(t);
}

void TheoryManager::drop_var_entries(std::size_t keep)
{
  if (d_non_theory.size() > keep) {
    d_non_theory.resize(keep);
    d_solver_sets.resize(keep);
  }
}

void TheoryManager::retract_atom(const Term* atom, int var)
{
  if (d_cardinality) d_cardinality->forget_model_fixes();
  std::size_t v = static_cast<std::size_t>(var);
  // Entries above v, such as the spare ones from ensure_var, are dropped first, and v itself once
  // the solvers are done. Atoms therefore have to be retracted from the highest variable down, or
  // the routing of later ones is lost.
  drop_var_entries(v + 1);
  if (v < d_non_theory.size() && !d_non_theory[v]) {
    // EUF hears of every retracted theory atom, whether or not it wanted the value; the other
    // slots only if their routing bit is set. That bit must still be there, which is why the entry
    // of v is dropped last.
    if (d_enabled[EUF]) d_solvers[EUF]->retract_atom(atom);
    for (int s = LA; s < NUM_SLOTS; ++s)
      if (d_solver_sets[v] >> s & 1) d_solvers[s]->retract_atom(atom);
    d_manager_made.erase(var);
    retract_comb_records();
  }
  drop_var_entries(v);
}

bool TheoryManager::filtered(dpll::Lit lit, TheoryLit tl) const
{
  int v = dpll::var(lit);
  // Assignments at level 0 are never withheld, whatever the filters say.
  if (d_dpll->level_of(v) == 0) return false;
  const Configuration* general = d_config->parent;
  if (general && general->dpll.ghost_filtering) {
    const dpll::GhostFilter* ghost = d_dpll->get_ghost_filter();
    const dpll::Clause* r = d_dpll->reason_of(v);
    if (ghost && r && r->learnt() && ghost->is_ghost(lit, true)) return true;
  }
  // An atom that matters only when true need not be reported when false, and the other way round.
  // With polarity POL_POSITIVE, the literal not (< x 1) is withheld and (< x 1) is passed on.
  if (d_config->pure_literal_filtering && d_polarity && tl.atom()) {
    Polarity p = (*d_polarity)(tl.atom());
    if ((p == POL_NEGATIVE && !tl.is_negated()) || (p == POL_POSITIVE && tl.is_negated())) return true;
  }
  return false;
}

void TheoryManager::do_assume(dpll::Lit lit, bool filter)
{
  if (d_cardinality) d_cardinality->forget_model_fixes();
  TheoryLit tl = to_theory(lit);
  if (filter && filtered(lit, tl)) {
    if (d_logger->verbosity() >= 2) log(2) << "filtering out " << outtlit<TermManager, TheoryLit>(d_mgr, tl) << endlog;
    return;
  }
  std::size_t v = static_cast<std::size_t>(dpll::var(lit));
  std::uint8_t set = v < d_solver_sets.size() ? d_solver_sets[v] : 0;
  // Once a solver reports a conflict, the remaining slots do not get this literal, and no slot
  // gets a later one until cancel_until clears d_conflict_slot. Solvers may thus have seen
  // different prefixes of the assignment.
  for (int s = 0; s < NUM_SLOTS && d_conflict_slot == -1; ++s) {
    if (!(set >> s & 1)) continue;
    SlotTimer timer(d_stats[s].seconds);
    if (!d_solvers[s]->assume(tl)) {
      d_conflict_slot = s;
      ++d_stats[s].conflicts;
    }
  }
}

void TheoryManager::check_approx()
{
  for (int s = 0; s < NUM_SLOTS && d_conflict_slot == -1; ++s) {
    if (!d_enabled[s]) continue;
    ++d_stats[s].total_calls;
    SlotTimer timer(d_stats[s].seconds);
    if (!d_solvers[s]->check(true)) {
      d_conflict_slot = s;
      ++d_stats[s].conflicts;
    }
  }
  // The solvers may have new implications after a check, so get_next_implied starts over at slot
  // 0.
  d_implied_cursor = 0;
}

void TheoryManager::begin_solve()
{
  // Variables held in an earlier search become decisions again, while those in d_kept stay as they
  // are.
  release_held(true);
  d_searching = true;
  d_undecided = false;
  for (int s = 0; s < NUM_SLOTS; ++s)
    if (d_enabled[s]) d_solvers[s]->begin_search();
}

void TheoryManager::release_held(bool all)
{
  if (d_held.empty() && d_kept.empty()) return;
  const int n = d_dpll->num_vars();
  auto held = [&](int v) { return d_held.find(v) != d_held.end() || d_kept.find(v) != d_kept.end(); };
  auto release = [&](int v) {
    // The results are added rather than joined with a logical or, so that the variable is erased
    // from both sets; a short circuit would leave it in the second one.
    bool was = d_held.erase(v) + d_kept.erase(v) != 0;
    if (v < n && was && !d_dpll->is_decision_var(v)) d_dpll->set_decision_var(v, true);
  };
  if (all) {
    for (int v : d_held)
      if (v < n && !d_dpll->is_decision_var(v)) d_dpll->set_decision_var(v, true);
    d_held.clear();
    // The kept variables' lemmas stay; the others go at the next check.
    if (d_kept.empty()) d_held_lemmas.clear();
    return;
  }
  std::vector<int> done;
  for (auto& [id, lits] : d_held_lemmas) {
    bool satisfied = false, falsified = false, holds = false;
    for (dpll::Lit l : lits) {
      int v = dpll::var(l);
      // Variables may have been popped since the lemma was recorded, and the engine must not be
      // asked about numbers it no longer has.
      if (v >= n) continue;
      satisfied |= d_dpll->value(l) == l_True;
      falsified |= d_dpll->value(l) == l_False;
      if (!held(v)) continue;
      // Something else has made the variable a decision since, so it needs no more watching. A
      // lemma left with no watched variable is dropped from the map.
      if (d_dpll->is_decision_var(v)) {
        d_held.erase(v);
        d_kept.erase(v);
      } else {
        holds = true;
      }
    }
    if (!holds) {
      // Ids are collected and erased after the loop, because erasing from the map here would
      // disturb the iteration over it.
      done.push_back(id);
      continue;
    }
    if (satisfied) continue;
    // The array solver counts on its lemmas holding; another theory's
    // lemma matters once one of its literals is false (an arithmetic split
    // of an equality left unset says nothing).
    if (!falsified) {
      auto owner = d_lemmas.find(id);
      if (owner == d_lemmas.end() || owner->second.solver != d_solvers[ARR]) continue;
    }
    // Take the lemma (not p) or q with q held, p true and q unset. Its first literal is false and
    // nothing satisfies it, so q becomes a decision variable with saved phase true, and the
    // engine's next choice of q satisfies the lemma.
    for (dpll::Lit l : lits) {
      int v = dpll::var(l);
      if (v >= n || !(d_dpll->var_value(v) & 2) || !held(v)) continue;
      release(v);
      // Decided as the lemma needs: what the lost implication said.
      d_dpll->set_saved_phase(v, !dpll::sign(l));
    }
  }
  for (int id : done) d_held_lemmas.erase(id);
}

void TheoryManager::check_complete()
{
  // Runs before the solvers are asked, so a held variable that a lemma still needs can be decided
  // instead of leaving the assignment looking complete.
  release_held(false);
  d_undecided = false;
  for (int s = 0; s < NUM_SLOTS && d_conflict_slot == -1; ++s) {
    if (!d_enabled[s]) continue;
    ++d_stats[s].total_calls;
    ++d_stats[s].complete_calls;
    SlotTimer timer(d_stats[s].seconds);
    if (!d_solvers[s]->check(false)) {
      d_conflict_slot = s;
      ++d_stats[s].conflicts;
    } else if (d_solvers[s]->gave_up()) {
      d_undecided = true;
    }
  }
  // A conflict stands by itself, even if a solver in an earlier slot gave up during the same
  // check.
  if (d_conflict_slot != -1) d_undecided = false;
  d_implied_cursor = 0;
}

void TheoryManager::log_lits(int level, const char* head, const std::vector<dpll::Lit>& lits)
{
  if (d_logger->verbosity() < level) return;
  Logger& l = log(level);
  l << head;
  for (std::size_t i = 0; i < lits.size(); ++i) {
    if (i) l << " ";
    if (dpll::sign(lits[i])) l << "~";
    l << dpll::var(lits[i]);
  }
  l << " .." << endlog;
}

// Valid only while conflict() is true, since the slot is used as an index. d_scratch is shared
// with explanations and lemmas, so its contents last only until the next such call.
void TheoryManager::get_conflict(std::vector<dpll::Lit>& out)
{
  d_scratch.clear();
  d_solvers[d_conflict_slot]->get_conflict(d_scratch);
  out.clear();
  for (TheoryLit l : d_scratch) out.push_back(to_dpll(l));
  log_lits(1, "Conflict: ", out);
  if (d_config->parent && d_config->parent->debug.dump_theory_lemmas) dump_tlemma(tlit_Undef, d_scratch, false);
}

dpll::proof::TheoryProof* TheoryManager::get_conflict_proof()
{
  TheorySolver* s = d_solvers[d_conflict_slot];
  return new dpll::proof::TheoryProof(s, s->get_conflict_proof());
}

dpll::Lit TheoryManager::get_next_implied()
{
  // The cursor stays on a slot until that solver returns tlit_Undef, so repeated calls drain one
  // solver after the other. A skipped literal has already been taken from its solver, and the same
  // solver is asked again.
  while (d_implied_cursor < NUM_SLOTS) {
    int s = d_implied_cursor;
    if (!d_enabled[s]) {
      ++d_implied_cursor;
      continue;
    }
    TheoryLit tl = d_solvers[s]->get_next_implied();
    if (tl == tlit_Undef) {
      ++d_implied_cursor;
      continue;
    }
    dpll::Lit l = to_dpll(tl);
    // An atom the engine has no variable for has no literal to imply (after
    // pops with unsat cores the arithmetic implied one and the engine read
    // before its values).
    if (dpll::var(l) < 0) continue;
    if (!(d_dpll->var_value(dpll::var(l)) & 2)) continue;
    if (filtered(l, tl)) continue;
    // Remembers which solver to ask later: get_explanation and get_implied_proof look the literal
    // up here without checking that it is found. A new implication of the same literal by another
    // solver replaces the entry.
    d_implied[tl] = s;
    ++d_stats[s].implications;
    return l;
  }
  return lit_Undef;
}

bool TheoryManager::get_explanation(dpll::Lit lit, bool now, std::vector<dpll::Lit>& out)
{
  TheoryLit tl = to_theory(lit);
  int s = d_implied.find(tl)->second;
  d_scratch.clear();
  // On false, out keeps its old contents and nothing is counted or dumped.
  if (!d_solvers[s]->get_explanation(tl, now, d_scratch)) return false;
  ++d_stats[s].explanations;
  out.clear();
  for (TheoryLit r : d_scratch) out.push_back(to_dpll(r));
  if (d_config->parent && d_config->parent->debug.dump_theory_lemmas) dump_tlemma(tl, d_scratch, false);
  return true;
}

dpll::proof::TheoryProof* TheoryManager::get_implied_proof(dpll::Lit lit)
{
  TheoryLit tl = to_theory(lit);
  TheorySolver* s = d_solvers[d_implied.find(tl)->second];
  return new dpll::proof::TheoryProof(s, s->get_implied_proof(tl));
}

bool TheoryManager::has_lemmas()
{
  // The choice is left in d_lemma_solver for get_lemma, which therefore has to follow a call that
  // returned true. Null with a true result means the cardinality checker has the lemma.
  d_lemma_solver = nullptr;
  for (int s = 0; s < NUM_SLOTS; ++s)
    if (d_enabled[s] && d_solvers[s]->has_lemmas()) {
      d_lemma_solver = d_solvers[s];
      return true;
    }
  return d_cardinality && d_cardinality->has_lemmas();
}

// Takes one lemma from the source has_lemmas chose, makes variables for its atoms and returns an
// id of the manager's own. The id maps to the solver and its private handle until retract_lemma
// frees it for reuse.
int TheoryManager::get_lemma(std::vector<dpll::Lit>& out, bool* first, bool* second)
{
  d_scratch.clear();
  int id;
  if (!d_free_ids.empty()) {
    id = static_cast<int>(d_free_ids.back());
    d_free_ids.pop_back();
  } else {
    id = d_next_lemma_id++;
  }
  TheorySolver::LemmaInfo info;
  if (d_lemma_solver) {
    info = d_lemma_solver->get_lemma(d_scratch);
    d_lemmas[id] = TLemmaInfo{d_lemma_solver, info.id};
  } else {
    info = d_cardinality->get_lemma(d_scratch);
    d_lemmas[id] = TLemmaInfo{nullptr, info.id};
  }
  typedef TheorySolver::LemmaInfo LI;
  *first = info.flags & LI::PERMANENT;
  *second = (info.flags & LI::PERMANENT) && !(info.flags & LI::LEARNT_GHOST);
  int dep = -1;
  if ((info.flags & LI::DEPENDENCY) && info.dep) dep = d_dpll->proxy_for_term(info.dep);
  bool model_generation = d_config->parent && d_config->parent->model_generation;
  out.clear();
  // Extra interface equalities are made with no decision: only the
  // theories set them. A lemma with two of them could be left with both
  // unset when the search ends, neither true nor a conflict, and came back
  // at every complete check; with one, propagation sets it. All but one
  // are decided from now on (deciding every one slowed the eager policy,
  // whose arithmetic splits each hold one). The one left is kept: should a
  // backjump undo its implication, the complete check decides it.
  std::vector<int> undecided, propagated_only;
  for (TheoryLit l : d_scratch) {
    // tell_atom reads this flag for a new atom, because its variable enters d_manager_made only
    // after make_proxy returns. It is reset on the exception path as well, or interface terms
    // would stop being collected for good.
    d_collection_suspended = info.flags & LI::NO_INTERFACE_TERMS;
    if (d_polarity) d_polarity->add_literal(l.atom(), l.is_negated());
    int var;
    bool created;
    const int first_new = d_dpll->num_vars();
    try {
      created = d_dpll->make_proxy(l.atom(), &var);
    } catch (...) {
      d_collection_suspended = false;
      throw;
    }
    d_collection_suspended = false;
    // An array lemma's atom over a fresh read brings that read's encoding
    // with it; left to random decisions, its values falsify the read
    // equality and force index equalities, and phase saving keeps them.
    if (d_lemma_solver && d_lemma_solver == d_solvers[ARR])
      for (int v = first_new; v < d_dpll->num_vars(); ++v) d_dpll->set_random_exempt(v);
    if (created) {
      if (info.flags & LI::NO_INTERFACE_TERMS) d_manager_made.insert(var);
      if (dep >= 0) {
        d_dpll->set_decision_var_dep(var, dep);
        // A variable whose decision follows a held one shares its fate and is released with it at
        // the next search. If it follows some other variable that is no decision, it goes to
        // d_kept and survives the new search.
        if (!d_held.empty() && d_held.find(dep) != d_held.end() && !d_dpll->is_decision_var(dep)) d_held.insert(var);
        else if (!d_dpll->is_decision_var(var)) d_kept.insert(var);
      }
      if ((info.flags & LI::ITP_GROUPS) && d_classifier) {
        // The lemma's atoms belong where its term's atom does; without a
        // term, wherever the atom's own symbols allow.
        if (info.dep) {
          d_classifier->add_atom_to_same_groups(var, d_dpll->proxy_for_term(info.dep));
        } else {
          d_classifier->add_atom_by_symbols(var, l.atom());
        }
      }
      if ((info.flags & LI::PROBLEM_VARS) && model_generation) d_dpll->set_problem_var(var, true);
      // The size of out is the position of the current literal, so an undecided mask of 4 marks
      // the third one. The mask is read for the first 32 literals only, and only for variables
      // created here during a search.
      if (d_searching && out.size() < 32 && (info.undecided >> out.size() & 1)) {
        d_dpll->set_decision_var(var, false);
        propagated_only.push_back(var);
      }
    } else if (!d_dpll->is_decision_var(var) && d_manager_made.find(var) != d_manager_made.end()) {
      undecided.push_back(var);
    }
    out.push_back(dpll::make_lit(var, l.is_negated()));
  }
  // Starts at 1 so that the first such equality stays with propagation. With three of them, the
  // second and third become decisions.
  for (std::size_t k = 1; k < undecided.size(); ++k) d_dpll->set_decision_var(undecided[k], true);
  if (!undecided.empty()) d_kept.insert(undecided[0]);
  if (!propagated_only.empty()) {
    // If no literal of the lemma is a decision variable, the search could end with all of them
    // unset. In that case every variable just taken out of the decisions is put back.
    bool decided = false;
    for (dpll::Lit p : out) decided |= d_dpll->is_decision_var(dpll::var(p));
    for (int v : propagated_only) {
      if (decided) d_held.insert(v);
      else d_dpll->set_decision_var(v, true);
    }
  }
  // The whole clause is stored, since release_held must see whether its other literals are true or
  // false. One watched variable is enough to store it.
  if (!d_held.empty() || !d_kept.empty())
    for (dpll::Lit p : out)
      if (d_held.find(dpll::var(p)) != d_held.end() ||
          (d_kept.find(dpll::var(p)) != d_kept.end() && !d_dpll->is_decision_var(dpll::var(p)))) {
        d_held_lemmas[id] = out;
        break;
      }
  if (d_config->parent && d_config->parent->debug.dump_theory_lemmas) dump_tlemma(tlit_Undef, d_scratch, true);
  return id;
}

dpll::proof::TheoryProof* TheoryManager::get_lemma_proof(unsigned id)
{
  const TLemmaInfo& info = d_lemmas.find(static_cast<int>(id))->second;
  // A null solver stands for the cardinality checker here as in retract_lemma, and the proof node
  // then carries a null solver.
  proof::Proof* p = info.solver ? info.solver->get_lemma_proof(info.id) : d_cardinality->get_lemma_proof(info.id);
  return new dpll::proof::TheoryProof(info.solver, p);
}

void TheoryManager::retract_lemma(unsigned id)
{
  // Has to go along with the id: the id is handed out again by a later get_lemma, and release_held
  // would otherwise judge the new lemma by the old literals.
  d_held_lemmas.erase(static_cast<int>(id));
  auto it = d_lemmas.find(static_cast<int>(id));
  if (it->second.solver)
    it->second.solver->retract_lemma(it->second.id);
  else
    d_cardinality->retract_lemma(it->second.id);
  d_free_ids.push_back(id);
  d_lemmas.erase(it);
}

// ---------------------------------------------------------------------------
// Backtracking, models, statistics

void TheoryManager::new_decision_level()
{
  for (int s = 0; s < NUM_SLOTS; ++s)
    if (d_enabled[s]) d_solvers[s]->new_decision_level();
}

void TheoryManager::cancel_until(int level)
{
  // No solver hears of an equality while another is still undoing.
  if (d_eq_propagator) d_eq_propagator->hold();
  if (d_cardinality) d_cardinality->forget_model_fixes();
  for (int s = 0; s < NUM_SLOTS; ++s)
    if (d_enabled[s]) d_solvers[s]->cancel_until(level);
  // Cleared before the flush, so equalities delivered by it meet a manager without a conflict.
  d_conflict_slot = -1;
  if (d_eq_propagator) d_eq_propagator->flush();
}

void TheoryManager::push_backtrack_point()
{
  for (int s = 0; s < NUM_SLOTS; ++s)
    if (d_enabled[s]) d_solvers[s]->push_backtrack_point();
}

bool TheoryManager::pop_keeps_open_levels() const
{
  // Interface terms tie the solvers' views of the levels together through
  // the propagated equalities: those go back to level 0.
  if (!d_interface_terms.empty()) return false;
  // Solvers never told an atom have no say. Retracting atoms does not clear the bits in
  // d_slots_told, so a solver told once is asked from then on.
  for (int s = 0; s < NUM_SLOTS; ++s)
    if (d_enabled[s] && (d_slots_told >> s & 1) && !d_solvers[s]->pop_keeps_open_levels()) return false;
  return true;
}

void TheoryManager::pop_backtrack_point()
{
  if (d_cardinality) d_cardinality->forget_model_fixes();
  for (int s = 0; s < NUM_SLOTS; ++s)
    if (d_enabled[s]) d_solvers[s]->pop_backtrack_point();
}

int TheoryManager::boolean_model_found()
{
  if (d_termination) (*d_termination)();
  bool model_generation = d_config->parent && d_config->parent->model_generation;
  if (model_generation && d_enabled[ARR])
    if (auto* arr = dynamic_cast<ArrSolverFront*>(d_solvers[ARR])) arr->share_model_terms();
  bool added = false;
  // Interface equalities come first. If some were added, the cardinality check is left for a later
  // full assignment, as the present one is about to be extended.
  int level = generate_interface_equalities(&added);
  if (level < 0) model_needs_rebuild();
  // The checker runs whenever EUF decides atoms over terms of finite sorts
  // (it takes them only because the checker exists); classes EUF holds no
  // constraint on are the other theories' to value.
  auto* euf = dynamic_cast<EufSolverBase*>(d_solvers[EUF]);
  bool finite = d_cardinality && (!euf || !euf->get_solver() || euf->took_finite_sorts());
  if (!added && d_enabled[EUF] && (model_generation || finite)) {
    if (d_logger->verbosity() >= 2) log(2) << "checking cardinality..." << endlog;
    do_build_model();
    if (finite) {
      // The result serves only the log; lemmas of the checker reach the engine through has_lemmas,
      // after those of all the solvers.
      bool found = d_cardinality->check();
      if (d_logger->verbosity() >= 2) log(2) << (found ? "    FOUND" : "    no violation") << endlog;
    }
  }
  return level;
}


void TheoryManager::get_undecided_phases(std::vector<dpll::Lit>& out)
{
  out.clear();
  // Phases are offered only if the last complete check ended undecided, and only by solvers that
  // gave up; atoms without a variable are passed over.
  if (!d_undecided) return;
  for (int s = 0; s < NUM_SLOTS; ++s) {
    if (!d_enabled[s] || !d_solvers[s]->gave_up()) continue;
    d_scratch.clear();
    d_solvers[s]->get_give_up_phases(d_scratch);
    for (TheoryLit l : d_scratch) {
      const int v = d_dpll->proxy_for_term(l.atom());
      if (v >= 0) out.push_back(dpll::make_lit(v, l.is_negated()));
    }
  }
}

TheoryManager::Stats TheoryManager::get_stats() const
{
  Stats out;
  out.push_back({"",
                 {{"necessary interface equalities", std::to_string(d_necessary_ieqs)},
                  {"extra interface equalities", std::to_string(d_extra_ieqs)}}});
  for (int s = 0; s < NUM_SLOTS; ++s) {
    if (!d_enabled[s]) continue;
    const TSBasicStats& b = d_stats[s];
    std::vector<std::pair<std::string, std::string>> g{{"total calls", std::to_string(b.total_calls)},
                                                       {"complete calls", std::to_string(b.complete_calls)},
                                                       {"conflicts", std::to_string(b.conflicts)},
                                                       {"implications", std::to_string(b.implications)},
                                                       {"explanations", std::to_string(b.explanations)}};
    for (auto& p : d_solvers[s]->get_stats()) g.push_back(p);
    out.push_back({d_solvers[s]->get_name(), std::move(g)});
  }
  return out;
}

// Writes a formula that is unsatisfiable when the theory step is right. An implication of x from a
// and b gives not x, a and b; a conflict gives its literals as they are; a lemma, with negated
// set, gives the negation of each literal.
void TheoryManager::dump_tlemma(TheoryLit implied, const std::vector<TheoryLit>& reasons, bool negated)
{
  auto term_of = [this](TheoryLit l, bool flip) {
    // Negates when exactly one of the literal's sign and flip is set, so flipping a negated
    // literal yields the bare atom and not a double negation.
    return l.is_negated() != flip ? d_mgr->make_not(l.atom()) : l.atom();
  };
  const Term* f = implied == tlit_Undef ? d_mgr->make_true() : term_of(implied, true);
  for (TheoryLit r : reasons) f = d_mgr->make_and(f, term_of(r, negated));
  // The name is relative, so files land in the working directory as tlemma_1.smt2, tlemma_2.smt2
  // and so on. The counter advances even if the file cannot be opened, in which case the dump is
  // skipped silently.
  std::string name = "tlemma_" + std::to_string(d_dump_counter++) + ".smt2";
  std::ofstream out(name);
  if (!out) return;
  SmtLib2TermPrinter(d_mgr, d_config->parent ? &d_config->parent->printer : nullptr, "", "unknown", true, nullptr)
      .print_formula(out, f);
  out << "(check-sat)\n";
}

}  // namespace zolv

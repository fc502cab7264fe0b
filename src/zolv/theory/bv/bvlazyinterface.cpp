// The lazy bit-vector solver: atoms into the inner engine, complete checks
// under the assumed literals, conflicts from the final conflict, proofs.
#include "zolv/theory/bv/bvlazyinterface.h"

#include <algorithm>

#include "zolv/theory/bv/bvinterpolator.h"

#include "zolv/terms/termmanager.h"
#include "zolv/theory/bv/aigwordclausifier.h"
#include "zolv/theory/bv/wordclausifier.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/proof/externalproof.h"
#include "zolv/dpll/dpllproof.h"
#include "zolv/dpll/restarts.h"
#include "zolv/theory/eqpropagator.h"
#include "zolv/proof/proofsimplifier.h"

namespace zolv {
namespace bv {
namespace lazy {

// Turns the pending clause in d_clause into one for the inner engine. A true literal drops the
// whole clause and false literals are left out, so {l_false, x, -y} arrives as {x, -y}. A clause
// of false literals alone arrives empty, which makes the inner clauses unsatisfiable.
void LazyClauseSink::add_clause()
{
  d_scratch.clear();
  for (BvLit l : d_clause) {
    if (l == l_true) {
      d_clause.clear();
      d_scratch.clear();
      return;
    }
    if (l == l_false) continue;
    d_scratch.push_back(to_dpll(l));
  }
  // Emptied before the engine is called, so that an exception from it does not leave old literals
  // in front of the next clause.
  d_clause.clear();
  try {
    d_dpll->add_clause_inplace(d_scratch, false, true);
  } catch (...) {
    d_scratch.clear();
    throw;
  }
  // Counts the clauses handed to the engine, not those dropped as true. solve_inner compares this
  // number with the one noted at its last model to see whether that model may still be used.
  ++d_count;
  d_scratch.clear();
}

LazyBVSolverInterface::LazyBVSolverInterface(Configuration::Theory::Bv* config, TermManager* manager)
    : TheorySolver(manager), d_config(config), d_shared(manager, config)
{
  d_inner_config.dpll = config->lazydpll;
  // The copied record still points into the configuration it came from.
  d_inner_config.dpll.parent = &d_inner_config;
  d_inner_config.dpll.preprocessor.parent = &d_inner_config.dpll;
  proof::install_proof_simplifier();
  if (config->bit_blast_mode == 0)
    d_clausifier = new WordClausifier(manager);
  else
    d_clausifier = new AigWordClausifier(manager, config->bit_blast_mode == 2);
  d_inner = new DpllSolver(&d_inner_config.dpll, manager);
  d_inner->set_logger(d_logger, d_section, std::string(d_section) + ": ");
  d_sink = new LazyClauseSink(d_inner);
}

// The conflict equality and the assumed equalities are copies owned by this object, hence the
// destroy calls. The interpolator holds a pointer to d_atoms, which as a member outlives this
// body.
LazyBVSolverInterface::~LazyBVSolverInterface()
{
  delete d_interpolator;
  release_conflict_proof();
  if (d_conflict_eq) d_conflict_eq->destroy();
  for (TheoryEq* e : d_assumed_eqs) e->destroy();
  delete d_inner;
  delete d_sink;
  delete d_clausifier;
}

Logger& LazyBVSolverInterface::log(int level) { return TheorySolver::log(level, d_section); }

// The proof flag sits two levels up in the configuration; a missing parent at either level counts
// as proofs off.
bool LazyBVSolverInterface::proofs_on() const
{
  return d_config->parent && d_config->parent->parent && d_config->parent->parent->proof_generation;
}

void LazyBVSolverInterface::set_logger(Logger* logger)
{
  TheorySolver::set_logger(logger);
  d_inner->set_logger(d_logger, d_section, "");
  d_clausifier->set_logger(d_logger);
  d_atoms.set_logger(d_logger);
}

void LazyBVSolverInterface::set_logger(Logger* logger, const char* section)
{
  d_section = section;
  set_logger(logger);
}

void LazyBVSolverInterface::set_termination_test(const TerminationTest* test)
{
  TheorySolver::set_termination_test(test);
  d_clausifier->set_termination_test(test);
  d_inner->set_termination_test(test);
}

// ---------------------------------------------------------------------------
// Atoms

bool LazyBVSolverInterface::should_handle(const Term* atom) const
{
  switch (d_mgr->get_tag(atom->get_symbol())) {
    case SymbolTag::AND:
    case SymbolTag::OR:
    case SymbolTag::NOT:
    case SymbolTag::IFF: return d_handle_bool;
    default: return is_word_atom(atom, d_mgr);
  }
}

bool LazyBVSolverInterface::is_alien(const Term* t) { return is_word_alien(t, d_mgr, d_handle_bool); }

// Atoms over terms of another theory are declined unless the equality
// solver shares those terms, as the eager solver has it.
bool LazyBVSolverInterface::has_foreign_leaf(const Term* atom)
{
  return bv::has_foreign_leaf(atom, d_mgr, d_combination != nullptr, d_shared, d_foreign,
                              [this](const Term* t) { return is_alien(t); });
}

void LazyBVSolverInterface::new_mark(const Term* t) { d_point_marks.mark(t, d_clausifier); }

// The two tests run before anything is recorded, so a declined atom leaves no trace in the atom
// map, the trail or the inner engine.
std::pair<bool, bool> LazyBVSolverInterface::tell_atom(const Term* atom)
{
  if (d_logger->verbosity() >= 4) log(4) << "tell_atom: " << d_mgr->to_shallow_str_literal(atom) << endlog;
  if (!should_handle(atom)) {
    if (d_logger->verbosity() >= 4)
      log(4) << "don't have to handle this!: " << atom->get_symbol()->get_output_type()->to_str() << endlog;
    return {false, false};
  }
  if (has_foreign_leaf(atom)) {
    if (d_logger->verbosity() >= 4) log(4) << "atom over terms of another theory: " << atom << endlog;
    return {false, false};
  }
  d_interface.told(atom);
  do_tell_atom(atom);
  return {true, true};
}

// Blasts an atom and enters it in the map and the atom trail; an atom already in the map is left
// as it is. The trail is what pop_backtrack_point cuts back. Also used for interface equalities
// and unlabeled atoms, which skip the tests of tell_atom.
void LazyBVSolverInterface::do_tell_atom(const Term* atom)
{
  if (d_atoms.has_atom(atom)) return;
  // Asked before the blast, which would otherwise hide whether the atom was already there as part
  // of an older one. retract_atom cuts the clausifier's cache only for atoms entered here.
  if (!d_clausifier->is_cached(atom)) d_own_trails.insert(atom);
  new_mark(atom);
  BvLit x = d_clausifier->bit_blast(atom, d_sink);
  if (d_logger->verbosity() >= 4) log(4) << "   is represented by " << x << ": " << x.var() << endlog;
  if (x != l_undef && !x.is_const() && d_atoms.atom_of_var(x.var())) {
    // Another atom has the same circuit output: a fresh variable keeps the
    // map one-to-one.
    BvLit c = d_sink->new_atom();
    // The two clauses make c and x equal. If x is -7 and variable 7 already stands for another
    // atom, a fresh c = 9 gets (-9 or -7) and (9 or 7). check relies on one atom per variable when
    // it translates the final conflict back.
    d_sink->clause(-c, x);
    d_sink->clause(c, -x);
    x = c;
  }
  d_atoms.add_atom(atom, x);
  d_atom_trail.push_back(atom);
  if (d_combination) link_new_fp_terms();
}

// Asserts the atom as a unit clause instead of an assumption, so it does not show up in a conflict
// on its own account. A literal that is constantly true adds nothing, and a constantly false one
// adds the empty clause.
void LazyBVSolverInterface::tell_unlabeled_atom(const Term* t)
{
  do_tell_atom(t);
  BvLit x = d_atoms.literal_of(t);
  d_sink->d_clause.assign(1, x);
  d_sink->add_clause();
}

void LazyBVSolverInterface::retract_atom(const Term* atom)
{
  if (d_logger->verbosity() >= 4) log(4) << "retract_atom: " << d_mgr->to_shallow_str_literal(atom) << endlog;
  if (!d_atoms.has_atom(atom)) return;
  d_sat_valid = false;
  d_atoms.remove_atom(atom);
  // An atom no longer cached (a popped point took it) must not reach
  // retract_upto, which would then empty the whole cache; nor one an older
  // atom blasted first (a shared subterm): cutting there would free the
  // bits of live atoms.
  bool own = d_own_trails.erase(atom) > 0;
  if (own && d_clausifier->is_cached(atom)) d_clausifier->retract_upto(atom);
  d_interface.retracted(atom);
}

void LazyBVSolverInterface::notify_interface_term(const Term* t)
{
  if (!d_mgr->is_bv_type(t->get_symbol()->get_output_type(), nullptr)) return;
  new_mark(t);
  d_clausifier->notify_interface_term(t, d_sink);
  d_interface.interface_term();
}

// Notes how long the atom and shared-term trails are, so that the matching pop can tell which
// entries were added inside the scope. The inner engine, the marks and the clausifier each open a
// scope of their own and have to be pushed and popped together.
void LazyBVSolverInterface::push_backtrack_point()
{
  d_sat_valid = false;
  d_inner->push_backtrack_point();
  d_point_atoms.push_back(d_atom_trail.size());
  d_point_shared.push_back(d_shared_trail.size());
  d_point_marks.push();
  d_clausifier->push_backtrack_point();
}

void LazyBVSolverInterface::pop_backtrack_point()
{
  d_sat_valid = false;
  d_inner->pop_backtrack_point();
  if (d_point_marks.pop(d_clausifier)) {
    // The clauses that defined the point's atoms are gone with it.
    const std::size_t keep = d_point_atoms.back();
    d_point_atoms.pop_back();
    // With a noted length of 3 and five atoms on the trail, entries 3 and 4 are handled. The trail
    // can still name atoms that retract_atom has already taken out, hence the test against the
    // map.
    for (std::size_t i = keep; i < d_atom_trail.size(); ++i) {
      const Term* a = d_atom_trail[i];
      if (d_atoms.has_atom(a)) {
        d_atoms.remove_atom(a);
        d_interface.dropped(a);
      }
    }
    d_atom_trail.resize(keep);
    const std::size_t shared = d_point_shared.back();
    d_point_shared.pop_back();
    for (std::size_t i = shared; i < d_shared_trail.size(); ++i) {
      auto it = d_shared_bits.find(d_shared_trail[i]);
      if (it == d_shared_bits.end()) continue;
      for (BvLit b : it->second) {
        // record_shared gives a variable to the term recorded last, so the entry is erased only
        // while it still names the term being removed. Constant and undefined bits have no entry
        // to look for.
        auto owner = b == l_undef || b.is_const() ? d_shared_by_var.end() : d_shared_by_var.find(b.var());
        if (owner != d_shared_by_var.end() && owner->second == d_shared_trail[i]) d_shared_by_var.erase(owner);
      }
      d_shared_bits.erase(it);
    }
    d_shared_trail.resize(shared);
  }
  // What the main engine gave at level 0 inside the scope may have gone
  // with it: never a unit.
  if (d_point_marks.empty()) d_units_done = std::max(d_units_done, d_trail.size());
  d_clausifier->pop_backtrack_point();
}

// ---------------------------------------------------------------------------
// Assumptions and backtracking

void LazyBVSolverInterface::new_decision_level()
{
  if (d_logger->verbosity() >= 2) log(2) << "creating new level: " << d_level_marks.size() + 1 << endlog;
  d_level_marks.push_back(d_trail.size());
}

// Records the literal and nothing more; the inner engine sees it as an assumption at the next
// complete check, so no conflict is reported here.
bool LazyBVSolverInterface::assume(TheoryLit l)
{
  if (d_logger->verbosity() >= 2)
    log(2) << "Assumming: (" << l.atom()->get_id() << ") " << d_mgr->to_shallow_str_literal(l.atom())
           << (l.is_negated() ? " (negated)" : "") << endlog;
  d_trail.push_back(l);
  return true;
}

// Assumes an equality between shared terms by way of an atom for it. False means the equality is
// impossible by itself: a copy is then kept in d_conflict_eq, check fails on it, and get_conflict
// explains it. An equality that is trivially true, or not over bit-vectors, is accepted without a
// trail entry.
bool LazyBVSolverInterface::assume(TheoryEq* eq)
{
  const Term* a = eq->left;
  const Term* b = eq->right;
  if (!d_interface.seen()) return true;
  if (!d_mgr->is_bv_type(a->get_symbol()->get_output_type(), nullptr)) {
    if (d_logger->verbosity() >= 2) log(2) << "not my problem .." << endlog;
    return true;
  }
  if (d_logger->verbosity() >= 2) log(2) << "Asserting theory eq: " << a->get_id() << " = " << b->get_id() << endlog;
  const Term* e = make_interface_equality(d_mgr, a, b);
  if (e == d_mgr->make_true()) return true;
  if (e == d_mgr->make_false()) {
    if (d_conflict_eq) d_conflict_eq->destroy();
    d_conflict_eq = eq->new_copy();
    return false;
  }
  new_mark(a);
  d_clausifier->notify_interface_term(a, d_sink);
  new_mark(b);
  d_clausifier->notify_interface_term(b, d_sink);
  do_tell_atom(e);
  const BvLit x = d_atoms.literal_of(e);
  if (x == l_true) return true;
  if (x == l_false) {
    if (d_conflict_eq) d_conflict_eq->destroy();
    d_conflict_eq = eq->new_copy();
    return false;
  }
  TheoryEq* copy = eq->new_copy();
  d_assumed_eqs.push_back(copy);
  // The placeholder stands for the equality just pushed: the n-th tlit_Undef on the trail belongs
  // to the n-th entry of d_assumed_eqs. cancel_until and check walk both in step, so neither may
  // grow or shrink without the other.
  d_trail.push_back(tlit_Undef);
  // In delayed mode check enters the equality in d_eq_by_atom itself, once it has found that the
  // other assumptions hold without it.
  if (d_config->delay_propagated_eqs) return true;
  d_eq_by_atom[TheoryLit(e)] = copy;
  if (d_logger->verbosity() >= 2) {
    log(2) << "Assuming the following tlit:" << endlog;
    log(2) << "\tTheoryLit: " << e << endlog;
    log(2) << "\tSatlit: " << x.var() << endlog;
  }
  return true;
}

// Undoes the assumptions made above the given level. With marks {2, 5} and seven trail entries,
// level 1 keeps five entries and leaves the marks {2}. A negative level, or one not below the
// current level, changes nothing.
void LazyBVSolverInterface::cancel_until(int level)
{
  if (d_logger->verbosity() >= 2) log(2) << "canceling until: " << level << endlog;
  if (level < 0 || d_level_marks.size() <= static_cast<std::size_t>(level)) return;
  const std::size_t keep = d_level_marks[static_cast<std::size_t>(level)];
  while (d_trail.size() > keep) {
    const TheoryLit l = d_trail.back();
    d_trail.pop_back();
    if (l != tlit_Undef) continue;
    TheoryEq* eq = d_assumed_eqs.back();
    d_assumed_eqs.pop_back();
    auto it = d_eq_by_atom.find(TheoryLit(make_interface_equality(d_mgr, eq->left, eq->right)));
    // A later assumption of the same equality may have replaced the map entry. Erasing it only
    // when it points to this copy keeps the other one usable, and no entry is left pointing to the
    // copy destroyed next.
    if (it != d_eq_by_atom.end() && it->second == eq) d_eq_by_atom.erase(it);
    eq->destroy();
  }
  d_level_marks.resize(static_cast<std::size_t>(level));
}

// ---------------------------------------------------------------------------
// Complete checks and conflicts

BvLit LazyBVSolverInterface::bit_of(const Term* t, std::size_t i) const
{
  auto it = d_shared_bits.find(t);
  return it == d_shared_bits.end() || i >= it->second.size() ? l_undef : it->second[i];
}

// Adds the main engine's values of the shared bits to the assumptions. False means that a bit
// contradicts a constant of the inner circuit; d_conflict then holds that one literal and no
// search is needed. Without a combination there is nothing to add.
bool LazyBVSolverInterface::force_shared_bits(bool with_log)
{
  if (!d_combination) return true;
  std::vector<lbool> values;
  for (auto it = d_shared_bits.begin(); it != d_shared_bits.end(); ++it) {
    d_combination->get_bits_value(it->first, values);
    const BvLits& bits = it->second;
    for (std::size_t i = 0; i < values.size() && i < bits.size(); ++i) {
      // The 2 in an lbool marks a bit without a value, which puts no constraint on the inner
      // search.
      if (values[i] & 2) continue;
      // b is the inner literal that has to be true. For a bit l_true that the main engine sets to
      // false, b becomes -l_true, that is l_false, and the conflict below is the negated bit.
      const BvLit b = values[i] == l_False ? -bits[i] : bits[i];
      if (b == l_true || b == l_undef) continue;
      if (b == l_false) {
        // The inner circuit fixes the bit the other way: the main engine's
        // bit alone is the conflict.
        const Term* bit = d_combination->get_bit(it->first, i);
        if (!bit) throw error("lazy bit-vector solver: no shared bit " + std::to_string(i));
        d_conflict.push_back(TheoryLit(bit, values[i] == l_False));
        return false;
      }
      d_assumptions.push_back(LazyClauseSink::to_dpll(b));
      if (with_log && d_logger->verbosity() >= 2)
        log(2) << "forcing bit " << i << " of term " << it->first << " to value " << b << endlog;
    }
  }
  return true;
}

void LazyBVSolverInterface::begin_search()
{
  // Enough for the inner searches of most checks (they rarely reach a
  // hundred conflicts). After each give-up the budget follows the Luby
  // sequence: mostly small, so that the main search tries other
  // assignments soon, and unbounded, so that every search ends.
  d_round = 0;
  d_budget = kBudgetUnit;
  d_gave_up = false;
  d_culprits.clear();
}

// Decides the inner clauses under d_assumptions. l_Undef means that the conflict budget ran out,
// and can only come from the limited search. After l_False the final conflict is left in the inner
// engine for check to read.
lbool LazyBVSolverInterface::solve_inner()
{
  // The last inner model still satisfies every clause: when it also makes
  // every assumption true it answers this check, which spares a search
  // that would assign every inner variable again.
  if (d_sat_valid && d_sink->num_clauses() == d_sat_clauses) {
    bool holds = true;
    for (dpll::Lit a : d_assumptions)
      if (d_inner->get_model_value(dpll::var(a)) != (dpll::sign(a) ? l_False : l_True)) {
        holds = false;
        break;
      }
    if (holds) return l_True;
  }
  // Invalid while searching: a search ended by the termination test leaves
  // no answer behind.
  d_sat_valid = false;
  lbool r = l_Undef;
  // A budget of zero stands for a search without a limit.
  if (!d_budget) {
    r = d_inner->solve(d_assumptions) ? l_True : l_False;
  } else {
    r = d_inner->solve_limited(d_assumptions, d_budget, 0, 0);
    if (r == l_Undef) {
      if (d_logger->verbosity() >= 2) log(2) << "gave up after " << d_budget << " inner conflicts" << endlog;
      d_gave_up = true;
      ++d_give_ups;
      // Runs before the budget is renewed, so the search for phases gets the same budget as the
      // one that just gave up. After the first give-up d_round is 1 and the next budget is
      // kBudgetUnit times luby(2).
      find_phases();
      ++d_round;
      d_budget = kBudgetUnit * static_cast<std::uint64_t>(dpll::luby(d_round + 1));
      return l_Undef;
    }
  }
  if (r == l_False) return l_False;
  d_sat_clauses = d_sink->num_clauses();
  d_sat_valid = true;
  return l_True;
}

void LazyBVSolverInterface::find_phases()
{
  // A model of the inner clauses alone, which keeps the assumed literals
  // where its search allows: the atoms' values in it are consistent, and
  // the main engine's next assignment starts from them. Its model is also
  // kept, so that a check the main engine then makes with those values
  // needs no search.
  d_phases.clear();
  for (dpll::Lit a : d_assumptions) d_inner->set_saved_phase(dpll::var(a), !dpll::sign(a));
  // Solved without assumptions, so the assumed literals are only preferences, set as saved phases
  // just before. If this search finds no model either, the phase list stays empty and no model is
  // kept.
  if (d_inner->solve_limited(std::vector<dpll::Lit>(), d_budget, 0, 0) != l_True) return;
  d_sat_clauses = d_sink->num_clauses();
  d_sat_valid = true;
  std::vector<TheoryLit> rest;
  for (TheoryLit l : d_trail) {
    if (l == tlit_Undef) continue;
    const BvLit x = d_atoms.literal_of(l.atom());
    if (x == l_undef || x.is_const()) continue;
    const lbool v = d_inner->get_model_value(x.var());
    if (v & 2) continue;
    // The atom's value in the model, with the sign of its inner literal undone: for an atom
    // represented by -5, variable 5 being false means that the atom holds.
    const bool holds = (v == l_True) != x.is_negative();
    // Equality here means the model disagrees with the assumed literal, as when the atom holds but
    // was assumed negated. Such atoms stay in d_culprits until begin_search, and go to the front
    // of the phase list at later give-ups too, even when they agree by then.
    if (holds == l.is_negated()) d_culprits.insert(l.atom());
    (d_culprits.find(l.atom()) != d_culprits.end() ? d_phases : rest).push_back(TheoryLit(l.atom(), !holds));
  }
  d_phases.insert(d_phases.end(), rest.begin(), rest.end());
}

void LazyBVSolverInterface::get_give_up_phases(std::vector<TheoryLit>& out) { out = d_phases; }

// Makes the literals assumed at level 0 permanent unit clauses of the inner engine. This is done
// only with no backtrack point open, since level 0 can then no longer be undone by a pop, and only
// without proofs, interpolation or unsat cores, since a conflict resting on a unit need not
// mention it.
void LazyBVSolverInterface::add_root_units()
{
  if (!d_point_marks.empty()) return;
  const Configuration* top = d_config->parent ? d_config->parent->parent : nullptr;
  if (!top || top->proof_generation || top->interpolation || top->unsat_core_generation != 0) return;
  const std::size_t root = d_level_marks.empty() ? d_trail.size() : d_level_marks[0];
  // d_units_done is the trail index up to which this has been done: with 2 done and the first
  // level starting at 5, entries 2, 3 and 4 become units. An added unit changes the clause count,
  // so the check in progress cannot reuse the kept model.
  for (std::size_t i = d_units_done; i < root; ++i) {
    const TheoryLit l = d_trail[i];
    // Interface equalities stay assumptions: their conflicts are explained
    // through the equality each stands for.
    if (l == tlit_Undef) continue;
    BvLit x = d_atoms.literal_of(l.atom());
    if (x == l_undef || x.is_const()) continue;
    if (l.is_negated()) x = -x;
    d_sink->d_clause.assign(1, x);
    d_sink->add_clause();
  }
  d_units_done = std::max(d_units_done, root);
}

// Translates the trail into inner assumptions and searches. False comes with a conflict for
// get_conflict to fetch. True does not prove consistency: it is also the answer to an approximate
// check and to a search that gave up, which d_gave_up records. In delayed mode equalities and
// shared bits are left out at first and added for a second search only when the first succeeds.
bool LazyBVSolverInterface::check(bool approx)
{
  if (d_logger->verbosity() >= 2) log(2) << "Checking theory, approximation:" << approx << endlog;
  if (approx) return true;
  d_gave_up = false;
  if (d_conflict_eq) return false;
  // Words shared with the floating-point solver are checked even without
  // an atom of our own: their circuits (a conversion) constrain the bits.
  if (d_atoms.empty() && d_shared_bits.empty()) return true;
  const bool delay = d_config->delay_propagated_eqs;
  d_conflict.clear();
  d_assumptions.clear();
  add_root_units();
  bool found_false = false;
  std::size_t eq_index = 0;
  for (TheoryLit entry : d_trail) {
    TheoryLit l = entry;
    if (entry == tlit_Undef) {
      TheoryEq* eq = d_assumed_eqs[eq_index++];
      if (delay) continue;
      l = TheoryLit(make_interface_equality(d_mgr, eq->left, eq->right));
    }
    BvLit x = d_atoms.literal_of(l.atom());
    // An assumed literal of an atom no longer in the map (a popped point
    // took it) constrains nothing here.
    if (x == l_undef) continue;
    if (l.is_negated()) x = -x;
    // The circuit fixes the atom the other way, so this literal alone is the conflict and the rest
    // of the trail does not matter.
    if (x == l_false) {
      d_conflict.push_back(l);
      found_false = true;
      break;
    }
    if (x == l_true) continue;
    d_assumptions.push_back(LazyClauseSink::to_dpll(x));
  }
  if (!found_false) {
    if (!delay && !force_shared_bits(true)) found_false = true;
    const lbool first = found_false ? l_False : solve_inner();
    if (first == l_Undef) return true;
    if (first == l_True) {
      // Without delay the equalities and shared bits were already among the assumptions. Otherwise
      // they are now appended to the list, which still holds the plain literals of the first
      // search.
      if (!delay) return true;
      if (!force_shared_bits(false)) found_false = true;
      eq_index = 0;
      for (TheoryLit entry : d_trail) {
        if (found_false) break;
        if (entry != tlit_Undef) continue;
        TheoryEq* eq = d_assumed_eqs[eq_index++];
        const Term* e = make_interface_equality(d_mgr, eq->left, eq->right);
        // Entered before the tests for constants, because a conflict on a constantly false
        // equality must also be traced back to the equality it came from.
        d_eq_by_atom[TheoryLit(e)] = eq;
        const BvLit x = d_atoms.literal_of(e);
        if (x == l_undef || x == l_true) continue;
        if (x == l_false) {
          d_conflict.push_back(TheoryLit(e));
          found_false = true;
          break;
        }
        d_assumptions.push_back(LazyClauseSink::to_dpll(x));
      }
      if (!found_false) {
        const lbool second = solve_inner();
        // Running out of budget in the second search counts as no conflict too.
        if (second != l_False) return true;
      }
    }
  }
  if (d_logger->verbosity() >= 2) log(2) << "Found conflict" << endlog;
  // When a constant has already supplied the conflict, the search that would have produced a final
  // conflict was not run, and whatever the inner engine holds belongs to an earlier one.
  if (d_conflict.empty()) {
    for (dpll::Lit g : d_inner->get_final_conflict()) {
      const int v = dpll::var(g);
      const bool s = dpll::sign(g);
      TheoryLit lit;
      auto shared = d_combination ? d_shared_by_var.find(v) : d_shared_by_var.end();
      if (shared != d_shared_by_var.end()) {
        const Term* t = shared->second;
        auto bits = d_shared_bits.find(t);
        std::size_t i = 0;
        if (bits != d_shared_bits.end())
          while (i < bits->second.size() && bits->second[i].var() != v) ++i;
        const Term* bit = d_combination->get_bit(t, i);
        if (!bit) throw error("lazy bit-vector solver: no shared bit for inner variable " + std::to_string(v));
        lit = TheoryLit(bit, s);
      } else {
        // The final conflict lists negated assumptions, so the literal is negated again before it
        // is stored and d_conflict holds literals as they were assumed. For atom a on variable 4,
        // assumed true, the engine reports -4, which becomes not a and is stored as a. An atom
        // with a negative inner literal needs one more flip.
        const Term* a = d_atoms.atom_of_var(v);
        if (!a) throw error("lazy bit-vector solver: inner variable " + std::to_string(v) + " belongs to no atom");
        lit = TheoryLit(a, s);
        if (d_atoms.literal_of(a).is_negative()) lit = lit.negate();
      }
      d_conflict.push_back(lit.negate());
    }
  }
  return false;
}

void LazyBVSolverInterface::release_conflict_proof()
{
  if (d_conflict_proof) d_conflict_proof->decr_ref();
  d_conflict_proof = nullptr;
}

// Hands over the conflict found by assume or check, with interface equalities replaced by their
// explanations. A proof from an earlier conflict that nobody fetched is released first. A pending
// equality conflict takes precedence and is used up by this call.
void LazyBVSolverInterface::get_conflict(std::vector<TheoryLit>& out)
{
  release_conflict_proof();
  const bool proofs = proofs_on();
  if (d_conflict_eq) {
    explain_equality_conflict(d_conflict_eq, proofs, d_conflict_proof, out);
    d_conflict_eq->destroy();
    d_conflict_eq = nullptr;
    return;
  }
  out.clear();
  // Built from the literals before they are explained; the explanation is then given the proof
  // together with the equalities.
  if (proofs) d_conflict_proof = new BvProof(d_conflict);
  explain_through_equalities(d_conflict, d_eq_by_atom, this, proofs, d_conflict_proof, out);
  // Cleared only after the explanation has used it. In delayed mode the second pass of a later
  // check fills the map again.
  if (d_config->delay_propagated_eqs) d_eq_by_atom.clear();
}

// Passes the reference to the caller, so a second call without a new conflict returns null, as
// does a call with proofs off.
proof::Proof* LazyBVSolverInterface::get_conflict_proof()
{
  proof::Proof* p = d_conflict_proof;
  d_conflict_proof = nullptr;
  return p;
}

ExternalProof* LazyBVSolverInterface::get_external_proof(ProofManager* pm, proof::Proof* p)
{
  return external_conflict_proof(pm, d_mgr, p, "bv-conflict", [p]() -> const std::vector<TheoryLit>& {
    auto* bp = dynamic_cast<BvProof*>(p);
    if (!bp) throw error("lazy bit-vector solver: not a bit-vector conflict proof");
    return bp->get_lits();
  });
}

// Built at the first request. The mode, the simplification flag and the two backends are read
// then, and later changes to them do not reach an interpolator that already exists.
Interpolator* LazyBVSolverInterface::interpolator()
{
  if (!d_interpolator)
    d_interpolator = new Interpolator(d_mgr, &d_atoms, Interpolator::mode_from_option(d_config->interpolation_mode),
                                      d_config->proof_simplification, d_eqsubst, d_lia);
  return d_interpolator;
}

const Term* LazyBVSolverInterface::get_theory_interpolant(itp::TheoryClassifier* classifier, proof::Proof* proof)
{
  auto* bp = dynamic_cast<BvProof*>(proof);
  if (!bp) throw error("lazy bit-vector solver: not a bit-vector conflict proof");
  return interpolator()->get_interpolant(classifier, bp);
}

std::pair<proof::Proof*, proof::Proof*> LazyBVSolverInterface::split_mixed_proof(itp::TheoryClassifier* classifier,
                                                                                 proof::Proof* proof,
                                                                                 itp::EqItpMap* map)
{
  auto* bp = dynamic_cast<BvProof*>(proof);
  if (!bp) throw error("lazy bit-vector solver: not a bit-vector conflict proof");
  if (!map) {
    // The extra reference lets the caller release the result the same way whether it is this proof
    // or a newly split one.
    proof->incr_ref();
    return {proof, nullptr};
  }
  return {interpolator()->split_mixed_proof(classifier, bp, *map), nullptr};
}

TheorySolver::Stats LazyBVSolverInterface::get_stats() const
{
  // The clause number below is the sink's running count, so it includes clauses that a popped
  // scope has since removed.
  const DpllSolver::Stats s = d_inner->get_stats();
  return {{"num sat vars", std::to_string(d_inner->num_vars())},
          {"num sat clauses", std::to_string(d_sink->num_clauses())},
          {"dpll restarts", std::to_string(s.restarts)},
          {"dpll decisions", std::to_string(s.decisions)},
          {"dpll propagations", std::to_string(s.propagations)},
          {"dpll conflicts", std::to_string(s.conflicts)},
          {"inner searches given up", std::to_string(d_give_ups)}};
}

// ---------------------------------------------------------------------------
// Floating-point/bit-vector combination

void LazyBVSolverInterface::set_fp_bv_combination(FpBvCombination* c)
{
  d_combination = c;
  d_clausifier->set_fp_combination(true);
}

// Stores the inner literals of a shared term's bits and notes for each variable which term it
// belongs to, so that check can recognize it in a final conflict. Recording a term again refreshes
// its bits but adds no second trail entry, so it goes away with the scope that first recorded it.
void LazyBVSolverInterface::record_shared(const Term* t)
{
  if (d_shared_bits.find(t) == d_shared_bits.end()) d_shared_trail.push_back(t);
  BvLits& bits = d_shared_bits[t];
  bits.clear();
  d_clausifier->make_bits(t, bits, d_sink);
  for (BvLit b : bits)
    if (b != l_undef && !b.is_const()) d_shared_by_var[b.var()] = t;
}

// Blasting can bring floating-point terms into the circuit. They are announced to the other solver
// and then recorded as shared, so that their bits are forced in later checks. Needs a combination
// to be set, which do_tell_atom tests before calling.
void LazyBVSolverInterface::link_new_fp_terms()
{
  std::vector<const Term*> fp_terms;
  if (!d_clausifier->get_new_fp_terms(fp_terms)) return;
  for (const Term* t : fp_terms) {
    d_combination->tell_term(t);
    record_shared(t);
  }
}

void LazyBVSolverInterface::fp_bv_comb_notify_tell(const Term* t)
{
  d_clausifier->notify_interface_term(t, d_sink);
  record_shared(t);
  link_new_fp_terms();
}

// Reads a shared term's bits from the last inner model, one value per bit; a term that was not
// recorded gives an empty list.
void LazyBVSolverInterface::fp_bv_comb_get_bits_value(const Term* t, std::vector<lbool>& values)
{
  values.clear();
  auto it = d_shared_bits.find(t);
  if (it == d_shared_bits.end()) return;
  for (BvLit b : it->second) {
    if (b == l_true || b == l_false) {
      values.push_back(b == l_true ? l_True : l_False);
      continue;
    }
    lbool v = b == l_undef ? l_Undef : d_inner->get_model_value(b.var());
    // The model gives the variable's value, so a negative literal is flipped: for -6 with variable
    // 6 false the bit is true. A bit without a value is passed on unflipped.
    if (!(v & 2) && b.is_negative()) v = v == l_True ? l_False : l_True;
    values.push_back(v);
  }
}

}  // namespace lazy
}  // namespace bv
}  // namespace zolv

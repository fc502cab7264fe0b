// The back end on the DPLL(T) engine and the registry of its factories.
#include "zolv/ic3/ic3zolvsolver.h"

#include "zolv/env/modelstore.h"
#include "zolv/ic3/cnfmanager.h"
#include "zolv/ic3/smtabstractor.h"
#include "zolv/ic3/unroller.h"
#include "zolv/theory/arr/arrsolverinterface.h"
#include "zolv/theory/bv/bvsolverinterface.h"
#include "zolv/theory/euf/eufsolverinterface.h"
#include "zolv/theory/fp/fpsolverinterface.h"
#include "zolv/theory/la/lasolverinterface.h"
#include "zolv/theory/theorymanager.h"
#include "zolv/proof/proofsimplifier.h"

namespace zolv::ic3 {

// The configuration is copied, and the engine and theory manager point into that copy. A caller
// may therefore change its own options as soon as the constructor returns, which new_satsolver
// relies on.
IC3ZolvSolver::IC3ZolvSolver(ModelManager* model, const Configuration* config, bool boolean_only)
    : d_model(model), d_config(*config), d_tm(model->get_term_manager())
{
  proof::install_proof_simplifier();
  d_dpll = std::make_unique<DpllSolver>(&d_config.dpll, d_tm);
  if (!boolean_only) {
    // The solver factories are read while the manager is built. Every slot
    // the environment fills is filled here too: a slot left to its stand-in
    // takes the theory's atoms without deciding them (array reads over
    // writes would be free values).
    EufSolverFactory euf;
    LaSolverFactory la(&euf);
    BvSolverFactory bv(&la);
    FpSolverFactory fp(&bv);
    ArrSolverFactory arr(&fp);
    d_theory = std::make_unique<TheoryManager>(&d_config.theory, d_tm, d_dpll.get(), &arr);
    d_dpll->set_theory_manager(d_theory.get());
  }
}

// Teardown runs against the order of construction. The model store holds pointers to the engine
// and the theory manager, so it goes first, and the engine is detached from the manager before the
// manager is destroyed.
IC3ZolvSolver::~IC3ZolvSolver()
{
  d_store.reset();
  if (d_theory) d_dpll->set_theory_manager(nullptr);
  d_theory.reset();
  d_dpll.reset();
}

// The result lives in d_scratch and lasts only until the next call, so each caller passes it to
// the engine at once.
void IC3ZolvSolver::translate(const std::vector<SatLit>& lits)
{
  d_scratch.clear();
  d_scratch.reserve(lits.size());
  for (SatLit l : lits) d_scratch.push_back(to_engine(l));
}

// Engine variables count from 0 and IC3 variables from 1, because a sign cannot be put on 0:
// engine variable 4 is returned as 5, and its negation is -5. d_last_base notes the last variable
// made with no temporary group open, the mark proxy_var tests against.
SatLit IC3ZolvSolver::new_var()
{
  int v = d_dpll->new_var();
  if (!group_open()) d_last_base = v;
  return v + 1;
}

const void* IC3ZolvSolver::add_clause(const std::vector<SatLit>& lits)
{
  translate(lits);
  return d_dpll->add_clause_inplace(d_scratch, false, true);
}

bool IC3ZolvSolver::solve(const std::vector<SatLit>& assumptions)
{
  translate(assumptions);
  return d_dpll->solve(d_scratch);
}

lbool IC3ZolvSolver::solve_approx(const std::vector<SatLit>& assumptions, unsigned long limit)
{
  translate(assumptions);
  return d_dpll->solve_limited(d_scratch, 0, 0, limit);
}

lbool IC3ZolvSolver::get_model_value(SatLit l)
{
  const int v = (l < 0 ? -l : l) - 1;
  // A variable the engine does not have yet is reported as undefined instead of being looked up.
  // For l = -3 the index is 2, and the value found there is inverted.
  if (v >= d_dpll->num_vars()) return l_Undef;
  lbool r = d_dpll->get_model_value(v);
  return l < 0 ? lbool_not(r) : r;
}

void IC3ZolvSolver::get_model(std::vector<SatLit>& out)
{
  out.clear();
  // Unassigned variables are left out, so the result can be shorter than the number of variables.
  for (int i = 0; i < d_dpll->num_vars(); ++i) {
    lbool r = d_dpll->get_model_value(i);
    if (r == l_True)
      out.push_back(i + 1);
    else if (r == l_False)
      out.push_back(-(i + 1));
  }
}

void IC3ZolvSolver::get_unsat_core(hsh::HashSet<SatLit>& set)
{
  // The set is not emptied first: literals already in it stay beside the core.
  for (dpll::Lit c : d_dpll->get_final_conflict()) set.insert(from_engine(c));
}

void IC3ZolvSolver::make_important(int v)
{
  if (!d_config.dpll.ghost_filtering) return;
  if (dpll::GhostFilter* g = d_dpll->get_ghost_filter()) g->set_never_ghost(v);
  if (d_dpll->is_decision_var(v)) d_dpll->set_decision_var(v, true);
}

void IC3ZolvSolver::set_important_var(int var, bool yes)
{
  // Importance is only ever granted here; a call with yes == false changes nothing.
  if (yes) make_important(var - 1);
}

void IC3ZolvSolver::set_polarity_hint(int var, lbool value)
{
  // The engine's phase table has no undefined entry: without a hint the
  // saved phase stays what the search left there.
  if (!(value & 2)) d_dpll->set_saved_phase(var - 1, value == l_True);
}

void IC3ZolvSolver::set_decision_var(int var, bool yes) { d_dpll->set_decision_var(var - 1, yes); }

void IC3ZolvSolver::reset_heuristics()
{
  d_dpll->remove_learnt_clauses();
  d_dpll->reset_var_order();
}

void IC3ZolvSolver::begin_temp_clauses() { d_dpll->push_backtrack_point(); }

void IC3ZolvSolver::end_temp_clauses() { d_dpll->pop_backtrack_point(); }

void IC3ZolvSolver::begin_perm_clauses()
{
  // Permanent clauses must not fall under the temporary group, so its backtrack point is popped
  // first. The flag makes end_perm_clauses open a new one only if there was one to close.
  if (group_open()) {
    d_dpll->pop_backtrack_point();
    d_perm_reopen = true;
  }
}

void IC3ZolvSolver::end_perm_clauses()
{
  if (d_perm_reopen) d_dpll->push_backtrack_point();
  d_perm_reopen = false;
}

const void* IC3ZolvSolver::gc_mark_clause(const void* handle, const std::vector<SatLit>*, bool keep)
{
  // Clauses are only collected here; end_gc_clauses removes them in one batch. A null handle is
  // passed over, and a handle marked twice is held once.
  if (handle && !keep) d_gc.insert(static_cast<const dpll::Clause*>(handle));
  return handle;
}

SatLit IC3ZolvSolver::end_gc_clauses()
{
  if (!d_gc.empty()) {
    d_dpll->remove_clauses(d_gc);
    d_gc.clear();
  }
  return satLit_Undef;
}

bool IC3ZolvSolver::add_preferred_for_branching(int var)
{
  d_dpll->add_preferred_for_branching(var - 1);
  return true;
}

SatLit IC3ZolvSolver::proxy_var(const Term* atom, bool base_level)
{
  if (!d_theory) return satLit_Undef;
  int x = d_dpll->proxy_for_term(atom);
  // A proxy at or below the mark was made outside any group and can be reused as it is: with
  // d_last_base at 9, engine variable 7 is returned as 8. A later one goes through make_proxy
  // again, since it may belong to a group.
  if (x >= 0 && x <= d_last_base) return x + 1;
  bool reopen = false;
  if (base_level && group_open()) {
    d_dpll->pop_backtrack_point();
    reopen = true;
  }
  const bool fresh = d_dpll->make_proxy(atom, &x);
  d_dpll->set_problem_var(x, true);
  SmtModelManager* m = dynamic_cast<SmtModelManager*>(d_model);
  if (m && m->is_state_predicate(atom, true) && !m->is_input_predicate(atom)) make_important(x);
  // This has to come before the group is reopened, or group_open() would hold and a base-level
  // proxy would never move the mark.
  if (fresh && !group_open()) d_last_base = x;
  if (reopen) d_dpll->push_backtrack_point();
  return x + 1;
}

const Term* IC3ZolvSolver::proxy_term(int var)
{
  // Zero and negative literals are turned away along with variables beyond the engine's count, so
  // callers must pass a variable and not a signed literal.
  if (!d_theory || var < 1 || var > d_dpll->num_vars()) return nullptr;
  return d_dpll->get_proxy_term(var - 1);
}

bool IC3ZolvSolver::build_smt_model()
{
  if (!d_config.model_generation) return false;
  // Assignment alone would build the new store while the old one still exists; the reset ends the
  // old one first.
  d_store.reset();
  d_store = std::make_unique<ModelStore>(d_tm, nullptr, nullptr, d_dpll.get(), d_theory.get(), nullptr);
  d_store->compute();
  return true;
}

const Term* IC3ZolvSolver::get_smt_model_value(const Term* t) { return d_store ? d_store->get_value(t) : nullptr; }

// Factories

IC3SatSolver* IC3ZolvSolverFactory::new_satsolver(ModelManager* model, OptionsManager* options, bool dual_rail)
{
  ModelManager* m = model;
  // Dual rail is tested first, so even a theory factory gives a Boolean-only engine for it, with
  // its own option set.
  if (dual_rail) return new IC3ZolvSolver(m, &options->zolvaneopts(OptionsManager::ZOLVANE_DUALRAIL)->config, true);
  ZolvaneOptions* o = options->zolvaneopts(OptionsManager::ZOLVANE_SOLVER);
  if (d_boolean) return new IC3ZolvSolver(m, &o->config, true);
  const bool saved = o->config.model_generation;
  // The shared options are changed only while the solver is built. It keeps its own copy, so
  // restoring the flag afterwards leaves its model generation on.
  if (d_with_model) o->config.model_generation = true;
  IC3SatSolver* s = new IC3ZolvSolver(m, &o->config, false);
  o->config.model_generation = saved;
  return s;
}

CnfManager* IC3ZolvSolverFactory::new_cnfmanager(ModelManager* model, IC3SatSolver* solver, bool dual_rail)
{
  if (dual_rail || d_boolean) return new CnfManager(model, solver, dual_rail);
  // The casts are unchecked: this branch needs the solver and model of a theory factory. The test
  // above mirrors the one in new_satsolver so that the two agree.
  return new SmtCnfManager(static_cast<SmtModelManager*>(model), static_cast<IC3SmtSolver*>(solver));
}

Unroller* IC3ZolvSolverFactory::new_unroller(ModelManager* model)
{
  if (d_boolean) return new Unroller(model);
  return new SmtAbstractor(static_cast<SmtModelManager*>(model), false);
}

IC3SatSolverOptions* IC3ZolvSolverFactory::get_solveropts(OptionsManager* options)
{
  return options->zolvaneopts(OptionsManager::ZOLVANE_SOLVER);
}

namespace {
IC3ZolvSolverFactory zolvane_factory(true, false);
IC3ZolvSolverFactory zolvane_smt_factory(false, false);
IC3ZolvSolverFactory zolvane_smt_model_factory(false, true);

struct Entry {
  const char* name;
  IC3SolverFactory* factory;
};
Entry s_registry[] = {
    {"zolvane", &zolvane_factory},
    {"zolvane-smt", &zolvane_smt_factory},
    {"zolvane-smt-model", &zolvane_smt_model_factory},
};
}  // namespace

IC3SolverFactory* IC3SolverFactory::get(const std::string& name)
{
  for (const Entry& e : s_registry)
    if (name == e.name) return e.factory;
  return nullptr;
}

// The previous factory is returned so that the caller can put it back later. An unknown name
// registers nothing and gives null.
IC3SolverFactory* IC3SolverFactory::replace(const std::string& name, IC3SolverFactory* f)
{
  for (Entry& e : s_registry)
    if (name == e.name) {
      IC3SolverFactory* old = e.factory;
      e.factory = f;
      return old;
    }
  return nullptr;
}

}  // namespace zolv::ic3

// The environment's checks under assumptions, preferred branching, all-SAT
// enumeration and diversification, models and theory lemmas. Atoms that
// never reached the engine, or whose constants top-level propagation
// replaced, get engine variables here; the substitutions are added back as
// clauses first so that the new variables keep their meaning.
#include <string>

#include "zolv/dpll/clause.h"
#include "zolv/env/environment.h"
#include "zolv/itp/classifier.h"
#include "zolv/preprocessing/constraintencoder.h"
#include "zolv/proof/unsatcore.h"
#include "zolv/preprocessing/freecoder.h"
#include "zolv/preprocessing/toplevelpropagator.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/polaritychecker.h"

namespace zolv {

namespace {

struct TypecheckOff {
  TermManager* mgr;
  bool saved;
  explicit TypecheckOff(TermManager* m) : mgr(m), saved(m->typechecking_enabled()) { m->enable_typechecking(false); }
  ~TypecheckOff() { mgr->enable_typechecking(saved); }
};

}  // namespace

void Environment::note_engine_atom(const Term* atom)
{
  if (!toplevel_propagator) return;
  hsh::HashSet<const Term*> seen;
  std::vector<const Term*> stack{atom};
  while (!stack.empty()) {
    const Term* x = stack.back();
    stack.pop_back();
    if (!seen.insert(x).second) continue;
    if (term_manager->is_constant(x->get_symbol())) toplevel_propagator->add_known_variable(x);
    for (std::uint64_t i = 0, n = x->get_arity(); i < n; ++i) stack.push_back(x->get_child(i));
  }
}

void Environment::delete_model_store()
{
  delete model_store;
  model_store = nullptr;
}

void Environment::reset_model() { delete_model_store(); }

void Environment::make_model_store()
{
  delete_model_store();
  if (!config.model_generation && !config.bool_model_generation) return;
  TheoryManager* theories = config.model_generation ? theory_manager : nullptr;
  model_store = new ModelStore(term_manager, rewrite_stack, free_coder, dpll, theories, polarity_checker);
  model_store->set_termination_test(termination_test);
  model_store->set_logger(&logger);
  if (dpll_sink && dpll_sink->track_depths) model_store->set_use_depths(&dpll_sink->use_depths);
}

void Environment::ensure_model_computed()
{
  if (!model_store) throw error("model generation not enabled");
  if (model_store->is_computed()) return;
  for (const Term* f : assertion_stack)
    if (f) model_store->add_formula(f);
  for (const Term* f : assumed_literals) model_store->add_formula(f);
  model_store->compute();
}

ModelStore::ModelIterator Environment::model_begin()
{
  if (api_tracer) api_tracer->trace_get_model();
  ensure_model_computed();
  return model_store->begin();
}

ModelStore::ModelIterator Environment::model_end()
{
  ensure_model_computed();
  return model_store->end();
}

const Term* Environment::get_model_value(const Term* t)
{
  if (api_tracer) api_tracer->trace_get_model_value(t);
  ensure_model_computed();
  return model_store->get_value(t);
}

// ---------------------------------------------------------------------------
// Theory lemmas

Environment::theory_lemmas_iterator Environment::theory_lemmas_end() const
{
  return theory_lemmas_iterator(this, dpll->get_theory_clauses().size());
}

const Term* Environment::theory_lemmas_iterator::operator*()
{
  TermManager* m = d_env->term_manager;
  const dpll::Clause* c = d_env->dpll->get_theory_clauses()[d_pos];
  const Term* r = m->make_false();
  for (std::uint32_t i = 0, n = c->size(); i < n; ++i) {
    dpll::Lit l = (*c)[i];
    const Term* a = d_env->dpll->get_proxy_term(dpll::var(l));
    if (!a) continue;
    r = m->make_or(r, dpll::sign(l) ? m->make_not(a) : a);
  }
  d_value = r;
  return d_value;
}

// ---------------------------------------------------------------------------
// Assumptions

void Environment::restore_free_inputs(const Term* t)
{
  if (!free_coder) return;
  init_aux();
  // The term goes to the engine as it is, not through the coder: a
  // replaced term in it is no occurrence of its proxy but of its inputs.
  const Term* c = free_coder->restore_for(t, false);
  if (c == term_manager->make_true()) return;
  // The coder undoes the restoration at the pop of the newest point; the
  // clauses go with it.
  if (config.shallow_incrementality && !shallow_labels.empty()) c = term_manager->make_or(shallow_labels.back(), c);
  c = (*constraint_encoder)(c);
  polarity_checker->add_formula(c);
  if (c == term_manager->make_false()) {
    false_level = backtrack_level();
    return;
  }
  if (c != term_manager->make_true()) (*cnf_generator)(c);
}

int Environment::assumption_restore_substituted(const Term* atom)
{
  auto add = [this](const Term* e) {
    // The substitute may name inputs freed since (they were free in what
    // the substitution left): they are constrained again first.
    restore_free_inputs(e);
    if (config.shallow_incrementality && !shallow_labels.empty()) e = term_manager->make_or(shallow_labels.back(), e);
    {
      UnrecordedClauses unrecorded(classifier_sink);
      (*cnf_generator)((*constraint_encoder)(e));
    }
  };
  init_aux();
  const Term* T = term_manager->make_true();
  if (term_manager->is_constant(atom->get_symbol()) &&
      atom->get_symbol()->get_output_type() == term_manager->get_bool_type()) {
    const Term* s = toplevel_propagator->get_substitution(atom);
    if (!s) return -1;
    const Term* e = term_manager->make_iff(atom, s);
    if (e == T) return -1;
    add(e);
    return dpll->proxy_for_term(atom);
  }
  // Every distinct subterm once, each before its arguments.
  hsh::HashSet<const Term*> seen;
  std::vector<const Term*> stack{atom};
  while (!stack.empty()) {
    const Term* x = stack.back();
    stack.pop_back();
    if (!seen.insert(x).second) continue;
    if (const Term* s = toplevel_propagator->get_substitution(x)) {
      const Term* e = x->get_symbol()->get_output_type() == term_manager->get_bool_type()
                          ? term_manager->make_iff(x, s)
                          : term_manager->make_equal(x, s);
      if (e != T) add(e);
    }
    for (std::uint64_t i = x->get_arity(); i-- > 0;) stack.push_back(x->get_child(i));
  }
  int v = dpll->proxy_for_term(atom) == -1 ? assumption_defined(atom) : -1;
  if (v != -1) return v;
  dpll->make_proxy(atom, &v);
  note_engine_atom(atom);
  return v;
}

int Environment::assumption_defined(const Term* atom)
{
  init_aux();
  std::vector<const Term*> axioms;
  const Term* e = constraint_encoder->encode(atom, &axioms);
  if (e == atom && axioms.empty()) return -1;
  std::string name = ".assumed" + std::to_string(label_counter++);
  const Term* label = term_manager->make_constant(term_manager->make_symbol(name, term_manager->get_bool_type()));
  const Term* c = term_manager->make_iff(label, e);
  for (const Term* x : axioms) c = term_manager->make_and(c, x);
  // Definitions of a fresh label and of the atom's own terms hold at every
  // level: no shallow label guards them (the encoder does not give a
  // term's axioms twice).
  polarity_checker->add_formula(c);
  int v = -1;
  dpll->make_proxy(label, &v);
  {
    UnrecordedClauses unrecorded(classifier_sink);
    (*cnf_generator)(c);
  }
  // Its constants are in the engine now: a later substitution of one keeps
  // its equality, or the model would leave the definition's copy apart.
  note_engine_atom(c);
  assumption_labels.push_back({v, atom});
  return v;
}

int Environment::check_with_assumptions(const std::vector<TheoryLit>& assumptions)
{
  TypecheckOff typecheck_off(term_manager);
  if (api_tracer) api_tracer->trace_check_with_assumptions(assumptions);
  if (!config.debug.solver_enabled) return -1;
  try {
    if (interrupted) reset_after_interrupted();
    do_assert_stack();
    // The definitions an assumption needs (its term ites, the equivalences
    // of substituted terms) go to the group a formula asserted now would
    // join: with no formula converted yet the classifier had no group.
    if (classifier && itp_current_group >= 0) classifier->current_group = itp_current_group;
    if (core_store) core_store->invalidate();
    std::vector<dpll::Lit> lits;
    lits.reserve(assumptions.size() + shallow_labels.size());
    assumption_labels.clear();
    assumed_literals.clear();
    for (const TheoryLit& a : assumptions) {
      const Term* t = a.atom();
      if (!term_manager->is_atom(t)) throw error("assumptions can only be literals");
      // The assumed sign is an occurrence of the atom: a value the formulas
      // alone would let the model drop (a false atom they use positively
      // only) is the one assumed.
      if (polarity_checker) polarity_checker->add_literal(t, a.is_negated());
      // An input freed by an earlier formula is constrained again here, as
      // a later assertion of the atom would constrain it.
      restore_free_inputs(t);
      int v = -1;
      // In shallow mode the equivalences restored for substituted terms
      // hold under the newest label only, while engine variables outlive
      // labels: they are restored again at every check.
      if (toplevel_propagator && config.shallow_incrementality) v = assumption_restore_substituted(t);
      if (v == -1) v = dpll->proxy_for_term(t);
      if (v == -1 && toplevel_propagator) v = assumption_restore_substituted(t);
      // An atom no formula brought in whose operators need definitions
      // reaches the engine through a label, as a formula would; the engine
      // would otherwise take its term ites and floors as free terms.
      if (v == -1) v = assumption_defined(t);
      if (v == -1) {
        dpll->make_proxy(t, &v);
        note_engine_atom(t);
      }
      // Every assumed literal holds in the model: the model guard checks it
      // with the formulas, or a value that only an assumption constrains
      // (an array's read) goes out unchecked.
      assumed_literals.push_back(a.is_negated() ? term_manager->make_not(t) : t);
      lits.push_back(dpll::make_lit(v, a.is_negated()));
      dpll->set_frozen(v, true);
      // The model store reads the engine's values of problem variables
      // only: an atom that no formula mentions would lose its assumed value.
      dpll->set_problem_var(v, true);
      // An assumed atom that only popped formulas used counts again, or
      // the model would leave its assumed value out.
      if (dpll_sink) dpll_sink->note_use(v);
    }
    // Formulas asserted after a shallow push hold only under their labels:
    // those are assumed too, after the caller's literals.
    if (config.shallow_incrementality)
      for (const Term* label : shallow_labels) lits.push_back(dpll::make_lit(dpll->proxy_for_term(label), true));
    delete_model_store();
    last_result = -1;
    release_itp_proof();
    unsat_assumptions.clear();
    if (false_level >= 0) {
      last_result = 0;
      return 0;
    }
    log_line(1, "searching...");
    if (dpll->solve(lits)) {
      last_result = 1;
      make_model_store();
      return 1;
    }
    // Only the caller's assumptions are reported: the engine's list may
    // also name labels and backtrack-point selectors.
    hsh::HashSet<int> caller_vars;
    for (std::size_t i = 0; i < assumptions.size(); ++i) caller_vars.insert(dpll::var(lits[i]));
    for (dpll::Lit l : dpll->get_final_conflict())
      if (caller_vars.find(dpll::var(l)) != caller_vars.end()) unsat_assumptions.push_back(l);
    last_result = 0;
    return 0;
  } catch (...) {
    // Stopped, or an error of a part: the parts may hold half a formula,
    // so the next check starts from the stack again.
    interrupted = true;
    last_result = -1;
    delete_model_store();
    throw;
  }
}

Environment::unsat_assumptions_iterator Environment::unsat_assumptions_begin()
{
  if (api_tracer) api_tracer->trace_get_unsat_assumptions();
  return unsat_assumptions_iterator(this, 0);
}

Environment::unsat_assumptions_iterator Environment::unsat_assumptions_end() const
{
  return unsat_assumptions_iterator(this, unsat_assumptions.size());
}

const TheoryLit& Environment::unsat_assumptions_iterator::operator*()
{
  dpll::Lit l = d_env->unsat_assumptions[d_pos];
  // The engine lists negations: positive here is a negated assumption.
  const Term* atom = d_env->dpll->get_proxy_term(dpll::var(l));
  for (const auto& [v, t] : d_env->assumption_labels)
    if (v == dpll::var(l)) atom = t;
  d_value = TheoryLit(atom, !dpll::sign(l));
  return d_value;
}

void Environment::add_preferred_for_branching(const Term* t)
{
  if (!term_manager->is_constant(t->get_symbol()) ||
      t->get_symbol()->get_output_type() != term_manager->get_bool_type())
    throw error("only Boolean constants can be set as preferred for branching");
  restore_free_inputs(t);
  int v = dpll->proxy_for_term(t);
  if (v != -1) {
    dpll->add_preferred_for_branching(v);
    return;
  }
  if (toplevel_propagator) {
    if (const Term* s = toplevel_propagator->get_substitution(t)) {
      const Term* e = term_manager->make_iff(t, s);
      if (e != term_manager->make_true()) {
        init_aux();
        std::vector<const Term*> side;
        const Term* c = constraint_encoder->encode(e, &side);
        for (const Term* x : side) c = term_manager->make_and(c, x);
        if (config.shallow_incrementality && !shallow_labels.empty())
          c = term_manager->make_or(shallow_labels.back(), c);
        {
          UnrecordedClauses unrecorded(classifier_sink);
          (*cnf_generator)(c);
        }
        v = dpll->proxy_for_term(t);
        if (v != -1) {
          dpll->add_preferred_for_branching(v);
          return;
        }
      }
    }
  }
  dpll->make_proxy(t, &v);
  if (toplevel_propagator) toplevel_propagator->set_protected(t);
  dpll->add_preferred_for_branching(v);
}

void Environment::clear_preferred_for_branching() { dpll->clear_preferred_for_branching(); }

// ---------------------------------------------------------------------------
// All-SAT and diversification

int Environment::allsat(const AllSatModelFoundHook& hook, const std::vector<const Term*>& important)
{
  TypecheckOff typecheck_off(term_manager);
  if (api_tracer) api_tracer->trace_check_allsat(important);
  if (!config.debug.solver_enabled) return -1;
  if (config.proof_generation) throw error("allsat is not compatible with proof generation");
  if (interrupted) reset_after_interrupted();
  assumption_labels.clear();
  assumed_literals.clear();
  // A stopping hook or an error leaves the engine inside its search: the
  // next check starts from the stack again.
  try {
    do_assert_stack();
    delete_model_store();
    init_aux();
    const Term* T = term_manager->make_true();
    const Term* side = T;
    std::vector<int> vars;
    for (const Term* t : important) {
      if (!term_manager->is_constant(t->get_symbol()) ||
          t->get_symbol()->get_output_type() != term_manager->get_bool_type())
        throw error("allsat important symbols might only be Boolean constants");
      restore_free_inputs(t);
      int v = dpll->proxy_for_term(t);
      if (v == -1 && toplevel_propagator) {
        if (const Term* s = toplevel_propagator->get_substitution(t)) {
          const Term* e = term_manager->make_iff(t, s);
          if (e != T) {
            std::vector<const Term*> sides;
            const Term* c = constraint_encoder->encode(e, &sides);
            {
              UnrecordedClauses unrecorded(classifier_sink);
              (*cnf_generator)(c);
            }
            v = dpll->proxy_for_term(t);
            for (const Term* x : sides) side = term_manager->make_and(side, x);
          }
        }
      }
      if (v == -1) {
        logger("ENV") << loglevel(1) << "ENV - WARNING: unknown allsat important symbol: " << outshallowterm{term_manager, t}
                      << ", assuming it is unconstrained" << endlog;
        dpll->make_proxy(t, &v);
        note_engine_atom(t);
      }
      vars.push_back(v);
    }
    if (side != T) {
      UnrecordedClauses unrecorded(classifier_sink);
      (*cnf_generator)(side);
    }
    if (important.empty()) {
      for (int i = 0, n = dpll->num_vars(); i < n; ++i) {
        const Term* a = dpll->get_proxy_term(i);
        if (a && term_manager->is_atom(a)) vars.push_back(i);
      }
    }
    last_result = -1;
    release_itp_proof();
    if (false_level >= 0) {
      last_result = 0;
      return 0;
    }
    unsat_assumptions.clear();
    int n = config.shallow_incrementality && !shallow_labels.empty() ? shallow_allsat(hook, vars)
                                                                     : dpll->allsat(&hook, vars);
    if (n == -2) {
      last_result = 1;
    } else {
      // Every assignment is blocked now.
      last_result = 0;
      false_level = backtrack_level();
    }
    return n;
  } catch (...) {
    interrupted = true;
    last_result = -1;
    delete_model_store();
    throw;
  }
}

// The engine's enumeration knows no assumptions, and formulas asserted
// after a shallow push hold only while their labels are assumed false:
// with labels open the models are enumerated here, each blocked by a
// clause under the newest label, so that a pop takes the blocks away.
int Environment::shallow_allsat(const AllSatModelFoundHook& hook, const std::vector<int>& vars)
{
  std::vector<dpll::Lit> labels;
  for (const Term* label : shallow_labels) labels.push_back(dpll::make_lit(dpll->proxy_for_term(label), true));
  const Term* guard = shallow_labels.back();
  int count = 0;
  std::vector<TheoryLit> model, extra;
  while (dpll->solve(labels)) {
    model.clear();
    const Term* block = guard;
    for (int v : vars) {
      const Term* a = dpll->get_proxy_term(v);
      bool value = dpll->get_model_value(v) == l_True;
      model.emplace_back(a, !value);
      block = term_manager->make_or(block, value ? term_manager->make_not(a) : a);
    }
    ++count;
    if (!hook(model)) throw DpllSolver::interrupted("AllSat hook returned false, aborting");
    {
      UnrecordedClauses unrecorded(classifier_sink);
      (*cnf_generator)(block);
    }
    while (hook.has_new_clauses()) {
      extra.clear();
      hook.get_new_clause(extra);
      const Term* c = guard;
      for (TheoryLit l : extra) c = term_manager->make_or(c, l.is_negated() ? term_manager->make_not(l.atom()) : l.atom());
      {
        UnrecordedClauses unrecorded(classifier_sink);
        (*cnf_generator)((*constraint_encoder)(c));
      }
    }
  }
  return count;
}

int Environment::diversify(const ModelFoundHook& hook, const std::vector<const Term*>& diversifiers)
{
  TypecheckOff typecheck_off(term_manager);
  if (config.proof_generation) throw error("diversification is not compatible with proof generation");
  if (!config.model_generation) throw error("model generation must be enabled for diversification");
  if (interrupted) reset_after_interrupted();
  try {
    int count = 0;
    unsat_assumptions.clear();
    for (;;) {
      do_assert_stack();
      delete_model_store();
      if (false_level >= 0) {
        last_result = 0;
        break;
      }
      bool sat;
      if (config.shallow_incrementality) {
        // As a plain check: formulas after a shallow push hold under labels.
        std::vector<dpll::Lit> lits;
        for (const Term* label : shallow_labels) lits.push_back(dpll::make_lit(dpll->proxy_for_term(label), true));
        sat = dpll->solve(lits);
      } else {
        sat = dpll->solve();
      }
      if (!sat) {
        false_level = backtrack_level();
        last_result = 0;
        break;
      }
      model_store = new ModelStore(term_manager, rewrite_stack, free_coder, dpll, theory_manager, polarity_checker);
      model_store->set_termination_test(termination_test);
      model_store->set_logger(&logger);
      if (dpll_sink && dpll_sink->track_depths) model_store->set_use_depths(&dpll_sink->use_depths);
      ensure_model_computed();
      ++count;
      if (!hook(model_store->begin(), model_store->end())) break;
      const Term* clause = term_manager->make_false();
      for (const Term* d : diversifiers) {
        const Term* val = model_store->get_value(d);
        if (d->get_symbol()->get_output_type() == term_manager->get_bool_type()) {
          clause = term_manager->make_or(clause, val == term_manager->make_true() ? term_manager->make_not(d) : d);
        } else if (term_manager->is_number(val->get_symbol(), nullptr)) {
          clause = term_manager->make_or(clause, term_manager->make_not(term_manager->make_equal(val, d)));
        } else {
          throw Exception("bad model value for diversifier: ") << val->to_shallow_str();
        }
      }
      assert_formula(clause);
      last_result = 1;
    }
    return count;
  } catch (...) {
    interrupted = true;
    last_result = -1;
    delete_model_store();
    throw;
  }
}

}  // namespace zolv

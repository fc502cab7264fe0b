// The assertion stack, checks, the caller's termination test and the
// read-outs of an environment through the exported interface.
#include <sstream>

#include "zolv/dpll/clause.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/utils/allsathook.h"

#include "zolv/api/zolvane.h"
#include "zolv/api/zolvane_internal.h"

using namespace zolv;
using namespace zolv::api;

namespace {

int map_status(int status) { return status == 1 ? 1 : status == 0 ? 0 : -1; }

// An atom or the negation of one (true and false count as atoms here).
bool is_literal(TermManager* m, const Term* t)
{
  if (t->symbol->get_output_type() != m->get_bool_type()) return false;
  if (m->get_tag(t->symbol) == SymbolTag::NOT) t = t->get_child(0);
  return m->is_atom(t) || t == m->make_true() || t == m->make_false();
}

// Hands each model of the enumeration to the caller as terms.
class CAllSatModelFoundHook : public AllSatModelFoundHook {
 public:
  CAllSatModelFoundHook(zolv_env env, zolv_all_sat_model_callback func, void* user_data)
      : env(env), func(func), user_data(user_data)
  {
  }
  ~CAllSatModelFoundHook() override = default;
  bool operator()(const std::vector<TheoryLit>& model) const override
  {
    TermManager* m = mgr_of(env);
    buffer.clear();
    for (const TheoryLit& l : model) buffer.push_back(mk_term(l.is_negated() ? m->make_not(l.atom()) : l.atom()));
    return func(buffer.data(), static_cast<int>(buffer.size()), user_data) != 0;
  }

 private:
  zolv_env env;
  zolv_all_sat_model_callback func;
  void* user_data;
  mutable std::vector<zolv_term> buffer;
};

}  // namespace

namespace zolv::api {

void apply_preferred(zolv_env_record* r)
{
  DpllSolver* dpll = r->env->get_dpll_solver();
  dpll->clear_preferred_for_branching();
  for (const Term* t : r->preferred) {
    int v = dpll->proxy_for_term(t);
    if (v < 0) dpll->make_proxy(t, &v);
    dpll->add_preferred_for_branching(v);
  }
}

int solve_now(zolv_env_record* r)
{
  changed(r);
  apply_preferred(r);
  int status = map_status(r->env->check());
  const Configuration& cfg = r->env->get_config();
  if (status == 1 && (cfg.model_generation || cfg.bool_model_generation)) r->model->sat_stamp = r->model->stamp;
  return status;
}

}  // namespace zolv::api

extern "C" {

int zolv_assert_formula(zolv_env e, zolv_term formula)
{
  return guarded(e, -1, [=] {
    changed(rec(e));
    env_of(e)->assert_formula(need(formula));
    return 0;
  });
}

int zolv_push_backtrack_point(zolv_env e)
{
  return guarded(e, -1, [=] {
    changed(rec(e));
    env_of(e)->push_backtrack_point();
    return 0;
  });
}

int zolv_pop_backtrack_point(zolv_env e)
{
  return guarded(e, -1, [=] {
    changed(rec(e));
    // The environment would drop the queued formulas before it finds no
    // point to pop.
    if (env_of(e)->num_backtrack_points() == 0) throw Exception("no backtrack points to pop");
    env_of(e)->pop_backtrack_point();
    return 0;
  });
}

size_t zolv_num_backtrack_points(zolv_env e) { return rec(e) ? env_of(e)->num_backtrack_points() : 0; }

zolv_result zolv_solve(zolv_env e)
{
  return guarded(e, -1, [=] { return solve_now(rec(e)); });
}

// The environment has no check under assumptions yet: the assumptions are
// asserted at a backtrack point of their own, which is popped after the
// check, so they leave no trace on the stack.
zolv_result zolv_solve_with_assumptions(zolv_env e, zolv_term* assumptions, size_t n)
{
  return guarded(e, -1, [=] {
    changed(rec(e));
    Environment* env = env_of(e);
    TermManager* m = env->get_term_manager();
    if (n && !assumptions) throw Exception("null array of assumptions");
    std::vector<const Term*> lits;
    lits.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      const Term* t = need(assumptions[i]);
      if (!is_literal(m, t)) throw Exception("assumptions can only be literals");
      lits.push_back(t);
    }
    env->push_backtrack_point();
    struct Pop {
      Environment* env;
      ~Pop()
      {
        try {
          env->pop_backtrack_point();
        } catch (...) {
          // After an interruption the point is dropped from the queue; a
          // pop cannot fail otherwise.
        }
      }
    } pop{env};
    for (const Term* t : lits) env->assert_formula(t);
    apply_preferred(rec(e));
    return map_status(env->check());
  });
}

int zolv_set_termination_test(zolv_env e, zolv_termination_test func, void* user_data)
{
  zolv_env_record* r = rec(e);
  if (!r) return -1;
  return quiet(-1, [=] {
    r->termination.func = func;
    r->termination.user_data = user_data;
    r->env->set_termination_test(&r->termination);
    return 0;
  });
}

// The environment has no enumeration of its own yet: the stack is handed to
// the engine by a check, and the engine enumerates. An important atom the
// engine does not know gets a variable of its own, unconstrained.
int zolv_all_sat(zolv_env e, zolv_term* important, size_t n, zolv_all_sat_model_callback func, void* user_data)
{
  return guarded(e, -1, [=] {
    changed(rec(e));
    Environment* env = env_of(e);
    TermManager* m = env->get_term_manager();
    const Configuration& cfg = env->get_config();
    if (!func) throw Exception("null all-SAT callback");
    if (n && !important) throw Exception("null array of important atoms");
    if (cfg.proof_generation) throw Exception("allsat is not compatible with proof generation");
    std::vector<const Term*> atoms;
    atoms.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      const Term* t = need(important[i]);
      if (!m->is_constant(t->symbol) || t->symbol->get_output_type() != m->get_bool_type())
        throw Exception("allsat important symbols might only be Boolean constants");
      atoms.push_back(t);
    }
    if (!cfg.debug.solver_enabled) return -1;
    // The engine's own search would not assume the labels of shallow
    // backtrack points, and so would not enforce what follows them.
    if (cfg.shallow_incrementality) throw Exception("allsat is not available with shallow_incrementality");
    apply_preferred(rec(e));
    // The environment's all-SAT: it restores the constants that top-level
    // propagation substituted away before enumerating over them.
    CAllSatModelFoundHook hook(e, func, user_data);
    return env->allsat(hook, atoms);
  });
}

int zolv_add_preferred_for_branching(zolv_env e, zolv_term atom)
{
  return guarded(e, -1, [=] {
    TermManager* m = mgr_of(e);
    const Term* t = need(atom);
    if (!m->is_constant(t->symbol) || t->symbol->get_output_type() != m->get_bool_type())
      throw Exception("only Boolean constants can be set as preferred for branching");
    rec(e)->preferred.push_back(t);
    return 0;
  });
}

int zolv_clear_preferred_for_branching(zolv_env e)
{
  return guarded(e, -1, [=] {
    rec(e)->preferred.clear();
    apply_preferred(rec(e));
    return 0;
  });
}

char* zolv_get_search_stats(zolv_env e)
{
  return guarded(e, static_cast<char*>(nullptr), [=] {
    std::ostringstream out;
    env_of(e)->print_stats(out, "");
    return copy_text(out.str());
  });
}

zolv_term* zolv_get_asserted_formulas(zolv_env e, size_t* out_num)
{
  return guarded(e, static_cast<zolv_term*>(nullptr), [=] {
    if (!out_num) throw Exception("null count argument");
    std::vector<const Term*> formulas;
    env_of(e)->get_asserted_formulas(formulas);
    zolv_term* out = zolv_malloc<zolv_term>(formulas.size());
    for (std::size_t i = 0; i < formulas.size(); ++i) out[i] = mk_term(formulas[i]);
    *out_num = formulas.size();
    return out;
  });
}

zolv_term* zolv_get_theory_lemmas(zolv_env e, size_t* out_num)
{
  return guarded(e, static_cast<zolv_term*>(nullptr), [=] {
    if (!out_num) throw Exception("null count argument");
    DpllSolver* dpll = env_of(e)->get_dpll_solver();
    TermManager* m = mgr_of(e);
    const std::vector<dpll::Clause*>& clauses = dpll->get_theory_clauses();
    *out_num = clauses.size();
    zolv_term* out = zolv_malloc<zolv_term>(clauses.size());
    for (std::size_t i = 0; i < clauses.size(); ++i) {
      const Term* lemma = m->make_false();
      const dpll::Clause& c = *clauses[i];
      for (std::uint32_t j = 0; j < c.size(); ++j) {
        const Term* atom = dpll->get_proxy_term(dpll::var(c[j]));
        if (atom) lemma = m->make_or(lemma, dpll::sign(c[j]) ? m->make_not(atom) : atom);
      }
      out[i] = mk_term(lemma);
    }
    return out;
  });
}

}  // extern "C"

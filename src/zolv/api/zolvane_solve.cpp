// The assertion stack, checks, the caller's termination test and the
// read-outs of an environment through the exported interface.
#include <sstream>

#include "zolv/utils/allsathook.h"

#include "zolv/api/zolvane.h"
#include "zolv/api/zolvane_internal.h"

using namespace zolv;
using namespace zolv::api;

namespace {

// Every status other than 1 and 0 becomes -1, the same value that guarded() gives for an error.
int map_status(int status) { return status == 1 ? 1 : status == 0 ? 0 : -1; }

// Hands each model of the enumeration to the caller as terms.
class CAllSatModelFoundHook : public AllSatModelFoundHook {
 public:
  // Only borrows user_data, which must stay valid until the enumeration returns.
  CAllSatModelFoundHook(zolv_env env, zolv_all_sat_model_callback func, void* user_data)
      : env(env), func(func), user_data(user_data)
  {
  }
  ~CAllSatModelFoundHook() override = default;
  bool operator()(const std::vector<TheoryLit>& model) const override
  {
    // Negated literals are rebuilt as terms, since the C interface has no sign bit: the literal of
    // a with its sign set arrives as (not a).
    TermManager* m = mgr_of(env);
    // The buffer is reused from model to model, so the array handed to the callback holds good
    // only during that call. It is mutable because the hook's operator is const.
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

// Either setting is enough. With neither, a satisfiable check leaves sat_stamp behind and reads of
// the model are refused.
bool model_wanted(const Environment* env)
{
  const Configuration& cfg = env->get_config();
  return cfg.model_generation || cfg.bool_model_generation;
}

}  // namespace

namespace zolv::api {

// The environment's engine is rebuilt by resets, garbage collection and the
// recovery from an interruption, and its preferred atoms with it: they are
// handed over again before every check.
void apply_preferred(zolv_env_record* r)
{
  Environment* env = r->env;
  // An interrupted environment is reset first, so that the atoms go to the engine the coming check
  // will use.
  if (env->is_interrupted()) env->reset_after_interrupted();
  // Cleared before adding, so that repeated checks do not pile up the same atoms.
  env->clear_preferred_for_branching();
  for (const Term* t : r->preferred) env->add_preferred_for_branching(t);
}

int solve_now(zolv_env_record* r)
{
  // Must come first: a check started from a callback is refused before changed() could wipe the
  // model of the running one, and BusyScope below would make this test fail.
  need_idle(r);
  changed(r);
  BusyScope busy(r);
  apply_preferred(r);
  int status = map_status(r->env->check());
  // Marks the model as belonging to the current stamp. If changed() moved the stamp from 1 to 2,
  // sat_stamp becomes 2; a later assertion moves the stamp to 3 and the model can no longer be
  // read.
  if (status == 1 && model_wanted(r->env)) r->model->sat_stamp = r->model->stamp;
  return status;
}

}  // namespace zolv::api

extern "C" {

// The model is dropped before the formula is checked, so even a call refused for a null formula
// ends its readability.
int zolv_assert_formula(zolv_env e, zolv_term formula)
{
  return guarded(e, -1, [=] {
    need_idle(rec(e));
    changed(rec(e));
    env_of(e)->assert_formula(need(formula));
    return 0;
  });
}

int zolv_push_backtrack_point(zolv_env e)
{
  return guarded(e, -1, [=] {
    need_idle(rec(e));
    changed(rec(e));
    env_of(e)->push_backtrack_point();
    return 0;
  });
}

int zolv_pop_backtrack_point(zolv_env e)
{
  return guarded(e, -1, [=] {
    need_idle(rec(e));
    changed(rec(e));
    // The environment would drop the queued formulas before it finds no
    // point to pop: refused here, traced all the same (a replay meets the
    // same refusal).
    if (env_of(e)->num_backtrack_points() == 0) {
      // The tracer is optional, hence the null test.
      if (ApiTracer* t = env_of(e)->get_api_tracer()) t->trace_pop_backtrack_point();
      throw Exception("no backtrack points to pop");
    }
    env_of(e)->pop_backtrack_point();
    return 0;
  });
}

// Works without guarded(): a null environment gives 0, the same as an empty stack.
size_t zolv_num_backtrack_points(zolv_env e) { return rec(e) ? env_of(e)->num_backtrack_points() : 0; }

zolv_result zolv_solve(zolv_env e)
{
  return guarded(e, -1, [=] { return solve_now(rec(e)); });
}

// A negation is handed over as its argument with the sign bit set.
zolv_result zolv_solve_with_assumptions(zolv_env e, zolv_term* assumptions, size_t n)
{
  return guarded(e, -1, [=] {
    zolv_env_record* r = rec(e);
    need_idle(r);
    changed(r);
    Environment* env = r->env;
    TermManager* m = env->get_term_manager();
    if (n && !assumptions) throw Exception("null array of assumptions");
    std::vector<TheoryLit> lits;
    lits.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      const Term* t = need(assumptions[i]);
      // The assumption (not a) becomes the atom a with its sign set, and a plain a keeps it clear.
      // Only one negation is taken off.
      bool negated = m->get_tag(t->symbol) == SymbolTag::NOT;
      if (negated) t = t->get_child(0);
      // Refused here, before the environment starts on its stack.
      if (!m->is_atom(t)) throw Exception("assumptions can only be literals");
      lits.emplace_back(t, negated);
    }
    // Entered only once all assumptions are accepted, as this is where the caller's termination
    // test may begin to run.
    BusyScope busy(r);
    apply_preferred(r);
    int status = map_status(env->check_with_assumptions(lits));
    if (status == 1 && model_wanted(env)) r->model->sat_stamp = r->model->stamp;
    return status;
  });
}

// Does not ask for an idle environment and leaves no error text. The environment receives the
// address of the record's own test object, so a later call just replaces the function and data in
// it.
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

// sat_stamp is never set here, so no model is readable afterwards, nor from inside the callback:
// the record is busy without being marked as reading.
int zolv_all_sat(zolv_env e, zolv_term* important, size_t n, zolv_all_sat_model_callback func, void* user_data)
{
  return guarded(e, -1, [=] {
    zolv_env_record* r = rec(e);
    need_idle(r);
    changed(r);
    if (!func) throw Exception("null all-SAT callback");
    if (n && !important) throw Exception("null array of important atoms");
    std::vector<const Term*> atoms;
    atoms.reserve(n);
    for (size_t i = 0; i < n; ++i) atoms.push_back(need(important[i]));
    CAllSatModelFoundHook hook(e, func, user_data);
    BusyScope busy(r);
    apply_preferred(r);
    return r->env->allsat(hook, atoms);
  });
}

// Only records the atom; the engine gets it from apply_preferred() at the next check. The stamp
// does not move, so a model already found stays readable. An atom added twice is kept twice.
int zolv_add_preferred_for_branching(zolv_env e, zolv_term atom)
{
  return guarded(e, -1, [=] {
    zolv_env_record* r = rec(e);
    need_idle(r);
    TermManager* m = mgr_of(e);
    const Term* t = need(atom);
    // Both parts are needed: the first rules out compound formulas, the second constants of other
    // types.
    if (!m->is_constant(t->symbol) || t->symbol->get_output_type() != m->get_bool_type())
      throw Exception("only Boolean constants can be set as preferred for branching");
    r->preferred.push_back(t);
    return 0;
  });
}

// Empties both the record's list and the engine's; with the list left filled, the next check would
// hand the atoms over again.
int zolv_clear_preferred_for_branching(zolv_env e)
{
  return guarded(e, -1, [=] {
    zolv_env_record* r = rec(e);
    need_idle(r);
    r->preferred.clear();
    r->env->clear_preferred_for_branching();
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
    // Allocated before the count is written, so a failed allocation leaves the caller's count
    // untouched.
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
    Environment* env = env_of(e);
    // Copied into a vector first, which gives the size for a single allocation.
    std::vector<const Term*> lemmas(env->theory_lemmas_begin(), env->theory_lemmas_end());
    *out_num = lemmas.size();
    zolv_term* out = zolv_malloc<zolv_term>(lemmas.size());
    for (std::size_t i = 0; i < lemmas.size(); ++i) out[i] = mk_term(lemmas[i]);
    return out;
  });
}

}  // extern "C"

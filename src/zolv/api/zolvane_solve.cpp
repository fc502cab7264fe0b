// The assertion stack, checks, the caller's termination test and the
// read-outs of an environment through the exported interface.
#include <sstream>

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

}  // namespace

extern "C" {

int zolv_assert_formula(zolv_env e, zolv_term formula)
{
  return guarded(e, -1, [=] {
    env_of(e)->assert_formula(need(formula));
    return 0;
  });
}

int zolv_push_backtrack_point(zolv_env e)
{
  return guarded(e, -1, [=] {
    env_of(e)->push_backtrack_point();
    return 0;
  });
}

int zolv_pop_backtrack_point(zolv_env e)
{
  return guarded(e, -1, [=] {
    if (env_of(e)->num_backtrack_points() == 0) throw Exception("no backtrack points to pop");
    env_of(e)->pop_backtrack_point();
    return 0;
  });
}

size_t zolv_num_backtrack_points(zolv_env e) { return rec(e) ? env_of(e)->num_backtrack_points() : 0; }

zolv_result zolv_solve(zolv_env e)
{
  return guarded(e, -1, [=] { return map_status(env_of(e)->check()); });
}

// The environment has no check under assumptions yet: the assumptions are
// asserted at a backtrack point of their own, which is popped after the
// check, so they leave no trace on the stack.
zolv_result zolv_solve_with_assumptions(zolv_env e, zolv_term* assumptions, size_t n)
{
  return guarded(e, -1, [=] {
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

}  // extern "C"

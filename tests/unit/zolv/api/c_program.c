/* A first program against the solver's C interface, compiled as C99: a
 * configuration with model generation, an environment, Boolean constants, a
 * formula of and/or/not/iff, the assertion stack and the checks; every
 * array and text handed out is released with zolv_free. Exits nonzero at
 * the first unexpected answer. */
#include <stdio.h>
#include <string.h>

#include "zolv/api/zolvane.h"

static int failures = 0;

#define EXPECT(cond)                                                  \
  do {                                                                \
    if (!(cond)) {                                                    \
      fprintf(stderr, "%s:%d: expected %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                     \
    }                                                                 \
  } while (0)

int main(void)
{
  zolv_config cfg;
  zolv_env env;
  zolv_type bool_type;
  zolv_decl da, db, dc;
  zolv_term a, b, c, f, g;
  zolv_term *formulas;
  zolv_term assumption;
  zolv_model_iterator it;
  zolv_term mt, mv;
  int pairs, fvalue;
  size_t n = 99;
  char *text;

  cfg = zolv_create_config();
  EXPECT(!ZOLV_ERROR_CONFIG(cfg));
  EXPECT(zolv_set_option(cfg, "model_generation", "true") == 0);
  env = zolv_create_env(cfg);
  EXPECT(!ZOLV_ERROR_ENV(env));
  EXPECT(strcmp(zolv_last_error_message(env), "") == 0);

  bool_type = zolv_get_bool_type(env);
  da = zolv_declare_function(env, "a", bool_type);
  db = zolv_declare_function(env, "b", bool_type);
  dc = zolv_declare_function(env, "c", bool_type);
  EXPECT(!ZOLV_ERROR_DECL(da) && !ZOLV_ERROR_DECL(db) && !ZOLV_ERROR_DECL(dc));
  a = zolv_make_constant(env, da);
  b = zolv_make_constant(env, db);
  c = zolv_make_constant(env, dc);

  /* (a or b) and (a iff not c) */
  f = zolv_make_and(env, zolv_make_or(env, a, b), zolv_make_iff(env, a, zolv_make_not(env, c)));
  EXPECT(!ZOLV_ERROR_TERM(f));
  EXPECT(zolv_term_is_and(env, f));
  EXPECT(zolv_assert_formula(env, f) == 0);
  EXPECT(zolv_solve(env) == ZOLV_SAT);

  /* Every pair of the model, and the formula true under those values. */
  it = zolv_create_model_iterator(env);
  EXPECT(!ZOLV_ERROR_MODEL_ITERATOR(it));
  pairs = 0;
  {
    int va = -1, vb = -1, vc = -1;
    while (zolv_model_iterator_has_next(it)) {
      EXPECT(zolv_model_iterator_next(it, &mt, &mv) == 0);
      EXPECT(zolv_term_is_true(env, mv) || zolv_term_is_false(env, mv));
      if (mt.repr == a.repr) va = zolv_term_is_true(env, mv);
      if (mt.repr == b.repr) vb = zolv_term_is_true(env, mv);
      if (mt.repr == c.repr) vc = zolv_term_is_true(env, mv);
      ++pairs;
    }
    EXPECT(pairs == 3 && va >= 0 && vb >= 0 && vc >= 0);
    fvalue = (va || vb) && (va == !vc);
    EXPECT(fvalue);
    EXPECT(zolv_term_is_true(env, zolv_get_model_value(env, f)));
  }
  EXPECT(zolv_model_iterator_next(it, &mt, &mv) == -1);
  zolv_destroy_model_iterator(it);

  /* c forces not a, so b; then not b is contradictory. */
  EXPECT(zolv_push_backtrack_point(env) == 0);
  EXPECT(zolv_assert_formula(env, c) == 0);
  EXPECT(zolv_num_backtrack_points(env) == 1);
  EXPECT(zolv_solve(env) == ZOLV_SAT);
  assumption = zolv_make_not(env, b);
  EXPECT(zolv_solve_with_assumptions(env, &assumption, 1) == ZOLV_UNSAT);
  EXPECT(zolv_solve(env) == ZOLV_SAT);
  g = zolv_make_not(env, b);
  EXPECT(zolv_assert_formula(env, g) == 0);
  EXPECT(zolv_solve(env) == ZOLV_UNSAT);

  formulas = zolv_get_asserted_formulas(env, &n);
  EXPECT(formulas != NULL && n == 3);
  if (formulas && n == 3) EXPECT(formulas[0].repr == f.repr && formulas[1].repr == c.repr);
  zolv_free(formulas);

  EXPECT(zolv_pop_backtrack_point(env) == 0);
  EXPECT(zolv_num_backtrack_points(env) == 0);
  EXPECT(zolv_solve(env) == ZOLV_SAT);
  EXPECT(zolv_pop_backtrack_point(env) == -1);
  EXPECT(strlen(zolv_last_error_message(env)) > 0);

  text = zolv_get_search_stats(env);
  EXPECT(text != NULL && strncmp(text, "DPLL\nchecks: ", 13) == 0);
  zolv_free(text);
  text = zolv_term_repr(f);
  EXPECT(text != NULL);
  zolv_free(text);
  text = zolv_decl_repr(da);
  EXPECT(text != NULL && strncmp(text, "a:", 2) == 0);
  zolv_free(text);
  text = zolv_get_version();
  EXPECT(text != NULL && strncmp(text, "Zolvane5 version ", 17) == 0);
  zolv_free(text);

  EXPECT(zolv_reset_env(env) == 0);
  formulas = zolv_get_asserted_formulas(env, &n);
  EXPECT(formulas != NULL && n == 0);
  zolv_free(formulas);

  zolv_destroy_env(env);
  zolv_destroy_config(cfg);
  if (failures) fprintf(stderr, "%d failures\n", failures);
  return failures ? 1 : 0;
}

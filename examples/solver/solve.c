/* Reads an SMT-LIB 2 script, decides its assertions with zolv and prints
 * the answer and, for a satisfiable script, the value of each constant.
 *   solve FILE.smt2 */
#include <stdio.h>

#include <zolvane.h>

/* Takes one script through a single configuration and environment: the file is parsed into one
   term, asserted and solved, and a model is walked while the environment still exists. The exit
   status is 2 for a usage or open failure, 1 for a script that gives an error term, and 0 for each
   of the three answers, unknown included. */
int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE.smt2\n", argv[0]);
    return 2;
  }
  FILE *in = fopen(argv[1], "r");
  if (in == NULL) {
    perror(argv[1]);
    return 2;
  }

  zolv_config cfg = zolv_create_config();
  /* Goes into cfg before the environment is created from it; the sat branch below walks the model
     this option asks for. */
  zolv_set_option(cfg, "model_generation", "true");
  zolv_env env = zolv_create_env(cfg);
  zolv_term formula = zolv_from_smtlib2_file(env, in);
  fclose(in);
  if (ZOLV_ERROR_TERM(formula)) {
    fprintf(stderr, "%s: %s\n", argv[1], zolv_last_error_message(env));
    zolv_destroy_env(env);
    zolv_destroy_config(cfg);
    return 1;
  }

  zolv_assert_formula(env, formula);
  zolv_result answer = zolv_solve(env);
  if (answer == ZOLV_SAT) {
    printf("sat\n");
    zolv_model_iterator it = zolv_create_model_iterator(env);
    zolv_term name, value;
    while (zolv_model_iterator_has_next(it) && zolv_model_iterator_next(it, &name, &value) == 0) {
      /* Both strings belong to this loop, which frees them on each pass. */
      char *n = zolv_term_repr(name), *v = zolv_term_repr(value);
      printf("  %s = %s\n", n, v);
      zolv_free(n);
      zolv_free(v);
    }
    zolv_destroy_model_iterator(it);
  } else if (answer == ZOLV_UNSAT) {
    printf("unsat\n");
  } else {
    printf("unknown: %s\n", zolv_last_error_message(env));
  }

  zolv_destroy_env(env);
  zolv_destroy_config(cfg);
  return 0;
}

/* The contract of the transition-system interface, written in C against
 * the public header: failure values, error texts, the witness layout and the
 * statistics, with the stub engine the C++ side registers. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zolv/ic3/zolvic3.h"
#include "unit/zolv/ic3/contract.h"

/* Shared by every CHECK in the file, reset at the start of ic3_c_contract and returned by it, so a
   result of zero means each check held. */
static int failures;

/* A failed check is reported and counted but does not stop the test, so later code that
   dereferences a result needs its own null guard. The condition is evaluated once, and with && the
   error text is only compared after the return value has matched. The do/while wrapper makes the
   macro a single statement, usable under a bare if or for. */
#define CHECK(cond)                                                    \
  do {                                                                 \
    if (!(cond)) {                                                     \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                      \
    }                                                                  \
  } while (0)

/* Demands an exact match and treats a null message as a mismatch. It prints both texts because
   CHECK itself can only show the source of the condition. */
static int text_is(zolv_ic3 h, const char *want)
{
  const char *got = zolv_ic3_last_error_message(h);
  if (got && strcmp(got, want) == 0) return 1;
  fprintf(stderr, "  error text \"%s\", expected \"%s\"\n", got ? got : "(null)", want);
  return 0;
}

/* A null string counts as no match, so a call that returned NULL fails its check instead of
   crashing in strncmp. */
static int starts_with(const char *s, const char *prefix) { return s && strncmp(s, prefix, strlen(prefix)) == 0; }

static zolv_term bool_var(zolv_env env, const char *name)
{
  return zolv_make_constant(env, zolv_declare_function(env, name, zolv_get_bool_type(env)));
}

/* Fixes the failure value for each kind of result on a null handle: -1 for int results, NULL for
   pointers, an error term for terms, and 0 for a property kind. A null handle has no error text
   either, so only return values can be checked here. */
static void null_handles(void)
{
  zolv_ic3 n = {NULL};
  zolv_env no_env = {NULL};
  zolv_term t = {NULL}, c, x;
  c.repr = NULL;
  x.repr = NULL;
  CHECK(ZOLV_ERROR_IC3(zolv_create_ic3(no_env)));
  /* Has no result to check; the test only needs this call to return. */
  zolv_destroy_ic3(n);
  CHECK(zolv_ic3_last_error_message(n) == NULL);
  CHECK(zolv_ic3_set_verbosity(n, 1) == -1);
  CHECK(zolv_ic3_setopt(n, "bmc.max_k", "3") == -1);
  CHECK(zolv_ic3_parse_opts(n, "") == -1);
  CHECK(zolv_ic3_opthelp(n) == NULL);
  CHECK(zolv_ic3_add_state_var(n, t, t) == -1);
  CHECK(zolv_ic3_set_init(n, t) == -1);
  CHECK(zolv_ic3_set_trans(n, t) == -1);
  CHECK(zolv_ic3_add_property(n, t, 1) == -1);
  CHECK(zolv_ic3_add_invar_property(n, t) == -1);
  CHECK(zolv_ic3_add_predicate(n, t) == -1);
  CHECK(zolv_ic3_add_param(n, t) == -1);
  CHECK(zolv_ic3_set_kzeno_time_var(n, t) == -1);
  CHECK(zolv_ic3_set_kzeno_bound(n, 0, t) == -1);
  CHECK(zolv_ic3_set_search_bound_callback(n, NULL, NULL) == -1);
  CHECK(zolv_ic3_num_properties(n) == -1);
  CHECK(zolv_ic3_num_params(n) == -1);
  CHECK(zolv_ic3_num_predicates(n) == -1);
  CHECK(ZOLV_ERROR_TERM(zolv_ic3_get_property(n, 0)));
  CHECK(zolv_ic3_get_property_kind(n, 0) == 0);
  CHECK(ZOLV_ERROR_TERM(zolv_ic3_get_predicate(n, 0)));
  CHECK(ZOLV_ERROR_TERM(zolv_ic3_get_param(n, 0)));
  CHECK(ZOLV_ERROR_TERM(zolv_ic3_get_init(n)));
  CHECK(ZOLV_ERROR_TERM(zolv_ic3_get_trans(n)));
  CHECK(zolv_ic3_num_state_vars(n) == -1);
  CHECK(zolv_ic3_get_state_var(n, 0, &c, &x) == -1);
  CHECK(zolv_ic3_init(n, 0) == -1);
  CHECK(zolv_ic3_prove(n, 0) == -1);
  CHECK(zolv_ic3_witness(n) == NULL);
  CHECK(zolv_ic3_stats(n) == NULL);
  CHECK(zolv_ic3_to_smtlib2(n) == NULL);
  CHECK(zolv_ic3_to_smtlib2_file(n, stdout) == -1);
  CHECK(zolv_ic3_from_smtlib2(n, "") == -1);
  CHECK(zolv_ic3_from_smtlib2_file(n, stdin) == -1);
}

/* Works on a handle that is never initialized, so it covers what can be declared and rejected
   before zolv_ic3_init. The checks build on each other: property indices and the formulas still
   unset depend on the calls before them. */
static void declarations(zolv_env env)
{
  zolv_ic3 h = zolv_create_ic3(env);
  zolv_term none = {NULL};
  zolv_term a = bool_var(env, "c_a"), a1 = bool_var(env, "c_a.next");
  zolv_term b = bool_var(env, "c_b"), b1 = bool_var(env, "c_b.next");
  zolv_term c, n;
  /* Row order matters, since rows are judged against the pairs accepted so far. Once {a, a1} is
     in, a cannot be registered again, a1 cannot be a second next-state variable, and neither can
     switch roles. The final {b, b1} succeeds, which shows that the rejected rows naming b or b1
     registered nothing. */
  struct {
    zolv_term cur, next;
    int result;
    const char *text;
  } svars[] = {
      {none, a1, -1, "Invalid state var arguments"},
      {a, none, -1, "Invalid state var arguments"},
      {a, a1, 0, NULL},
      {a, b1, -1, "State variable already present"},
      {b, a1, -1, "State variable already present"},
      {b, a, -1, "Next-state variable conflicting with existing state variable"},
      {a1, b1, -1, "State variable conflicting with existing next-state variable"},
      {b, b1, 0, NULL},
  };
  size_t i;
  CHECK(!ZOLV_ERROR_IC3(h));
  CHECK(strcmp(zolv_ic3_last_error_message(h), "") == 0);
  for (i = 0; i < sizeof svars / sizeof svars[0]; ++i) {
    CHECK(zolv_ic3_add_state_var(h, svars[i].cur, svars[i].next) == svars[i].result);
    /* Rows expected to succeed carry a null text, because success does not define a new message. */
    if (svars[i].text) CHECK(text_is(h, svars[i].text));
  }
  /* The last failure's text outlives a success. */
  CHECK(text_is(h, "State variable conflicting with existing next-state variable"));

  /* Both arguments are bad here, and the message shows that the kind is checked before the
     formula. */
  CHECK(zolv_ic3_add_property(h, none, 0) == -1 && text_is(h, "Invalid property kind"));
  CHECK(zolv_ic3_add_property(h, none, 1) == -1 && text_is(h, "Invalid property formula"));
  /* Adding a property returns its index, so the three accepted calls give 0, 1 and 2; the two
     rejected ones above used up none. */
  CHECK(zolv_ic3_add_property(h, a, 3) == 0);
  CHECK(zolv_ic3_add_property(h, b, 2) == 1);
  CHECK(zolv_ic3_add_invar_property(h, a) == 2);
  /* Property 0 was added with kind 3 but reads back as 1, whereas kind 2 reads back unchanged. */
  CHECK(zolv_ic3_get_property_kind(h, 0) == 1);
  CHECK(zolv_ic3_get_property_kind(h, 1) == 2);
  /* With three properties, index 3 is the first one past the end. The kind 0 returned is not a
     kind that can be added, so it is unambiguous as a failure value. */
  CHECK(zolv_ic3_get_property_kind(h, 3) == 0 && text_is(h, "Invalid index for invar property"));
  CHECK(ZOLV_ERROR_TERM(zolv_ic3_get_property(h, -1)) && text_is(h, "Invalid index for invar property"));
  CHECK(zolv_ic3_get_property(h, 1).repr == b.repr);
  CHECK(zolv_ic3_num_properties(h) == 3);

  CHECK(zolv_ic3_set_init(h, none) == -1 && text_is(h, "Invalid init formula"));
  CHECK(zolv_ic3_set_trans(h, none) == -1 && text_is(h, "Invalid trans formula"));
  CHECK(zolv_ic3_add_predicate(h, none) == -1 && text_is(h, "Invalid predicate formula"));
  CHECK(zolv_ic3_add_param(h, none) == -1 && text_is(h, "Invalid param formula"));
  CHECK(zolv_ic3_set_kzeno_time_var(h, none) == -1 && text_is(h, "Invalid kzeno time var"));
  CHECK(zolv_ic3_set_kzeno_bound(h, 0, none) == -1 && text_is(h, "Invalid kzeno bound"));
  CHECK(ZOLV_ERROR_TERM(zolv_ic3_get_predicate(h, 0)) && text_is(h, "Invalid index for predicate"));
  CHECK(ZOLV_ERROR_TERM(zolv_ic3_get_param(h, 0)) && text_is(h, "Invalid index for param"));
  /* The rejected null formulas above must not have been stored, so init and trans still count as
     unset. */
  CHECK(ZOLV_ERROR_TERM(zolv_ic3_get_init(h)) && text_is(h, "init formula not set"));
  CHECK(ZOLV_ERROR_TERM(zolv_ic3_get_trans(h)) && text_is(h, "trans formula not set"));
  /* Export looks for init before trans: with both missing it names init, and once init is set the
     complaint moves on to trans. */
  CHECK(zolv_ic3_to_smtlib2(h) == NULL && text_is(h, "init formula not set"));
  CHECK(zolv_ic3_set_init(h, a) == 0);
  CHECK(zolv_ic3_to_smtlib2_file(h, stdout) == -1 && text_is(h, "trans formula not set"));

  /* Two pairs have been accepted by now, yet they cannot be counted or read until the handle is
     initialized. */
  CHECK(zolv_ic3_num_state_vars(h) == -1 && text_is(h, "IC3 solver not initialized"));
  CHECK(zolv_ic3_get_state_var(h, 0, &c, &n) == -1 && text_is(h, "IC3 solver not initialized"));
  CHECK(zolv_ic3_set_verbosity(h, -1) == -1);
  CHECK(zolv_ic3_set_search_bound_callback(h, NULL, NULL) == 0);

  /* Options: split at the first dot only. */
  CHECK(zolv_ic3_setopt(h, "a.b", "1") == -1 && text_is(h, "unknown options section a"));
  /* A name without a dot is taken as having no section, so the message ends after the word section
     and does not mention x. */
  CHECK(zolv_ic3_setopt(h, "x", "1") == -1 && text_is(h, "unknown options section "));
  /* The section is ic3core and everything after the first dot, b.c, is the option name. Only the
     start of the message is compared, leaving the rest of it free to change. */
  CHECK(zolv_ic3_setopt(h, "ic3core.b.c", "1") == -1 &&
        starts_with(zolv_ic3_last_error_message(h), "unknown option: b.c"));
  CHECK(zolv_ic3_setopt(h, "ic3core.max_frames", "-1") == -1 &&
        starts_with(zolv_ic3_last_error_message(h), "bad value for option"));
  CHECK(zolv_ic3_setopt(h, "bmc.max_k", "4") == 0);
  CHECK(zolv_ic3_setopt(h, NULL, "1") == -1 && text_is(h, "Invalid argument"));
  /* The section header lacks its closing bracket, which makes the whole text unreadable as
     configuration. */
  CHECK(zolv_ic3_parse_opts(h, "[ic3core\nuse_relind = true\n") == -1 && text_is(h, "Error reading configuration"));
  CHECK(zolv_ic3_parse_opts(h, NULL) == -1 && text_is(h, "Invalid argument"));
  CHECK(zolv_ic3_parse_opts(h, "[ic3core]\nuse_relind = false\n") == 0);
  {
    /* The help text belongs to the caller, who releases it with zolv_free. */
    char *help = zolv_ic3_opthelp(h);
    CHECK(starts_with(help, "\n* IC3 OPTIONS:\n"));
    zolv_free(help);
  }
  CHECK(zolv_ic3_from_smtlib2(h, NULL) == -1 && text_is(h, "Invalid argument"));
  CHECK(zolv_ic3_from_smtlib2_file(h, NULL) == -1 && text_is(h, "Invalid argument"));
  CHECK(zolv_ic3_to_smtlib2_file(h, NULL) == -1 && text_is(h, "Invalid argument"));
  CHECK(zolv_ic3_setopt(h, "bmc.max_k", NULL) == -1 && text_is(h, "Invalid argument"));
  zolv_destroy_ic3(h);
}

/* Lists of terms as a reader walks them: until an empty list. */
static int walk_lists(const zolv_term *w, int *lengths, int max)
{
  int lists = 0;
  size_t i = 0;
  /* The bound keeps writes inside lengths, which must have room for max entries. */
  while (lists < max) {
    int len = 0;
    while (w[i].repr) {
      ++len;
      ++i;
    }
    /* Each list ends in a null, so a null where a list should start marks the end. For x, null,
       false, null, x, not y, null, null the walk starts lists at 0, 2 and 4, finds nothing at 7
       and returns 3 with lengths 1, 1 and 2. */
    if (len == 0) break;
    lengths[lists++] = len;
    ++i;
  }
  return lists;
}

/* Takes one handle through its whole life: calls made too early, initialization, then repeated
   proves whose outcome ic3_stub_set dictates. Failed proves are told apart by code: -2 for a bad
   index, -3 when not initialized, -4 for no usable verdict and -5 for an engine error. */
static void running(zolv_env env)
{
  zolv_ic3 h = zolv_create_ic3(env);
  zolv_term x = bool_var(env, "r_x"), x1 = bool_var(env, "r_x.next");
  zolv_term y = bool_var(env, "r_y"), y1 = bool_var(env, "r_y.next");
  zolv_term *w;
  char **stats;
  int lengths[8], i, count;

  /* No property exists and the handle is not initialized; the index is reported first. */
  CHECK(zolv_ic3_prove(h, 0) == -2 && text_is(h, "Invalid property index"));
  CHECK(zolv_ic3_add_invar_property(h, zolv_make_not(env, zolv_make_and(env, x, y))) == 0);
  CHECK(zolv_ic3_prove(h, 0) == -3 && text_is(h, "IC3 solver not initialized"));
  CHECK(zolv_ic3_witness(h) == NULL && text_is(h, "status of IC3 solver is undef"));
  CHECK(zolv_ic3_stats(h) == NULL && text_is(h, "status of IC3 solver is undef"));
  /* A failed init leaves the handle usable, so the missing parts are supplied one at a time and
     init is retried on the same handle. */
  CHECK(zolv_ic3_init(h, 0) == -1 && text_is(h, "Missing init formula"));
  CHECK(zolv_ic3_set_init(h, zolv_make_and(env, zolv_make_not(env, x), zolv_make_not(env, y))) == 0);
  CHECK(zolv_ic3_init(h, 0) == -1 && text_is(h, "Missing trans formula"));
  CHECK(zolv_ic3_add_state_var(h, x, x1) == 0);
  CHECK(zolv_ic3_add_state_var(h, y, y1) == 0);
  CHECK(zolv_ic3_set_trans(h, zolv_make_and(env, zolv_make_iff(env, x1, y), zolv_make_iff(env, y1, x))) == 0);
  CHECK(zolv_ic3_init(h, 6) == -1 && text_is(h, "Unknown operating mode"));
  CHECK(zolv_ic3_init(h, -1) == -1 && text_is(h, "Unknown operating mode"));
  CHECK(zolv_ic3_init(h, 0) == 0);
  CHECK(zolv_ic3_init(h, 0) == -1 && text_is(h, "Already initialized"));
  CHECK(zolv_ic3_num_state_vars(h) == 2);
  {
    zolv_term c, n;
    /* State variables keep the order in which they were added, so index 1 is the y pair. */
    CHECK(zolv_ic3_get_state_var(h, 1, &c, &n) == 0 && c.repr == y.repr && n.repr == y1.repr);
    CHECK(zolv_ic3_get_state_var(h, 2, &c, &n) == -1 && text_is(h, "Invalid index for state var"));
    CHECK(zolv_ic3_get_state_var(h, 0, NULL, &n) == -1 && text_is(h, "Invalid argument"));
  }

  stats = zolv_ic3_stats(h);
  CHECK(stats != NULL);
  if (stats) {
    /* Statistics come as one flat array of alternating names and values, closed by a null: four
       pairs fill slots 0 to 7 and slot 8 is the terminator. */
    const char *want[] = {"stub_steps", "3", "stub_time", "2.500", "total_time", "0.000", "mem_used_mb", "0"};
    for (i = 0; i < 8; ++i) CHECK(stats[i] && strcmp(stats[i], want[i]) == 0);
    CHECK(stats[8] == NULL);
    /* The strings are freed before the array, which holds the only pointers to them. Both are
       owned by the caller. */
    for (i = 0; stats[i]; ++i) zolv_free(stats[i]);
    zolv_free(stats);
  }

  /* A holding verdict: clauses [x], [] and [x, not y] read back as three
   * lists, the empty clause as false. */
  ic3_stub_set(1, IC3_STUB_LISTS);
  CHECK(zolv_ic3_prove(h, 0) == 0);
  w = zolv_ic3_witness(h);
  CHECK(w != NULL);
  if (w) {
    count = walk_lists(w, lengths, 8);
    CHECK(count == 3 && lengths[0] == 1 && lengths[1] == 1 && lengths[2] == 2);
    /* An empty clause written as an empty list would look like the end of the witness, so it
       appears as a list holding just false. */
    CHECK(w[0].repr == x.repr && w[2].repr == zolv_make_false(env).repr);
    /* Slot 6 closes the last clause and slots 7 and 8 are the two closing nulls, the same pair
       that makes up a witness without lists. */
    CHECK(w[6].repr == NULL && w[7].repr == NULL && w[8].repr == NULL);
    zolv_free(w);
  }
  /* No lists: two nulls. */
  ic3_stub_set(1, IC3_STUB_NO_LISTS);
  CHECK(zolv_ic3_prove(h, 0) == 0);
  w = zolv_ic3_witness(h);
  CHECK(w != NULL && w[0].repr == NULL && w[1].repr == NULL);
  zolv_free(w);
  /* An engine that cannot give its witness: no verdict without it. */
  ic3_stub_set(1, IC3_STUB_WITNESS_FAILS);
  CHECK(zolv_ic3_prove(h, 0) == -4 &&
        text_is(h, "unknown: the engine answered holds without evidence (no invariant could be built)"));
  /* The previous prove succeeded, but its witness must not remain readable after this one gave no
     verdict. */
  CHECK(zolv_ic3_witness(h) == NULL && text_is(h, "status of IC3 solver is undef"));
  ic3_stub_set(0, IC3_STUB_WITNESS_FAILS);
  CHECK(zolv_ic3_prove(h, 0) == -4 &&
        text_is(h, "unknown: the engine answered violated without evidence (no counterexample could be built)"));
  /* Gave up. */
  ic3_stub_set(2, IC3_STUB_LISTS);
  /* Shares -4 with the missing-evidence cases above, so only the text tells them apart. */
  CHECK(zolv_ic3_prove(h, 0) == -4 && text_is(h, "selected algorithm returned unknown"));
  CHECK(zolv_ic3_witness(h) == NULL && text_is(h, "status of IC3 solver is undef"));
  /* An engine error after a completed prove: no witness for property -1. */
  ic3_stub_set(1, IC3_STUB_LISTS);
  /* This success is needed first, so that the failing prove below has an earlier verdict to
     discard. */
  CHECK(zolv_ic3_prove(h, 0) == 0);
  ic3_stub_set(3, IC3_STUB_LISTS);
  CHECK(zolv_ic3_prove(h, 0) == -5 && text_is(h, "stub refinement failure"));
  CHECK(zolv_ic3_witness(h) == NULL && text_is(h, "status of IC3 solver is undef"));
  zolv_destroy_ic3(h);
}

/* Runs the three groups against one environment, which is why their variables use different name
   prefixes. Each group destroys its own handle, so none is left when the environment and then its
   configuration are released. */
int ic3_c_contract(void)
{
  zolv_config cfg = zolv_create_config();
  zolv_env env = zolv_create_env(cfg);
  /* Without the reset, a second call in the same process would also report the failures of the
     first. */
  failures = 0;
  null_handles();
  declarations(env);
  running(env);
  zolv_destroy_env(env);
  zolv_destroy_config(cfg);
  return failures;
}

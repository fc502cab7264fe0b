/* The exported C interface of the transition-system engines: a handle on a
 * solver environment, the declaration of a symbolic transition system over
 * that environment's terms (state variables with next-state copies, init
 * and trans formulas, properties, predicates, parameters, k-zeno data), the
 * annotated SMT-LIB 2 format written and read, options, initialisation of an
 * engine for one of six modes, proofs, witnesses and statistics.
 *
 * Functions answer -1 (or a null pointer, or 0 for a property kind) on
 * failure and keep the error's text in the handle (read it with
 * zolv_ic3_last_error_message); on a null handle they answer the failure
 * value and keep no text. Memory handed out is released with zolv_free,
 * block by block. Calls are made from one thread at a time. */
#ifndef ZOLVIC3_H_INCLUDED
#define ZOLVIC3_H_INCLUDED

#include <stdio.h>

#include "zolv/api/zolvane.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zolv_ic3 { void *repr; } zolv_ic3;
#define ZOLV_ERROR_IC3(x) ((x).repr == NULL)

/* Progress report: called with each bound up to which no counterexample
 * exists. */
typedef void (*zolv_ic3_search_bound_callback)(int bound, void *user_data);

/* Creation, options, verbosity. */
zolv_ic3 zolv_create_ic3(zolv_env env);
void zolv_destroy_ic3(zolv_ic3 ic3);
/* The text of the last failure, owned by the handle; kept across later
 * successes. */
const char *zolv_ic3_last_error_message(zolv_ic3 ic3);
/* 0 quiet, 1 progress, 2 and above detail; -1 for a negative level. */
int zolv_ic3_set_verbosity(zolv_ic3 ic3, int level);
/* name is "section.option" (split at the first dot) or "option" (empty
 * section). */
int zolv_ic3_setopt(zolv_ic3 ic3, const char *name, const char *value);
/* Configuration text with [section] headers. */
int zolv_ic3_parse_opts(zolv_ic3 ic3, const char *text);
/* New text. */
char *zolv_ic3_opthelp(zolv_ic3 ic3);

/* Declaring the system. Properties: kind 1 invariant, 2 liveness (another
 * nonzero kind is an invariant); the result is the property's index. */
int zolv_ic3_add_state_var(zolv_ic3 ic3, zolv_term current, zolv_term next);
int zolv_ic3_set_init(zolv_ic3 ic3, zolv_term init);
int zolv_ic3_set_trans(zolv_ic3 ic3, zolv_term trans);
int zolv_ic3_add_property(zolv_ic3 ic3, zolv_term formula, int kind);
int zolv_ic3_add_invar_property(zolv_ic3 ic3, zolv_term formula);
int zolv_ic3_add_predicate(zolv_ic3 ic3, zolv_term predicate);
int zolv_ic3_add_param(zolv_ic3 ic3, zolv_term param);
int zolv_ic3_set_kzeno_time_var(zolv_ic3 ic3, zolv_term var);
/* The bound of the liveness property with that index. */
int zolv_ic3_set_kzeno_bound(zolv_ic3 ic3, int property, zolv_term bound);
/* A null function removes the callback. Reaches an engine made by a later
 * zolv_ic3_init. */
int zolv_ic3_set_search_bound_callback(zolv_ic3 ic3, zolv_ic3_search_bound_callback cb, void *user_data);

/* Reading the system back; after zolv_ic3_init the encoded system. */
int zolv_ic3_num_properties(zolv_ic3 ic3);
int zolv_ic3_num_params(zolv_ic3 ic3);
int zolv_ic3_num_predicates(zolv_ic3 ic3);
zolv_term zolv_ic3_get_property(zolv_ic3 ic3, int index);
int zolv_ic3_get_property_kind(zolv_ic3 ic3, int index);
zolv_term zolv_ic3_get_predicate(zolv_ic3 ic3, int index);
zolv_term zolv_ic3_get_param(zolv_ic3 ic3, int index);
zolv_term zolv_ic3_get_init(zolv_ic3 ic3);
zolv_term zolv_ic3_get_trans(zolv_ic3 ic3);
/* Both need a successful zolv_ic3_init. */
int zolv_ic3_num_state_vars(zolv_ic3 ic3);
int zolv_ic3_get_state_var(zolv_ic3 ic3, int index, zolv_term *current, zolv_term *next);

/* Modes: 0 IC3, 1 IC3 with implicit predicate abstraction, 2 parameter
 * synthesis, 3 parameter synthesis with abstraction, 4 bounded model
 * checking, 5 CTIGAR. Succeeds once per handle. */
int zolv_ic3_init(zolv_ic3 ic3, int mode);
/* 0 holds, 1 violated; -1 error, -2 bad index, -3 not initialised, -4
 * unknown (or k-liveness bound exceeded), -5 refinement failure. */
int zolv_ic3_prove(zolv_ic3 ic3, int property);
/* After a prove: the invariant's clauses or the counterexample's states,
 * each list of terms followed by a null, then two more nulls. */
zolv_term *zolv_ic3_witness(zolv_ic3 ic3);
/* New array name, value, ..., null; every string a block of its own. */
char **zolv_ic3_stats(zolv_ic3 ic3);

/* The annotated SMT-LIB 2 format. Files stay open. */
char *zolv_ic3_to_smtlib2(zolv_ic3 ic3);
int zolv_ic3_to_smtlib2_file(zolv_ic3 ic3, FILE *out);
int zolv_ic3_from_smtlib2(zolv_ic3 ic3, const char *text);
int zolv_ic3_from_smtlib2_file(zolv_ic3 ic3, FILE *in);

#ifdef __cplusplus
}
#endif

#endif

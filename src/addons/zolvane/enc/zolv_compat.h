// The older solver interface the SMT add-on is written against, kept on top
// of the solver's exported C interface: rebuilt constructors, old names,
// recognisers of retired kinds (always 0), stubs of retired facilities, the
// process-wide tracing file name, and conversions between solver values and
// framework values.
#ifndef QORVY_ADDONS_ZOLVANE_ENC_ZOLV_COMPAT_H
#define QORVY_ADDONS_ZOLVANE_ENC_ZOLV_COMPAT_H

#include <stdio.h>

#include "zolv/api/zolvane.h"

typedef struct node_TAG *node_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

extern "C" {

// Rebuilt constructors: null on error, as the current makers give.
zolv_term zolv_make_geq(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_gt(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_lt(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_negate(zolv_env env, zolv_term a);
zolv_term zolv_make_minus(zolv_env env, zolv_term a, zolv_term b);
// a times the reciprocal of b; null when b is not a numeric constant.
zolv_term zolv_make_divide(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_implies(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_xor(zolv_env env, zolv_term a, zolv_term b);
// Boolean branches are expanded into and/or; others make a term-level ite.
zolv_term zolv_make_ite(zolv_env env, zolv_term c, zolv_term t, zolv_term e);
zolv_term zolv_make_bv_ugeq(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_sgeq(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_ugt(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_sgt(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_replace_args(zolv_env env, zolv_term t, zolv_term *args);

// Old names.
zolv_term zolv_make_bv_asr(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_lsr(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_lsl(zolv_env env, zolv_term a, zolv_term b);
int zolv_term_is_bv_asr(zolv_env env, zolv_term t);
int zolv_term_is_bv_lsr(zolv_env env, zolv_term t);
int zolv_term_is_bv_lsl(zolv_env env, zolv_term t);
int zolv_term_is_variable(zolv_env env, zolv_term t);
zolv_term zolv_make_uif(zolv_env env, zolv_decl d, zolv_term *args);
zolv_term zolv_make_variable(zolv_env env, zolv_decl d);
zolv_decl zolv_declare_variable(zolv_env env, const char *name, zolv_type type);

zolv_decl zolv_declare_uif(zolv_env env, const char *name, zolv_type result, int num_args, zolv_type *args);
// A new copy of the head declaration's name (zolv_free), or null.
char *zolv_term_get_name(zolv_env env, zolv_term t);
int zolv_term_is_boolean_var(zolv_env env, zolv_term t);
// Stores the lemma array (zolv_free) or null in *out; the count, or -1.
int zolv_retrieve_theory_lemmas(zolv_env env, zolv_term **out);
// The conjunction of the unsat core; null when there is none.
zolv_term zolv_get_unsat_core_term(zolv_env env);
int zolv_print_last_error(FILE *stream, zolv_env env);

// Retired kinds: always 0.
int zolv_term_is_implies(zolv_env env, zolv_term t);
int zolv_term_is_xor(zolv_env env, zolv_term t);
int zolv_term_is_bool_ite(zolv_env env, zolv_term t);
int zolv_term_is_lt(zolv_env env, zolv_term t);
int zolv_term_is_gt(zolv_env env, zolv_term t);
int zolv_term_is_geq(zolv_env env, zolv_term t);
int zolv_term_is_minus(zolv_env env, zolv_term t);
int zolv_term_is_negate(zolv_env env, zolv_term t);
int zolv_term_is_bv_ugt(zolv_env env, zolv_term t);
int zolv_term_is_bv_sgt(zolv_env env, zolv_term t);
int zolv_term_is_bv_ugeq(zolv_env env, zolv_term t);
int zolv_term_is_bv_sgeq(zolv_env env, zolv_term t);

// Retired facilities.
char *zolv_to_zolv(zolv_env env, zolv_term t);
int zolv_to_zolv_file(zolv_env env, zolv_term t, FILE *file);
int zolv_add_theory(zolv_env env, int theory);
int zolv_set_theory_combination(zolv_env env, int kind);
int zolv_tcc_add_theory(zolv_env env, int theory);
int zolv_tcc_get_reason(zolv_env env);
int zolv_tcc_has_implied(zolv_env env);
int zolv_tcc_get_implied(zolv_env env);
int zolv_tcc_all_sat(zolv_env env);

// The caller keeps the text alive until the next encoder has consumed it.
void zolv_set_tracing_filename(const char *name);
const char *zolv_get_tracing_filename(void);

// 0 Boolean, 1 other (arrays, functions), 2 integer, 3 rational, 5 + w
// bit-vector of width w.
zolv_type zolv_enum_to_type(zolv_env env, int code);
int zolv_type_to_enum(zolv_env env, zolv_type t);

// A new text (zolv_free) in infix form.
char *zolv_term_pretty_repr(zolv_env env, zolv_term t);

// A formula of the native infix notation over existing declarations; the
// null term after an error (printed as "<line>: <message>" on standard
// output) or a maker's refusal (the solver's last error).
zolv_term zolv_from_zolv_string(zolv_env env, const char *text);

}  // extern "C"

// The framework word constant of a solver bit-vector text "value_width"
// (a WordNumber_ptr).
void *zolv_term_repr_bv(TamrixEnv_ptr env, const char *text);
// The solver term of an exponent-notation number node: mantissa times 10^p.
zolv_term zolv_term_make_exp_number(TamrixEnv_ptr env, zolv_env zenv, node_ptr number);

#endif

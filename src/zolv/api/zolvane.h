/* The exported C interface of the Zolvane SMT solver: configurations,
 * environments, types, declarations, terms, the assertion stack, solving.
 *
 * Handles are small records holding one pointer; a null pointer is the
 * error value (test it with the ZOLV_ERROR_* macros). Term, declaration and
 * type handles belong to the environment's term manager and are equal
 * exactly when they denote the same object. Entry points that take an
 * environment return a null handle or -1 on failure and keep the error's
 * text, read with zolv_last_error_message. Arrays and texts handed to the
 * caller are released with zolv_free. Calls are made from one thread at a
 * time. */
#ifndef ZOLVANE_H_INCLUDED
#define ZOLVANE_H_INCLUDED

#include <stddef.h>
#include <stdio.h>
#include <gmp.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZOLV_DECLARE_HANDLE(name) typedef struct name { void *repr; } name

ZOLV_DECLARE_HANDLE(zolv_config);
ZOLV_DECLARE_HANDLE(zolv_env);
ZOLV_DECLARE_HANDLE(zolv_term);
ZOLV_DECLARE_HANDLE(zolv_decl);
ZOLV_DECLARE_HANDLE(zolv_type);
ZOLV_DECLARE_HANDLE(zolv_model_iterator);
ZOLV_DECLARE_HANDLE(zolv_proof_manager);
ZOLV_DECLARE_HANDLE(zolv_proof);
ZOLV_DECLARE_HANDLE(zolv_dpll_callback);

#undef ZOLV_DECLARE_HANDLE

#define ZOLV_ERROR_CONFIG(x) ((x).repr == NULL)
#define ZOLV_ERROR_ENV(x) ((x).repr == NULL)
#define ZOLV_ERROR_TERM(x) ((x).repr == NULL)
#define ZOLV_ERROR_DECL(x) ((x).repr == NULL)
#define ZOLV_ERROR_TYPE(x) ((x).repr == NULL)
#define ZOLV_ERROR_MODEL_ITERATOR(x) ((x).repr == NULL)
#define ZOLV_ERROR_PROOF_MANAGER(x) ((x).repr == NULL)
#define ZOLV_ERROR_PROOF(x) ((x).repr == NULL)

/* 1 satisfiable, 0 unsatisfiable, -1 unknown or error. */
typedef int zolv_result;
#define ZOLV_SAT 1
#define ZOLV_UNSAT 0
#define ZOLV_UNKNOWN -1

/* Operator tags returned by zolv_decl_get_tag. */
enum {
  ZOLV_TAG_UNKNOWN = 0, ZOLV_TAG_TRUE, ZOLV_TAG_FALSE, ZOLV_TAG_AND, ZOLV_TAG_OR, ZOLV_TAG_NOT,
  ZOLV_TAG_IFF, ZOLV_TAG_PLUS, ZOLV_TAG_TIMES, ZOLV_TAG_FLOOR, ZOLV_TAG_LEQ, ZOLV_TAG_EQ, ZOLV_TAG_ITE,
  ZOLV_TAG_INT_MOD_CONGR, ZOLV_TAG_BV_CONCAT, ZOLV_TAG_BV_EXTRACT, ZOLV_TAG_BV_NOT, ZOLV_TAG_BV_AND,
  ZOLV_TAG_BV_OR, ZOLV_TAG_BV_XOR, ZOLV_TAG_BV_ULT, ZOLV_TAG_BV_SLT, ZOLV_TAG_BV_ULE, ZOLV_TAG_BV_SLE,
  ZOLV_TAG_BV_COMP, ZOLV_TAG_BV_NEG, ZOLV_TAG_BV_ADD, ZOLV_TAG_BV_SUB, ZOLV_TAG_BV_MUL, ZOLV_TAG_BV_UDIV,
  ZOLV_TAG_BV_SDIV, ZOLV_TAG_BV_UREM, ZOLV_TAG_BV_SREM, ZOLV_TAG_BV_LSHL, ZOLV_TAG_BV_LSHR,
  ZOLV_TAG_BV_ASHR, ZOLV_TAG_BV_ROL, ZOLV_TAG_BV_ROR, ZOLV_TAG_BV_ZEXT, ZOLV_TAG_BV_SEXT,
  ZOLV_TAG_ARRAY_READ, ZOLV_TAG_ARRAY_WRITE, ZOLV_TAG_ARRAY_CONST, ZOLV_TAG_FP_EQ, ZOLV_TAG_FP_LT,
  ZOLV_TAG_FP_LE, ZOLV_TAG_FP_NEG, ZOLV_TAG_FP_ADD, ZOLV_TAG_FP_SUB, ZOLV_TAG_FP_MUL, ZOLV_TAG_FP_DIV,
  ZOLV_TAG_FP_CAST, ZOLV_TAG_FP_FROM_SBV, ZOLV_TAG_FP_FROM_UBV, ZOLV_TAG_FP_TO_BV,
  ZOLV_TAG_FP_AS_IEEEBV, ZOLV_TAG_FP_ISNAN, ZOLV_TAG_FP_ISINF, ZOLV_TAG_FP_ISZERO,
  ZOLV_TAG_FP_ISSUBNORMAL, ZOLV_TAG_FP_FROM_IEEEBV, ZOLV_TAG_INT_FROM_UBV, ZOLV_TAG_INT_FROM_SBV,
  ZOLV_TAG_INT_TO_BV
};

/* ------------------------------------------------------------------------
 * Frame: configurations, environments, errors, memory */

/* Every option at its default. Destroy with zolv_destroy_config. */
zolv_config zolv_create_config(void);
/* As zolv_create_config, with the built-in configuration text's section of
 * that logic active; null for a null logic name. */
zolv_config zolv_create_default_config(const char *logic);
/* 0, or -1 for an unknown option or a value it cannot take (nothing is
 * changed then). Reaches only environments created afterwards. */
int zolv_set_option(zolv_config cfg, const char *name, const char *value);
void zolv_destroy_config(zolv_config cfg);

/* A new environment with its own term manager; null on a bad option value
 * or another failure, whose reason zolv_config_last_error_message gives.
 * The configuration may be destroyed afterwards. */
zolv_env zolv_create_env(zolv_config cfg);
/* A new environment over the sibling's term manager: terms, types and
 * declarations of either are valid in both. The term manager lives until
 * the last environment using it is destroyed, whatever the order. */
zolv_env zolv_create_shared_env(zolv_config cfg, zolv_env sibling);
/* Called from one of the environment's own callbacks, the destruction
 * waits until the check in progress returns. */
void zolv_destroy_env(zolv_env env);
/* Removes every assertion and backtrack point; terms stay. */
int zolv_reset_env(zolv_env env);
/* Releases the terms reachable neither from keep[0..n) nor from the
 * assertion stack (only when the environment owns its term manager). */
int zolv_gc_env(zolv_env env, zolv_term *keep, size_t n);
/* The text of the last failure on env; empty when none. Owned by env. */
const char *zolv_last_error_message(zolv_env env);
/* Why the last zolv_create_env or zolv_create_shared_env with cfg gave
 * null; empty when none did (also for a null cfg). Owned by cfg, valid
 * until its next such failure or its destruction. */
const char *zolv_config_last_error_message(zolv_config cfg);
/* New text (zolv_free), or null. */
char *zolv_get_version(void);
void zolv_free(void *p);

/* ------------------------------------------------------------------------
 * Types */

zolv_type zolv_get_bool_type(zolv_env env);
zolv_type zolv_get_rational_type(zolv_env env);
zolv_type zolv_get_integer_type(zolv_env env);
zolv_type zolv_get_bv_type(zolv_env env, size_t width);
zolv_type zolv_get_array_type(zolv_env env, zolv_type index, zolv_type element);
/* Significand width without the hidden bit. */
zolv_type zolv_get_fp_type(zolv_env env, size_t exp_width, size_t mant_width);
zolv_type zolv_get_fp_roundingmode_type(zolv_env env);
/* The uninterpreted type of that name, made on first use. */
zolv_type zolv_get_simple_type(zolv_env env, const char *name);
/* Null (and no message) when num_args is 0. */
zolv_type zolv_get_function_type(zolv_env env, zolv_type *args, size_t num_args, zolv_type result);

int zolv_is_bool_type(zolv_env env, zolv_type t);
int zolv_is_rational_type(zolv_env env, zolv_type t);
int zolv_is_integer_type(zolv_env env, zolv_type t);
/* The out arguments are written only when the answer is yes and they are
 * not null. */
int zolv_is_bv_type(zolv_env env, zolv_type t, size_t *out_width);
int zolv_is_array_type(zolv_env env, zolv_type t, zolv_type *out_index, zolv_type *out_element);
int zolv_is_fp_type(zolv_env env, zolv_type t, size_t *out_exp_width, size_t *out_mant_width);
int zolv_is_fp_roundingmode_type(zolv_env env, zolv_type t);
int zolv_type_equals(zolv_type a, zolv_type b);
/* New text (zolv_free), or null. */
char *zolv_type_repr(zolv_type t);

/* ------------------------------------------------------------------------
 * Declarations */

/* The same name with the same type gives the existing declaration. */
zolv_decl zolv_declare_function(zolv_env env, const char *name, zolv_type type);
/* Null, with no message, when nothing of that name is declared. */
zolv_decl zolv_find_decl(zolv_env env, const char *name);
size_t zolv_decl_id(zolv_decl d);
size_t zolv_decl_get_arity(zolv_decl d);
/* Null when index is not below the arity. */
zolv_type zolv_decl_get_arg_type(zolv_decl d, size_t index);
zolv_type zolv_decl_get_return_type(zolv_decl d);
/* One of ZOLV_TAG_*; 0 for declared symbols. */
int zolv_decl_get_tag(zolv_env env, zolv_decl d);
/* New texts (zolv_free), or null. */
char *zolv_decl_get_name(zolv_decl d);
char *zolv_decl_repr(zolv_decl d);

/* ------------------------------------------------------------------------
 * Term construction: a null term and a message on failure */

zolv_term zolv_make_true(zolv_env env);
zolv_term zolv_make_false(zolv_env env);
zolv_term zolv_make_constant(zolv_env env, zolv_decl d);
/* Reads exactly arity(d) arguments. */
zolv_term zolv_make_uf(zolv_env env, zolv_decl d, zolv_term *args);
zolv_term zolv_make_term(zolv_env env, zolv_decl d, zolv_term *args);
zolv_term zolv_make_copy_from(zolv_env env, zolv_term t, zolv_env src);

zolv_term zolv_make_not(zolv_env env, zolv_term a);
zolv_term zolv_make_and(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_or(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_iff(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_equal(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_term_ite(zolv_env env, zolv_term c, zolv_term a, zolv_term b);

/* Decimal digits, p/q or a decimal with a point; Int when whole. */
zolv_term zolv_make_number(zolv_env env, const char *text);
zolv_term zolv_make_leq(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_plus(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_times(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_floor(zolv_env env, zolv_term a);
zolv_term zolv_make_int_modular_congruence(zolv_env env, mpz_t modulus, zolv_term a, zolv_term b);

zolv_term zolv_make_array_read(zolv_env env, zolv_term array, zolv_term index);
zolv_term zolv_make_array_write(zolv_env env, zolv_term array, zolv_term index, zolv_term value);
zolv_term zolv_make_array_const(zolv_env env, zolv_type array_type, zolv_term value);

/* Digits in base 2, 10 or 16, no prefix. */
zolv_term zolv_make_bv_number(zolv_env env, const char *text, size_t width, int base);
zolv_term zolv_make_bv_concat(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_extract(zolv_env env, size_t high, size_t low, zolv_term a);
zolv_term zolv_make_bv_not(zolv_env env, zolv_term a);
zolv_term zolv_make_bv_and(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_or(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_xor(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_ult(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_slt(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_uleq(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_sleq(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_comp(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_neg(zolv_env env, zolv_term a);
zolv_term zolv_make_bv_plus(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_minus(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_times(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_udiv(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_sdiv(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_urem(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_srem(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_lshl(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_lshr(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_ashr(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_bv_rol(zolv_env env, size_t amount, zolv_term a);
zolv_term zolv_make_bv_ror(zolv_env env, size_t amount, zolv_term a);
zolv_term zolv_make_bv_zext(zolv_env env, size_t amount, zolv_term a);
zolv_term zolv_make_bv_sext(zolv_env env, size_t amount, zolv_term a);
zolv_term zolv_make_int_to_bv(zolv_env env, size_t width, zolv_term a);
zolv_term zolv_make_int_from_ubv(zolv_env env, zolv_term a);
zolv_term zolv_make_int_from_sbv(zolv_env env, zolv_term a);

zolv_term zolv_make_fp_roundingmode_nearest_even(zolv_env env);
zolv_term zolv_make_fp_roundingmode_zero(zolv_env env);
zolv_term zolv_make_fp_roundingmode_plus_inf(zolv_env env);
zolv_term zolv_make_fp_roundingmode_minus_inf(zolv_env env);
zolv_term zolv_make_fp_roundingmode_nearest_away(zolv_env env);
zolv_term zolv_make_fp_rat_number(zolv_env env, const char *text, size_t exp_width, size_t mant_width,
                                  zolv_term rounding);
zolv_term zolv_make_fp_bits_number(zolv_env env, const char *bits, size_t exp_width, size_t mant_width);
zolv_term zolv_make_fp_nan(zolv_env env, size_t exp_width, size_t mant_width);
zolv_term zolv_make_fp_plus_inf(zolv_env env, size_t exp_width, size_t mant_width);
zolv_term zolv_make_fp_minus_inf(zolv_env env, size_t exp_width, size_t mant_width);
zolv_term zolv_make_fp_cast(zolv_env env, size_t exp_width, size_t mant_width, zolv_term rounding, zolv_term a);
zolv_term zolv_make_fp_from_sbv(zolv_env env, size_t exp_width, size_t mant_width, zolv_term rounding,
                                zolv_term a);
zolv_term zolv_make_fp_from_ubv(zolv_env env, size_t exp_width, size_t mant_width, zolv_term rounding,
                                zolv_term a);
zolv_term zolv_make_fp_to_bv(zolv_env env, size_t width, zolv_term rounding, zolv_term a);
zolv_term zolv_make_fp_as_ieeebv(zolv_env env, zolv_term a);
zolv_term zolv_make_fp_from_ieeebv(zolv_env env, size_t exp_width, size_t mant_width, zolv_term a);
zolv_term zolv_make_fp_isnan(zolv_env env, zolv_term a);
zolv_term zolv_make_fp_isinf(zolv_env env, zolv_term a);
zolv_term zolv_make_fp_iszero(zolv_env env, zolv_term a);
zolv_term zolv_make_fp_issubnormal(zolv_env env, zolv_term a);
zolv_term zolv_make_fp_neg(zolv_env env, zolv_term a);
zolv_term zolv_make_fp_plus(zolv_env env, zolv_term rounding, zolv_term a, zolv_term b);
zolv_term zolv_make_fp_minus(zolv_env env, zolv_term rounding, zolv_term a, zolv_term b);
zolv_term zolv_make_fp_times(zolv_env env, zolv_term rounding, zolv_term a, zolv_term b);
zolv_term zolv_make_fp_div(zolv_env env, zolv_term rounding, zolv_term a, zolv_term b);
zolv_term zolv_make_fp_equal(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_fp_lt(zolv_env env, zolv_term a, zolv_term b);
zolv_term zolv_make_fp_leq(zolv_env env, zolv_term a, zolv_term b);

/* ------------------------------------------------------------------------
 * Term inspection */

size_t zolv_term_id(zolv_term t);
size_t zolv_term_arity(zolv_term t);
/* Null when index is not below the arity. */
zolv_term zolv_term_get_arg(zolv_term t, size_t index);
zolv_type zolv_term_get_type(zolv_term t);
zolv_decl zolv_term_get_decl(zolv_term t);
/* New text (zolv_free), or null. */
char *zolv_term_repr(zolv_term t);

/* Testers: nonzero for yes; they never fail. */
int zolv_term_is_true(zolv_env env, zolv_term t);
int zolv_term_is_false(zolv_env env, zolv_term t);
int zolv_term_is_boolean_constant(zolv_env env, zolv_term t);
int zolv_term_is_atom(zolv_env env, zolv_term t);
int zolv_term_is_number(zolv_env env, zolv_term t);
int zolv_term_is_and(zolv_env env, zolv_term t);
int zolv_term_is_or(zolv_env env, zolv_term t);
int zolv_term_is_not(zolv_env env, zolv_term t);
int zolv_term_is_iff(zolv_env env, zolv_term t);
int zolv_term_is_term_ite(zolv_env env, zolv_term t);
int zolv_term_is_constant(zolv_env env, zolv_term t);
int zolv_term_is_uf(zolv_env env, zolv_term t);
int zolv_term_is_equal(zolv_env env, zolv_term t);
int zolv_term_is_leq(zolv_env env, zolv_term t);
int zolv_term_is_plus(zolv_env env, zolv_term t);
int zolv_term_is_times(zolv_env env, zolv_term t);
int zolv_term_is_floor(zolv_env env, zolv_term t);
int zolv_term_is_array_read(zolv_env env, zolv_term t);
int zolv_term_is_array_write(zolv_env env, zolv_term t);
int zolv_term_is_array_const(zolv_env env, zolv_term t);
int zolv_term_is_bv_concat(zolv_env env, zolv_term t);
int zolv_term_is_bv_extract(zolv_env env, zolv_term t, size_t *out_high, size_t *out_low);
int zolv_term_is_bv_not(zolv_env env, zolv_term t);
int zolv_term_is_bv_and(zolv_env env, zolv_term t);
int zolv_term_is_bv_or(zolv_env env, zolv_term t);
int zolv_term_is_bv_xor(zolv_env env, zolv_term t);
int zolv_term_is_bv_ult(zolv_env env, zolv_term t);
int zolv_term_is_bv_slt(zolv_env env, zolv_term t);
int zolv_term_is_bv_uleq(zolv_env env, zolv_term t);
int zolv_term_is_bv_sleq(zolv_env env, zolv_term t);
int zolv_term_is_bv_comp(zolv_env env, zolv_term t);
int zolv_term_is_bv_neg(zolv_env env, zolv_term t);
int zolv_term_is_bv_plus(zolv_env env, zolv_term t);
int zolv_term_is_bv_minus(zolv_env env, zolv_term t);
int zolv_term_is_bv_times(zolv_env env, zolv_term t);
int zolv_term_is_bv_udiv(zolv_env env, zolv_term t);
int zolv_term_is_bv_sdiv(zolv_env env, zolv_term t);
int zolv_term_is_bv_urem(zolv_env env, zolv_term t);
int zolv_term_is_bv_srem(zolv_env env, zolv_term t);
int zolv_term_is_bv_lshl(zolv_env env, zolv_term t);
int zolv_term_is_bv_lshr(zolv_env env, zolv_term t);
int zolv_term_is_bv_ashr(zolv_env env, zolv_term t);
int zolv_term_is_bv_rol(zolv_env env, zolv_term t, size_t *out_amount);
int zolv_term_is_bv_ror(zolv_env env, zolv_term t, size_t *out_amount);
int zolv_term_is_bv_zext(zolv_env env, zolv_term t, size_t *out_amount);
int zolv_term_is_bv_sext(zolv_env env, zolv_term t, size_t *out_amount);
int zolv_term_is_int_to_bv(zolv_env env, zolv_term t);
int zolv_term_is_int_from_ubv(zolv_env env, zolv_term t);
int zolv_term_is_int_from_sbv(zolv_env env, zolv_term t);
int zolv_term_is_fp_roundingmode_nearest_even(zolv_env env, zolv_term t);
int zolv_term_is_fp_roundingmode_zero(zolv_env env, zolv_term t);
int zolv_term_is_fp_roundingmode_plus_inf(zolv_env env, zolv_term t);
int zolv_term_is_fp_roundingmode_minus_inf(zolv_env env, zolv_term t);
int zolv_term_is_fp_roundingmode_nearest_away(zolv_env env, zolv_term t);
int zolv_term_is_fp_plus(zolv_env env, zolv_term t);
int zolv_term_is_fp_minus(zolv_env env, zolv_term t);
int zolv_term_is_fp_times(zolv_env env, zolv_term t);
int zolv_term_is_fp_div(zolv_env env, zolv_term t);
int zolv_term_is_fp_equal(zolv_env env, zolv_term t);
int zolv_term_is_fp_lt(zolv_env env, zolv_term t);
int zolv_term_is_fp_leq(zolv_env env, zolv_term t);
int zolv_term_is_fp_neg(zolv_env env, zolv_term t);
int zolv_term_is_fp_isnan(zolv_env env, zolv_term t);
int zolv_term_is_fp_isinf(zolv_env env, zolv_term t);
int zolv_term_is_fp_iszero(zolv_env env, zolv_term t);
int zolv_term_is_fp_issubnormal(zolv_env env, zolv_term t);
int zolv_term_is_fp_cast(zolv_env env, zolv_term t);
int zolv_term_is_fp_from_sbv(zolv_env env, zolv_term t);
int zolv_term_is_fp_from_ubv(zolv_env env, zolv_term t);
int zolv_term_is_fp_to_bv(zolv_env env, zolv_term t);
int zolv_term_is_fp_as_ieeebv(zolv_env env, zolv_term t);
int zolv_term_is_fp_from_ieeebv(zolv_env env, zolv_term t);

/* 0 and the numeral's exact value in out (an initialised mpq_t), or -1
 * with out untouched when t is not a numeral. */
int zolv_term_to_number(zolv_env env, zolv_term t, mpq_t out);
/* 1 and the modulus in out, 0 when t is no modular congruence, -1 on error. */
int zolv_term_is_int_modular_congruence(zolv_env env, zolv_term t, mpz_t out);

/* The visit function answers 0 to go on into the arguments, 1 to skip
 * them, anything else to stop. Each term below t is visited once, before
 * (preorder 1) and after (preorder 0) its arguments. 0, or -1 on error. */
typedef int (*zolv_visit_term_callback)(zolv_env env, zolv_term t, int preorder, void *user_data);
int zolv_visit_term(zolv_env env, zolv_term t, zolv_visit_term_callback func, void *user_data);

/* ------------------------------------------------------------------------
 * Assertion stack and solving */

int zolv_assert_formula(zolv_env env, zolv_term formula);
int zolv_push_backtrack_point(zolv_env env);
int zolv_pop_backtrack_point(zolv_env env);
size_t zolv_num_backtrack_points(zolv_env env);
zolv_result zolv_solve(zolv_env env);
/* Each assumption is an atom or the negation of one; a term that folds to
 * true or false when it is made, such as (= x x), is neither, and the call
 * fails with "assumptions can only be literals". */
zolv_result zolv_solve_with_assumptions(zolv_env env, zolv_term *assumptions, size_t num_assumptions);

/* The search decides these Boolean constants first. */
int zolv_add_preferred_for_branching(zolv_env env, zolv_term atom);
int zolv_clear_preferred_for_branching(zolv_env env);

/* Nonzero asks the solver to stop; the check in progress then fails with
 * "user-requested termination". A null function removes the test.
 * Callbacks (this test, all-SAT and diversification) may not change their
 * own environment: the assertion stack, checks, resets, garbage collection
 * and the preferred atoms fail with a message while it is inside a check. */
typedef int (*zolv_termination_test)(void *user_data);
int zolv_set_termination_test(zolv_env env, zolv_termination_test func, void *user_data);

/* Called once per model of the important atoms, with the model as those
 * atoms or their negations (the array is the solver's, valid during the
 * call); nonzero goes on, zero stops the enumeration. */
typedef int (*zolv_all_sat_model_callback)(zolv_term *model, int size, void *user_data);
/* Enumerates the models projected on the important atoms (Boolean
 * constants; none means every atom of the search): the number of models,
 * -2 when the search has no variables or ended satisfiable, -1 on error or
 * when the callback stopped it. The blocking clauses stay: a later check
 * at this backtrack level answers unsatisfiable. */
int zolv_all_sat(zolv_env env, zolv_term *important, size_t num_important, zolv_all_sat_model_callback func,
                 void *user_data);

/* ------------------------------------------------------------------------
 * Models, after a satisfiable check with "model_generation" (or
 * "bool_model_generation") until the next change of the environment */

/* The value of t: true or false, a numeral, or a value of its uninterpreted
 * type; also for terms whose constants preprocessing eliminated. Null and a
 * message without a model. */
zolv_term zolv_get_model_value(zolv_env env, zolv_term t);
/* The model's (term, value) pairs: each declared constant of the asserted
 * formulas and each application of an uninterpreted function, its arguments
 * replaced by their values; in ascending order of the declaration's id,
 * then of the term's id. Destroy with zolv_destroy_model_iterator. An
 * iterator of a model that is gone (a later check, push, pop, assertion or
 * reset) has nothing more to give. */
zolv_model_iterator zolv_create_model_iterator(zolv_env env);
int zolv_model_iterator_has_next(zolv_model_iterator it);
/* 0 and the next pair, or -1 (nothing written) at the end. */
int zolv_model_iterator_next(zolv_model_iterator it, zolv_term *out_term, zolv_term *out_value);
void zolv_destroy_model_iterator(zolv_model_iterator it);

/* Called with each model found (the iterator is valid only during the call
 * and is not destroyed by it; model values can be read meanwhile); nonzero
 * goes on, zero stops, and the last model stays readable. */
typedef int (*zolv_diversification_model_callback)(zolv_model_iterator model, void *user_data);
/* Checks again and again, each time excluding the values the last model
 * gave the terms (Booleans by truth value, others by their numeral; the
 * excluding clauses stay asserted), until a check is unsatisfiable or the
 * callback stops: the number of models reported, or -1 on error. Needs
 * "model_generation". */
int zolv_solve_diversify(zolv_env env, zolv_term *terms, size_t num_terms,
                         zolv_diversification_model_callback func, void *user_data);

/* New text (zolv_free), or null. */
char *zolv_get_search_stats(zolv_env env);
/* New array of *out_num terms (zolv_free), or null. */
zolv_term *zolv_get_asserted_formulas(zolv_env env, size_t *out_num);
/* The theory lemmas the search learnt (with "dpll.store_tlemmas"), each as
 * the disjunction of its literals; same ownership as above. */
zolv_term *zolv_get_theory_lemmas(zolv_env env, size_t *out_num);

/* Interpolation (environments made with "interpolation" = "true"): a new
 * group id (-1 on error); the group of the formulas asserted next (0, or -1
 * for an unknown group); after an unsatisfiable check, an interpolant of A
 * = the formulas of the n groups against B = those of every other group
 * (null on error). Messages as the environment gives them. */
int zolv_create_itp_group(zolv_env env);
int zolv_set_itp_group(zolv_env env, int group);
zolv_term zolv_get_interpolant(zolv_env env, const int *groups, size_t n);

/* Quantifier elimination over linear arithmetic with Booleans: exists
 * vars. formula as a quantifier-free term (null on error, a non-linear
 * atom for instance). Integer constants among vars are eliminated over the
 * rationals: *exact (when given) is 1 when the result is equivalent to the
 * quantified formula, 0 when it is only implied by it. */
zolv_term zolv_exist_elim(zolv_env env, zolv_term formula, const zolv_term *vars, size_t n, int *exact);

/* ------------------------------------------------------------------------
 * Unsat cores and proofs, after an unsatisfiable check */

/* The core's formulas ("unsat_core_generation" 1 or 2): a new array of
 * *out_num terms (zolv_free), or null and a message. */
zolv_term *zolv_get_unsat_core(zolv_env env, size_t *out_num);
/* A caller's Boolean core extractor. clauses: every clause of the problem
 * as DIMACS literals, each followed by 0. assumptions: on entry the
 * literals marking the asserted formulas; the extractor writes the core, a
 * subset of them, from the start. *size: on entry the number of clauses,
 * on return the number of literals written. 0 for success. */
typedef int (*zolv_unsat_core_extractor)(int *clauses, int *assumptions, size_t *size, void *user_data);
/* As zolv_get_unsat_core, the core computed by extractor (used for this
 * call only); "failure in computing unsat core with external extractor"
 * when it fails or writes more literals than it was given. */
zolv_term *zolv_get_unsat_core_ext(zolv_env env, size_t *out_num, zolv_unsat_core_extractor extractor,
                                   void *user_data);
/* The assumptions of the last check under assumptions responsible for its
 * unsatisfiability, as the caller passed them; same ownership. */
zolv_term *zolv_get_unsat_assumptions(zolv_env env, size_t *out_num);

/* The resolution proof of the last unsatisfiable check ("proof_generation"):
 * a new manager (zolv_destroy_proof_manager), or null without a proof (and
 * no message). Nodes and names belong to the manager. */
zolv_proof_manager zolv_get_proof_manager(zolv_env env);
void zolv_destroy_proof_manager(zolv_proof_manager pm);
zolv_proof zolv_get_proof(zolv_proof_manager pm);
size_t zolv_proof_id(zolv_proof p);
/* 1 for a leaf holding a term, 0 for a rule node. */
int zolv_proof_is_term(zolv_proof p);
zolv_term zolv_proof_get_term(zolv_proof p);
/* The rule ("clause-hyp", "res-chain", "theory-lemma" or a theory's own);
 * null for a leaf. */
const char *zolv_proof_get_name(zolv_proof p);
size_t zolv_proof_get_arity(zolv_proof p);
/* Null when index is not below the arity. */
zolv_proof zolv_proof_get_child(zolv_proof p, size_t index);

/* ------------------------------------------------------------------------
 * An external SAT engine running the Boolean search. Literals are non-zero
 * ints (variable from 1, negative for the negation); every array in either
 * direction ends with 0. The engine record may be larger: only its first
 * ten members are read, and each function receives the record's address.
 * The record must outlive the environment. */

typedef struct zolv_ext_dpll_interface zolv_ext_dpll_interface;
struct zolv_ext_dpll_interface {
  int (*new_var)(zolv_ext_dpll_interface *self, int decision, int frozen);
  int (*set_decision_var)(zolv_ext_dpll_interface *self, int var, int yes);
  int (*set_frozen)(zolv_ext_dpll_interface *self, int var, int yes);
  int (*add_clause)(zolv_ext_dpll_interface *self, int *clause, int permanent, int in_callback);
  /* 1 satisfiable, 0 unsatisfiable (*conflict: the failed assumptions, or
   * an empty array), -1 unknown. */
  int (*solve)(zolv_ext_dpll_interface *self, int *assumptions, int **conflict);
  /* 1 true, 0 false, anything else undefined. */
  int (*model_value)(zolv_ext_dpll_interface *self, int var);
  int (*enqueue_assignment)(zolv_ext_dpll_interface *self, int literal);
  int (*remove_clauses_containing)(zolv_ext_dpll_interface *self, int var);
  int (*reset)(zolv_ext_dpll_interface *self);
  int (*set_callback)(zolv_ext_dpll_interface *self, zolv_dpll_callback cb);
};

/* Only while nothing is asserted, and without proof generation. */
int zolv_set_external_dpll_engine(zolv_env env, zolv_ext_dpll_interface *engine);

/* What the engine calls during its solve: 0, or -1 on failure. The arrays
 * handed out stay valid until the next call on the same handle. The two
 * checks write *status: 1 consistent, 0 conflict (*out: the conflict
 * clause), -1 the solver added clauses or assignments (propagate again). */
int zolv_dpll_callback_notify_assignment(zolv_dpll_callback cb, int literal);
int zolv_dpll_callback_notify_new_level(zolv_dpll_callback cb);
int zolv_dpll_callback_notify_backtrack(zolv_dpll_callback cb, int level);
int zolv_dpll_callback_ask_theory_reason(zolv_dpll_callback cb, int literal, int **out);
int zolv_dpll_callback_no_conflict_after_bcp(zolv_dpll_callback cb, int *status, int **out);
int zolv_dpll_callback_model_found(zolv_dpll_callback cb, int *status, int **out);

/* ------------------------------------------------------------------------
 * Processes and streams */

/* Flag bits: a pipe to the child's standard input (1), from its standard
 * output (2), from its standard error (4). env: name=value strings ending
 * with null, or null for the caller's environment. */
typedef struct zolv_subprocess_options {
  int flags;
  char **env;
} zolv_subprocess_options;
/* Receives the parent's pipe ends, -1 for each stream without a pipe. */
typedef int (*zolv_subprocess_communicate)(int in_fd, int out_fd, int err_fd, void *user_data);
/* Runs path (no shell, no search of the command path) with argv (argument
 * 0 included, null-terminated) and calls func while it runs: func's result
 * when nonzero, else the child's exit status (128 plus the signal for a
 * child ended by one, 127 when the program could not be started); -1 when
 * a pipe or the child cannot be made. The pipe ends are closed on return. */
int zolv_subprocess_popen(const char *path, char **argv, zolv_subprocess_communicate func, void *user_data,
                          zolv_subprocess_options opts);
FILE *zolv_open_fd(int fd, const char *mode);
int zolv_get_fd(FILE *f);
int zolv_close_fd(int fd);

/* Builder names used by C programs written by the API call tracer. */
static inline zolv_term zolv_make_bv_add(zolv_env env, zolv_term a, zolv_term b)
{
  return zolv_make_bv_plus(env, a, b);
}
static inline zolv_term zolv_make_bv_sub(zolv_env env, zolv_term a, zolv_term b)
{
  return zolv_make_bv_minus(env, a, b);
}
static inline zolv_term zolv_make_bv_mul(zolv_env env, zolv_term a, zolv_term b)
{
  return zolv_make_bv_times(env, a, b);
}
static inline zolv_term zolv_make_function(zolv_env env, zolv_decl d, zolv_term *args)
{
  return zolv_make_uf(env, d, args);
}

/* ------------------------------------------------------------------------
 * SMT-LIB text: writers, readers and configuration text
 *
 * Text results are new strings (zolv_free); FILE arguments stay open. A
 * null text or FILE is refused with the message "null input" (readers) or
 * "null output" (writers). Reader errors name their line: "... (line: N)". */

char *zolv_to_smtlib1(zolv_env env, zolv_term t);
char *zolv_to_smtlib2(zolv_env env, zolv_term t);
/* logic may be null (no set-logic line); use_defines 0 writes nested lets. */
char *zolv_to_smtlib2_ext(zolv_env env, zolv_term t, const char *logic, int use_defines);
/* The term alone in SMT-LIB 2 term syntax. */
char *zolv_to_smtlib2_term(zolv_env env, zolv_term t);
/* 0 on success, 1 on error. */
int zolv_to_smtlib1_file(zolv_env env, zolv_term t, FILE *out);
int zolv_to_smtlib2_file(zolv_env env, zolv_term t, FILE *out);
int zolv_to_smtlib2_ext_file(zolv_env env, zolv_term t, const char *logic, int use_defines, FILE *out);
/* annotations[2i] is a key (no colon) and annotations[2i+1] its value for
 * terms[i]. The file forms answer 0, or -1 on error. */
char *zolv_annotated_list_to_smtlib2(zolv_env env, size_t n, zolv_term *terms, char **annotations);
int zolv_annotated_list_to_smtlib2_file(zolv_env env, size_t n, zolv_term *terms, char **annotations, FILE *out);
char *zolv_named_list_to_smtlib2(zolv_env env, size_t n, char **names, zolv_term *terms);
int zolv_named_list_to_smtlib2_file(zolv_env env, size_t n, char **names, zolv_term *terms, FILE *out);

/* SMT-LIB 2 terms over the declared symbols: one term as it is, none gives
 * true, several their conjunction. */
zolv_term zolv_from_string(zolv_env env, const char *text);
/* One SMT-LIB 1.2 benchmark: its formula conjoined with its assumptions. */
zolv_term zolv_from_smtlib1(zolv_env env, const char *text);
zolv_term zolv_from_smtlib1_file(zolv_env env, FILE *in);
/* The conjunction of the script's assertions (one as it is, none true). */
zolv_term zolv_from_smtlib2(zolv_env env, const char *text);
zolv_term zolv_from_smtlib2_file(zolv_env env, FILE *in);
/* Every annotation of every annotated term, terms by ascending id: the k-th
 * annotation is of (*out_terms)[k], key (no colon) and value in
 * (*out_annotations)[2k] and [2k+1]. Arrays and strings are the caller's
 * (zolv_free each). 0, or -1 on error. */
int zolv_annotated_list_from_smtlib2(zolv_env env, const char *text, size_t *out_n, zolv_term **out_terms,
                                     char ***out_annotations);
int zolv_annotated_list_from_smtlib2_file(zolv_env env, FILE *in, size_t *out_n, zolv_term **out_terms,
                                          char ***out_annotations);
/* The (name, term) pairs of the ":named" annotations in reading order. */
int zolv_named_list_from_smtlib2(zolv_env env, const char *text, size_t *out_n, char ***out_names,
                                 zolv_term **out_terms);
int zolv_named_list_from_smtlib2_file(zolv_env env, FILE *in, size_t *out_n, char ***out_names,
                                      zolv_term **out_terms);

/* A configuration from configuration text ("#" comments, [sections],
 * name = value lines); null on a null input or a malformed text. */
zolv_config zolv_parse_config(const char *text);
zolv_config zolv_parse_config_file(FILE *in);

#ifdef __cplusplus
}
#endif

#endif /* ZOLVANE_H_INCLUDED */

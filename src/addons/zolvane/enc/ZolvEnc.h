// The SMT encoder: a client of the model's Boolean encoding that declares
// every encodable variable once per time frame as a solver constant, the
// model's functions as uninterpreted functions, translates expressions into
// solver terms and back, and carries the solver's assertion stack.
//
// Time modes of a translation: -2 untimed (current state at frame 0), -1
// untimed next (frame 1), t >= 0 frame t. Unsupported input raises internal
// errors of the framework's error manager, which abandon the current
// operation and leave the encoder usable.
#ifndef QORVY_ADDONS_ZOLVANE_ENC_ZOLVENC_H
#define QORVY_ADDONS_ZOLVANE_ENC_ZOLVENC_H

#include <stdio.h>

#include <string>

#include "addons/zolvane/enc/zolv_compat.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BoolEncClient.h"
#include "core/utils/NodeList.h"

typedef struct ZolvEnc_TAG *ZolvEnc_ptr;
typedef struct BddEnc_TAG *BddEnc_ptr;

#define ZOLV_ENC(x) ((ZolvEnc_ptr)(x))

// Environment keys of the package.
#define ENV_ZOLV_ENCODER "+<_zolv_enc"
#define ENV_ZOLV_DET_LAYER_NUM "env_zolv_enc_det_layer_num"

// One (name, value) solver option; an array of them ends with a null name.
typedef struct ZolvEncOption {
  const char *name;
  const char *value;
} ZolvEncOption;

// Creation and destruction. The caller owns the encoder (ZolvEnc_destroy).
ZolvEnc_ptr ZolvEnc_create(BddEnc_ptr bdd_enc, bool frozen_var_optimization);
ZolvEnc_ptr ZolvEnc_create_ext(BddEnc_ptr bdd_enc, bool interpolation, bool frozen_var_optimization,
                               const ZolvEncOption *options);
void ZolvEnc_destroy(ZolvEnc_ptr self);
// A new encoder with every committed non-Boolean layer of the BDD encoder's
// Boolean encoding committed, frozen-variable optimisation on.
ZolvEnc_ptr zolv_bmc_new_encoder_ext(BddEnc_ptr bdd_enc, bool interpolation, const ZolvEncOption *options);
ZolvEnc_ptr zolv_bmc_new_encoder(BddEnc_ptr bdd_enc);
// Test seam: called with every encoder the two functions above make (null:
// none), e.g. to make its solver give up.
typedef void (*ZolvNewEncoderHook)(ZolvEnc_ptr enc);
void zolv_bmc_set_new_encoder_hook(ZolvNewEncoderHook hook);

// Lemmas a BMC generator proved of a machine expression (the step bounds of
// a transition relation), kept for the encoder's life so that each is proved
// once; a change of the symbol table drops them all. Null when absent.
node_ptr ZolvEnc_get_proved_lemma(ZolvEnc_ptr self, node_ptr key);
void ZolvEnc_set_proved_lemma(ZolvEnc_ptr self, node_ptr key, node_ptr lemma);

zolv_env ZolvEnc_get_environment(const ZolvEnc_ptr self);
BddEnc_ptr ZolvEnc_get_bdd_enc(const ZolvEnc_ptr self);
int ZolvEnc_get_max_time(const ZolvEnc_ptr self);
int ZolvEnc_get_backtrack_count(const ZolvEnc_ptr self);
bool ZolvEnc_get_native_word_support(const ZolvEnc_ptr self);
void ZolvEnc_set_native_word_support(ZolvEnc_ptr self, bool value);
bool ZolvEnc_get_frozen_var_optimization(const ZolvEnc_ptr self);

// Variables and frames. A new list, destroyed by the caller.
NodeList_ptr ZolvEnc_get_encodable_vars(ZolvEnc_ptr self, NodeList_ptr vars);
// The same over the symbols of a symbol-table iterator.
NodeList_ptr ZolvEnc_get_encodable_vars_st_iter(ZolvEnc_ptr self, SymbTableIterator iter);
// Declares every encodable variable at the frames above the maximum time up
// to t.
void ZolvEnc_allocates_vars_upto_time(ZolvEnc_ptr self, int t);
// The declared term, or the null term.
zolv_term ZolvEnc_term_from_timed_var(ZolvEnc_ptr self, node_ptr var, int t);
// The variable and frame a term was declared for; null and -1 otherwise.
node_ptr ZolvEnc_timed_var_from_term(ZolvEnc_ptr self, zolv_term term, int *time);
// A new array (free) of maximum time + 1 terms; null before any frame.
zolv_term *ZolvEnc_terms_from_untimed_var(ZolvEnc_ptr self, node_ptr var);
node_ptr ZolvEnc_expr_to_timed_expr(ZolvEnc_ptr self, node_ptr expr, int t);
node_ptr ZolvEnc_expr_to_untimed_expr(ZolvEnc_ptr self, node_ptr expr);
node_ptr ZolvEnc_expr_to_untimed_expr_explicit_time(ZolvEnc_ptr self, node_ptr expr, int t);
// The expression conjoined with the validity masks of the Boolean encodings
// of the variables it reads (at their frames).
node_ptr ZolvEnc_get_expr_with_mask(ZolvEnc_ptr self, node_ptr expr);

// Translation and solving.
zolv_term ZolvEnc_expr_to_term(ZolvEnc_ptr self, node_ptr expr);
int ZolvEnc_assert_expr(ZolvEnc_ptr self, node_ptr expr);
// Asserts a term made by ZolvEnc_expr_to_term (kept by a caller that
// asserts the same expression again and again).
int ZolvEnc_assert_term(ZolvEnc_ptr self, zolv_term t);
// 1 satisfiable, 0 unsatisfiable; an unknown answer is an internal error.
int ZolvEnc_solve(ZolvEnc_ptr self);
void ZolvEnc_push_backtrack_point(ZolvEnc_ptr self);
void ZolvEnc_pop_backtrack_point(ZolvEnc_ptr self);
void ZolvEnc_reset_assertions(ZolvEnc_ptr self);

// Back translation, values and files.
node_ptr ZolvEnc_term_to_timed_expr(ZolvEnc_ptr self, zolv_term term);
// Why term has no expression of the model (a congruence modulus past its
// integers), or empty when the back translation takes it.
std::string ZolvEnc_term_not_writable(ZolvEnc_ptr self, zolv_term term);
node_ptr ZolvEnc_term_to_untimed_expr(ZolvEnc_ptr self, zolv_term term);
node_ptr ZolvEnc_term_to_untimed_expr_optimized(ZolvEnc_ptr self, zolv_term term);
zolv_term ZolvEnc_expr_get_value(ZolvEnc_ptr self, node_ptr expr);
zolv_term ZolvEnc_expr_get_value_at_time(ZolvEnc_ptr self, node_ptr expr, int t);
node_ptr Zolv_model_extract_predicate_value(ZolvEnc_ptr self, node_ptr expr, int t);
// A CONS list of the theory lemmas, last lemma first; null when none.
node_ptr ZolvEnc_get_theory_lemmas(ZolvEnc_ptr self);
node_ptr ZolvEnc_normalize_expr(ZolvEnc_ptr self, node_ptr expr);
// SMT-LIB 2 script of named formulas; 0, or -1 on a write error.
int ZolvEnc_write_smt_formulas(ZolvEnc_ptr self, int n, node_ptr *exprs, const char **names, FILE *out);
int ZolvEnc_write_smt_formula(ZolvEnc_ptr self, node_ptr expr, const char *comment, FILE *out);
int ZolvEnc_dump_expr(ZolvEnc_ptr self, node_ptr expr, FILE *out);
// One formula read from a file (SMT-LIB 2 when smtlib2, else SMT-LIB 1)
// over the encoder's timed names, as an untimed expression. A text the
// reader refuses is an internal error naming the solver's message.
node_ptr ZolvEnc_read_smt_formula(ZolvEnc_ptr self, FILE *in, bool smtlib2);

// The global encoder of the shell commands.
ZolvEnc_ptr Zolv_get_zolv_encoding(TamrixEnv_ptr env);
void Zolv_init_zolv_encoding(TamrixEnv_ptr env);
ZolvEnc_ptr Zolv_init_zolv_encoding_with_itp_modelgen_proofgen(TamrixEnv_ptr env);
void Zolv_quit_encodings(TamrixEnv_ptr env);
void zolv_enc_reset_det_layers_counter(TamrixEnv_ptr env);

#endif

// Typed PSL expressions: the semantic value of the PSL grammar, and the
// constructors that check operand classes and build the PSL nodes.
#ifndef QORVY_CORE_PARSER_PSL_PSLEXPR_H
#define QORVY_CORE_PARSER_PSL_PSLEXPR_H

#include <cstdint>

#include "core/parser/psl/pslNode.h"
#include <cstdio>

typedef enum PslExprKlass_TAG {
  KLASS_NUMERIC = 0,
  KLASS_BOOLEAN,
  KLASS_WORD,
  KLASS_IDENTIFIER,
  KLASS_NUMERIC_BOOLEAN_WORD,
  KLASS_NUMERIC_BOOLEAN,
  KLASS_BOOLEAN_WORD,
  KLASS_NUMERIC_WORD,
  KLASS_PROPERTY,
  KLASS_FL_PROPERTY,
  KLASS_OBE_PROPERTY,
  KLASS_SEQUENCE,
  KLASS_REPLICATOR,
  KLASS_NONE,
  KLASS_RANGE,
  KLASS_LIST,
  KLASS_NUMERIC_RANGE
} PslExprKlass;

typedef struct PslExpr_TAG {
  int32_t klass;
  PslNode_ptr psl_node;
} PslExpr;

// Operators are grammar token codes. A class mismatch reports the type
// error and ends the parse through the error manager (status 1).
void psl_expr_require_klass(TamrixEnv_ptr env, int klass, PslNode_ptr node,
                            int required);
bool psl_expr_is_boolean(int klass, PslNode_ptr node);
void psl_expr_print_klass(FILE *stream, int klass);
const char *psl_expr_klass_name(int klass);
void psl_expr_is_valid_flproperty(TamrixEnv_ptr env, int op, PslExpr left,
                                  PslExpr right);

PslExpr psl_expr_make_empty(void);
PslExpr psl_expr_make_true(TamrixEnv_ptr env);
PslExpr psl_expr_make_false(TamrixEnv_ptr env);
PslExpr psl_expr_make_boolean_value(TamrixEnv_ptr env, int val);
PslExpr psl_expr_make_boolean_type(TamrixEnv_ptr env);
PslExpr psl_expr_make_inf(TamrixEnv_ptr env);
PslExpr psl_expr_make_number(TamrixEnv_ptr env, int val);
PslExpr psl_expr_make_real_number(TamrixEnv_ptr env, const char *text);
PslExpr psl_expr_make_word_number(TamrixEnv_ptr env, const char *text);
PslExpr psl_expr_make_atom(TamrixEnv_ptr env, const char *text);
PslExpr psl_expr_make_id(TamrixEnv_ptr env, PslExpr prefix, PslExpr component);
PslExpr psl_expr_make_id_array(TamrixEnv_ptr env, PslExpr id, PslExpr index);
PslExpr psl_expr_make_context(TamrixEnv_ptr env, PslExpr context, PslExpr e);
PslExpr psl_expr_make_failure(TamrixEnv_ptr env, const char *msg, int kind);
PslExpr psl_expr_make_cons(TamrixEnv_ptr env, PslExpr head, PslExpr tail);
PslExpr psl_expr_make_cons_new(TamrixEnv_ptr env, PslExpr head, PslExpr tail);
PslExpr psl_expr_make_concatenation(TamrixEnv_ptr env, PslExpr list);
PslExpr psl_expr_make_multiple_concatenation(TamrixEnv_ptr env, PslExpr count,
                                             PslExpr list);
PslExpr psl_expr_make_word_concatenation(TamrixEnv_ptr env, PslExpr l,
                                         PslExpr r);
PslExpr psl_expr_make_bit_selection(TamrixEnv_ptr env, PslExpr w, PslExpr i,
                                    PslExpr j);
PslExpr psl_expr_make_range(TamrixEnv_ptr env, PslExpr low, PslExpr high);
PslExpr psl_expr_make_ite(TamrixEnv_ptr env, PslExpr c, PslExpr t, PslExpr e);
PslExpr psl_expr_make_case(TamrixEnv_ptr env, PslExpr c, PslExpr v,
                           PslExpr rest);
PslExpr psl_expr_make_unary_op(TamrixEnv_ptr env, int op, PslExpr e,
                               int required, int result);
PslExpr psl_expr_make_binary_op(TamrixEnv_ptr env, PslExpr l, int op,
                                PslExpr r, int required, int result);
PslExpr psl_expr_make_binary_mixed_op(TamrixEnv_ptr env, PslExpr l, int op,
                                      PslExpr r, int required_l,
                                      int required_r, int result);
PslExpr psl_expr_make_extended_next_op(TamrixEnv_ptr env, int op, PslExpr e,
                                       PslExpr when, PslExpr condition);
PslExpr psl_expr_make_obe_unary(TamrixEnv_ptr env, int op, PslExpr e);
PslExpr psl_expr_make_obe_binary(TamrixEnv_ptr env, PslExpr l, int op,
                                 PslExpr r);
PslExpr psl_expr_make_sere(TamrixEnv_ptr env, PslExpr e);
PslExpr psl_expr_make_sere_concat(TamrixEnv_ptr env, PslExpr l, PslExpr r);
PslExpr psl_expr_make_sere_fusion(TamrixEnv_ptr env, PslExpr l, PslExpr r);
PslExpr psl_expr_make_sere_compound_binary_op(TamrixEnv_ptr env, PslExpr l,
                                              int op, PslExpr r);
PslExpr psl_expr_make_repeated_sere(TamrixEnv_ptr env, int op, PslExpr s,
                                    PslExpr count);
PslExpr psl_expr_make_suffix_implication_strong(TamrixEnv_ptr env, PslExpr s,
                                                int op, PslExpr p);
PslExpr psl_expr_make_suffix_implication_weak(TamrixEnv_ptr env, PslExpr s,
                                              int op, PslExpr p);
PslExpr psl_expr_make_within(TamrixEnv_ptr env, int op, PslExpr a, PslExpr b,
                             PslExpr s);
PslExpr psl_expr_make_whilenot(TamrixEnv_ptr env, int op, PslExpr b,
                               PslExpr s);
PslExpr psl_expr_make_abort(TamrixEnv_ptr env, PslExpr p, PslExpr b);
PslExpr psl_expr_make_replicator(TamrixEnv_ptr env, int op, PslExpr id,
                                 PslExpr range, PslExpr values);
PslExpr psl_expr_make_replicated_property(TamrixEnv_ptr env, PslExpr r,
                                          PslExpr p);

// PSL scanner and grammar (generated).
int psl_yylex(void);
int psl_yyparse(void);
// psl_yyparse with the nesting of the property bounded as it is built: a
// property nested too deeply is reported as a PSL error and ends the parse
// through the error manager, as the type errors do.
int psl_yyparse_bounded(void);
void psl_yyerror(const char *format, ...) __attribute__((format(printf, 1, 2)));
int psl_error(void);
void psl_yyrestart(FILE *input);
// Token texts of the PSL scanner: made by the scanner, released by the
// grammar; psl_yy_release_texts frees what an abandoned parse left.
char *psl_text_new(const char *text);
void psl_text_free(char *text);
void psl_yy_release_texts(void);

#endif

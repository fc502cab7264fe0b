// The expression manager's arithmetic, word and cast constructors: they
// fold constant operands, drop neutral ones and otherwise build the plain
// shared node.
#ifndef QORVY_CORE_WFF_EXPRMGR_ARITH_H
#define QORVY_CORE_WFF_EXPRMGR_ARITH_H

#include "core/wff/ExprMgr.h"

// Numbers are 32-bit and wrap around; word constants fold with the
// word-number arithmetic when both are of the same kind and width. Constant
// division or remainder by zero is reported (ErrorMgr_error_div_by_zero),
// which ends the current command; folding always truncates towards zero.
node_ptr ExprMgr_plus(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_minus(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_times(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_divide(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_mod(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_unary_minus(ExprMgr_ptr self, node_ptr a);

// A constant amount larger than the width is reported ("Right operand of
// shift is out of range" / "... of rotate ..."); a negative one is kept.
node_ptr ExprMgr_word_left_shift(ExprMgr_ptr self, node_ptr word, node_ptr amount);
node_ptr ExprMgr_word_right_shift(ExprMgr_ptr self, node_ptr word, node_ptr amount);
node_ptr ExprMgr_word_left_rotate(ExprMgr_ptr self, node_ptr word, node_ptr amount);
node_ptr ExprMgr_word_right_rotate(ExprMgr_ptr self, node_ptr word, node_ptr amount);

// a :: b, a the high part; two constants give an unsigned constant.
node_ptr ExprMgr_word_concatenate(ExprMgr_ptr self, node_ptr a, node_ptr b);
// range is COLON(high, low).
node_ptr ExprMgr_word_bit_select(ExprMgr_ptr self, node_ptr word, node_ptr range);
// With a table (optional), also sees through unsigned extensions.
node_ptr ExprMgr_simplify_word_bit_select(ExprMgr_ptr self, SymbTable_ptr table,
                                          node_ptr word, node_ptr range);
node_ptr ExprMgr_word_extend(ExprMgr_ptr self, node_ptr word, node_ptr amount,
                             SymbTable_ptr table);
node_ptr ExprMgr_simplify_word_extend(ExprMgr_ptr self, SymbTable_ptr table, node_ptr word,
                                      node_ptr amount);
node_ptr ExprMgr_simplify_word_resize(ExprMgr_ptr self, SymbTable_ptr table, node_ptr word,
                                      node_ptr size);
// uwconst / swconst (type UWCONST or SWCONST). Without a table the node is
// kept unevaluated; with one, a size or value that does not fit is
// reported through ErrorMgr_rpterr, which ends the current command.
node_ptr ExprMgr_word_constant(ExprMgr_ptr self, SymbTable_ptr table, int type, node_ptr value,
                               node_ptr size);
node_ptr ExprMgr_wsizeof(ExprMgr_ptr self, node_ptr word, node_ptr ignored);

node_ptr ExprMgr_bool_to_word1(ExprMgr_ptr self, node_ptr a);
node_ptr ExprMgr_word1_to_bool(ExprMgr_ptr self, node_ptr a);
node_ptr ExprMgr_unsigned_word_to_signed(ExprMgr_ptr self, node_ptr a);
node_ptr ExprMgr_signed_word_to_unsigned(ExprMgr_ptr self, node_ptr a);
node_ptr ExprMgr_cast_toint(ExprMgr_ptr self, node_ptr a, node_ptr ignored);
// CAST_TO_UNSIGNED_WORD(a, width), never folded.
node_ptr ExprMgr_cast_to_unsigned_word(ExprMgr_ptr self, node_ptr width, node_ptr a);
// The table is required.
node_ptr ExprMgr_simplify_floor(ExprMgr_ptr self, SymbTable_ptr table, node_ptr a);
// NFUNCTION(name, args), never simplified.
node_ptr ExprMgr_function(ExprMgr_ptr self, node_ptr name, node_ptr args);

// Queries and steps on a NUMBER or word constant.
bool ExprMgr_is_ge_to_number(ExprMgr_ptr self, node_ptr constant, node_ptr number);
bool ExprMgr_is_equal_to_zero(ExprMgr_ptr self, node_ptr constant);
node_ptr ExprMgr_plus_one(ExprMgr_ptr self, node_ptr constant);
node_ptr ExprMgr_minus_one(ExprMgr_ptr self, node_ptr constant);
node_ptr ExprMgr_plus_number(ExprMgr_ptr self, node_ptr constant, node_ptr number);

#endif /* QORVY_CORE_WFF_EXPRMGR_ARITH_H */

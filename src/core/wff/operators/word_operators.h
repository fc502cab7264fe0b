// Bit-level words: words given as one Boolean expression per bit, and the
// word arithmetic on them used to booleanise word expressions.
#ifndef QORVY_CORE_ENC_OPERATORS_WORD_OPERATORS_H
#define QORVY_CORE_ENC_OPERATORS_WORD_OPERATORS_H

#include <cstddef>
#include <cstdint>

#include "core/utils/WordNumber.h"

typedef struct node_TAG *node_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
struct array_t;

// A bit-level word is the shared node UNSIGNED_WORD(bits, NUMBER width),
// bits a CONS list most significant first. SIGNED_WORD nodes of the same
// shape are accepted as input; results are always UNSIGNED_WORD. Binary
// operations take operands of the same width; an operand that is neither a
// bit-level word nor a word constant stops the program (status 4).

// ---- Construction and conversion ------------------------------------------

// n copies of the bit.
node_ptr node_word_create(node_ptr bit, size_t width, TamrixEnv_ptr env);
node_ptr node_word_create_from_list(node_ptr bits, size_t width,
                                    TamrixEnv_ptr env);
// Index 0 of the array (of node_ptr) is the least significant bit; an
// empty array gives the word of width 0.
node_ptr node_word_create_from_array(array_t *bits, TamrixEnv_ptr env);
node_ptr node_word_create_from_wordnumber(WordNumber_ptr number,
                                          TamrixEnv_ptr env);
node_ptr node_word_create_from_integer(uint64_t value, size_t width,
                                       TamrixEnv_ptr env);
// A new array of node_ptr, index 0 the least significant bit; the caller
// releases it with array_free.
array_t *node_word_to_array(node_ptr word);
size_t node_word_get_width(node_ptr word);
// The bit of a one-bit word.
node_ptr node_word_cast_bool(node_ptr word, TamrixEnv_ptr env);
// times (a NUMBER node) more bits in front: copies of the sign bit when
// is_signed, false bits otherwise.
node_ptr node_word_extend(node_ptr word, node_ptr times, bool is_signed,
                          TamrixEnv_ptr env);
// range is a node with high and low NUMBER children. A word constant gives
// the unsigned word constant of those bits.
node_ptr node_word_selection(node_ptr word, node_ptr range, TamrixEnv_ptr env);
// a's bits, then b's bits.
node_ptr node_word_concat(node_ptr a, node_ptr b, TamrixEnv_ptr env);

// ---- Bitwise operations -----------------------------------------------------

// NOT, IMPLIES, IFF, OR, XOR, XNOR and AND go through the simplifying
// constructors; any other code builds the plain node per bit.
node_ptr node_word_apply_unary(node_ptr word, int op, TamrixEnv_ptr env);
node_ptr node_word_apply_binary(node_ptr a, node_ptr b, int op,
                                TamrixEnv_ptr env);
// Every bit placed at the time step (ExprMgr_attime).
node_ptr node_word_apply_attime(node_ptr word, int time, TamrixEnv_ptr env);
node_ptr node_word_not(node_ptr word, TamrixEnv_ptr env);
node_ptr node_word_and(node_ptr a, node_ptr b, TamrixEnv_ptr env);
node_ptr node_word_or(node_ptr a, node_ptr b, TamrixEnv_ptr env);
node_ptr node_word_xor(node_ptr a, node_ptr b, TamrixEnv_ptr env);
node_ptr node_word_xnor(node_ptr a, node_ptr b, TamrixEnv_ptr env);
node_ptr node_word_implies(node_ptr a, node_ptr b, TamrixEnv_ptr env);
node_ptr node_word_iff(node_ptr a, node_ptr b, TamrixEnv_ptr env);

// ---- Predicates (one Boolean expression) -----------------------------------

node_ptr node_word_make_conjuction(node_ptr word, TamrixEnv_ptr env);
node_ptr node_word_make_disjunction(node_ptr word, TamrixEnv_ptr env);
node_ptr node_word_equal(node_ptr a, node_ptr b, TamrixEnv_ptr env);
node_ptr node_word_notequal(node_ptr a, node_ptr b, TamrixEnv_ptr env);
node_ptr node_word_unsigned_less(node_ptr a, node_ptr b, TamrixEnv_ptr env);
node_ptr node_word_unsigned_less_equal(node_ptr a, node_ptr b,
                                       TamrixEnv_ptr env);
node_ptr node_word_unsigned_greater(node_ptr a, node_ptr b, TamrixEnv_ptr env);
node_ptr node_word_unsigned_greater_equal(node_ptr a, node_ptr b,
                                          TamrixEnv_ptr env);
node_ptr node_word_signed_less(node_ptr a, node_ptr b, TamrixEnv_ptr env);
node_ptr node_word_signed_less_equal(node_ptr a, node_ptr b,
                                     TamrixEnv_ptr env);
node_ptr node_word_signed_greater(node_ptr a, node_ptr b, TamrixEnv_ptr env);
node_ptr node_word_signed_greater_equal(node_ptr a, node_ptr b,
                                        TamrixEnv_ptr env);

// ---- Arithmetic (modulo 2 to the width) -------------------------------------

// The sum bit of a + b + carry_in; *carry_out receives the carry.
node_ptr node_word_full_adder(node_ptr a, node_ptr b, node_ptr carry_in,
                              node_ptr *carry_out, TamrixEnv_ptr env);
// The sum word; *carry_out receives the final carry.
node_ptr node_word_adder(node_ptr a, node_ptr b, node_ptr carry_in,
                         node_ptr *carry_out, TamrixEnv_ptr env);
node_ptr node_word_plus(node_ptr a, node_ptr b, TamrixEnv_ptr env);
node_ptr node_word_minus(node_ptr a, node_ptr b, TamrixEnv_ptr env);
node_ptr node_word_uminus(node_ptr a, TamrixEnv_ptr env);
node_ptr node_word_times(node_ptr a, node_ptr b, TamrixEnv_ptr env);
// Each result bit is the "Division by zero" failure (at the line of the
// error manager's current node) when the divisor is zero.
node_ptr node_word_unsigned_divide(node_ptr a, node_ptr b, TamrixEnv_ptr env);
node_ptr node_word_unsigned_mod(node_ptr a, node_ptr b, TamrixEnv_ptr env);
// Truncating towards zero; the remainder has the dividend's sign.
node_ptr node_word_signed_divide(node_ptr a, node_ptr b, TamrixEnv_ptr env);
node_ptr node_word_signed_mod(node_ptr a, node_ptr b, TamrixEnv_ptr env);

#endif

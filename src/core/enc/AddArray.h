// Arrays of ADDs, the values of evaluated expressions: one ADD for a
// scalar expression, one Boolean ADD per bit for a word (element 0 the
// least significant bit, element n-1 the sign bit of a signed word), and
// the word operators on them, each built bit by bit from ADD operations.
//
// An array owns one reference to each element. Every operator takes the
// decision-diagram manager first and returns a new array that owns its
// elements; its operands are left untouched. The binary word operators take
// operands of equal width (the result has the left operand's width).
// Division by zero and out-of-range shift and rotation amounts are no
// errors: they give FAILURE leaves (at the line of the error manager's
// current node) where they happen.
#ifndef QORVY_CORE_ENC_ADDARRAY_H
#define QORVY_CORE_ENC_ADDARRAY_H

#include "core/dd/dd.h"

typedef struct AddArray_TAG *AddArray_ptr;
typedef struct WordNumber_TAG *WordNumber_ptr;
struct array_t;

#define ADD_ARRAY(x) ((AddArray_ptr)(x))

// ---- The array ---------------------------------------------------------------

// Room for n elements, none stored yet.
AddArray_ptr AddArray_create(int number);
// A one-element array; the reference is handed over.
AddArray_ptr AddArray_from_add(add_ptr add);
// A width-long array of TRUE / FALSE leaves, bit i of the constant at i.
AddArray_ptr AddArray_from_word_number(DDMgr_ptr dd, WordNumber_ptr wn);
// A copy, each element referenced once more.
AddArray_ptr AddArray_duplicate(AddArray_ptr self);
// Releases every element, then the array.
void AddArray_destroy(DDMgr_ptr dd, AddArray_ptr self);
int AddArray_get_size(AddArray_ptr self);
// Element i, lent (not referenced).
add_ptr AddArray_get_n(AddArray_ptr self, int number);
// Stores the element, growing the array; the reference is handed over
// (an element replaced is not released).
void AddArray_set_n(AddArray_ptr self, int number, add_ptr add);
// Element 0, the value of a scalar expression (lent).
add_ptr AddArray_get_add(AddArray_ptr self);
// The same object as a plain array of add_ptr.
array_t *AddArray_get_array(AddArray_ptr self);
// The sum of the node counts of the elements.
int AddArray_get_add_size(AddArray_ptr self, DDMgr_ptr dd);

// One referenced ADD: the AND (from TRUE) / OR (from FALSE) of all the
// elements, taken from the last element to the first.
add_ptr AddArray_make_conjunction(DDMgr_ptr dd, AddArray_ptr self);
add_ptr AddArray_make_disjunction(DDMgr_ptr dd, AddArray_ptr self);

// ---- Bitwise operators -------------------------------------------------------

AddArray_ptr AddArray_word_apply_unary(DDMgr_ptr dd, AddArray_ptr arg, FP_A_DA op);
AddArray_ptr AddArray_word_apply_binary(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2,
                                        FP_A_DAA op);
// Element 0 of the condition chooses bit by bit over the then operand's
// width; a one-element else operand stands for every bit.
AddArray_ptr AddArray_word_ite(DDMgr_ptr dd, AddArray_ptr _if, AddArray_ptr _then, AddArray_ptr _else);

// ---- Arithmetic and comparison (one-element Boolean results for the
// comparisons) ---------------------------------------------------------------

AddArray_ptr AddArray_word_equal(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2);
AddArray_ptr AddArray_word_not_equal(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2);
AddArray_ptr AddArray_word_plus(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2);
AddArray_ptr AddArray_word_minus(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2);
AddArray_ptr AddArray_word_unary_minus(DDMgr_ptr dd, AddArray_ptr arg);
AddArray_ptr AddArray_word_times(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2);
// Truncating division: the quotient rounds toward zero, the remainder has
// the sign of the dividend; by zero every bit is the "Division by zero"
// failure leaf.
AddArray_ptr AddArray_word_unsigned_divide(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2);
AddArray_ptr AddArray_word_unsigned_mod(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2);
AddArray_ptr AddArray_word_signed_divide(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2);
AddArray_ptr AddArray_word_signed_mod(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2);
AddArray_ptr AddArray_word_unsigned_less(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2);
AddArray_ptr AddArray_word_unsigned_less_equal(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2);
AddArray_ptr AddArray_word_unsigned_greater(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2);
AddArray_ptr AddArray_word_unsigned_greater_equal(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2);
AddArray_ptr AddArray_word_signed_less(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2);
AddArray_ptr AddArray_word_signed_less_equal(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2);
AddArray_ptr AddArray_word_signed_greater(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2);
AddArray_ptr AddArray_word_signed_greater_equal(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2);

// ---- Shifts and rotations ----------------------------------------------------
//
// The amount is a word (amount_is_word: its elements are the bits of an
// unsigned word of their number m, amounts 0 to 2^m-1) or an integer (one
// ADD with NUMBER leaves). The expression's type tells which: a one-bit
// word amount would look like an integer one. Amounts from 0 to the width
// shift, larger ones up to the range limit give the fill value in every
// bit, any other (a negative or too large integer) the failure leaf.

AddArray_ptr AddArray_word_left_shift(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr amount,
                                      bool amount_is_word);
AddArray_ptr AddArray_word_unsigned_right_shift(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr amount,
                                                bool amount_is_word);
AddArray_ptr AddArray_word_signed_right_shift(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr amount,
                                              bool amount_is_word);
// Amounts above the width (or above 2^m-1 for an m-bit word amount) give
// the rotate failure leaf.
AddArray_ptr AddArray_word_left_rotate(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr amount,
                                       bool amount_is_word);
AddArray_ptr AddArray_word_right_rotate(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr amount,
                                        bool amount_is_word);

// ---- Structure (constant operands: one-element arrays of a constant leaf) --

// The low part's bits first, then the high part's.
AddArray_ptr AddArray_word_concatenation(DDMgr_ptr dd, AddArray_ptr high, AddArray_ptr low);
// range: a COLON (or RANGE) leaf of NUMBER high and NUMBER low.
AddArray_ptr AddArray_word_bit_selection(DDMgr_ptr dd, AddArray_ptr word, AddArray_ptr range);
// number: a NUMBER leaf, the bits to add (false / copies of the sign bit).
AddArray_ptr AddArray_word_unsigned_extend(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr number);
AddArray_ptr AddArray_word_signed_extend(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr number);
// new_size: a NUMBER leaf, the new width.
AddArray_ptr AddArray_word_unsigned_resize(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr new_size);
AddArray_ptr AddArray_word_signed_resize(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr new_size);

#endif

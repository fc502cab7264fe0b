// The word-number manager: makes, shares, parses and computes word constants.
#ifndef QORVY_CORE_UTILS_WORDNUMBERMGR_H
#define QORVY_CORE_UTILS_WORDNUMBERMGR_H

#include "core/utils/WordNumber.h"

typedef struct WordNumberMgr_TAG *WordNumberMgr_ptr;

#define WORD_NUMBER_MGR(x) ((WordNumberMgr_ptr)(x))

#define ENV_WORD_NUMBER_MGR "+$_word_number_mgr"

WordNumberMgr_ptr WordNumberMgr_create(TamrixEnv_ptr env);
// Frees every constant the manager made.
void WordNumberMgr_destroy(WordNumberMgr_ptr self);
int WordNumberMgr_max_width(void);

// All of these return the manager's shared constant. Widths are 1 to 64.
WordNumber_ptr WordNumberMgr_integer_to_word_number(WordNumberMgr_ptr self,
                                                    WordNumberValue value,
                                                    int width);
WordNumber_ptr WordNumberMgr_signed_integer_to_word_number(
    WordNumberMgr_ptr self, WordNumberSignedValue value, int width);
WordNumber_ptr WordNumberMgr_min_signed_value(WordNumberMgr_ptr self,
                                              int width);
WordNumber_ptr WordNumberMgr_max_signed_value(WordNumberMgr_ptr self,
                                              int width);
WordNumber_ptr WordNumberMgr_max_unsigned_value(WordNumberMgr_ptr self,
                                                int width);
WordNumber_ptr WordNumberMgr_normalize_word_number(WordNumberMgr_ptr self,
                                                   WordNumber_ptr number);

// Parses a literal such as 0ub8_1010. On a malformed literal: null, and when
// error_string is given it receives the message (a module buffer valid until
// the next call; not to be freed).
WordNumber_ptr WordNumberMgr_parsed_string_to_word_number(
    WordNumberMgr_ptr self, const char *str, char **error_string);
// The whole text as a number in the base; null when it is not one or does
// not fit 64 bits.
WordNumber_ptr WordNumberMgr_sized_string_to_word_number(
    WordNumberMgr_ptr self, const char *str, int base, int width);
// Base 2, 8 or 16; the width follows from the number of digits.
WordNumber_ptr WordNumberMgr_string_to_word_number(WordNumberMgr_ptr self,
                                                   const char *str, int base);

// Arithmetic; results cut to the width of the first operand.
WordNumber_ptr WordNumberMgr_plus(WordNumberMgr_ptr self, WordNumber_ptr a,
                                  WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_minus(WordNumberMgr_ptr self, WordNumber_ptr a,
                                   WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_times(WordNumberMgr_ptr self, WordNumber_ptr a,
                                   WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_unary_minus(WordNumberMgr_ptr self,
                                         WordNumber_ptr a);
// Divisors are non-zero.
WordNumber_ptr WordNumberMgr_unsigned_divide(WordNumberMgr_ptr self,
                                             WordNumber_ptr a,
                                             WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_unsigned_mod(WordNumberMgr_ptr self,
                                          WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_signed_divide(WordNumberMgr_ptr self,
                                           WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_signed_mod(WordNumberMgr_ptr self,
                                        WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_and(WordNumberMgr_ptr self, WordNumber_ptr a,
                                 WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_or(WordNumberMgr_ptr self, WordNumber_ptr a,
                                WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_xor(WordNumberMgr_ptr self, WordNumber_ptr a,
                                 WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_not(WordNumberMgr_ptr self, WordNumber_ptr a);
WordNumber_ptr WordNumberMgr_xnor(WordNumberMgr_ptr self, WordNumber_ptr a,
                                  WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_iff(WordNumberMgr_ptr self, WordNumber_ptr a,
                                 WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_implies(WordNumberMgr_ptr self, WordNumber_ptr a,
                                     WordNumber_ptr b);
// Amounts are 1 to the width (larger ones give the fully shifted result).
WordNumber_ptr WordNumberMgr_left_shift(WordNumberMgr_ptr self,
                                        WordNumber_ptr a, int n);
WordNumber_ptr WordNumberMgr_unsigned_right_shift(WordNumberMgr_ptr self,
                                                  WordNumber_ptr a, int n);
WordNumber_ptr WordNumberMgr_signed_right_shift(WordNumberMgr_ptr self,
                                                WordNumber_ptr a, int n);
WordNumber_ptr WordNumberMgr_left_rotate(WordNumberMgr_ptr self,
                                         WordNumber_ptr a, int n);
WordNumber_ptr WordNumberMgr_right_rotate(WordNumberMgr_ptr self,
                                          WordNumber_ptr a, int n);
WordNumber_ptr WordNumberMgr_unsigned_extend(WordNumberMgr_ptr self,
                                             WordNumber_ptr a, int k);
WordNumber_ptr WordNumberMgr_signed_extend(WordNumberMgr_ptr self,
                                           WordNumber_ptr a, int k);
WordNumber_ptr WordNumberMgr_bit_select(WordNumberMgr_ptr self,
                                        WordNumber_ptr a, int high, int low);
WordNumber_ptr WordNumberMgr_concatenate(WordNumberMgr_ptr self,
                                         WordNumber_ptr a, WordNumber_ptr b);

#endif

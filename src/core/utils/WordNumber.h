// Word numbers: shared, immutable bit-vector constants of width 1 to 64,
// made only by the environment's word-number manager.
#ifndef QORVY_CORE_UTILS_WORDNUMBER_H
#define QORVY_CORE_UTILS_WORDNUMBER_H

#include <cstdint>
#include <cstdio>

typedef struct WordNumber_TAG *WordNumber_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

typedef uint64_t WordNumberValue;
typedef int64_t WordNumberSignedValue;

#define WORD_NUMBER(x) ((WordNumber_ptr)(x))

// Creates the environment's manager under "+$_word_number_mgr" / removes and
// destroys it with every constant.
void WordNumber_init(TamrixEnv_ptr env);
void WordNumber_quit(TamrixEnv_ptr env);

// The largest width, 64.
int WordNumber_max_width(void);

WordNumberValue WordNumber_get_unsigned_value(WordNumber_ptr self);
WordNumberSignedValue WordNumber_get_signed_value(WordNumber_ptr self);
int WordNumber_get_width(WordNumber_ptr self);
bool WordNumber_get_bit(WordNumber_ptr self, int n);
bool WordNumber_get_sign(WordNumber_ptr self);
bool WordNumber_is_zero(WordNumber_ptr self);
// The literal text, or null for a computed constant.
const char *WordNumber_get_parsed_string(WordNumber_ptr self);

bool WordNumber_equal(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_not_equal(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_unsigned_less(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_unsigned_less_or_equal(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_unsigned_greater(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_unsigned_greater_or_equal(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_signed_less(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_signed_less_or_equal(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_signed_greater(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_signed_greater_or_equal(WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumber_max(WordNumber_ptr a, WordNumber_ptr b,
                              bool is_signed);
WordNumber_ptr WordNumber_min(WordNumber_ptr a, WordNumber_ptr b,
                              bool is_signed);

// The constant as a literal in base 2, 8, 10 or 16 (any other base stops
// the program with status 4). The text lives in a module buffer valid until
// the next call.
const char *WordNumber_to_based_string(WordNumber_ptr self, int base,
                                       bool is_signed);
// Prints that text; the printing function's result, -1 when there is none.
int WordNumber_based_print(FILE *output_stream, WordNumber_ptr self, int base,
                           bool is_signed);

#endif

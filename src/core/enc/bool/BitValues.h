// One assignment to the bits of one scalar variable: per bit 0 (false),
// 1 (true) or 2 (don't care), indexed by the bit's index.
#ifndef QORVY_CORE_ENC_BOOL_BITVALUES_H
#define QORVY_CORE_ENC_BOOL_BITVALUES_H

#include "core/enc/bool/BoolEnc.h"

typedef enum BitValue_TAG { BIT_VALUE_FALSE = 0, BIT_VALUE_TRUE = 1, BIT_VALUE_DONTCARE = 2 } BitValue;

#define BIT_VALUES(x) ((BitValues_ptr)(x))

// Every bit don't care. The variable must be encoded by the encoding.
BitValues_ptr BitValues_create(BoolEnc_ptr enc, node_ptr var);
void BitValues_destroy(BitValues_ptr self);
int BitValues_get_size(const BitValues_ptr self);
// All bits don't care; returns the size.
int BitValues_reset(BitValues_ptr self);
void BitValues_set(BitValues_ptr self, int index, BitValue value);
BitValue BitValues_get(const BitValues_ptr self, int index);
node_ptr BitValues_get_scalar_var(const BitValues_ptr self);
// The variable's bits in encoding order (borrowed).
NodeList_ptr BitValues_get_bits(const BitValues_ptr self);
// 1 for TRUE, 0 for FALSE (anything else is an internal stop).
BitValue BitValues_get_value_from_expr(const BitValues_ptr self, node_ptr expr);
void BitValues_set_from_expr(BitValues_ptr self, int index, node_ptr expr);
// Resets, then sets each bit of the variable from a cons list of pairs of
// a bit and an expression (in either order) whose simplified value is
// TRUE or FALSE; bits of other variables are passed over.
void BitValues_set_from_values_list(BitValues_ptr self, BoolEnc_ptr enc, node_ptr list);

#endif

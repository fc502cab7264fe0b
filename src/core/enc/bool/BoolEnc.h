// The Boolean encoding: the bits of the scalar and word variables of the
// layers committed to it. A Boolean variable stays as it is, an enumerative
// one becomes a decision tree over fresh bits, a word of width w gets w
// bits; the bits are BIT nodes declared in a companion layer named after
// the scalar layer with "_bool" appended, made and owned by the encoding.
#ifndef QORVY_CORE_ENC_BOOL_BOOLENC_H
#define QORVY_CORE_ENC_BOOL_BOOLENC_H

#include "core/enc/BaseEnc.h"

typedef struct BoolEnc_TAG *BoolEnc_ptr;
typedef struct node_TAG *node_ptr;
typedef struct Set_TAG *Set_t;
typedef struct BitValues_TAG *BitValues_ptr;

#define BOOL_ENC(x) ((BoolEnc_ptr)(x))

// Environment key of the main instance.
#define ENV_BOOL_ENCODER "+9_bool_enc"

// Suffix of the Boolean layer of a scalar layer.
#define BOOL_ENC_DEFAULT_LAYER_SUFFIX "_bool"

BoolEnc_ptr BoolEnc_create(SymbTable_ptr symb_table);
void BoolEnc_destroy(BoolEnc_ptr self);

// The bit variable (BIT node) of index of a scalar variable.
node_ptr BoolEnc_make_var_bit(const BoolEnc_ptr self, node_ptr var, int index);
bool BoolEnc_is_var_bit(const BoolEnc_ptr self, node_ptr node);
node_ptr BoolEnc_get_scalar_var_from_bit(const BoolEnc_ptr self, node_ptr bit);
int BoolEnc_get_index_from_bit(const BoolEnc_ptr self, node_ptr bit);

// True for a name of at least 6 characters ending with "_bool".
bool BoolEnc_is_bool_layer(const char *layer_name);
// The interned name + "_bool" (not to be freed).
const char *BoolEnc_scalar_layer_to_bool_layer(const BoolEnc_ptr self, const char *layer_name);

// The encoding of a variable or bit, or none: the Boolean-type node for
// Boolean variables and bits, an IFTHENELSE tree over bits for enumerative
// variables, UNSIGNED_WORD(bits from high to low, NUMBER width) for words.
node_ptr BoolEnc_get_var_encoding(const BoolEnc_ptr self, node_ptr var);
// Whether the encoding is not the Boolean-type node.
bool BoolEnc_is_var_scalar(const BoolEnc_ptr self, node_ptr var);
// A new list of the variable's bits in encoding order (the caller destroys
// it).
NodeList_ptr BoolEnc_get_var_bits(const BoolEnc_ptr self, node_ptr var);
// The constraint that the bits of an enumerative variable take only values
// that stand for one of its values (TRUE for other variables).
node_ptr BoolEnc_get_var_mask(const BoolEnc_ptr self, node_ptr var);
// The encoding of a list of values over a fresh determinization variable;
// the bits it uses are added to *bits.
node_ptr BoolEnc_get_values_bool_encoding(const BoolEnc_ptr self, node_ptr values, Set_t *bits);
// The scalar value an assignment to a variable's bits stands for (a don't
// care bit counts as 1).
node_ptr BoolEnc_get_value_from_var_bits(const BoolEnc_ptr self, const BitValues_ptr bit_values);

#endif

// Leaf operations: operators evaluated on constant expressions (numbers,
// truth constants, sets of constants and failure nodes), as applied to the
// leaves of ADDs one operator at a time.
#ifndef QORVY_CORE_ENC_OPERATORS_OPERATORS_H
#define QORVY_CORE_ENC_OPERATORS_OPERATORS_H

typedef struct node_TAG *node_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Every operation returns a shared node. A FAILURE operand is returned as
// it is (the left one first). An operand of the wrong kind is reported
// through the error manager ("not suitable constants for operator ..."),
// which does not return. Numbers are 32-bit and wrap around.
node_ptr node_plus(node_ptr n1, node_ptr n2, TamrixEnv_ptr env);
node_ptr node_minus(node_ptr n1, node_ptr n2, TamrixEnv_ptr env);
node_ptr node_times(node_ptr n1, node_ptr n2, TamrixEnv_ptr env);
// A divisor of 0 gives the "Division by zero" failure at the scanner's
// current line. Truncating division when use_ansi_c_div_op is set,
// flooring division otherwise.
node_ptr node_divide(node_ptr n1, node_ptr n2, TamrixEnv_ptr env);
node_ptr node_mod(node_ptr n1, node_ptr n2, TamrixEnv_ptr env);
// The second operand is ignored.
node_ptr node_unary_minus(node_ptr n, node_ptr ignored, TamrixEnv_ptr env);

node_ptr node_lt(node_ptr n1, node_ptr n2, TamrixEnv_ptr env);
node_ptr node_le(node_ptr n1, node_ptr n2, TamrixEnv_ptr env);
node_ptr node_gt(node_ptr n1, node_ptr n2, TamrixEnv_ptr env);
node_ptr node_ge(node_ptr n1, node_ptr n2, TamrixEnv_ptr env);

// RANGE(n1, n2): the bounds of a bit selection.
node_ptr node_bit_range(node_ptr n1, node_ptr n2, TamrixEnv_ptr env);

// Identity of the two shared leaves (any leaves).
node_ptr node_equal(node_ptr n1, node_ptr n2, TamrixEnv_ptr env);
node_ptr node_not_equal(node_ptr n1, node_ptr n2, TamrixEnv_ptr env);

// Whether every element of the set n1 is in the set n2. A set is a
// constant or a CONS list of constants.
node_ptr node_setin(node_ptr n1, node_ptr n2, TamrixEnv_ptr env);
// Bit number bit (0 the least) of the integer n, as TRUE or FALSE.
node_ptr node_integer_bit(node_ptr n, node_ptr bit, TamrixEnv_ptr env);
// The union of two sets kept in the order of node_set_compare, without
// duplicates; a null set gives the other one.
node_ptr node_union(node_ptr n1, node_ptr n2, TamrixEnv_ptr env);
// The order of set elements: by node type, then by value (numbers and
// words by value, names by text, compound nodes by their children). It
// does not depend on node addresses, so unions print the same in every
// run. Negative, zero or positive like strcmp.
int node_set_compare(node_ptr a, node_ptr b);

// Boolean connectives on TRUE / FALSE leaves.
node_ptr node_and(node_ptr n1, node_ptr n2, TamrixEnv_ptr env);
node_ptr node_or(node_ptr n1, node_ptr n2, TamrixEnv_ptr env);
node_ptr node_xor(node_ptr n1, node_ptr n2, TamrixEnv_ptr env);
node_ptr node_iff(node_ptr n1, node_ptr n2, TamrixEnv_ptr env);
node_ptr node_implies(node_ptr n1, node_ptr n2, TamrixEnv_ptr env);
node_ptr node_not(node_ptr n, node_ptr ignored, TamrixEnv_ptr env);

#endif

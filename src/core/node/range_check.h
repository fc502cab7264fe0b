// Checks that values computed over encodings lie in the range of the variable
// being assigned; the context lives in the environment.
#ifndef QORVY_CORE_NODE_RANGE_CHECK_H
#define QORVY_CORE_NODE_RANGE_CHECK_H

typedef struct node_TAG *node_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void Utils_set_data_for_range_check(TamrixEnv_ptr env, node_ptr var,
                                    node_ptr range);
// true: a value out of range is an error; false: a warning.
void Utils_set_mode_for_range_check(TamrixEnv_ptr env, bool is_error);
// Reports every value (or element of a cons list of values) outside the
// range; in error mode the first one ends the command.
void Utils_range_check(TamrixEnv_ptr env, node_ptr n);
// Reports a FAILURE node as an error (no return); other nodes pass.
void Utils_failure_node_check(TamrixEnv_ptr env, node_ptr n);
bool Utils_is_in_range(node_ptr s, node_ptr d);
// A range node with two NUMBER bounds.
bool Utils_check_subrange(node_ptr subrange);
bool Utils_check_subrange_not_negative(node_ptr subrange);

#endif

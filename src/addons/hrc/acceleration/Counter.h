// Counters (timers) of a module hierarchy: word state variables that start
// at 0, count up by 1 while enabled, go back to 0 when not, and stay at a
// limit constant once they reach it; and their identification.
#ifndef QORVY_ADDONS_HRC_ACCELERATION_COUNTER_H
#define QORVY_ADDONS_HRC_ACCELERATION_COUNTER_H

#include <cstdio>

#include "core/utils/Set.h"

typedef struct node_TAG *node_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct HrcNode_TAG *HrcNode_ptr;
typedef struct MasterPrinter_TAG *MasterPrinter_ptr;

typedef struct Counter_TAG *Counter_ptr;
typedef struct CounterIdentifier_TAG *CounterIdentifier_ptr;

// ---- Counter -----------------------------------------------------------------
//
// Expressions are in the counter's module (local names); the pairs are
// (assignment entry . section kind ASSIGN), released with the counter.

Counter_ptr Counter_create(TamrixEnv_ptr env);
void Counter_destroy(Counter_ptr self);

HrcNode_ptr Counter_get_hierarchy_node(const Counter_ptr self);
void Counter_set_hierarchy_node(Counter_ptr self, HrcNode_ptr node);
// The declaration entry (local name . type).
node_ptr Counter_get_value_symbol(const Counter_ptr self);
void Counter_set_value_symbol(Counter_ptr self, node_ptr decl);
int Counter_get_limit_value(const Counter_ptr self);
void Counter_set_limit_value(Counter_ptr self, int value);
int Counter_get_limit_value_width(const Counter_ptr self);
void Counter_set_limit_value_width(Counter_ptr self, int width);
node_ptr Counter_get_limit_expression(const Counter_ptr self);
void Counter_set_limit_expression(Counter_ptr self, node_ptr e);
node_ptr Counter_get_enabled_expression(const Counter_ptr self);
void Counter_set_enabled_expression(Counter_ptr self, node_ptr e);
node_ptr Counter_get_enabled_expression_define(const Counter_ptr self);
void Counter_set_enabled_expression_define(Counter_ptr self, node_ptr name);
node_ptr Counter_get_expired_expression(const Counter_ptr self);
void Counter_set_expired_expression(Counter_ptr self, node_ptr e);
node_ptr Counter_get_init_constraint(const Counter_ptr self);
node_ptr Counter_get_next_constraint(const Counter_ptr self);
void Counter_set_init_constraint(Counter_ptr self, node_ptr entry, int kind);
void Counter_set_next_constraint(Counter_ptr self, node_ptr entry, int kind);

// Unsigned word constants of the counter's width: 0, 1 and the limit.
node_ptr Counter_get_word_zero(const Counter_ptr self);
node_ptr Counter_get_word_one(const Counter_ptr self);
node_ptr Counter_get_limit_value_constant(const Counter_ptr self);
// case !enabled : 0; c < limit : c + 1; limit; the right side the
// counter's next() assignment should have.
node_ptr Counter_get_canonical_next_constraint(const Counter_ptr self);
void Counter_dump_counter(FILE *file, const Counter_ptr self);

// ---- CounterIdentifier -------------------------------------------------------

// prefix may be null ("counter_"); the identifier keeps its own copy.
CounterIdentifier_ptr CounterIdentifier_create(TamrixEnv_ptr env, HrcNode_ptr root, const char *prefix);
void CounterIdentifier_destroy(CounterIdentifier_ptr self);
// names: full counter names, or (name . limit) pairs with use_limits; empty
// for identification by prefix. A list-mode limit that is not a word
// constant is reported through the error manager.
void CounterIdentifier_identify_counters(CounterIdentifier_ptr self, Set_t names, bool use_limits);
// The same, writing the per-module report to file.
void CounterIdentifier_identify_counters_verbose(CounterIdentifier_ptr self, Set_t names, FILE *file,
                                                 bool use_limits);
void CounterIdentifier_print_counters(CounterIdentifier_ptr self, MasterPrinter_ptr printer, FILE *file);
bool CounterIdentifier_is_empty(const CounterIdentifier_ptr self);
bool CounterIdentifier_is_var_counter(const CounterIdentifier_ptr self, node_ptr decl);
// A new set of every counter (the caller releases the set, not the counters).
Set_t CounterIdentifier_get_all_counters(const CounterIdentifier_ptr self);
// The node's counters (in list order) as a new set, or null.
Set_t CounterIdentifier_get_counters_by_node(const CounterIdentifier_ptr self, HrcNode_ptr node);
Counter_ptr CounterIdentifier_get_counters_by_value_var(const CounterIdentifier_ptr self, HrcNode_ptr node,
                                                        node_ptr decl);
void CounterIdentifier_compute_big_step_value(CounterIdentifier_ptr self);
int CounterIdentifier_get_big_step_value(const CounterIdentifier_ptr self);
// The width of the counter with the largest limit.
int CounterIdentifier_get_big_step_width(const CounterIdentifier_ptr self);
// The widest counter's width (the width big steps must have for every
// counter's constraint to be well typed).
int CounterIdentifier_get_max_counter_width(const CounterIdentifier_ptr self);
// True when some counter is used other than in its own assignments or in
// comparisons with its limit (each reported on the error stream).
bool CounterIdentifier_check_counters_usage(CounterIdentifier_ptr self);

#endif

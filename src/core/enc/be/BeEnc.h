// The Boolean-expression encoding: every Boolean variable of the committed
// layers (and of their "_bool" layers) gets a variable of a Boolean-
// expression manager once untimed and once per time frame up to a maximum
// time that grows on demand, and untimed expressions are shifted to given
// times. Bounded model checking unrolls the transition relation with it.
//
// Variables have an index (the manager's variable index, from 1; freed
// indices are reused oldest first) and a logical position. With ns state,
// nf frozen and ni input variables, N = ns + nf + ni and U = N + ns:
// positions [0, ns) current state, [ns, ns + nf) frozen, [ns + nf, N)
// input, [N, U) next state; frame t is [U + tN, U + (t + 1)N) with state,
// frozen and input blocks. The next state at time t is the state of frame
// t + 1, and every frame's frozen positions hold the untimed frozen index.
#ifndef QORVY_CORE_ENC_BE_BEENC_H
#define QORVY_CORE_ENC_BE_BEENC_H

#include "core/be/be.h"
#include "core/enc/BoolEncClient.h"

typedef struct BeEnc_TAG *BeEnc_ptr;
typedef struct node_TAG *node_ptr;

#define BE_ENC(x) ((BeEnc_ptr)(x))

// Environment key of the main instance.
#define ENV_BE_ENCODER "+;_be_enc"

// Kinds of untimed variables, for iteration (or-ed together).
typedef enum BeVarType_TAG {
  BE_VAR_TYPE_CURR = 1,
  BE_VAR_TYPE_FROZEN = 2,
  BE_VAR_TYPE_INPUT = 4,
  BE_VAR_TYPE_NEXT = 8,
  BE_VAR_TYPE_ALL = 15,
  BE_VAR_TYPE_ERROR = 16
} BeVarType;

// Time arguments of BeEnc_untimed_expr_to_times besides frame numbers.
#define BE_CURRENT_UNTIMED -2
#define BE_NEXT_UNTIMED -1
#define BE_CANNOT_SHIFT_TIME -4
#define BE_DONT_SHIFT_TIME -3

// Owns a new Boolean-expression manager; destroyed with BeEnc_destroy.
BeEnc_ptr BeEnc_create(SymbTable_ptr symb_table, BoolEnc_ptr bool_enc);
void BeEnc_destroy(BeEnc_ptr self);
Be_Manager_ptr BeEnc_get_be_manager(const BeEnc_ptr self);

int BeEnc_get_state_vars_num(const BeEnc_ptr self);
int BeEnc_get_frozen_vars_num(const BeEnc_ptr self);
int BeEnc_get_input_vars_num(const BeEnc_ptr self);
// N: state, frozen and input variables together.
int BeEnc_get_vars_num(const BeEnc_ptr self);
// -1 while no frame exists.
int BeEnc_get_max_time(const BeEnc_ptr self);

// ---- Conversions (index: variable index; var: expression of one variable) --

int BeEnc_var_to_index(const BeEnc_ptr self, be_ptr var);
be_ptr BeEnc_index_to_var(const BeEnc_ptr self, int index);
// The untimed variable of a name (a variable, or NEXT of a state
// variable); null when unknown.
be_ptr BeEnc_name_to_untimed(const BeEnc_ptr self, node_ptr name);
// Its index, -1 when unknown.
int BeEnc_name_to_index(const BeEnc_ptr self, node_ptr name);
// The name at an untimed variable's position.
node_ptr BeEnc_index_to_name(const BeEnc_ptr self, int index);
node_ptr BeEnc_var_to_name(const BeEnc_ptr self, be_ptr var);
// The variable of an untimed index at time t (a next-state index: the state
// of frame t + 1), extending the frames as needed.
be_ptr BeEnc_index_to_timed(const BeEnc_ptr self, int index, int time);
be_ptr BeEnc_var_to_timed(const BeEnc_ptr self, be_ptr var, int time);
be_ptr BeEnc_name_to_timed(const BeEnc_ptr self, node_ptr name, int time);
// A timed index to its untimed current, frozen or input index; a next-state
// index to the current-state one; untimed current, frozen and input
// indices to themselves.
int BeEnc_index_to_untimed_index(const BeEnc_ptr self, int index);
be_ptr BeEnc_var_to_untimed(const BeEnc_ptr self, be_ptr var);
be_ptr BeEnc_var_curr_to_next(const BeEnc_ptr self, be_ptr curr);
be_ptr BeEnc_var_next_to_curr(const BeEnc_ptr self, be_ptr next);
// -1 for an untimed index, else its frame.
int BeEnc_index_to_time(const BeEnc_ptr self, int index);

// ---- Classification of an index by its position ---------------------------

bool BeEnc_is_index_untimed(const BeEnc_ptr self, int index);
bool BeEnc_is_index_untimed_curr(const BeEnc_ptr self, int index);
bool BeEnc_is_index_untimed_frozen(const BeEnc_ptr self, int index);
bool BeEnc_is_index_untimed_input(const BeEnc_ptr self, int index);
bool BeEnc_is_index_untimed_curr_frozen_input(const BeEnc_ptr self, int index);
bool BeEnc_is_index_untimed_next(const BeEnc_ptr self, int index);
// True for state variables at every time and in the next-state block.
bool BeEnc_is_index_state_var(const BeEnc_ptr self, int index);
bool BeEnc_is_index_frozen_var(const BeEnc_ptr self, int index);
bool BeEnc_is_index_input_var(const BeEnc_ptr self, int index);
bool BeEnc_is_var_index_valid(const BeEnc_ptr self, int index);

// ---- Iteration over untimed variables by kinds (a BeVarType mask) --------

// -1 when there is none.
int BeEnc_get_first_untimed_var_index(const BeEnc_ptr self, int kinds);
int BeEnc_get_next_var_index(const BeEnc_ptr self, int index, int kinds);
int BeEnc_get_var_index_with_offset(const BeEnc_ptr self, int index, int offset, int kinds);

// ---- Shifting (constants come back unchanged) -----------------------------

// Current state, frozen and input variables to frame t, next state to
// frame t + 1's state.
be_ptr BeEnc_untimed_expr_to_timed(BeEnc_ptr self, be_ptr expr, int time);
// Each kind to its own time: a frame number, or BE_NEXT_UNTIMED,
// BE_CURRENT_UNTIMED, BE_DONT_SHIFT_TIME, BE_CANNOT_SHIFT_TIME (a variable
// of that kind is then an internal error).
be_ptr BeEnc_untimed_expr_to_times(BeEnc_ptr self, be_ptr expr, int ctime, int ftime,
                                   int itime, int ntime);
// Current state to untimed next; frozen unchanged; no input or next-state
// variable allowed.
be_ptr BeEnc_shift_curr_to_next(BeEnc_ptr self, be_ptr expr);
// The disjunction (conjunction) of expr at every time from `from` to `to`;
// falsity (truth) when to < from.
be_ptr BeEnc_untimed_to_timed_or_interval(BeEnc_ptr self, be_ptr expr, int from, int to);
be_ptr BeEnc_untimed_to_timed_and_interval(BeEnc_ptr self, be_ptr expr, int from, int to);

#endif

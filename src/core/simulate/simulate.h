// BDD simulation: a current state kept in the environment ("esimulatestate")
// and a simulation trace extended from it step by step, each step choosing
// a successor and the input leading to it deterministically, randomly or
// interactively, optionally under a constraint.
#ifndef QORVY_CORE_SIMULATE_SIMULATE_H
#define QORVY_CORE_SIMULATE_SIMULATE_H

#include <cstdio>

#include "core/dd/dd.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct BddFsm_TAG *BddFsm_ptr;
typedef struct TraceMgr_TAG *TraceMgr_ptr;
typedef struct SimulateState_TAG *SimulateState_ptr;
typedef struct SimulateTransSet_TAG *SimulateTransSet_ptr;
typedef node_ptr TraceLabel;

#define ENV_SIMULATE_STATE "esimulatestate"

// Modes: 0 deterministic, 1 random, 2 interactive (others: deterministic).
enum { Deterministic = 0, Random = 1, Interactive = 2 };
typedef int Simulation_Mode;

void Simulate_Pkg_init(TamrixEnv_ptr env);
// Removes and destroys the simulation state if there is one.
void Simulate_Pkg_quit(TamrixEnv_ptr env);

// ---- Current state ----------------------------------------------------------
SimulateState_ptr SimulateState_create(DDMgr_ptr dd, bdd_ptr state, TraceLabel label);
void SimulateState_destroy(SimulateState_ptr self);
void SimulateState_set_all(SimulateState_ptr self, bdd_ptr state, TraceLabel label);
// A new reference, or null when the state or the label is missing.
bdd_ptr SimulateState_get_bdd(const SimulateState_ptr self);
TraceLabel SimulateState_get_trace_label(const SimulateState_ptr self);
SimulateState_ptr SimulateState_set_in_env(TamrixEnv_ptr env, bdd_ptr state, TraceLabel label);

// ---- Constraints and choices ------------------------------------------------
// The BDD of the constraint text, or null after an error message.
bdd_ptr simulate_get_constraints_from_string(TamrixEnv_ptr env, const char *text, BddEnc_ptr enc, bool allow_nexts,
                                             bool allow_inputs);
bdd_ptr Simulate_ChooseOneState(TamrixEnv_ptr env, BddFsm_ptr fsm, bdd_ptr states, Simulation_Mode mode,
                                bool display_all);
void Simulate_ChooseOneStateInput(TamrixEnv_ptr env, BddFsm_ptr fsm, bdd_ptr from_state, bdd_ptr next_states,
                                  Simulation_Mode mode, bool display_all, bdd_ptr *input, bdd_ptr *state);

// ---- Operations of the commands -----------------------------------------------
// The constraint (null: none) restricts the initial states.
int Simulate_CmdPickOneState(TamrixEnv_ptr env, BddFsm_ptr fsm, Simulation_Mode mode, bool display_all,
                             bdd_ptr constraint);
int Simulate_pick_state(TamrixEnv_ptr env, TraceLabel label, Simulation_Mode mode, bool display_all, bool print,
                        bdd_ptr constraint);
int Simulate_goto_state(TamrixEnv_ptr env, TraceLabel label);
TraceLabel Simulate_get_new_trace_no_from_label(TamrixEnv_ptr env, TraceMgr_ptr mgr, const char *text,
                                                int *trace_index);
// The alternating list s0, i1, s1, ..., ik, sk (the caller releases the BDDs
// and the cells).
node_ptr Simulate_MultipleSteps(TamrixEnv_ptr env, BddFsm_ptr fsm, bdd_ptr constraint, bool is_state_constraint,
                                Simulation_Mode mode, int steps, bool display_all);
int Simulate_simulate(TamrixEnv_ptr env, bool is_state_constraint, Simulation_Mode mode, int steps,
                      bool display_all, bool print, bool changes_only, bdd_ptr constraint);
int Simulate_print_current_state(TamrixEnv_ptr env, bool label_only);

// ---- Transition sets of interactive steps -----------------------------------------
SimulateTransSet_ptr SimulateTransSet_create(BddFsm_ptr fsm, BddEnc_ptr enc, bdd_ptr from_state,
                                             bdd_ptr next_states, double count);
void SimulateTransSet_destroy(SimulateTransSet_ptr self);
// The highest choice number (-1 without next states).
int SimulateTransSet_print(const SimulateTransSet_ptr self, bool changes_only, FILE *stream);
int SimulateTransSet_get_next_state_num(const SimulateTransSet_ptr self);
int SimulateTransSet_get_inputs_num_at_state(const SimulateTransSet_ptr self, int state_index);
bdd_ptr SimulateTransSet_get_next_state(const SimulateTransSet_ptr self, int state_index);
bdd_ptr SimulateTransSet_get_input_at_state(const SimulateTransSet_ptr self, int state_index, int input_index);
bdd_ptr SimulateTransSet_get_from_state(const SimulateTransSet_ptr self);
void SimulateTransSet_get_state_input_at(const SimulateTransSet_ptr self, int choice, bdd_ptr *state,
                                         bdd_ptr *input);
void SimulateTransSet_get_state_input_det(const SimulateTransSet_ptr self, bdd_ptr *state, bdd_ptr *input);
void SimulateTransSet_get_state_input_rand(const SimulateTransSet_ptr self, bdd_ptr *state, bdd_ptr *input);

#endif /* QORVY_CORE_SIMULATE_SIMULATE_H */

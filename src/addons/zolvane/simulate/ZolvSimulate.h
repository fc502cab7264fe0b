// Simulation of infinite-state models with the SMT solver: the starting
// state, step-wise and look-ahead extension of the simulation trace, and the
// feasibility of next-state constraints. The simulation state (the current
// simulation trace, the simulated formula's tableau and its layer) is
// process-wide.
#ifndef QORVY_ADDONS_ZOLVANE_SIMULATE_ZOLVSIMULATE_H
#define QORVY_ADDONS_ZOLVANE_SIMULATE_ZOLVSIMULATE_H

#include <cstdio>

#include "addons/zolvane/enc/ZolvEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/prop/Prop.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/Olist.h"
#include "core/utils/StreamMgr.h"

// The PSL tableau a simulated formula gets: a new flat hierarchy (the
// caller owns it) of the formula's tableau, its variables declared in the
// layer; errors end through the error manager. It is the requirements
// add-on's, which sits above this package and registers it at start-up;
// without it PSL formulas are refused.
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;
typedef struct SymbLayer_TAG *SymbLayer_ptr;
typedef FlatHierarchy_ptr (*ZolvSimulate_psl_tableau)(TamrixEnv_ptr env, SymbLayer_ptr layer, node_ptr formula);
void zolv_simulate_set_psl_tableau(ZolvSimulate_psl_tableau tableau);

void zolv_simulate_init(void);
void zolv_simulate_quit(TamrixEnv_ptr env);
void zolv_simulate_init_cmd(TamrixEnv_ptr env);

// The trace is registered with the trace manager and not owned here.
void zolv_simulate_set_curr_sim_trace(Trace_ptr trace);
Trace_ptr zolv_simulate_get_curr_sim_trace(void);

// Mode 2 is interactive. The index of the registered starting trace; -1 when
// no initial state meets the constraint; -2 when the input ended before a
// choice (the message is printed).
int zolv_pick_state_from_constr(SexpFsm_ptr fsm, ZolvEnc_ptr enc, node_ptr constraint, int mode, bool all);
// A property (PSL, possibly TRUE) replaces the simulated formula and its
// layer; null keeps them (-e). The formula holds from the next state on.
// Step-wise extension by steps; 0, or 1 when an interactive choice got no
// answer or the formula has no tableau here (the trace is then unchanged).
int zolv_simulate(SexpFsm_ptr fsm, ZolvEnc_ptr enc, node_ptr constraint, bool simple, Prop_ptr prop, int steps,
                  int mode, bool all);
// One unrolling of steps; appends nothing at a deadlock; 1 when the formula
// has no tableau here.
int zolv_simulate_look_ahead(SexpFsm_ptr fsm, ZolvEnc_ptr enc, node_ptr constraint, bool simple, Prop_ptr prop,
                             int steps);
// A new list of 1 (feasible) and 0, one per next-state constraint, from the
// state (null: the machine's INIT). The caller destroys the list.
Olist_ptr zolv_simulate_check_feasible_constraints(SexpFsm_ptr fsm, ZolvEnc_ptr enc, Olist_ptr constraints,
                                                   node_ptr state);

// The constraint shifted to the next state: state variables become next(v).
// NEXT and ATTIME inside are internal errors.
node_ptr zolv_simulate_shift_state_to_next(ZolvEnc_ptr enc, node_ptr expr);

// Package operations of the commands: 0 or 1.
int Zolvane_simulate_pick_state(TamrixEnv_ptr env, TraceMgr_ptr tm, const char *label, const char *constraint,
                                int mode, bool all, bool print);
int Zolvane_simulate(TamrixEnv_ptr env, TraceMgr_ptr tm, const char *formula, const char *constraint, int mode,
                     int steps, bool extend, bool look_ahead, bool simple, bool all, bool print);
int Zolvane_simulate_check_feasable_constraints(TamrixEnv_ptr env, Olist_ptr constraints, StreamMgr_ptr streams,
                                                bool table);

#endif

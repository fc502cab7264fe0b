// SAT-based simulation on the master BE machine: picking a first state
// (from the initial states under a constraint, or from a step of a trace),
// extending the current simulation trace by a whole path in one problem or
// step by step on an incremental solver, interactive choice among candidate
// states, and the feasibility of next-state constraints.
#ifndef QORVY_CORE_BMC_BMCSIMULATE_H
#define QORVY_CORE_BMC_BMCSIMULATE_H

#include "core/be/be.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceLabel.h"
#include "core/utils/NodeList.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct BeFsm_TAG *BeFsm_ptr;
typedef struct BeEnc_TAG *BeEnc_ptr;
typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct TraceMgr_TAG *TraceMgr_ptr;
typedef struct Olist_TAG *Olist_ptr;
typedef struct SatSolver_TAG *SatSolver_ptr;
typedef struct node_TAG *node_ptr;

// Simulation modes.
enum { BMC_SIM_DETERMINISTIC = 0, BMC_SIM_RANDOM = 1, BMC_SIM_INTERACTIVE = 2 };

// Environment entries of the current simulation trace.
#define ENV_BMC_SIM_HAS_TRACE "ebmcht"
#define ENV_BMC_SIM_TRACE "ebmcsimtr"
#define ENV_BMC_SIM_TRACE_INDEX "ebmcsimtridx"

// The current simulation trace (owned by the trace manager) and its index
// in the manager; (null, -1) is none.
void bmc_simulate_set_curr_sim_trace(TamrixEnv_ptr env, Trace_ptr trace, int index);
// Null when there is none.
Trace_ptr bmc_simulate_get_curr_sim_trace(TamrixEnv_ptr env);
int bmc_simulate_get_curr_sim_trace_index(TamrixEnv_ptr env);

// A new current simulation trace: a copy of the labelled trace up to the
// labelled step, or (label null) a state picked by SAT among the initial
// states that satisfy c. 0, or 1 after a message when no state exists;
// with print the new trace is shown with the default plugin.
int Bmc_Simulate_bmc_pick_state(TamrixEnv_ptr env, TraceLabel label, be_ptr c, int unused, int mode,
                                bool display_all, bool print);
// The index of the new registered trace, or -1 (then no current
// simulation trace is left).
int Bmc_pick_state_from_constr(TamrixEnv_ptr env, BeFsm_ptr fsm, BddEnc_ptr bdd_enc, be_ptr c, int mode,
                               bool display_all);
// Extends the current simulation trace by k steps in one problem, with c
// (next(c) when shift) on every step; a deadlock before k leaves the trace
// unchanged. 0, or 1 when no solver is available.
int Bmc_Simulate(TamrixEnv_ptr env, BeFsm_ptr fsm, BddEnc_ptr bdd_enc, be_ptr c, bool shift, int k, bool print,
                 bool changes_only, int mode);
// Extends the current simulation trace one step at a time, up to n steps,
// keeping the steps made before a deadlock. The last step attempted, or -1
// (n < 1, no solver).
int Bmc_StepWiseSimulation(TamrixEnv_ptr env, BeFsm_ptr fsm, BddEnc_ptr bdd_enc, TraceMgr_ptr mgr, int n, be_ptr c,
                           bool shift, bool print, bool changes_only, int mode, bool display_all);
// Takes the texts (C strings the function frees) out of the list in order,
// converts each as a next expression (the BEs into bes, the expressions
// into exprs) and prints whether each may hold on the step after the last
// state of the current simulation trace: a table, or one digit per
// constraint. 0, or 1 after a message on a text that does not convert.
int Bmc_Simulate_bmc_simulate_check_feasible_constraints(TamrixEnv_ptr env, Olist_ptr texts, Olist_ptr bes,
                                                         Olist_ptr exprs, bool table);
// A new list (the caller destroys it) of truth values (0 or 1 as pointers),
// one per constraint BE: whether it is satisfiable on one transition from
// the state s (the initial states when s is null).
Olist_ptr Bmc_simulate_check_feasible_constraints(TamrixEnv_ptr env, BeFsm_ptr fsm, BddEnc_ptr bdd_enc,
                                                  Olist_ptr constraints, be_ptr s);

// After a satisfiable solve: the candidates (next states with inc, else
// initial states) are enumerated up to option shown_states by excluding
// each and solving again, printed, and one is chosen from the input
// stream (0 when the input ends). The chosen trace (unregistered, of two
// states with inc, else one) goes to the caller; the others and the
// exclusion groups are released.
Trace_ptr bmc_simulate_interactive_step(TamrixEnv_ptr env, SatSolver_ptr solver, BeEnc_ptr enc, BddEnc_ptr bdd_enc,
                                        NodeList_ptr symbols, bool inc, bool display_all);

#endif /* QORVY_CORE_BMC_BMCSIMULATE_H */

// Invariant checking with BDDs: forward, backward and mixed reachability
// with the layers cached in the machine, shortest counterexamples, and
// the hand-over of what is left to bounded model checking.
#ifndef QORVY_CORE_MC_MCINVAR_H
#define QORVY_CORE_MC_MCINVAR_H

#include <cstdio>

#include "core/trace/Trace.h"
#include "core/utils/NodeList.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Prop_TAG *Prop_ptr;
typedef struct BeFsm_TAG *BeFsm_ptr;
typedef struct BoolSexpFsm_TAG *BoolSexpFsm_ptr;
typedef struct node_TAG *node_ptr;

// The bounded model checking the BDD-BMC strategy hands the unexplored part
// over to; the BMC package registers these at start-up (Bmc_init_opt), with
// the contracts of Bmc_check_if_model_was_built, Bmc_induction_algorithm
// and Bmc_een_sorensson_algorithm_without_dump.
typedef struct McBmcInvarCheckers_TAG {
  int (*check_model_built)(TamrixEnv_ptr env, FILE *err, bool forced);
  int (*induction)(TamrixEnv_ptr env, BeFsm_ptr be_fsm, node_ptr binvarspec, Trace_ptr *trace,
                   NodeList_ptr symbols);
  int (*een_sorensson)(TamrixEnv_ptr env, BeFsm_ptr be_fsm, BoolSexpFsm_ptr bool_fsm, node_ptr binvarspec,
                       int max_k, bool use_extra_step, Trace_ptr *trace);
} McBmcInvarCheckers;
void Mc_set_bmc_invar_checkers(const McBmcInvarCheckers *checkers);

// The strategy codes of the option check_invar_strategy.
enum {
  MC_INVAR_FORWARD = 0,
  MC_INVAR_BACKWARD = 1,
  MC_INVAR_FORWARD_BACKWARD = 2,
  MC_INVAR_BDD_BMC = 3
};

// Settings of one invariant check; -1 in a field means unset.
typedef struct McCheckInvarOpts_TAG {
  int strategy;
  int fb_heuristic;
  int bddbmc_heuristic;
  int bddbmc_threshold;
  int bmc_length;
} McCheckInvarOpts;

// The five settings from the options.
void McCheckInvarOpts_init(McCheckInvarOpts *opts, TamrixEnv_ptr env);
// Every field -1.
void McCheckInvarOpts_init_invalid(McCheckInvarOpts *opts);
bool McCheckInvarOpts_is_valid(const McCheckInvarOpts *opts);

// Sets the five options for the call, verifies prop (or every invariant of
// the database when prop is null) and restores them; 1 when an error was
// caught, 0 otherwise.
int Mc_check_invar(TamrixEnv_ptr env, Prop_ptr prop, const McCheckInvarOpts *opts);

// The strategy of the option, the trace registered, the verdict printed.
void Mc_CheckInvar(TamrixEnv_ptr env, Prop_ptr prop);
// With a trace destination a counterexample goes there unregistered;
// otherwise it is registered and its id stored in the property.
void Mc_CheckInvar_With_Strategy(TamrixEnv_ptr env, Prop_ptr prop, int strategy, Trace_ptr *trace_out,
                                 bool silent);
void Mc_CheckInvar_With_Strategy_And_Symbols(TamrixEnv_ptr env, Prop_ptr prop, int strategy,
                                             Trace_ptr *trace_out, bool silent, NodeList_ptr symbols);
// No printing; without a trace destination counter_examples is off for the
// check (and restored on every way out).
void Mc_CheckInvarSilently(TamrixEnv_ptr env, Prop_ptr prop, Trace_ptr *trace_out);

#endif /* QORVY_CORE_MC_MCINVAR_H */

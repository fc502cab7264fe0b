// The safety analyses on the SMT encoding: cut-set searches by SMT bounded
// model checking and the services the shared displays take from them.
#ifndef QORVY_ADDONS_SA_SAZOLV_H
#define QORVY_ADDONS_SA_SAZOLV_H

#include <string>
#include <utility>
#include <vector>

#include "addons/sa/saInt.h"
#include "addons/zolvane/enc/ZolvEnc.h"

typedef struct Trace_TAG *Trace_ptr;

// The solver terms of the failure variables at time k, to be preferred in
// branching; empty in OCAS mode and while the encoder has no time frame.
std::vector<zolv_term> zolv_get_preferred_variables_at_time(BddEnc_ptr bdd_enc, ZolvEnc_ptr enc, int k);

// The failure assignment of the trace's last state: the conjunction of
// (variable = value) over the list; a new reference.
bdd_ptr find_bdd_mcs_zolv(BddEnc_ptr bdd_enc, Trace_ptr trace, const std::vector<node_ptr> &failures);

// Example trace of one failure state of show_failure_states for the SMT
// kinds: 3 a new SMT check, 6 the search's own trace when one ends with
// exactly this assignment, else a new check. 0 on success.
int sa_zolv_trace_for_state(TamrixEnv_ptr env, node_ptr tle, bdd_ptr state, const std::vector<node_ptr> &failures,
                            int i, const std::string &prefix, int kind, const SaTraceReuse *reuse);

// Example trace of one minimal cut set of an LTL event (trace kind 7): a
// lasso of the event by SMT BMC up to bmc_length on which the failures
// outside the cut set stay false and each of its own happens, written to
// <prefix>fault_cfg_<i>.trc. 0 on success, 1 (after a message) otherwise.
int sa_zolv_trace_for_ltl_event(TamrixEnv_ptr env, node_ptr tle, bdd_ptr state, const std::vector<node_ptr> &failures,
                                int i, const std::string &prefix);

// A trace by an SMT check of G !(tle & c1 = v1 & ...) over bounds 0..bound,
// written to <prefix>fault_cfg_<i>.trc; "what" (when given) names the entry
// in the header. 0 on success, 1 when no trace was found.
int sa_zolv_trace_for_condition(TamrixEnv_ptr env, node_ptr tle, const std::vector<std::pair<node_ptr, bool>> &conds,
                                const char *what, int i, const std::string &prefix, int bound, int loopback);

// Test seam: replaces zolv_add_preferred_for_branching / _clear_ when set.
typedef int (*SaZolvPreferHook)(zolv_env env, zolv_term term);
void sa_zolv_set_prefer_hooks(SaZolvPreferHook add, int (*clear)(zolv_env env));

int CommandComputeFaultTreeZolvBmc(TamrixEnv_ptr env, int argc, char **argv);
int CommandComputeFaultIsolationZolvBmc(TamrixEnv_ptr env, int argc, char **argv);
int CommandComputeFmeaTableZolvBmc(TamrixEnv_ptr env, int argc, char **argv);
int CommandComputeFaultDetectionZolvBmc(TamrixEnv_ptr env, int argc, char **argv);

#endif

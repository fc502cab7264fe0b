// The smaller BDD entry points: AG-only checking by one intersection with
// the reachable states, COMPUTE (MIN and MAX distances between two sets of
// states), language emptiness of the fair paths, and the PSL entry of the
// shell.
#ifndef QORVY_CORE_MC_MCENTRY_H
#define QORVY_CORE_MC_MCENTRY_H

#include "core/dd/dd.h"

typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct BddFsm_TAG *BddFsm_ptr;
typedef struct Prop_TAG *Prop_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct NodeList_TAG *NodeList_ptr;
typedef struct Trace_TAG *Trace_ptr;

// Decides a CTL property AG p by AG-only search: verdict line, status and
// counterexample. A formula with more than one AG or with other temporal
// operators gets the warning block and stays Unchecked; one the search
// cannot decide by itself (a bare proposition, a connective above the AG)
// is checked by the CTL checker.
void Mc_CheckAGOnlySpec(TamrixEnv_ptr env, Prop_ptr prop);
// Whether the formula is accepted by the AG-only search; *counter (0 at
// the start) counts the AG operators met.
bool is_AG_only_formula_recur(node_ptr formula, int *counter);
// True when the formula holds. On a violation with counterexamples on the
// new, unregistered trace goes to *trace_out.
bool check_AG_only(BddFsm_ptr fsm, BddEnc_ptr enc, Prop_ptr prop, node_ptr formula, node_ptr context,
                   NodeList_ptr symbols, Trace_ptr *trace_out);

// COMPUTE: the verdict line and the number stored in the property.
void Mc_CheckCompute(TamrixEnv_ptr env, Prop_ptr prop);
// The result of a MINU or MAXU formula (inside optional CONTEXT nodes).
int eval_compute(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr formula, node_ptr context);
// Steps from start to final: the shortest (minu) and the longest before
// final must be entered (maxu); -1 for infinity, -2 for undefined.
int minu(BddFsm_ptr fsm, bdd_ptr start, bdd_ptr final);
int maxu(BddFsm_ptr fsm, bdd_ptr start, bdd_ptr final);

// Prints whether the machine has fair paths from its initial states (all of
// them with all_init, under the backward algorithm).
void Mc_CheckLanguageEmptiness(TamrixEnv_ptr env, BddFsm_ptr fsm, bool all_init, bool verbose);

// Checks one PSL property with BDDs: 0 after checking, 1 when the model is
// not built or the check ended with an error.
int Mc_check_psl_property(TamrixEnv_ptr env, Prop_ptr prop);
// The property at the index, or (index -1) every LTL-subset PSL property of
// the database: 0, or the first non-zero result.
int Mc_check_psl_spec(TamrixEnv_ptr env, int index);

#endif /* QORVY_CORE_MC_MCENTRY_H */

// CTL model checking with BDDs: evaluation of formulas into sets of states
// under the machine's justice constraints, the fixpoint operators, the
// explanation of a failure as a path of states and inputs, the check of a
// property, the verdict-line printers and the shortest path to bad states.
// Every operation that returns a BDD returns a new reference; arguments
// are borrowed. A path is a cons list of BDDs, newest state first, that
// owns one reference per element.
#ifndef QORVY_CORE_MC_MCCTL_H
#define QORVY_CORE_MC_MCCTL_H

#include <cstdio>

#include "core/dd/dd.h"

typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct BddFsm_TAG *BddFsm_ptr;
typedef struct Prop_TAG *Prop_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// ---- Evaluation -------------------------------------------------------------

// The states of the machine satisfying the formula, its names read in the
// context (null: top level); TRUE for a null formula.
bdd_ptr eval_ctl_spec(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context);
// The cons list with each formula replaced by a BDD node holding its set.
node_ptr eval_formula_list(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr nodes, node_ptr context);
// Releases the BDDs held by the nodes of a flat list of BDD nodes.
void free_formula_list(DDMgr_ptr dd, node_ptr formula_list);

// ---- Fixpoints ----------------------------------------------------------------

bdd_ptr ex(BddFsm_ptr fsm, bdd_ptr g);
bdd_ptr ef(BddFsm_ptr fsm, bdd_ptr g);
bdd_ptr eu(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g);
bdd_ptr eg(BddFsm_ptr fsm, bdd_ptr g);
bdd_ptr au(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g);
bdd_ptr ebu(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g, int inf, int sup);
bdd_ptr abu(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g, int inf, int sup);
bdd_ptr ebf(BddFsm_ptr fsm, bdd_ptr g, int inf, int sup);
bdd_ptr ebg(BddFsm_ptr fsm, bdd_ptr g, int inf, int sup);
// The same on sets of states-inputs.
bdd_ptr ex_si(BddFsm_ptr fsm, bdd_ptr si);
bdd_ptr eu_si(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g);
bdd_ptr eg_si(BddFsm_ptr fsm, bdd_ptr g_si);

// ---- Explanations -------------------------------------------------------------

// The path extended by a witness of the formula from its first state: the
// same list when no step is needed, null when there is nothing to explain
// or no witness.
node_ptr explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr formula, node_ptr context);
node_ptr ex_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f);
node_ptr eu_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f, bdd_ptr g);
node_ptr eu_si_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f, bdd_ptr g_si, bdd_ptr hc);
node_ptr eg_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f);
node_ptr ebu_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f, bdd_ptr g, int inf, int sup);
node_ptr ebg_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr g, int inf, int sup);
node_ptr explain_and(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr formula, node_ptr context);
node_ptr explain_eval(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr formula, node_ptr context);
// The inputs from from into to, then to, put in front of the path.
node_ptr Extend_trace_with_states_inputs_pair(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr from,
                                              bdd_ptr to);
// A chosen state outside the reachable states is an internal error.
void mc_explain_debug_check_not_empty_state(BddFsm_ptr fsm, BddEnc_ptr enc, bdd_ptr state, const char *name);
// Releases every BDD of the path, then its cells.
void Mc_free_bdd_path(DDMgr_ptr dd, node_ptr path);

// ---- Checks and verdict lines -------------------------------------------------

// Checks a CTL property on its machine: verdict line, status and, for a
// false property, a registered and printed counterexample.
void Mc_CheckCTLSpec(TamrixEnv_ptr env, Prop_ptr prop);

// "specification <prop> ", "invariant <prop>", "the result of <prop>".
void print_spec(FILE *file, Prop_ptr prop, int method);
void print_invar(FILE *file, Prop_ptr prop, int method);
void print_compute(FILE *file, Prop_ptr prop, int method);

// A shortest execution s0, i1, s1, ..., sd from an initial state to a bad
// state, in time order (owned by the caller); null when no bad state is
// reachable.
node_ptr make_AG_counterexample(BddFsm_ptr fsm, bdd_ptr bad_states);

#endif /* QORVY_CORE_MC_MCCTL_H */

// Fault dependencies of a temporal formula: the disjunction of its minimal
// cut sets over failure variables, each cut set being the failures true
// together in the last state of a witness lasso, a state the witness visits
// infinitely often (with failures that stay once they happen, the usual
// cut sets). The formula is checked over the
// variables of the symbol table alone (no model constraint), so it carries
// all behaviour. Results: FALSE (no witness), TRUE (a witness needs no
// failure) or a disjunction of conjunctions of failure identifiers.
#ifndef QORVY_ADDONS_SA_SALTL_H
#define QORVY_ADDONS_SA_SALTL_H

#include <vector>

#include "core/dd/dd.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct Trace_TAG *Trace_ptr;

// Non-zero for the printed text of a failure identifier.
typedef int (*SaFailureTest)(TamrixEnv_ptr env, const char *text);

// An error (through the error manager) when the formula is not well typed.
void sa_deps_check_typed(TamrixEnv_ptr env, node_ptr ltl);

// By BDD LTL model checking.
node_ptr ComputeFaultsDeps_DBDD(TamrixEnv_ptr env, node_ptr ltl, SymbTable_ptr st, SaFailureTest test);
// The BDD search starting from known cut sets in future form.
node_ptr compute_faults_deps_DBDD_int(TamrixEnv_ptr env, node_ptr ltl, SymbTable_ptr st, node_ptr known,
                                      SaFailureTest test);
// By SMT bounded model checking of an HRELTL specification (the bound is
// the option bmc_length). Each witness's cut set is read from a state of
// its loop where no known cut set holds, and G F of "no known cut set" is
// added to the specification's constraints (they stay). The check empties
// the environment's model state. sink, when given, sees each witness and
// the step its cut set was read from while the witness is alive.
typedef struct Hreltl_TAG *Hreltl_ptr;
typedef void (*SaWitnessSink)(TamrixEnv_ptr env, Trace_ptr trace, int step, void *data);
node_ptr ComputeFaultsDeps_HBMC(TamrixEnv_ptr env, Hreltl_ptr spec, SaFailureTest test,
                                SaWitnessSink sink = nullptr, void *data = nullptr);
// By SMT bounded model checking up to the bound (option bmc_loopback):
// lassos only, so bound 0 finds nothing; with no loopback asked for, the
// bounded prefixes and their last states.
node_ptr ComputeFaultsDeps_DBMC(TamrixEnv_ptr env, node_ptr ltl, int bound, SymbTable_ptr st, SaFailureTest test);
node_ptr ComputeFaultsDeps_DBMC_wrap(TamrixEnv_ptr env, node_ptr ltl, int bound, SymbTable_ptr st,
                                     SaFailureTest test);
// SMT bounded model checking, then completed by the BDD search.
node_ptr ComputeFaultsDeps_DBMC_BDD(TamrixEnv_ptr env, node_ptr ltl, int bound, SymbTable_ptr st,
                                    SaFailureTest test);
// By parameter synthesis: a "disabled" parameter per failure, the faults
// constrained in the initial state; with klive the bounded search is
// completed by k-liveness. Needs the SMT model.
node_ptr ComputeFaultsDeps_DPARAM(TamrixEnv_ptr env, node_ptr ltl, int bound, SymbTable_ptr st, bool klive,
                                  SaFailureTest test);

// Every identifier of expr passing the test (all without one), left to
// right, repetitions included, appended to *out.
void get_failure_variables(TamrixEnv_ptr env, node_ptr expr, std::vector<node_ptr> *out, SaFailureTest test);
// The cut set of a witness: the failures its last state makes true, as a
// conjunction of (TRUE = v), each under F with future; TRUE when none.
node_ptr get_cutset(TamrixEnv_ptr env, Trace_ptr trace, bool future, SaFailureTest test);
// strip: F e becomes e; else every identifier and equality not under F
// gets F.
node_ptr convert_cutsets(TamrixEnv_ptr env, node_ptr expr, bool strip);
// The conjunction without its negated literals.
node_ptr remove_false(TamrixEnv_ptr env, node_ptr expr);
// The BDD of the minimal cut sets of a cut-set disjunction (a new reference).
bdd_ptr compute_minimal_cutsets(TamrixEnv_ptr env, node_ptr expr, SaFailureTest test);
// The disjunction of the cut sets the BDD describes, the last picked first.
node_ptr construct_dnf(TamrixEnv_ptr env, bdd_ptr cutsets);

#endif

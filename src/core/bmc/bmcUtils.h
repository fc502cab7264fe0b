// BMC utilities: loopback values with their text form and checks, traces
// from SAT models, inlining, the assertion of BEs and file-name macros.
#ifndef QORVY_CORE_BMC_BMCUTILS_H
#define QORVY_CORE_BMC_BMCUTILS_H

#include <cstddef>

#include "core/be/be.h"
#include "core/sat/SatIncSolver.h"
#include "core/sat/SatSolver.h"
#include "core/trace/Trace.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/Slist.h"
#include "core/utils/utils.h"

// Outcome values of the checks and conversions.
enum { BMC_UTILS_OUTCOME_FAILURE = 0, BMC_UTILS_OUTCOME_SUCCESS = 5 };

int Bmc_Utils_GetNoLoopback(void);
int Bmc_Utils_GetAllLoopbacks(void);
const char *Bmc_Utils_GetAllLoopbacksString(void);
bool Bmc_Utils_IsNoLoopback(int l);
bool Bmc_Utils_IsAllLoopbacks(int l);
bool Bmc_Utils_IsSingleLoopback(int l);
bool Bmc_Utils_IsNoLoopbackString(const char *text);
bool Bmc_Utils_IsAllLoopbacksString(const char *text);
// l + k for a relative (negative, not a code) loop; l otherwise.
int Bmc_Utils_RelLoop2AbsLoop(int l, int k);
// 5 when k >= 0 and l is a code or 0 <= l < k, else 0.
int Bmc_Utils_Check_k_l(int k, int l);
int Bmc_Utils_GetSuccTime(int i, int k, int l);
// "*", "X" or a decimal integer; *outcome (when given) is 5 on success.
int Bmc_Utils_ConvertLoopFromString(const char *text, int *outcome);
// Text form of l into buffer (at most size-3 characters fit); a text that
// does not fit ends the process with status 5.
void Bmc_Utils_ConvertLoopFromInteger(int l, char *buffer, size_t size);
// Error manager catalogue entry (prints, returns): k and l do not fit.
void ErrorMgr_error_bmc_invalid_k_l(ErrorMgr_ptr self, int k, int l);

// ---- Traces from SAT models, inlining, assertion, file names -------------


typedef struct BeEnc_TAG *BeEnc_ptr;
typedef struct BoolEnc_TAG *BoolEnc_ptr;
typedef struct TraceMgr_TAG *TraceMgr_ptr;

// A new trace over the encoding's symbol table (not volatile) filled from
// the CNF model of a problem of bound k.
Trace_ptr Bmc_create_trace_from_cnf_model(const BeEnc_ptr be_enc, const NodeList_ptr symbols, const char *desc,
                                          const TraceType type, const Slist_ptr cnf_model, int k);
// Steps 1 .. k + 1 from times 0 .. k (the inputs at time t lead into step
// t + 1); scalar variables decoded from their bits; every variable still
// without a value completed with a default. Returns the trace.
Trace_ptr Bmc_fill_trace_from_cnf_model(const BeEnc_ptr be_enc, const Slist_ptr cnf_model, int k, Trace_ptr trace);
Trace_ptr Bmc_Utils_fill_cntexample(BeEnc_ptr be_enc, SatSolver_ptr solver, const int k, Trace_ptr trace);
// A new counterexample trace from the solver's model (be_prob is unused).
Trace_ptr Bmc_Utils_generate_cntexample(BeEnc_ptr be_enc, SatSolver_ptr solver, be_ptr be_prob, const int k,
                                        const char *trace_name, NodeList_ptr symbols);
// The same, announced, registered and printed with the default plugin.
Trace_ptr Bmc_Utils_generate_and_print_cntexample(BeEnc_ptr be_enc, TraceMgr_ptr tm, SatSolver_ptr solver,
                                                  be_ptr be_prob, const int k, const char *trace_name,
                                                  NodeList_ptr symbols);
// Appends one step: inputs from time 0 and state from time 1 of the model
// of one transition, defaults for what the model leaves open.
void bmc_trace_utils_append_input_state(Trace_ptr trace, BeEnc_ptr be_enc, const Slist_ptr cnf_model);
// Gives every frozen, state and input variable without a value a default
// (FALSE, or the value of unassigned bits); inputs of the first step stay.
void bmc_trace_utils_complete_trace(Trace_ptr trace, const BoolEnc_ptr bool_enc);

typedef struct BddEnc_TAG *BddEnc_ptr;

// The untimed BE of a constraint text: a simple expression (current state
// only) or a next expression, type-checked and booleanised over the BDD
// encoding; the parsed expression into *expr when given. Any failure sets
// *expr to null and reports "Conversion from expression to BE (aka RBC)
// failed." through the error manager (it does not return).
be_ptr Bmc_Utils_simple_costraint_from_string(BeEnc_ptr be_enc, BddEnc_ptr bdd_enc, const char *str,
                                              node_ptr *expr);
be_ptr Bmc_Utils_next_costraint_from_string(BeEnc_ptr be_enc, BddEnc_ptr bdd_enc, const char *str,
                                            node_ptr *expr);

// With rbc_inlining, the inlined formula; the inlined equivalences are kept
// whenever counterexamples are asked for, so that models assign the
// inlined variables too.
be_ptr Bmc_Utils_apply_inlining(Be_Manager_ptr be_mgr, be_ptr f);
// With rbc_inlining, the inlined formula with its equivalences.
be_ptr Bmc_Utils_apply_inlining4inc(Be_Manager_ptr be_mgr, be_ptr f);
// The BE forced true in the solver's permanent group (the given group).
void Bmc_Utils_add_be_into_non_inc_solver_positively(SatSolver_ptr solver, be_ptr prob, BeEnc_ptr be_enc);
void Bmc_Utils_add_be_into_inc_solver_positively(SatIncSolver_ptr solver, SatSolverGroup group, be_ptr prob,
                                                 BeEnc_ptr be_enc);
// Copies the template into the buffer and expands the macros in order;
// the buffer must be larger than the template.
void Bmc_Utils_ExpandMacrosInFilename(const char *filename_to_be_expanded, const SubstString *table,
                                      size_t table_len, char *filename_expanded, size_t buf_len);

#endif

// SMT bounded model checking: problem generators over timed expressions,
// the invariant algorithms (classic induction, een-sorensson k-induction
// over loop-free paths, falsification), LTL refutation over lassos through
// a bounded tableau, fair paths, problem dumps, and the shell commands.
#ifndef QORVY_ADDONS_ZOLVANE_BMC_ZOLVBMC_H
#define QORVY_ADDONS_ZOLVANE_BMC_ZOLVBMC_H

#include <functional>
#include <string>

#include "addons/zolvane/enc/ZolvEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/prop/Prop.h"
#include "core/trace/Trace.h"
#include "core/utils/NodeList.h"

typedef enum {
  ZOLV_BMC_INVAR_CLASSIC = 1,
  ZOLV_BMC_INVAR_EEN_SORENSSON = 2,
  ZOLV_BMC_INVAR_FALSIFICATION = 3,
  ZOLV_BMC_INVAR_DUAL = 4,
  ZOLV_BMC_INVAR_ZIGZAG = 5,
  ZOLV_BMC_INVAR_INTERP_SEQ = 6,
  ZOLV_BMC_INVAR_INTERPOLANTS = 7
} ZolvBmcInvarAlgorithm;

// Dump formats: 0 none, 1 "zolvane" (writes no file), 2 "smtlib".
int zolv_bmc_string_to_dump_format(TamrixEnv_ptr env, const char *name);
const char *zolv_bmc_dump_format_to_string(TamrixEnv_ptr env, int format);
// The file name of a dump: the template's macros expanded, then suffix and
// "." extension. An empty string after a message naming the template when
// the name would exceed the system's path length.
std::string zolv_bmc_dump_expand_filename(TamrixEnv_ptr env, int k, int loop, int prop_index, const char *templ,
                                          const char *suffix, const char *extension);
// 0, or the system error number of a failed write (after the warning).
int zolv_bmc_dump_to_file(ZolvEnc_ptr enc, node_ptr expr, const char *file, int format);
void zolv_bmc_print_theory_lemmas(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr lemmas, int max_timespan);

// Generators (pure: they build expressions and assert nothing).
node_ptr ZolvBmc_untimed_expr_to_time(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr e, int t);
node_ptr ZolvBmc_Model_GetInit0(ZolvEnc_ptr enc, SexpFsm_ptr fsm);
node_ptr ZolvBmc_Model_GetInitI(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int t);
node_ptr ZolvBmc_Model_GetInvarAtTime(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int t);
// The bounds lo <= next(x) - x <= hi that TRANS implies for each integer x
// it assigns (next(x) = e at its top level), derived from the guards and
// values of e's branches and kept only where a solver of their own proves
// the assignment implies them; TRUE when there are none. GetTrans: TRANS
// (TRUE when absent) with them.
node_ptr ZolvBmc_Model_GetStepBounds(ZolvEnc_ptr enc, SexpFsm_ptr fsm);
node_ptr ZolvBmc_Model_GetTrans(ZolvEnc_ptr enc, SexpFsm_ptr fsm);
node_ptr ZolvBmc_Model_GetUnrolling(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int j, int k);
node_ptr ZolvBmc_Model_GetPathNoInit(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int k);
node_ptr ZolvBmc_Model_GetPathWithInit(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int k);
node_ptr ZolvBmc_Model_GetFairness(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int k, int l);
node_ptr ZolvBmc_GetLoopCondition(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int k, int l);
node_ptr ZolvBmc_Gen_InvarProblem(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p);
void ZolvBmc_Gen_InvarProblem_EenSorensson(SexpFsm_ptr fsm, ZolvEnc_ptr enc, node_ptr p, int k, node_ptr *base,
                                           node_ptr *step, node_ptr *extra);
node_ptr Zolv_Bmc_Gen_InvarProblem_Falsification(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int d, int e);
node_ptr ZolvBmc_Gen_FP(SexpFsm_ptr fsm, ZolvEnc_ptr enc, int k, node_ptr *problem);
// The bounded tableau of an LTL formula in negation normal form for bound k
// and an absolute loopback (or the no-loop / all-loops codes).
node_ptr ZolvBmc_Tableau_GetLtlTableau(SexpFsm_ptr fsm, ZolvEnc_ptr enc, node_ptr f, int k, int l);
node_ptr Zolv_Bmc_Gen_LtlProblem(SexpFsm_ptr fsm, ZolvEnc_ptr enc, node_ptr f, int k, int l);
bool Zolv_Bmc_Utils_is_pure_future(node_ptr f);

// Per-frame pieces of the incremental algorithms, each asserted once and
// kept. Tr(t) is TRANS at t with the validity masks of the inputs at t.
node_ptr ZolvBmc_Model_GetTransAtTime(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int t);
// Init0 for i = 0, else (Tr(i-1) and Inv(i)) and P at i-1.
node_ptr Zolv_Bmc_Gen_InvarProblem_Falsification_incremental(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int i);
node_ptr Zolv_Bmc_Gen_InvarProblem_Dual_base(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int i);
// The step path's piece of frame i with frame i distinct from 0 .. i-1.
node_ptr Zolv_Bmc_Gen_InvarProblem_Dual_step(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int i);
node_ptr Zolv_Bmc_Gen_InvarProblem_Zigzag_common(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int i);
node_ptr Zolv_Bmc_Gen_InvarProblem_Zigzag_base_init(ZolvEnc_ptr enc, SexpFsm_ptr fsm);
node_ptr Zolv_Bmc_Gen_InvarProblem_Zigzag_uniqueness(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int i);
// The same constraint as the solver's term, built directly (its expression,
// normalisation and translation grow with i on every bound): the term the
// translation of the expression gives. An error term when that cannot be
// had directly (a state variable that is not Boolean, i = 0, the
// encoder's expression log on): the caller asserts the expression.
zolv_term Zolv_Bmc_Gen_InvarProblem_Zigzag_uniqueness_term(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int i);
node_ptr Zolv_Bmc_Gen_unrolling_fragment(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int i);

// Checks of one property; 0 when they ran, 1 when refused or left by an
// error (the property then keeps its status).
int Zolvane_bmc_check_invar(TamrixEnv_ptr env, Prop_ptr prop, int k, int K, int alg, bool incremental,
                            bool no_solve, bool extra_step, int dump_format, const char *dump_file);
int Zolvane_bmc_check_ltl(TamrixEnv_ptr env, Prop_ptr prop, int k, int l, int t, bool no_solve, int dump_format,
                          const char *dump_file);
int Zolvane_bmc_check_fp(TamrixEnv_ptr env, int k, bool one_problem, bool no_solve, int dump_format,
                         const char *dump_prefix);

// The incremental invariant algorithms. Each rewrites the property, makes
// its own encoder(s) and destroys them; 0 when it ran (also when the status
// was not unchecked: nothing is done), 1 when the theory check refused the
// model. Errors go to the caller's recovery frame.
int ZolvBmc_SolveInvar_Dual(TamrixEnv_ptr env, Prop_ptr prop, int k);
int ZolvBmc_SolveInvar_ZigZag(TamrixEnv_ptr env, Prop_ptr prop, int k);
// Windows of K >= 1 frames up to frame k.
int ZolvBmc_SolveInvar_falsification_incremental(TamrixEnv_ptr env, Prop_ptr prop, int k, int K);
// One step i of incremental falsification on the caller's encoder, which
// keeps Inc(i) for good: call with i = 0, 1, 2, ... in order. A new trace
// (owned by the caller, not registered) or null.
Trace_ptr ZolvBmc_SolveInvar_falsification_incremental_step(TamrixEnv_ptr env, ZolvEnc_ptr enc, Prop_ptr prop,
                                                             int i);

// Interpolation-based proofs; 1 when their theory check (Boolean, one of
// integer or real arithmetic, bit-vectors) refuses the model. The proof
// variant stores a successful proof's inductive invariant (untimed: it
// holds initially, is closed under the transitions and implies P) in
// *invariant; with initial_check false only paths of one step or more
// count.
int ZolvBmc_SolveInvar_interpolants(TamrixEnv_ptr env, Prop_ptr prop, int k);
int ZolvBmc_SolveInvar_interpolants_proof(TamrixEnv_ptr env, Prop_ptr prop, int k, node_ptr *invariant,
                                          bool initial_check);
// One run at bound k: 0 no conclusion, 1 counterexample (a new trace, not
// registered, in *trace when given), 2 proved (*invariant as above), 3 a
// counterexample whose values cannot be shown (why is on the error stream).
int zolv_bmc_solve_interpolants_finite_run(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int k, Trace_ptr *trace,
                                           node_ptr *invariant, bool initial_check);
int ZolvBmc_SolveInvar_interpolation_sequence(TamrixEnv_ptr env, Prop_ptr prop, int k);
// Reachability of the state formula target by interpolation on the global
// SMT encoder's model: from source (null: INIT), extra (null: none)
// conjoined at every frame, with at_least_one_step only over paths of one
// step or more, bounds 0 .. k - 1. 0 not reachable (*invariant: an
// invariant holding on every state reached from source and on no target
// state), 1 reachable, 2 unknown, -1 when the theory check refused the
// model (after its message).
int zolv_bmc_itp_reach(TamrixEnv_ptr env, SexpFsm_ptr fsm, node_ptr source, node_ptr extra, node_ptr target, int k,
                       bool at_least_one_step, node_ptr *invariant);

// The fair-path search (skeletons of justice states checked by stem and
// cycle reachability queries, refined with reachability invariants, walls
// and pair exclusions). algorithm 1: interpolation (bound k), 2: BDD
// forward reachability (needs the BDD model). 1 a fair path exists, 0 none
// (also for an INIT that is the constant FALSE), 2 undecided, -1 a query
// failed (after a message naming why). Without justice constraints: 1
// after "-- FAIR: No fairness constraints in a model.". The encoder's
// assertions are cleared first and hold the learned constraints after.
int ZolvFair_GenSolve(TamrixEnv_ptr env, SexpFsm_ptr fsm, ZolvEnc_ptr enc, int K, int k, const char *output_file,
                      int dump_format, int algorithm);
// Whether some fair path of the model satisfies the LTL property: a fair
// path in the product with the tableau of the property's own formula (not
// of its negation). The status becomes True when one exists, False when
// none does, so True means satisfiable, not valid: the property holds on
// every fair path exactly when its negation gets False here. 0 without
// doing anything when the status is not Unchecked, else the search's
// result. The tableau layer stays in the encodings.
int ZolvFair_GenSolveLtl(TamrixEnv_ptr env, ZolvEnc_ptr enc, Prop_ptr prop, int algorithm, int K, int k,
                         const char *output_file, int dump_format);
// Calls body with the synchronous product of the rewritten property's scalar
// machine and the tableau of its own formula (the product's fair paths are
// the model's paths that satisfy the formula) and answers body's answer.
// The rewritten property's status is copied to prop afterwards; the
// product dies with the call, the tableau layer stays in the encodings.
int ZolvFair_with_ltl_product(TamrixEnv_ptr env, ZolvEnc_ptr enc, Prop_ptr prop,
                              const std::function<int(SexpFsm_ptr product, Prop_ptr rewritten)> &body);
void zolv_fair_init_cmd(TamrixEnv_ptr env);

// SERE witnesses. The length range of a sequence is TWODOTS(NUMBER low,
// NUMBER up), -1 for no bound; ranges are memoised until
// zolv_bmc_gen_seresat_range_memoization_quit. Null (after a message) for
// an operator the encoding does not handle.
node_ptr zolv_bmc_gen_seresat_range_new(TamrixEnv_ptr env, int low, int up);
int zolv_bmc_gen_seresat_range_get_low(node_ptr range);
int zolv_bmc_gen_seresat_range_get_up(node_ptr range);
node_ptr zolv_bmc_gen_seresat_range_compute(TamrixEnv_ptr env, node_ptr sere);
void zolv_bmc_gen_seresat_range_memoization_quit(void);
// The sequence (PSL nodes, its elements flattened in context) matching
// exactly frames s .. e - 1 of a path of a frames; null as above.
node_ptr Zolv_Bmc_Gen_SereSat(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr context, node_ptr sere, int a, int s,
                              int e);
// An initial path of n frames (validity masks included) on which the
// rewritten sequence matches all n frames, with x at the last; FALSE for
// n = 0; null as above.
node_ptr Zolv_Bmc_Gen_SereProblem(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr context, node_ptr sere, node_ptr x,
                                  int n);
// Bounds 0 .. k; 0, or 1 when the sequence cannot be encoded.
int ZolvBmc_GenSolveSere(TamrixEnv_ptr env, ZolvEnc_ptr enc, Prop_ptr prop, int k, bool solve_flag, int t,
                         const char *dump_template, int dump_format);
// On a fresh encoder under a recovery frame: 0, or 1 on failure.
int Zolvane_bmc_check_sere(TamrixEnv_ptr env, Prop_ptr prop, int k, int t, bool no_solve, int dump_format,
                           const char *dump_template);
int Zolvane_bmc_check_sere_props(TamrixEnv_ptr env, NodeList_ptr props, int k, int t, bool no_solve,
                                 int dump_format, const char *dump_template);

// 0 when the theories of the model's scalar machine are all decided by the
// linked solver; 1 after the refusal lines otherwise.
int zolv_bmc_check_theories(TamrixEnv_ptr env, SexpFsm_ptr fsm);
// The theory flags the linked solver decides.
int zolv_bmc_decided_theories(TamrixEnv_ptr env);

// Test seam: when set, replaces zolv_solve inside the checks.
typedef int (*ZolvBmcSolveHook)(zolv_env env);
void zolv_bmc_set_solve_hook(ZolvBmcSolveHook hook);

void zolv_bmc_init(TamrixEnv_ptr env);
void zolv_bmc_quit(TamrixEnv_ptr env);
void zolv_bmc_init_cmd(TamrixEnv_ptr env);

#endif

// Bounded model checking of LTL properties and invariants: the tableaux of
// LTL formulas over bounded paths, the problems, and their solving with a
// fresh (non-incremental) SAT solver per problem.
#ifndef QORVY_CORE_BMC_BMCBMC_H
#define QORVY_CORE_BMC_BMCBMC_H

#include "core/be/be.h"
#include "core/trace/Trace.h"
#include "core/utils/NodeList.h"

typedef struct node_TAG *node_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Prop_TAG *Prop_ptr;
typedef struct BeEnc_TAG *BeEnc_ptr;
typedef struct BeFsm_TAG *BeFsm_ptr;
typedef struct BoolSexpFsm_TAG *BoolSexpFsm_ptr;
typedef struct Slist_TAG *Slist_ptr;

// The kinds of problem dumps.
typedef enum BmcDumpType_TAG {
  BMC_DUMP_NONE = 0,
  BMC_DUMP_DIMACS = 1,
  BMC_DUMP_DA_VINCI = 2,
  BMC_DUMP_GDL = 3
} BmcDumpType;

// ---- Tableaux (formulas in negation normal form) -------------------------

// The tableau of f over paths of bound k with loopback l (an absolute
// time, the no-loop code or the all-loops code), fairness and loop
// conditions included.
be_ptr Bmc_Tableau_GetLtlTableau(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k, const int l);
be_ptr Bmc_Tableau_GetNoLoop(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k);
be_ptr Bmc_Tableau_GetSingleLoop(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k, const int l);
be_ptr Bmc_Tableau_GetAllLoops(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k, const int l);
be_ptr Bmc_Tableau_GetAllLoopsDepth1(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k);
// The state at k equals the state at l.
be_ptr Bmc_Tableau_GetLoopCondition(const BeEnc_ptr be_enc, const int k, const int l);
// The future-time tableau of f at time i.
be_ptr BmcInt_Tableau_GetAtTime(const BeEnc_ptr be_enc, const node_ptr ltl_wff, const int time, const int k,
                                const int l);
// The past-time tableau of f at time 0.
be_ptr Bmc_TableauPLTL_GetTableau(const BeEnc_ptr be_enc, const node_ptr pltl_wff, const int k, const int l);
be_ptr Bmc_TableauPLTL_GetSingleLoop(const BeFsm_ptr be_fsm, const node_ptr pltl_wff, const int k, const int l);
// G p for the loop to 0.
be_ptr Bmc_TableauPLTL_GetAllTimeTableau(const BeEnc_ptr be_enc, const node_ptr pltl_wff, const int k);
bool isPureFuture(const node_ptr pltl_wff);

// ---- Problems ----------------------------------------------------------------

be_ptr Bmc_Gen_LtlProblem(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k, const int l);
be_ptr Bmc_Gen_InvarBaseStep(const BeFsm_ptr be_fsm, const node_ptr wff);
be_ptr Bmc_Gen_InvarInductStep(const BeFsm_ptr be_fsm, const node_ptr wff);
be_ptr Bmc_Gen_InvarProblem(const BeFsm_ptr be_fsm, const node_ptr wff);

// A new list of the untimed BE variables of the state variables of the
// Boolean machine (each bit of a scalar one), in order.
Slist_ptr Bmc_Utils_get_vars_list_for_uniqueness_fsm(BeEnc_ptr be_enc, BoolSexpFsm_ptr bool_fsm);

// ---- Solving -----------------------------------------------------------------

// Bounds k (or 0 .. k with must_inc_length) until a counterexample; 0, or
// 1 when no solver is available.
int Bmc_GenSolveLtl(TamrixEnv_ptr env, Prop_ptr ltlprop, const int k, const int relative_loop,
                    const bool must_inc_length, const bool must_solve, const BmcDumpType dump_type,
                    const char *dump_fname_template);
// Classic 1-step induction; 0, or 1 when no solver is available.
int Bmc_GenSolveInvar(TamrixEnv_ptr env, Prop_ptr invarprop, const bool must_solve, const BmcDumpType dump_type,
                      const char *dump_fname_template);
// 0 proved, 2 induction fails (a two-state trace in *trace when
// counter_examples is on), 1 no solver.
int Bmc_induction_algorithm(TamrixEnv_ptr env, BeFsm_ptr be_fsm, node_ptr binvarspec, Trace_ptr *trace,
                            NodeList_ptr symbols);
// Temporal induction over loop-free paths; 0, or 1 when no solver is
// available.
int Bmc_GenSolveInvar_EenSorensson(TamrixEnv_ptr env, Prop_ptr invarprop, const int max_k,
                                   const BmcDumpType dump_type, const char *dump_fname_template,
                                   bool use_extra_step);
// 0 true, 1 false (the counterexample in *trace when counter_examples is
// on), 2 undecided up to max_k, 3 no solver.
int Bmc_een_sorensson_algorithm(TamrixEnv_ptr env, BeFsm_ptr be_fsm, BoolSexpFsm_ptr bool_fsm, node_ptr binvarspec,
                                int max_k, const BmcDumpType dump_type, const char *dump_fname_template,
                                Prop_ptr pp, int unused, bool print_steps, bool use_extra_step, Trace_ptr *trace);
int Bmc_een_sorensson_algorithm_without_dump(TamrixEnv_ptr env, BeFsm_ptr be_fsm, BoolSexpFsm_ptr bool_fsm,
                                             node_ptr binvarspec, int max_k, bool use_extra_step,
                                             Trace_ptr *trace);

// PSL properties in the LTL subset, incrementally or not; 0, or 1 when the
// property is outside the subset or no solver is available.
int Bmc_Gen_check_psl_property(TamrixEnv_ptr env, Prop_ptr prop, bool dump_prob, bool inc_sat, bool single_prob,
                               int k, int rel_loop);

// ---- Incremental solving ---------------------------------------------------------

// The closure strategies of the dual algorithm.
enum { BMC_INVAR_BACKWARD_CLOSURE = 0, BMC_INVAR_FORWARD_CLOSURE = 1 };

// One incremental solver per property; 0, or 1 when no incremental solver
// is available (or, for the backward dual algorithm, the model has inputs).
int Bmc_GenSolveLtlInc(TamrixEnv_ptr env, Prop_ptr ltlprop, const int k, const int relative_loop,
                       const bool must_inc_length);
int Bmc_GenSolveInvarZigzag(TamrixEnv_ptr env, Prop_ptr invarprop, const int max_k);
int Bmc_GenSolveInvarFalsification(TamrixEnv_ptr env, Prop_ptr invarprop, const int max_k, const int step);
int Bmc_GenSolveInvarDual(TamrixEnv_ptr env, Prop_ptr invarprop, const int max_k, int strategy);

#endif /* QORVY_CORE_BMC_BMCBMC_H */

// Simple bounded model checking: the package's start and end, the tableau
// linear in the bound and the past depth (one loop-selector variable
// instead of one tableau per loop), the non-incremental check of LTL
// properties, the PSL entry, and the incremental (zig-zag) check.
#ifndef QORVY_CORE_BMC_SBMC_SBMCBMC_H
#define QORVY_CORE_BMC_SBMC_SBMCBMC_H

#include "core/be/be.h"
#include "core/bmc/bmcBmc.h"
#include "core/utils/Slist.h"

typedef struct node_TAG *node_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Prop_TAG *Prop_ptr;
typedef struct BeEnc_TAG *BeEnc_ptr;
typedef struct BeFsm_TAG *BeFsm_ptr;

void SBmc_Init(TamrixEnv_ptr env);
void SBmc_Quit(TamrixEnv_ptr env);

// The tableaux of an NNF formula over bound k. Every build owns its memo,
// caches and past depth; the options are read once per build.
be_ptr Bmc_SBMCTableau_GetNoLoop(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k);
be_ptr Bmc_SBMCTableau_GetSingleLoop(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k, const int l);
be_ptr Bmc_SBMCTableau_GetAllLoops(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k, const int l);
be_ptr Bmc_SBMCTableau_GetLoopCondition(const BeEnc_ptr be_enc, const int k, const int l);
be_ptr BmcInt_SBMCTableau_GetAtTime(const BeEnc_ptr be_enc, const node_ptr ltl_wff, const int time, const int k,
                                    const int l);
// The past depth of an NNF formula.
int bmc_past_depth(const node_ptr ltl_wff);

// Path with the initial states AND the tableau for the loopback l (an
// absolute time or a code).
be_ptr Bmc_Gen_SBMCProblem(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k, const int l);

// Bounds 0 .. k (or k only); 0, or 1 when no solver is available.
int Bmc_SBMCGenSolveLtl(TamrixEnv_ptr env, Prop_ptr ltlprop, const int k, const int relative_loop,
                        const bool must_inc_length, const bool must_solve, const BmcDumpType dump_type,
                        const char *dump_fname_template);

// A PSL property of the LTL subset: incrementally by the zig-zag with the
// completeness and virtual-unrolling flags, else by Bmc_SBMCGenSolveLtl.
// 0, or 1 after a message.
int Sbmc_Gen_check_psl_property(TamrixEnv_ptr env, Prop_ptr prop, bool dump_prob, bool inc_sat,
                                bool do_completeness_check, bool do_virtual_unrolling, bool single_prob, int k,
                                int rel_loop);

// Incremental SBMC with bounds 0 .. max_k; 0, or 1 when no incremental
// solver is available. The verdict is the property's status. A
// non-negative completeness_budget caps the SAT conflicts of all the
// completeness checks together; past it the property is left unchecked
// unless a counterexample turns up.
int Sbmc_zigzag_incr(TamrixEnv_ptr env, Prop_ptr ltlprop, const int max_k, const bool do_virtual_unrolling,
                     const bool do_completeness_check, long completeness_budget = -1);
// The same under assumptions at time 0 (variable names, possibly under
// NOT). When the completeness check proves the property, *conflict is a
// new list of the assumptions the proof used (the caller destroys it).
int Sbmc_zigzag_incr_assume(TamrixEnv_ptr env, Prop_ptr ltlprop, const int max_k, const bool do_virtual_unrolling,
                            const bool do_completeness_check, Slist_ptr assumptions, Slist_ptr *conflict,
                            long completeness_budget = -1);

#endif /* QORVY_CORE_BMC_SBMC_SBMCBMC_H */

// Unrolling of the Boolean-expression machine over time frames: initial
// states, invariants, transitions, paths and fairness for a loop.
#ifndef QORVY_CORE_BMC_BMCMODEL_H
#define QORVY_CORE_BMC_BMCMODEL_H

#include "core/be/be.h"

typedef struct BeFsm_TAG *BeFsm_ptr;

// (init AND invar)[0].
be_ptr Bmc_Model_GetInit0(const BeFsm_ptr be_fsm);
// (init AND invar)[i].
be_ptr Bmc_Model_GetInitI(const BeFsm_ptr be_fsm, const int i);
be_ptr Bmc_Model_GetInvarAtTime(const BeFsm_ptr be_fsm, const int time);
be_ptr Bmc_Model_GetTransAtTime(const BeFsm_ptr be_fsm, const int time);
// The conjunction of ((trans AND invar) AND next(invar))[t] for t = j ..
// k - 1; TRUE when j >= k.
be_ptr Bmc_Model_GetUnrolling(const BeFsm_ptr be_fsm, const int j, const int k);
be_ptr Bmc_Model_GetPathNoInit(const BeFsm_ptr be_fsm, const int k);
be_ptr Bmc_Model_GetPathWithInit(const BeFsm_ptr be_fsm, const int k);
// invar[0] for k = 0; else (trans[k-1] AND invar[k]) AND P[k-1].
be_ptr Bmc_Model_Invar_Dual_forward_unrolling(const BeFsm_ptr be_fsm, const be_ptr invarspec, int i);
// Init0 for i = 0; else invar[i-1] AND (trans[i-1] AND invar[i]).
be_ptr Bmc_Gen_UnrollingFragment(const BeFsm_ptr be_fsm, const int i);
// TRUE without fairness; FALSE with fairness and no loop; otherwise, for
// each fairness formula f in order, f[l] OR ... OR f[k-1] conjoined. The
// loop is the no-loop code or an absolute time.
be_ptr Bmc_Model_GetFairness(const BeFsm_ptr be_fsm, const int k, const int l);

#endif /* QORVY_CORE_BMC_BMCMODEL_H */

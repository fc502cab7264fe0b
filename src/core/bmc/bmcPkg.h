// The BMC package as the rest of the system sees it: its lazy start (the
// BE encoding with the model layers), the master BE machine and the SAT
// trace executors of bmc_setup, and the build-state check of every BMC
// command.
#ifndef QORVY_CORE_BMC_BMCPKG_H
#define QORVY_CORE_BMC_BMCPKG_H

#include <cstdio>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Starts the package unless it is started.
void Bmc_Init(TamrixEnv_ptr env);
void Bmc_QuitData(void);
// The master BE machine of "+6_bool_fsm" into "+8_be_fsm" (replacing and
// destroying the old one).
void Bmc_Pkg_build_master_be_fsm(TamrixEnv_ptr env);
// Starts the package; without cone_of_influence (or when forced) builds
// the master machine and registers the SAT executors. Returns 0.
int Bmc_Pkg_bmc_setup(TamrixEnv_ptr env, bool forced);
// 0 when BMC work may proceed; otherwise 1, after the hint on the stream
// when one is given.
int Bmc_check_if_model_was_built(TamrixEnv_ptr env, FILE *err, bool forced);

#endif /* QORVY_CORE_BMC_BMCPKG_H */

// Shell commands of SAT-based simulation and of the tableau self-test.
#ifndef QORVY_SHELL_BMC_BMCCMDSIM_H
#define QORVY_SHELL_BMC_BMCCMDSIM_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

int Bmc_CommandBmcPickState(TamrixEnv_ptr env, int argc, char **argv);
int Bmc_CommandBmcSimulate(TamrixEnv_ptr env, int argc, char **argv);
int Bmc_CommandBmcIncSimulate(TamrixEnv_ptr env, int argc, char **argv);
int Bmc_CommandBmcSimulateCheckFeasibleConstraints(TamrixEnv_ptr env, int argc, char **argv);
// The hidden command _bmc_test_tableau.
int Bmc_TestTableau(TamrixEnv_ptr env, int argc, char **argv);

#endif /* QORVY_SHELL_BMC_BMCCMDSIM_H */

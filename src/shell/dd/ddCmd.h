// Shell commands of the decision-diagram manager.
#ifndef QORVY_SHELL_DD_DDCMD_H
#define QORVY_SHELL_DD_DDCMD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Registers dynamic_var_ordering, set_bdd_parameters and print_bdd_stats.
void dd_AddCmd(TamrixEnv_ptr env);

int CommandDynamicVarOrdering(TamrixEnv_ptr env, int argc, char **argv);
int CommandSetBddParameters(TamrixEnv_ptr env, int argc, char **argv);
int CommandPrintBddStats(TamrixEnv_ptr env, int argc, char **argv);
// The usage of dynamic_var_ordering on the error stream; returns 1.
int UsageDynamicVarOrdering(TamrixEnv_ptr env);

#endif

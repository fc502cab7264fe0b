// Shell commands on the BDD machine of the model ("+7_bdd_fsm"): its
// statistics, reachable and fair states, the totality check and dumps.
#ifndef QORVY_SHELL_FSM_FSMCMD_H
#define QORVY_SHELL_FSM_FSMCMD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Registers check_fsm, print_reachable_states, compute_reachable,
// print_fair_states, print_fair_transitions and dump_fsm (and
// print_fsm_stats when the compiler's commands have not); Bdd_End removes
// the six in that order, stopping at the first one missing.
void Bdd_Init(TamrixEnv_ptr env);
void Bdd_End(TamrixEnv_ptr env);

int CommandCheckFsm(TamrixEnv_ptr env, int argc, char **argv);
int CommandComputeReachable(TamrixEnv_ptr env, int argc, char **argv);
int CommandPrintReachableStates(TamrixEnv_ptr env, int argc, char **argv);
int CommandPrintFairStates(TamrixEnv_ptr env, int argc, char **argv);
int CommandPrintFairTransitions(TamrixEnv_ptr env, int argc, char **argv);
int CommandDumpFsm(TamrixEnv_ptr env, int argc, char **argv);

#endif /* QORVY_SHELL_FSM_FSMCMD_H */

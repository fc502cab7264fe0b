// Shell commands of the BDD simulator: pick_state, simulate, goto_state and
// print_current_state over the current state "esimulatestate".
#ifndef QORVY_SHELL_SIMULATE_SIMULATECMD_H
#define QORVY_SHELL_SIMULATE_SIMULATECMD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Registers simulate, pick_state, goto_state and print_current_state; the
// quit function removes them in that order, stopping at the first one
// missing.
void Simulate_Cmd_init(TamrixEnv_ptr env);
void Simulate_Cmd_quit(TamrixEnv_ptr env);

int CommandSimulate(TamrixEnv_ptr env, int argc, char **argv);
int CommandPickState(TamrixEnv_ptr env, int argc, char **argv);
int CommandGotoState(TamrixEnv_ptr env, int argc, char **argv);
int CommandPrintCurrentState(TamrixEnv_ptr env, int argc, char **argv);

#endif /* QORVY_SHELL_SIMULATE_SIMULATECMD_H */

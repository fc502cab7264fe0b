// Shell command of LTL model checking with BDDs.
#ifndef QORVY_SHELL_LTL_LTLCMD_H
#define QORVY_SHELL_LTL_LTLCMD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Registers check_ltlspec.
void Ltl_Init(TamrixEnv_ptr env);

int CommandCheckLtlSpec(TamrixEnv_ptr env, int argc, char **argv);

#endif /* QORVY_SHELL_LTL_LTLCMD_H */

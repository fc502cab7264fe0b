// Shell commands of the contract add-on.
#ifndef QORVY_ADDONS_KESTO_KESTO_CMD_H
#define QORVY_ADDONS_KESTO_KESTO_CMD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// _kesto_print_info -i FILE: reads and compiles FILE and prints its
// summary; 1 on any failure.
int kesto_cmd_kesto_print_info(TamrixEnv_ptr env, int argc, char **argv);
// _kesto_test: a self-test of the symbol table; 0.
int kesto_cmd_test(TamrixEnv_ptr env, int argc, char **argv);

#endif

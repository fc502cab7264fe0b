// Shell commands of the module hierarchy: hrc_dump_model, hrc_write_model.
#ifndef QORVY_SHELL_HRC_HRCCMD_H
#define QORVY_SHELL_HRC_HRCCMD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Registers the hierarchy commands (not reentrant).
void Hrc_init_cmd(TamrixEnv_ptr env);
// Removes them; a second call removes nothing.
void Hrc_quit_cmd(TamrixEnv_ptr env);

// hrc_dump_model [-h] -f format [-o filename] [-d] [-i]: writes the module
// hierarchy in the debug, SMV or XML form; 0 after a complete dump.
int CommandHrcDumpModel(TamrixEnv_ptr env, int argc, char **argv);
// hrc_write_model [-h] [-o filename] [-d]: the older form of
// hrc_dump_model -f smv.
int CommandHrcWriteModel(TamrixEnv_ptr env, int argc, char **argv);

#endif

// Shell commands of the model compiler.
#ifndef QORVY_SHELL_COMPILE_COMPILECMD_H
#define QORVY_SHELL_COMPILE_COMPILECMD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Registers the 19 compiler commands.
void Compile_init_cmd(TamrixEnv_ptr env);

int CommandFlattenHierarchy(TamrixEnv_ptr env, int argc, char **argv);
int CommandShowDependencies(TamrixEnv_ptr env, int argc, char **argv);
int CommandGetInternalStatus(TamrixEnv_ptr env, int argc, char **argv);
int CommandEncodeVariables(TamrixEnv_ptr env, int argc, char **argv);
int CommandBuildFlatModel(TamrixEnv_ptr env, int argc, char **argv);
int CommandBuildBooleanModel(TamrixEnv_ptr env, int argc, char **argv);
int CommandBuildModel(TamrixEnv_ptr env, int argc, char **argv);
int CommandWriteOrder(TamrixEnv_ptr env, int argc, char **argv);
int CommandGo(TamrixEnv_ptr env, int argc, char **argv);
int CommandWriteModelFlat(TamrixEnv_ptr env, int argc, char **argv);
int CommandWriteModelFlatUdg(TamrixEnv_ptr env, int argc, char **argv);
int CommandWriteModelFlatBool(TamrixEnv_ptr env, int argc, char **argv);
int CommandWriteCoiModel(TamrixEnv_ptr env, int argc, char **argv);
int CommandShowVars(TamrixEnv_ptr env, int argc, char **argv);
int CommandIwls95PrintOption(TamrixEnv_ptr env, int argc, char **argv);
int CommandPrintFsmStats(TamrixEnv_ptr env, int argc, char **argv);
int CommandCPPrintClusterInfo(TamrixEnv_ptr env, int argc, char **argv);
int CommandGoBmc(TamrixEnv_ptr env, int argc, char **argv);
int CommandProcessModel(TamrixEnv_ptr env, int argc, char **argv);
// The usage of print_fsm_stats; returns 1.
int UsagePrintFsmStats(TamrixEnv_ptr env);

#endif /* QORVY_SHELL_COMPILE_COMPILECMD_H */

// Shell commands of the model compiler.
#ifndef QORVY_SHELL_COMPILE_COMPILECMD_H
#define QORVY_SHELL_COMPILE_COMPILECMD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Registers flatten_hierarchy, show_dependencies and get_internal_status.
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

#endif /* QORVY_SHELL_COMPILE_COMPILECMD_H */

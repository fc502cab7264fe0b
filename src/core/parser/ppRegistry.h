// The preprocessor registry of an environment: the known names, the program
// each stands for and the command line that runs it.
#ifndef QORVY_CORE_PARSER_PPREGISTRY_H
#define QORVY_CORE_PARSER_PPREGISTRY_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Preprocessor registry of an environment ("preprocessors_list").
int get_preprocessors_num(TamrixEnv_ptr env);
// A new text (free it with free): every name followed by one blank.
char *get_preprocessor_names(TamrixEnv_ptr env);
// The executable the user configured for name (options pp_cpp_path and
// pp_m4_path), or null. A configured path naming no file is reported
// through the error manager and does not return.
const char *user_preprocessor(TamrixEnv_ptr env, const char *name);
// The program file that name stands for, or null; owned by the registry.
const char *get_preprocessor_filename(TamrixEnv_ptr env, const char *name);
// The command line that runs name (the caller appends the input file), or
// null; owned by the registry.
const char *get_preprocessor_call(TamrixEnv_ptr env, const char *name);

// Builds the registry from the CPP environment variable and stores it in
// env; CInit_init calls it. The second frees it; CInit_end calls it.
void cinit_preprocessors_init(TamrixEnv_ptr env);
void cinit_preprocessors_quit(TamrixEnv_ptr env);

#endif

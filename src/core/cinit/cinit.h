// The core package order of an environment, the banner, the library
// directory, the start-up files and the preprocessor registry.
#ifndef QORVY_CORE_CINIT_CINIT_H
#define QORVY_CORE_CINIT_CINIT_H

#include <cstdio>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Core packages in their fixed order (and shutdown in reverse).
void CInit_init(TamrixEnv_ptr env);
void CInit_end(TamrixEnv_ptr env);
// The two halves of a reset: quit the model packages, start them again.
void CInit_reset_first(TamrixEnv_ptr env);
void CInit_reset_last(TamrixEnv_ptr env);

// Banner without / with the framework library lines; both flush every
// output stream before returning.
void CInit_BannerPrint(FILE *file);
void CInit_BannerPrintLibrary(FILE *file);

// A new text (the caller frees it with free) naming the library directory:
// $<TOOL>_LIBRARY_PATH when set, else the build-time default, "~" expanded.
char *CInit_TamrixObtainLibrary(void);

// Sources the start-up files (interactive mode). The result carries no
// meaning; a missing or failing file does not stop the start-up.
int CInit_TamrixrcSource(TamrixEnv_ptr env);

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

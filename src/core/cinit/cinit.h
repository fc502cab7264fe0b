// The core package order of an environment, the banner, the library
// directory, the start-up files and the preprocessor registry.
#ifndef QORVY_CORE_CINIT_CINIT_H
#define QORVY_CORE_CINIT_CINIT_H

#include <cstdio>

#include "core/parser/ppRegistry.h"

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

// The preprocessor registry (get_preprocessor_call, ...) is the parser's:
// core/parser/ppRegistry.h.

#endif

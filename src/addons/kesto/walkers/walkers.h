// Walkers of the contract-language node types 7550-7571: normaliser, printer
// and type-checker walker.
#ifndef QORVY_ADDONS_KESTO_WALKERS_WALKERS_H
#define QORVY_ADDONS_KESTO_WALKERS_WALKERS_H

#include <cstddef>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct NormalizerKesto_TAG *NormalizerKesto_ptr;
typedef struct PrinterKesto_TAG *PrinterKesto_ptr;
typedef struct CheckerKesto_TAG *CheckerKesto_ptr;

#define KESTO_NODE_FIRST 7550
#define KESTO_NODE_COUNT 22

NormalizerKesto_ptr NormalizerKesto_create(TamrixEnv_ptr env, const char *name);
PrinterKesto_ptr PrinterKesto_create(TamrixEnv_ptr env);
void PrinterKesto_destroy(PrinterKesto_ptr printer);
CheckerKesto_ptr CheckerKesto_create(TamrixEnv_ptr env);
void CheckerKesto_destroy(CheckerKesto_ptr checker);

#endif

// Walkers of the contract-language node types 7550-7571: normaliser, printer
// and type-checker walker; and the stand-in printer and normaliser of the
// quantifier kinds 7508-7514 of the requirements language, registered only
// when the requirements add-on's own walkers are not.
#ifndef QORVY_ADDONS_KESTO_WALKERS_WALKERS_H
#define QORVY_ADDONS_KESTO_WALKERS_WALKERS_H

#include <cstddef>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct NormalizerKesto_TAG *NormalizerKesto_ptr;
typedef struct PrinterKesto_TAG *PrinterKesto_ptr;
typedef struct CheckerKesto_TAG *CheckerKesto_ptr;
typedef struct PrinterKestoBinder_TAG *PrinterKestoBinder_ptr;
typedef struct NormalizerKestoBinder_TAG *NormalizerKestoBinder_ptr;

#define KESTO_NODE_FIRST 7550
#define KESTO_NODE_COUNT 22

// for all (7508), there exists, the binders "in" and "of type", and the
// unbounded range end (7514); 7512 and 7513 are never built by the reader.
#define KESTO_BINDER_FIRST 7508
#define KESTO_BINDER_COUNT 7
#define KESTO_BINDER_PRINTER "KESTO Binder Printer"
#define KESTO_BINDER_NORMALIZER "KESTO Binder Normalizer"
// The requirements add-on's walkers of the same kinds, which take
// precedence.
#define KESTO_REQUIREMENTS_PRINTER "PENNOX Printer"
#define KESTO_REQUIREMENTS_NORMALIZER "PENNOX Normalizer"

NormalizerKesto_ptr NormalizerKesto_create(TamrixEnv_ptr env, const char *name);
PrinterKesto_ptr PrinterKesto_create(TamrixEnv_ptr env);
void PrinterKesto_destroy(PrinterKesto_ptr printer);
CheckerKesto_ptr CheckerKesto_create(TamrixEnv_ptr env);
void CheckerKesto_destroy(CheckerKesto_ptr checker);
PrinterKestoBinder_ptr PrinterKestoBinder_create(TamrixEnv_ptr env);
NormalizerKestoBinder_ptr NormalizerKestoBinder_create(TamrixEnv_ptr env);

#endif

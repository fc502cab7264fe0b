// PSL printer: PSL nodes in PSL concrete syntax; the core expressions inside
// a PSL formula go back to the master's model-language printer.
#ifndef QORVY_CORE_NODE_PRINTERS_PRINTERPSL_H
#define QORVY_CORE_NODE_PRINTERS_PRINTERPSL_H

#include "core/node/printers/PrinterBase.h"

typedef struct PrinterPsl_TAG *PrinterPsl_ptr;

#define PRINTER_PSL(x) ((PrinterPsl_ptr)(x))

// A walker of the PSL codes 1000-1061 that does not take the null node.
PrinterPsl_ptr PrinterPsl_create(TamrixEnv_ptr env, const char *name);
void PrinterPsl_destroy(PrinterPsl_ptr self);

#endif

// Model-language expression printer: core expressions in the concrete syntax of the model language.
#ifndef QORVY_CORE_NODE_PRINTERS_PRINTERWFFCORE_H
#define QORVY_CORE_NODE_PRINTERS_PRINTERWFFCORE_H

#include "core/node/printers/PrinterBase.h"

typedef struct PrinterWffCore_TAG *PrinterWffCore_ptr;

#define PRINTER_WFF_CORE(x) ((PrinterWffCore_ptr)(x))

// A walker of the core codes 100-255 that also takes the null node.
PrinterWffCore_ptr PrinterWffCore_create(TamrixEnv_ptr env, const char *name);
void PrinterWffCore_destroy(PrinterWffCore_ptr self);

#endif

// S-expression printer: the raw tree of core nodes with the node type names, for debugging.
#ifndef QORVY_CORE_NODE_PRINTERS_PRINTERSEXPCORE_H
#define QORVY_CORE_NODE_PRINTERS_PRINTERSEXPCORE_H

#include "core/node/printers/PrinterBase.h"

typedef struct PrinterSexpCore_TAG *PrinterSexpCore_ptr;

#define PRINTER_SEXP_CORE(x) ((PrinterSexpCore_ptr)(x))

// A walker of the core codes 100-255 that also takes the null node.
PrinterSexpCore_ptr PrinterSexpCore_create(TamrixEnv_ptr env, const char *name);
void PrinterSexpCore_destroy(PrinterSexpCore_ptr self);

#endif

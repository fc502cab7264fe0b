// Indenting model-language printer: as the expression printer, with case blocks over indented lines.
#ifndef QORVY_CORE_NODE_PRINTERS_PRINTERIWFFCORE_H
#define QORVY_CORE_NODE_PRINTERS_PRINTERIWFFCORE_H

#include "core/node/printers/PrinterBase.h"

typedef struct PrinterIWffCore_TAG *PrinterIWffCore_ptr;

#define PRINTER_IWFF_CORE(x) ((PrinterIWffCore_ptr)(x))

// A walker of the core codes 100-255 that also takes the null node.
PrinterIWffCore_ptr PrinterIWffCore_create(TamrixEnv_ptr env, const char *name);
void PrinterIWffCore_destroy(PrinterIWffCore_ptr self);

#endif

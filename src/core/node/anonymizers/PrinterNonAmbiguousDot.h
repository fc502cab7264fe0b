// The printer of identifiers in anonymisation map files: dotted names with
// explicit separators so that a map file reads back to the same nodes.
#ifndef QORVY_CORE_NODE_ANONYMIZERS_PRINTERNONAMBIGUOUSDOT_H
#define QORVY_CORE_NODE_ANONYMIZERS_PRINTERNONAMBIGUOUSDOT_H

#include "core/node/printers/PrinterBase.h"

typedef struct PrinterNonAmbiguousDot_TAG *PrinterNonAmbiguousDot_ptr;

#define PRINTER_NON_AMBIGUOUS_DOT(x) ((PrinterNonAmbiguousDot_ptr)(x))

PrinterNonAmbiguousDot_ptr PrinterNonAmbiguousDot_create(TamrixEnv_ptr env);
void PrinterNonAmbiguousDot_destroy(PrinterNonAmbiguousDot_ptr self);

#endif

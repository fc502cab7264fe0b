// Printer walkers: the node walker that writes the nodes of its range through
// its master printer.
#ifndef QORVY_CORE_NODE_PRINTERS_PRINTERBASE_H
#define QORVY_CORE_NODE_PRINTERS_PRINTERBASE_H

#include "core/node/NodeWalker.h"

typedef struct PrinterBase_TAG *PrinterBase_ptr;

#define PRINTER_BASE(x) ((PrinterBase_ptr)(x))

// A printer that does not take null nodes; its print_node is abstract.
PrinterBase_ptr PrinterBase_create(TamrixEnv_ptr env, const char *name,
                                   int low, size_t num);
void PrinterBase_destroy(PrinterBase_ptr self);
// Applies the node transformations in order, then prints the result.
bool PrinterBase_print_node(PrinterBase_ptr self, node_ptr n, int priority);

#endif

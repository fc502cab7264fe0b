// The printer walker record and the services concrete printers use.
#ifndef QORVY_CORE_NODE_PRINTERS_PRINTERBASE_PRIVATE_H
#define QORVY_CORE_NODE_PRINTERS_PRINTERBASE_PRIVATE_H

#include "core/node/NodeWalker_private.h"
#include "core/node/printers/PrinterBase.h"

typedef bool (*PrinterBase_PrintNodeMethod)(PrinterBase_ptr self, node_ptr n,
                                            int priority);

typedef struct PrinterBase_TAG {
  NodeWalker __parent__;
  PrinterBase_PrintNodeMethod print_node;
} PrinterBase;

void printer_base_init(PrinterBase_ptr self, TamrixEnv_ptr env,
                       const char *name, int low, size_t num,
                       bool can_handle_null);
void printer_base_deinit(PrinterBase_ptr self);
// The abstract print_node: an internal error.
bool printer_base_print_node(PrinterBase_ptr self, node_ptr n, int priority);
// Writes text through the master.
bool printer_base_print_string(PrinterBase_ptr self, const char *str);
// Prints a child: this printer when it handles it, otherwise the master.
bool printer_base_throw_print_node(PrinterBase_ptr self, node_ptr n,
                                   int priority);
void printer_base_print_indent(PrinterBase_ptr self);
void printer_base_print_deindent(PrinterBase_ptr self);

#endif

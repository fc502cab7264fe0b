// The model-language printer record, for the indenting printer that derives
// from it.
#ifndef QORVY_CORE_NODE_PRINTERS_PRINTERWFFCORE_PRIVATE_H
#define QORVY_CORE_NODE_PRINTERS_PRINTERWFFCORE_PRIVATE_H

#include "core/node/printers/PrinterBase_private.h"
#include "core/node/printers/PrinterWffCore.h"

typedef struct PrinterWffCore_TAG {
  PrinterBase __parent__;
} PrinterWffCore;

void printer_wff_core_init(PrinterWffCore_ptr self, TamrixEnv_ptr env,
                           const char *name, int low, size_t num);
void printer_wff_core_deinit(PrinterWffCore_ptr self);
bool printer_wff_core_print_node(PrinterBase_ptr self, node_ptr n,
                                 int priority);
// Prints the branches of a CASE/IFTHENELSE chain, each ending ";\n", and
// gives back through *rest what ends the chain (a FAILURE or the default).
bool printer_wff_core_print_case_branches(PrinterBase_ptr self, node_ptr n,
                                          node_ptr *rest);

#endif

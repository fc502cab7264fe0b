// The master printer record and the services printer walkers use.
#ifndef QORVY_CORE_NODE_PRINTERS_MASTERPRINTER_PRIVATE_H
#define QORVY_CORE_NODE_PRINTERS_MASTERPRINTER_PRIVATE_H

#include "core/node/MasterNodeWalker_private.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/Slist.h"

typedef struct StreamMgr_TAG *StreamMgr_ptr;

typedef struct MasterPrinter_TAG {
  MasterNodeWalker __parent__;
  StreamType stream_type;
  StreamTypeArg stream_arg;
  void *callback_arg;
  Slist_ptr indent_stack;  // of ints, top first
  int current_ofs;
  char *sstream;           // type 3 text, always terminated
  size_t sstream_cap;
  size_t sstream_len;
  size_t sstream_total;    // lengths requested at each growth
  int sstream_grow_num;
  StreamMgr_ptr streams;
} MasterPrinter;

// Dispatch to the first walker that handles the node; true when none does.
bool master_printer_print_node(MasterPrinter_ptr self, node_ptr n,
                               int priority);
// Pushes the current column / pops the top of the indentation stack.
void master_printer_indent(MasterPrinter_ptr self);
void master_printer_deindent(MasterPrinter_ptr self);

#endif

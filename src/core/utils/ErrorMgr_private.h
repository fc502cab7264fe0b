// The error manager's record and the helpers shared by its source files.
#ifndef QORVY_CORE_UTILS_ERRORMGR_PRIVATE_H
#define QORVY_CORE_UTILS_ERRORMGR_PRIVATE_H

#include "core/utils/ErrorMgr.h"
#include "core/utils/object_private.h"

typedef struct OptsHandler_TAG *OptsHandler_ptr;
typedef struct StreamMgr_TAG *StreamMgr_ptr;
typedef struct UStringMgr_TAG *UStringMgr_ptr;
typedef struct Stack_TAG *Stack_ptr;
typedef struct MasterPrinter_TAG *MasterPrinter_ptr;

typedef struct ErrorMgr_TAG {
  INHERITS_FROM(EnvObject);
  ErrorMgrContext contexts[ERRORMGR_MAX_CONTEXTS];
  int depth;                 // open regions, 0 to ERRORMGR_MAX_CONTEXTS
  Stack_ptr io_atom_stack;   // definitions being processed, innermost on top
  OptsHandler_ptr options;   // cached at creation
  StreamMgr_ptr streams;     // cached at creation
  UStringMgr_ptr strings;    // failure messages are interned here
  node_ptr the_node;         // the offending expression
} ErrorMgr;

// The model-language printer of the environment (null before the node
// package is up).
MasterPrinter_ptr error_mgr_wff_printer(ErrorMgr_ptr self);
// Prints the node on the error stream with that printer.
void error_mgr_print_node(ErrorMgr_ptr self, node_ptr node);

#endif /* QORVY_CORE_UTILS_ERRORMGR_PRIVATE_H */

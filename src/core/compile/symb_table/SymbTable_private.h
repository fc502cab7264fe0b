// The fields of a symbol table, shared by the files that implement it.
#ifndef QORVY_CORE_COMPILE_SYMB_TABLE_SYMBTABLE_PRIVATE_H
#define QORVY_CORE_COMPILE_SYMB_TABLE_SYMBTABLE_PRIVATE_H

#include "core/compile/symb_table/SymbTable.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/object_private.h"
#include "core/utils/ustring.h"

typedef struct NodeMgr_TAG *NodeMgr_ptr;

struct SymbTable_TAG {
  INHERITS_FROM(EnvObject);
  OptsHandler_ptr options;
  StreamMgr_ptr streams;
  NodeMgr_ptr nodes;
  MasterPrinter_ptr printer;
  UStringMgr_ptr strings;
  SymbCache_ptr cache;
  hash_ptr categories;
  int temp_layer_counter;
  NodeList_ptr layers;
  hash_ptr classes;
  NodeList_ptr class_names;
  char *default_class;
  hash_ptr layers_by_name;
  uint64_t det_counter;
  TypeChecker_ptr checker;
  hash_ptr simplification;
  ResolveSymbol_ptr resolver;
  hash_ptr handled;
  uint64_t stamp;  // changes with every change of the contents
};

// A new stamp for self: its layers or symbols changed.
void SymbTable_touch(SymbTable_ptr self);

#endif /* QORVY_CORE_COMPILE_SYMB_TABLE_SYMBTABLE_PRIVATE_H */

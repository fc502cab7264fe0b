// The record of a symbol type, shared by the type and package sources.
#ifndef QORVY_CORE_COMPILE_SYMB_TABLE_SYMBTYPE_PRIVATE_H
#define QORVY_CORE_COMPILE_SYMB_TABLE_SYMBTYPE_PRIVATE_H

#include "core/compile/symb_table/SymbType.h"
#include "core/utils/object_private.h"

struct SymbType_TAG {
  INHERITS_FROM(EnvObject);
  int tag;
  node_ptr body;
  bool is_memory_shared;
};

#endif

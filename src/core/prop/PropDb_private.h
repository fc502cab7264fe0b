// The property database record and its operations, for subclasses.
#ifndef QORVY_CORE_PROP_PROPDB_PRIVATE_H
#define QORVY_CORE_PROP_PROPDB_PRIVATE_H

#include <vector>

#include "core/prop/PropDb.h"
#include "core/utils/object_private.h"

// Lays out the record behind PropDb_ptr, on top of EnvObject, as a property vector plus a print
// format. Creating a property and verifying everything are reached through function pointers in
// the record, so a subclass can put its own versions there.
struct PropDb_TAG {
  INHERITS_FROM(EnvObject);
  std::vector<Prop_ptr> *props;
  PropDb_PrintFmt print_fmt;

  // Virtual operations, in slot order.
  int (*prop_create_and_add)(PropDb_ptr self, SymbTable_ptr st, node_ptr expr, Prop_Type type);
  void (*verify_all)(const PropDb_ptr self);
};

void prop_db_init(PropDb_ptr self, TamrixEnv_ptr env);
void prop_db_deinit(PropDb_ptr self);
void prop_db_finalize(Object_ptr object, void *dummy);

int prop_db_prop_create_and_add(PropDb_ptr self, SymbTable_ptr st, node_ptr expr, Prop_Type type);
void prop_db_verify_all(const PropDb_ptr self);

#endif /* QORVY_CORE_PROP_PROPDB_PRIVATE_H */

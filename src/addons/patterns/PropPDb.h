// The property database that remembers which of its properties were
// compiled from property patterns.
#ifndef QORVY_ADDONS_PATTERNS_PROPPDB_H
#define QORVY_ADDONS_PATTERNS_PROPPDB_H

#include "core/prop/PropDb.h"

typedef struct PropPDb_TAG *PropPDb_ptr;
#define PROP_PDB(x) ((PropPDb_ptr)(x))

// An empty database; released with PropPDb_destroy (or PropDb_destroy),
// which destroys every property it holds.
PropPDb_ptr PropPDb_create(TamrixEnv_ptr env);
void PropPDb_destroy(PropPDb_ptr self);
// PropDb_add, and when it added the property its index joins the pattern
// indices. 0 added, 1 failed (nothing recorded).
int PropPDb_add(PropPDb_ptr self, Prop_ptr prop);
// Every property and index released; the database is empty again.
void PropPDb_clean(PropPDb_ptr self);
// The property's index is not negative and was added as a pattern.
bool PropPDb_property_is_pattern(const PropPDb_ptr self, const Prop_ptr prop);

#endif

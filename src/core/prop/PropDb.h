// The property database: the properties of the model and those added by
// commands, numbered from 0 in the order they were added.
#ifndef QORVY_CORE_PROP_PROPDB_H
#define QORVY_CORE_PROP_PROPDB_H

#include "core/prop/Prop.h"

typedef struct PropDb_TAG *PropDb_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;

#define PROP_DB(x) ((PropDb_ptr)(x))

// Environment key of the database.
#define ENV_PROP_DB "+/_prop_db"

// An empty database; destroyed (with its properties) by PropDb_destroy.
PropDb_ptr PropDb_create(TamrixEnv_ptr env);
void PropDb_destroy(PropDb_ptr self);
// Destroys every property: the database is empty again.
void PropDb_clean(PropDb_ptr self);

// Appends the property (owned from then on); an unstored property gets the
// next index. 0, or 1 when the database cannot grow.
int PropDb_add(PropDb_ptr self, Prop_ptr prop);
// A new property of the type over the expression (a CONTEXT node), checked
// and added: its index, or -1 when it is not well typed (the message is on
// the error stream; nothing is added).
int PropDb_prop_create_and_add(PropDb_ptr self, SymbTable_ptr st, node_ptr expr, Prop_Type type);
// Adds the properties of the five lists (elements: a property node whose
// car is the expression and cdr the name), in the order CTL, COMPUTE, LTL,
// PSL, INVARSPEC; 0, or 1 at the first property that could not be added.
int PropDb_fill(PropDb_ptr self, SymbTable_ptr st, node_ptr ctl, node_ptr compute, node_ptr ltl,
                node_ptr psl, node_ptr invar);

int PropDb_get_size(const PropDb_ptr self);
// NULL for an index outside 0 .. size - 1.
Prop_ptr PropDb_get_prop_at_index(const PropDb_ptr self, int index);

#endif /* QORVY_CORE_PROP_PROPDB_H */

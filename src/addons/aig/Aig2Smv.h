// The AIGER-to-model converter: an AIGER record becomes Boolean variables
// of the layer "model", defines for gates and named signals, assignments
// (or INIT/TRANS), INVAR, justice constraints and invariant and LTL
// properties; optionally the monitor encoding of Smv2Aig is recognised
// and undone.
#ifndef QORVY_ADDONS_AIG_AIG2SMV_H
#define QORVY_ADDONS_AIG_AIG2SMV_H

#include "aiger/aiger.h"

typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;
typedef struct Aig2Smv_TAG *Aig2Smv_ptr;

// Environment key of the converter made by read_aiger_model.
#define AIG2SMV_ENV_KEY "_aig2smv_"

// Takes ownership of the record; creates the layer "model" in the table.
Aig2Smv_ptr Aig2Smv_create(SymbTable_ptr st, aiger *record);
// Releases the record and the converter's data; the layer stays.
void Aig2Smv_destroy(Aig2Smv_ptr self);
void Aig2Smv_use_monitor_vars_recognition(Aig2Smv_ptr self, bool enable);
void Aig2Smv_use_relational_representation(Aig2Smv_ptr self, bool enable);
// A new hierarchy (owned by the caller); processes the record first.
FlatHierarchy_ptr Aig2Smv_build_flat_hierarchy(Aig2Smv_ptr self);
aiger *Aig2Smv_get_aiger(Aig2Smv_ptr self);
// FALSE, TRUE, an identifier or NOT of one.
node_ptr Aig2Smv_get_symbol(Aig2Smv_ptr self, unsigned lit);
// The expression with every define made here replaced by its body
// (iterative, memoised across calls).
node_ptr Aig2Smv_expand_defines(Aig2Smv_ptr self, node_ptr expr);
bool Aig2Smv_is_sequential(Aig2Smv_ptr self);
unsigned long Aig2Smv_outputs_num(Aig2Smv_ptr self);
node_ptr Aig2Smv_get_outputs(Aig2Smv_ptr self);
node_ptr Aig2Smv_get_init(Aig2Smv_ptr self);
node_ptr Aig2Smv_get_trans(Aig2Smv_ptr self);
SymbTable_ptr Aig2Smv_get_symbol_table(Aig2Smv_ptr self);

#endif

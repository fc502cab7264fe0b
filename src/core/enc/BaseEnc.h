// The base of every encoding: an object bound to one symbol table that
// encodes the layers committed to it, kept in the order of the layers'
// insertion policies.
#ifndef QORVY_CORE_ENC_BASEENC_H
#define QORVY_CORE_ENC_BASEENC_H

#include "core/utils/object.h"

typedef struct BaseEnc_TAG *BaseEnc_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct TypeChecker_TAG *TypeChecker_ptr;
typedef struct NodeList_TAG *NodeList_ptr;
struct array_t;

#define BASE_ENC(x) ((BaseEnc_ptr)(x))

// Destroys any encoding (runs its finalize).
void BaseEnc_destroy(BaseEnc_ptr self);

// The virtual operations of the encoding. A commit does not check for
// duplicates (a layer committed twice is listed and counted twice); the
// named layer must exist in the symbol table.
void BaseEnc_commit_layer(BaseEnc_ptr self, const char *layer_name);
void BaseEnc_remove_layer(BaseEnc_ptr self, const char *layer_name);

// The named layers (an array_t of strings), in order, each committed unless
// already committed / removed if committed; the number committed / removed.
int BaseEnc_commit_layers(BaseEnc_ptr self, array_t *layer_names);
int BaseEnc_remove_layers(BaseEnc_ptr self, array_t *layer_names);

// Whether the symbol table's layer of that name is committed.
bool BaseEnc_layer_occurs(const BaseEnc_ptr self, const char *layer_name);

// Borrowed: the committed layers (SymbLayer_ptr elements), and their names
// in the same order (an array_t of strings owned by the layers), rebuilt
// after every commit or removal.
NodeList_ptr BaseEnc_get_committed_layers(const BaseEnc_ptr self);
array_t *BaseEnc_get_committed_layer_names(BaseEnc_ptr self);

SymbTable_ptr BaseEnc_get_symb_table(const BaseEnc_ptr self);
TypeChecker_ptr BaseEnc_get_type_checker(const BaseEnc_ptr self);

#endif

// The record of BaseEnc and the operations its subclasses build on (also
// for the encoders of add-ons). A subclass record begins with a complete
// BaseEnc.
#ifndef QORVY_CORE_ENC_BASEENC_PRIVATE_H
#define QORVY_CORE_ENC_BASEENC_PRIVATE_H

#include "core/enc/BaseEnc.h"
#include "core/utils/object_private.h"

typedef void (*BaseEnc_CommitLayerMethod)(BaseEnc_ptr self, const char *layer_name);
typedef void (*BaseEnc_RemoveLayerMethod)(BaseEnc_ptr self, const char *layer_name);

typedef struct BaseEnc_TAG {
  INHERITS_FROM(EnvObject);
  SymbTable_ptr symb_table;  // not owned
  NodeList_ptr committed_layers;  // of SymbLayer_ptr, in insertion-policy order
  array_t *layer_names;  // cache of their names; null when dropped
  BaseEnc_CommitLayerMethod commit_layer;
  BaseEnc_RemoveLayerMethod remove_layer;
} BaseEnc;

// Binds the encoding to the table (and the table's environment), with no
// layer committed and the base operations installed.
void base_enc_init(BaseEnc_ptr self, SymbTable_ptr symb_table);
// Tells every committed layer it left the encoding and releases the list.
void base_enc_deinit(BaseEnc_ptr self);
// Deinit, then free.
void base_enc_finalize(Object_ptr object, void *dummy);
// Lists the layer (counting one more encoding on it) / takes it out.
void base_enc_commit_layer(BaseEnc_ptr self, const char *layer_name);
void base_enc_remove_layer(BaseEnc_ptr self, const char *layer_name);

#endif

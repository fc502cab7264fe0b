// The record of BoolEncClient and its operations for subclasses: a
// BoolEncClient begins with a complete BaseEnc.
#ifndef QORVY_CORE_ENC_BOOLENCCLIENT_PRIVATE_H
#define QORVY_CORE_ENC_BOOLENCCLIENT_PRIVATE_H

#include "core/enc/BaseEnc_private.h"
#include "core/enc/BoolEncClient.h"

typedef struct BoolEncClient_TAG {
  INHERITS_FROM(BaseEnc);
  BoolEnc_ptr bool_enc;  // not owned
} BoolEncClient;

void bool_enc_client_init(BoolEncClient_ptr self, SymbTable_ptr symb_table, BoolEnc_ptr bool_enc);
void bool_enc_client_deinit(BoolEncClient_ptr self);
void bool_enc_client_finalize(Object_ptr object, void *dummy);
void bool_enc_client_commit_layer(BaseEnc_ptr self, const char *layer_name);
void bool_enc_client_remove_layer(BaseEnc_ptr self, const char *layer_name);

#endif

// The base of the encodings over a BoolEnc: the base's work, with the
// Boolean encoding kept beside it.
#include "core/enc/BoolEncClient.h"

#include "core/enc/BoolEncClient_private.h"
#include "core/utils/utils.h"

// Extends the base encoding with a borrowed pointer to a Boolean encoding, while layer handling is
// passed on unchanged to the base operations. The base initialiser runs first because it installs
// its own function pointers, which are then replaced here.
void bool_enc_client_init(BoolEncClient_ptr self, SymbTable_ptr symb_table, BoolEnc_ptr bool_enc)
{
  base_enc_init(BASE_ENC(self), symb_table);
  self->bool_enc = bool_enc;
  OBJECT(self)->finalize = bool_enc_client_finalize;
  BASE_ENC(self)->commit_layer = bool_enc_client_commit_layer;
  BASE_ENC(self)->remove_layer = bool_enc_client_remove_layer;
}

void bool_enc_client_deinit(BoolEncClient_ptr self)
{
  // Only the pointer is cleared, as the Boolean encoding isn't owned and outlives this call. The
  // base part is torn down last, mirroring the order of initialisation.
  self->bool_enc = nullptr;
  base_enc_deinit(BASE_ENC(self));
}

void bool_enc_client_finalize(Object_ptr object, void *)
{
  BoolEncClient_ptr self = BOOL_ENC_CLIENT(object);
  bool_enc_client_deinit(self);
  MMfree(self);
}

void bool_enc_client_commit_layer(BaseEnc_ptr self, const char *layer_name)
{
  base_enc_commit_layer(self, layer_name);
}

void bool_enc_client_remove_layer(BaseEnc_ptr self, const char *layer_name)
{
  base_enc_remove_layer(self, layer_name);
}

void BoolEncClient_destroy(BoolEncClient_ptr self) { Object_destroy(OBJECT(self), nullptr); }

BoolEnc_ptr BoolEncClient_get_bool_enc(const BoolEncClient_ptr self) { return self->bool_enc; }

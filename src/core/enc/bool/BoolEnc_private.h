// The record of BoolEnc: a BaseEnc with the encodings of the variables and
// the cached masks of the enumerative ones.
#ifndef QORVY_CORE_ENC_BOOL_BOOLENC_PRIVATE_H
#define QORVY_CORE_ENC_BOOL_BOOLENC_PRIVATE_H

#include "core/enc/BaseEnc_private.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/utils/assoc.h"

typedef struct BoolEnc_TAG {
  INHERITS_FROM(BaseEnc);
  hash_ptr var2enc;  // variable or bit -> encoding
  hash_ptr var2mask;  // enumerative variable -> mask
} BoolEnc;

void bool_enc_init(BoolEnc_ptr self, SymbTable_ptr symb_table);
void bool_enc_deinit(BoolEnc_ptr self);

#endif

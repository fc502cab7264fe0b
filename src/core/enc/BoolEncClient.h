// The base of the encodings built on the Boolean variables of a BoolEnc
// (the BDD and Boolean-expression encodings). It commits and removes layers
// as the base does; the BoolEnc must have committed a layer first.
#ifndef QORVY_CORE_ENC_BOOLENCCLIENT_H
#define QORVY_CORE_ENC_BOOLENCCLIENT_H

#include "core/enc/BaseEnc.h"

typedef struct BoolEncClient_TAG *BoolEncClient_ptr;
typedef struct BoolEnc_TAG *BoolEnc_ptr;

#define BOOL_ENC_CLIENT(x) ((BoolEncClient_ptr)(x))

void BoolEncClient_destroy(BoolEncClient_ptr self);
// The Boolean encoding it depends on (not owned).
BoolEnc_ptr BoolEncClient_get_bool_enc(const BoolEncClient_ptr self);

#endif

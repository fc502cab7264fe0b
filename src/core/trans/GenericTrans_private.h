// The record of GenericTrans and the operations its subclasses build on.
#ifndef QORVY_CORE_TRANS_GENERICTRANS_PRIVATE_H
#define QORVY_CORE_TRANS_GENERICTRANS_PRIVATE_H

#include "core/trans/GenericTrans.h"
#include "core/utils/object_private.h"

typedef struct GenericTrans_TAG {
  INHERITS_FROM(EnvObject);
  TransType type;
} GenericTrans;

void generic_trans_init(GenericTrans_ptr self, TamrixEnv_ptr env, TransType type);
void generic_trans_deinit(GenericTrans_ptr self);
// Copies the members of self into the record copy (already allocated).
void generic_trans_copy_aux(const GenericTrans_ptr self, GenericTrans_ptr copy);

#endif /* QORVY_CORE_TRANS_GENERICTRANS_PRIVATE_H */

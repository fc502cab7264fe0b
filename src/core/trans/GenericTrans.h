// The base class of transition relations: an environment object that
// records how the relation was partitioned.
#ifndef QORVY_CORE_TRANS_GENERICTRANS_H
#define QORVY_CORE_TRANS_GENERICTRANS_H

#include "core/trans/trans.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct GenericTrans_TAG *GenericTrans_ptr;

#define GENERIC_TRANS(x) ((GenericTrans_ptr)(x))

// Released with GenericTrans_destroy; copied with GenericTrans_copy (or
// Object_copy), which keeps the environment and the type.
GenericTrans_ptr GenericTrans_create(TamrixEnv_ptr env, TransType type);
GenericTrans_ptr GenericTrans_copy(GenericTrans_ptr self);
void GenericTrans_destroy(GenericTrans_ptr self);
TransType GenericTrans_get_type(const GenericTrans_ptr self);

#endif /* QORVY_CORE_TRANS_GENERICTRANS_H */

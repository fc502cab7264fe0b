// The partitioning kinds and the base transition-relation class.
#include "core/trans/GenericTrans.h"

#include <cstring>

#include "core/trans/GenericTrans_private.h"
#include "core/utils/utils.h"

namespace {

struct TransTypeName {
  TransType type;
  const char *name;
};

// Searched in both directions. Names must match exactly, including case, so "monolithic" is not
// found.
const TransTypeName kNames[] = {{TRANS_TYPE_MONOLITHIC, "Monolithic"},
                                {TRANS_TYPE_THRESHOLD, "Threshold"},
                                {TRANS_TYPE_IWLS95CP, "Iwls95CP"}};

void generic_trans_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  // Serves plain GenericTrans objects. A subclass with members to release installs its own
  // finalizer and calls generic_trans_deinit from it.
  GenericTrans_ptr self = GENERIC_TRANS(object);
  generic_trans_deinit(self);
  FREE(self);
}

Object_ptr generic_trans_copy(const Object_ptr object)
{
  GenericTrans_ptr self = GENERIC_TRANS(object);
  // Allocates only the base record, so a subclass with more members must install its own copy
  // function, as BddTrans does.
  GenericTrans_ptr copy = ALLOC(GenericTrans, 1);
  generic_trans_copy_aux(self, copy);
  return OBJECT(copy);
}

}  // namespace

TransType TransType_from_string(const char *name)
{
  if (name == nullptr) return TRANS_TYPE_INVALID;
  for (const TransTypeName &n : kNames)
    if (std::strcmp(n.name, name) == 0) return n.type;
  return TRANS_TYPE_INVALID;
}

const char *TransType_to_string(TransType type)
{
  for (const TransTypeName &n : kNames)
    if (n.type == type) return n.name;
  // "Unknown" is not in the table, so turning it back with TransType_from_string gives
  // TRANS_TYPE_INVALID.
  return "Unknown";
}

void generic_trans_init(GenericTrans_ptr self, TamrixEnv_ptr env, TransType type)
{
  env_object_init(ENV_OBJECT(self), env);
  self->type = type;
  // A subclass must set its own finalize and copy after calling this function, or they would be
  // overwritten here.
  OBJECT(self)->finalize = generic_trans_finalize;
  OBJECT(self)->copy = generic_trans_copy;
}

void generic_trans_deinit(GenericTrans_ptr self) { env_object_deinit(ENV_OBJECT(self)); }

void generic_trans_copy_aux(const GenericTrans_ptr self, GenericTrans_ptr copy)
{
  env_object_copy_aux(ENV_OBJECT(self), ENV_OBJECT(copy));
  copy->type = self->type;
}

GenericTrans_ptr GenericTrans_create(TamrixEnv_ptr env, TransType type)
{
  GenericTrans_ptr self = ALLOC(GenericTrans, 1);
  generic_trans_init(self, env, type);
  return self;
}

GenericTrans_ptr GenericTrans_copy(GenericTrans_ptr self)
{
  // Goes through the object's copy pointer and does not call generic_trans_copy directly, so a
  // subclass is copied with all its members.
  return GENERIC_TRANS(Object_copy(OBJECT(self)));
}

void GenericTrans_destroy(GenericTrans_ptr self) { Object_destroy(OBJECT(self), nullptr); }

TransType GenericTrans_get_type(const GenericTrans_ptr self) { return self->type; }

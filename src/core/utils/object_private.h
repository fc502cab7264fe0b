// Records and protected operations of Object and EnvObject, for the
// classes that build on them.
#ifndef QORVY_CORE_UTILS_OBJECT_PRIVATE_H
#define QORVY_CORE_UTILS_OBJECT_PRIVATE_H

#include "core/utils/object.h"

typedef void (*Object_FinalizeMethod)(Object_ptr self, void *arg);
typedef Object_ptr (*Object_CopyMethod)(const Object_ptr self);

typedef struct Object_TAG {
  Object_FinalizeMethod finalize;
  Object_CopyMethod copy;
} Object;

/* A derived record begins with the whole record of its direct base. */
#define INHERITS_FROM(base) base parent

typedef struct EnvObject_TAG {
  INHERITS_FROM(Object);
  TamrixEnv_ptr environment;
} EnvObject;

void object_init(Object_ptr self);
void object_deinit(Object_ptr self);
void object_copy_aux(const Object_ptr self, Object_ptr copy);
/* Base operations: both are unreachable (status 4) on a class that did
   not replace them. */
void object_finalize(Object_ptr self, void *arg);
Object_ptr object_copy(const Object_ptr self);

void env_object_init(EnvObject_ptr self, TamrixEnv_ptr env);
void env_object_deinit(EnvObject_ptr self);
void env_object_copy_aux(const EnvObject_ptr self, EnvObject_ptr copy);
void env_object_finalize(Object_ptr self, void *arg);

#endif /* QORVY_CORE_UTILS_OBJECT_PRIVATE_H */

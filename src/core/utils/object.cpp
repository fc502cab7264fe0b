// The root classes Object and EnvObject: operation slots filled by each
// class's init after its base's, dispatched through the record.
#include "core/utils/object.h"

#include "core/utils/object_private.h"
#include "core/utils/utils.h"

#include <cstdlib>

// Runs destruction and copying through two function slots at the start of each record, which a
// derived class replaces with its own. An init calls its base's init first and then overwrites
// slots; a finalizer clears them through the deinit chain before the record is released. The base
// versions of both operations end in the unreachable-code error.
void Object_destroy(Object_ptr self, void *arg)
{
  self->finalize(self, arg);
}

Object_ptr Object_copy(const Object_ptr self)
{
  return self->copy(self);
}

void object_init(Object_ptr self)
{
  self->finalize = object_finalize;
  self->copy = object_copy;
}

void object_deinit(Object_ptr self)
{
  self->finalize = nullptr;
  self->copy = nullptr;
}

void object_copy_aux(const Object_ptr self, Object_ptr copy)
{
  copy->finalize = self->finalize;
  copy->copy = self->copy;
}

void object_finalize(Object_ptr self, void *arg)
{
  (void)arg;
  object_deinit(self);
  error_unreachable_code();
}

Object_ptr object_copy(const Object_ptr self)
{
  (void)self;
  error_unreachable_code();
}

EnvObject_ptr EnvObject_create(TamrixEnv_ptr env)
{
  EnvObject_ptr self = (EnvObject_ptr)MMalloc(sizeof(EnvObject));
  if (self == nullptr) return nullptr;
  env_object_init(self, env);
  return self;
}

void EnvObject_destroy(EnvObject_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

TamrixEnv_ptr EnvObject_get_environment(const EnvObject_ptr self)
{
  return self->environment;
}

void env_object_init(EnvObject_ptr self, TamrixEnv_ptr env)
{
  object_init(OBJECT(self));
  self->environment = env;
  // Must come after object_init, which stores object_finalize in this slot. The copy slot keeps
  // object_copy, so Object_copy on a bare EnvObject stops with the error.
  OBJECT(self)->finalize = env_object_finalize;
}

void env_object_deinit(EnvObject_ptr self)
{
  object_deinit(OBJECT(self));
}

void env_object_copy_aux(const EnvObject_ptr self, EnvObject_ptr copy)
{
  object_copy_aux(OBJECT(self), OBJECT(copy));
  // The pointer is shared: both objects refer to one environment.
  copy->environment = self->environment;
}

void env_object_finalize(Object_ptr self, void *arg)
{
  (void)arg;
  env_object_deinit(ENV_OBJECT(self));
  std::free(self);
}

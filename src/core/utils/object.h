// The root classes of the framework's object model: Object (finalize and
// copy operations) and EnvObject, an Object bound to its environment.
#ifndef QORVY_CORE_UTILS_OBJECT_H
#define QORVY_CORE_UTILS_OBJECT_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

typedef struct Object_TAG *Object_ptr;
typedef struct EnvObject_TAG *EnvObject_ptr;

/* Conversions between a class and its bases are plain reinterpretations. */
#define OBJECT(x) ((Object_ptr)(x))
#define OBJECT_CHECK_INSTANCE(x) ((void)0)
#define ENV_OBJECT(x) ((EnvObject_ptr)(x))
#define ENV_OBJECT_CHECK_INSTANCE(x) ((void)0)

/* Calls the finalize operation of the most derived class with arg. */
void Object_destroy(Object_ptr self, void *arg);
/* Calls the copy operation; a class without one stops with status 4. */
Object_ptr Object_copy(const Object_ptr self);

/* A bare EnvObject (released with EnvObject_destroy); the environment is
   never owned by the object. */
EnvObject_ptr EnvObject_create(TamrixEnv_ptr env);
void EnvObject_destroy(EnvObject_ptr self);
TamrixEnv_ptr EnvObject_get_environment(const EnvObject_ptr self);

#endif /* QORVY_CORE_UTILS_OBJECT_H */

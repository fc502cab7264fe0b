// The core flattener: the walker of the SMV language's node types (100 to
// 255), handling Nil.
#ifndef QORVY_CORE_COMPILE_FLATTENING_FLATTENERCORE_H
#define QORVY_CORE_COMPILE_FLATTENING_FLATTENERCORE_H

#include "core/compile/flattening/FlattenerBase.h"

typedef struct FlattenerCore_TAG *FlattenerCore_ptr;

#define FLATTENER_CORE(x) ((FlattenerCore_ptr)(x))

FlattenerCore_ptr FlattenerCore_create(TamrixEnv_ptr env, const char *name);

#endif /* QORVY_CORE_COMPILE_FLATTENING_FLATTENERCORE_H */

// Core normaliser: the walker of the core codes 100-255.
#ifndef QORVY_CORE_NODE_NORMALIZERS_NORMALIZERCORE_H
#define QORVY_CORE_NODE_NORMALIZERS_NORMALIZERCORE_H

#include "core/node/normalizers/NormalizerBase.h"

// Creates and destroys the core normaliser behind an opaque handle; its record begins with a
// NormalizerBase, so NORMALIZER_BASE can cast it.
typedef struct NormalizerCore_TAG *NormalizerCore_ptr;

#define NORMALIZER_CORE(x) ((NormalizerCore_ptr)(x))

NormalizerCore_ptr NormalizerCore_create(TamrixEnv_ptr env, const char *name);
void NormalizerCore_destroy(NormalizerCore_ptr self);

#endif

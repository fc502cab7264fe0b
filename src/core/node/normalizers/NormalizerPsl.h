// PSL normaliser: the walker of the PSL codes 1000-1061.
#ifndef QORVY_CORE_NODE_NORMALIZERS_NORMALIZERPSL_H
#define QORVY_CORE_NODE_NORMALIZERS_NORMALIZERPSL_H

#include "core/node/normalizers/NormalizerBase.h"

// Exposes the normalizer as an opaque handle with paired create and destroy calls; the cast macro
// checks nothing at run time.
typedef struct NormalizerPsl_TAG *NormalizerPsl_ptr;

#define NORMALIZER_PSL(x) ((NormalizerPsl_ptr)(x))

NormalizerPsl_ptr NormalizerPsl_create(TamrixEnv_ptr env, const char *name);
void NormalizerPsl_destroy(NormalizerPsl_ptr self);

#endif

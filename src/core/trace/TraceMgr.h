// The trace manager, as far as the model compiler registers with it: the
// layers whose symbols traces show.
#ifndef QORVY_CORE_TRACE_TRACEMGR_H
#define QORVY_CORE_TRACE_TRACEMGR_H

#include "core/utils/NodeList.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct TraceMgr_TAG *TraceMgr_ptr;

#define TRACE_MGR(x) ((TraceMgr_ptr)(x))

#define ENV_TRACE_MGR "+4_trace_mgr"

// A manager without layers; released with TraceMgr_destroy.
TraceMgr_ptr TraceMgr_create(TamrixEnv_ptr env);
void TraceMgr_destroy(TraceMgr_ptr self);
// Registers the layer by name, unless it is registered already.
void TraceMgr_register_layer(TraceMgr_ptr self, const char *layer_name);
bool TraceMgr_is_layer_registered(const TraceMgr_ptr self, const char *layer_name);
// The names in registration order (owned by the manager).
int TraceMgr_get_layers_num(const TraceMgr_ptr self);
const char *TraceMgr_get_layer_name(const TraceMgr_ptr self, int index);

#endif /* QORVY_CORE_TRACE_TRACEMGR_H */

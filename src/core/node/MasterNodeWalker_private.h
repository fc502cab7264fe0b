// The master walker record, for derived masters.
#ifndef QORVY_CORE_NODE_MASTERNODEWALKER_PRIVATE_H
#define QORVY_CORE_NODE_MASTERNODEWALKER_PRIVATE_H

#include "core/node/MasterNodeWalker.h"
#include "core/utils/NodeList.h"
#include "core/utils/object_private.h"

typedef struct MasterNodeWalker_TAG {
  EnvObject __parent__;
  NodeList_ptr walkers;  // registration order; the master owns them
} MasterNodeWalker;

void master_node_walker_init(MasterNodeWalker_ptr self, TamrixEnv_ptr env);
void master_node_walker_deinit(MasterNodeWalker_ptr self);
// Removes this very walker (names may repeat); false when it is not here.
bool master_node_walker_unregister_this(MasterNodeWalker_ptr self,
                                        NodeWalker_ptr walker);

#endif

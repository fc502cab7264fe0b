// Master node walkers: the registered walkers of one operation, each node
// going to the walker whose type range contains it.
#ifndef QORVY_CORE_NODE_MASTERNODEWALKER_H
#define QORVY_CORE_NODE_MASTERNODEWALKER_H

#include "core/node/NodeWalker.h"

#define MASTER_NODE_WALKER(x) ((MasterNodeWalker_ptr)(x))

MasterNodeWalker_ptr MasterNodeWalker_create(TamrixEnv_ptr env);
// Destroys every registered walker, then the master.
void MasterNodeWalker_destroy(MasterNodeWalker_ptr self);
// False when this walker is already registered here. A range overlapping a
// registered walker's is reported through the error manager (no return).
bool MasterNodeWalker_register_walker(MasterNodeWalker_ptr self,
                                      NodeWalker_ptr walker);
// Removes the first walker with that name; the caller owns it afterwards.
NodeWalker_ptr MasterNodeWalker_unregister_walker(MasterNodeWalker_ptr self,
                                                  const char *name);
NodeWalker_ptr MasterNodeWalker_get_walker(MasterNodeWalker_ptr self,
                                           const char *name);

#endif

// The keys of an assoc table as a cons list, kept apart so that plain
// users of assoc tables do not pull in the node manager.
#include "core/utils/assoc.h"

#include "core/node/node.h"

node_ptr assoc_get_keys(hash_ptr hash, NodeMgr_ptr nodemgr, bool ignore_nils)
{
  node_ptr result = nullptr;
  st_generator *gen = st_init_gen(hash);
  void *key;
  void *value;
  while (st_gen(gen, &key, &value)) {
    if (ignore_nils && value == nullptr) continue;
    result = NodeMgr_cons(nodemgr, (node_ptr)key, result);
  }
  st_free_gen(gen);
  return result;
}

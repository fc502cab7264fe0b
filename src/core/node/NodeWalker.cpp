// Node walkers: a type range, an optional master and a list of node
// transformations shared by every walker class.
#include "core/node/NodeWalker.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/MasterNodeWalker.h"
#include "core/node/MasterNodeWalker_private.h"
#include "core/node/NodeWalker_private.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/utils.h"
#include "core/node/node.h"

#include <cstdlib>

// Implements the part common to walkers: the range of type codes they accept, their link to a
// master and an ordered list of node transformations. Derived walkers build on node_walker_init
// and node_walker_deinit, and NodeWalker_create is the plain case. The finalizer installed by the
// init unregisters the walker from its master before its memory goes. Transformations run in the
// order they were added, each receiving the result of the one before.
static void node_walker_finalize(Object_ptr object, void *dummy);

NodeWalker_ptr NodeWalker_create(TamrixEnv_ptr env, const char *name, int low,
                                 size_t num, bool can_handle_null)
{
  NodeWalker_ptr self = ALLOC(NodeWalker, 1);
  node_walker_init(self, env, name, low, num, can_handle_null);
  // Logging reads the name, range and environment, so it has to follow the init.
  node_walker_log_creation(self);
  return self;
}

void NodeWalker_destroy(NodeWalker_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

const char *NodeWalker_get_name(NodeWalker_ptr self) { return self->name; }

bool NodeWalker_collides(NodeWalker_ptr self, NodeWalker_ptr other)
{
  // Closed ranges [low, low + num - 1]; a count of 0 gives an empty range.
  const long long a1 = self->low;
  // Computed in long long so that low plus a large count does not overflow int. Codes 10 to 14
  // (low 10, count 5) collide with a nonempty range starting at 14 but not with one starting at
  // 15.
  const long long a2 = a1 + (long long)self->num - 1;
  const long long b1 = other->low;
  const long long b2 = b1 + (long long)other->num - 1;
  return a1 <= b2 && b1 <= a2;
}

bool NodeWalker_can_handle(NodeWalker_ptr self, node_ptr n)
{
  // The all-ones "no value" marker is not a record: it goes where null goes.
  if (n == nullptr || n == NODE_NO_VALUE) return self->can_handle_null;
  const long long t = node_get_type(n);
  return self->low <= t && t < (long long)self->low + (long long)self->num;
}

int NodeWalker_add_node_transformation(NodeWalker_ptr self,
                                       const NodeTransformation *nt)
{
  // The list is created on the first addition, so a walker without transformations carries a null
  // pointer.
  if (self->transformations == nullptr) {
    self->transformations = array_do_alloc(sizeof(NodeTransformation), 1);
  }
  array_insert_last(NodeTransformation, self->transformations, *nt);
  return array_size(self->transformations) - 1;
}

void NodeWalker_remove_node_transformation(NodeWalker_ptr self, int index)
{
  array_t *old = self->transformations;
  if (old == nullptr) return;
  const int size = array_size(old);
  if (size <= 1) {
    array_free(old);
    self->transformations = nullptr;
    return;
  }
  array_t *fresh = array_do_alloc(sizeof(NodeTransformation), size - 1);
  // Survivors keep their order but move down: removing index 0 of three turns 1 and 2 into 0 and
  // 1, so indexes held by callers shift.
  for (int i = 0; i < size; ++i) {
    if (i == index) continue;
    array_insert_last(NodeTransformation, fresh,
                      array_fetch(NodeTransformation, old, i));
  }
  array_free(old);
  self->transformations = fresh;
}

void node_walker_init(NodeWalker_ptr self, TamrixEnv_ptr env,
                      const char *name, int low, size_t num,
                      bool can_handle_null)
{
  env_object_init(ENV_OBJECT(self), env);
  self->name = util_strsav(name);
  self->low = low;
  self->num = num;
  self->can_handle_null = can_handle_null;
  self->master = nullptr;
  self->transformations = nullptr;
  // A derived walker with a finalizer of its own must assign it after this call, which overwrites
  // the field.
  OBJECT(self)->finalize = node_walker_finalize;
}

// Unregistering comes first, while the name and the rest of the record are still intact.
void node_walker_deinit(NodeWalker_ptr self)
{
  // By identity: another walker of the same name may be registered too.
  if (self->master != nullptr) {
    master_node_walker_unregister_this(self->master, self);
  }
  self->master = nullptr;
  array_free(self->transformations);
  self->transformations = nullptr;
  FREE(self->name);
  env_object_deinit(ENV_OBJECT(self));
}

static void node_walker_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  NodeWalker_ptr self = (NodeWalker_ptr)object;
  node_walker_deinit(self);
  FREE(self);
}

void node_walker_set_master(NodeWalker_ptr self, MasterNodeWalker_ptr master)
{
  // Without this test, setting the same master again would unregister the walker from the master
  // it is to keep.
  if (self->master == master) return;
  // Setting null merely clears the pointer and unregisters nothing.
  if (self->master != nullptr && master != nullptr) {
    master_node_walker_unregister_this(self->master, self);
  }
  self->master = master;
}

bool node_walker_can_handle_null_node(const NodeWalker_ptr self)
{
  return self->can_handle_null;
}

node_ptr node_walker_run_transformations(const NodeWalker_ptr self,
                                         node_ptr node)
{
  if (self->transformations == nullptr) return node;
  for (int i = 0; i < array_size(self->transformations); ++i) {
    NodeTransformation nt =
        array_fetch(NodeTransformation, self->transformations, i);
    node = nt.func(self, node, nt.data);
  }
  return node;
}

void node_walker_log_creation(NodeWalker_ptr self)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  if (opts == nullptr || logger == nullptr || !opt_verbose_level_gt(opts, 8)) {
    return;
  }
  // Prints the last code, not the count: low 100 with 50 codes shows 100 to 149.
  Logger_log(logger, "Created walker '%s' to handle nodes from %d to %lu%s",
             self->name != nullptr ? self->name : "",
             self->low,
             (unsigned long)((long long)self->low + (long long)self->num - 1),
             self->can_handle_null ? " (and NULL nodes)\n" : "\n");
}

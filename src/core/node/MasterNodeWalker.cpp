// Master walkers: the registered walkers of one operation, kept in
// registration order with non-overlapping type ranges.
#include "core/node/MasterNodeWalker.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/MasterNodeWalker_private.h"
#include "core/node/NodeWalker_private.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/utils.h"
#include "core/node/node.h"

#include <cstring>

static void master_node_walker_finalize(Object_ptr object, void *dummy);

MasterNodeWalker_ptr MasterNodeWalker_create(TamrixEnv_ptr env)
{
  MasterNodeWalker_ptr self = ALLOC(MasterNodeWalker, 1);
  master_node_walker_init(self, env);
  return self;
}

// Destruction goes through the object's finalize pointer, so a derived master that installs its
// own finalizer is torn down by that one.
void MasterNodeWalker_destroy(MasterNodeWalker_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

// The whole list is checked before anything is changed, so a walker that is refused leaves both
// the list and its own master pointer as they were.
bool MasterNodeWalker_register_walker(MasterNodeWalker_ptr self,
                                      NodeWalker_ptr walker)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  const bool verbose =
      opts != nullptr && logger != nullptr && opt_verbose_level_gt(opts, 3);
  // A walker may have no name; the messages then show an empty one.
  const char *name = walker->name != nullptr ? walker->name : "";

  if (verbose) {
    Logger_log(logger, "MasterNodeWalker: registering walker '%s'...", name);
  }
  for (ListIter_ptr it = NodeList_get_first_iter(self->walkers);
       !ListIter_is_end(it); it = ListIter_get_next(it)) {
    NodeWalker_ptr w = NODE_WALKER(NodeList_get_elem_at(self->walkers, it));
    // Identity is tested before collision because a walker's range overlaps itself: registering
    // the same one twice gives false instead of an error.
    if (w == walker) return false;
    if (NodeWalker_collides(w, walker)) {
      // This call does not return, so the append below is reached only when no registered range
      // overlaps the new one.
      ErrorMgr_rpterr(
          ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
          "The walker '%s' partition collides with the registered walker "
          "'%s'\n",
          name, w->name != nullptr ? w->name : "");
    }
  }
  // List entry and back pointer are set together; each removal below likewise clears the pointer
  // along with the entry.
  NodeList_append(self->walkers, NODE_PTR(walker));
  node_walker_set_master(walker, self);
  if (verbose) Logger_log(logger, " ok\n");
  return true;
}

// Gives the first match in registration order, or null rather than an end iterator when there is
// none. A null name matches nothing, not even an unnamed walker.
static ListIter_ptr master_find(MasterNodeWalker_ptr self, const char *name)
{
  for (ListIter_ptr it = NodeList_get_first_iter(self->walkers);
       !ListIter_is_end(it); it = ListIter_get_next(it)) {
    NodeWalker_ptr w = NODE_WALKER(NodeList_get_elem_at(self->walkers, it));
    if (w->name != nullptr && name != nullptr && strcmp(w->name, name) == 0) {
      return it;
    }
  }
  return nullptr;
}

NodeWalker_ptr MasterNodeWalker_unregister_walker(MasterNodeWalker_ptr self,
                                                  const char *name)
{
  ListIter_ptr it = master_find(self, name);
  if (it == nullptr) return nullptr;
  NodeWalker_ptr w = NODE_WALKER(NodeList_remove_elem_at(self->walkers, it));
  // Ownership passes to the caller, and the walker must no longer point to a master that does not
  // list it.
  w->master = nullptr;
  return w;
}

NodeWalker_ptr MasterNodeWalker_get_walker(MasterNodeWalker_ptr self,
                                           const char *name)
{
  ListIter_ptr it = master_find(self, name);
  return it == nullptr ? nullptr
                       : NODE_WALKER(NodeList_get_elem_at(self->walkers, it));
}

// Compares pointers, not names, so a namesake registered earlier is left alone.
bool master_node_walker_unregister_this(MasterNodeWalker_ptr self,
                                        NodeWalker_ptr walker)
{
  for (ListIter_ptr it = NodeList_get_first_iter(self->walkers);
       !ListIter_is_end(it); it = ListIter_get_next(it)) {
    if (NODE_WALKER(NodeList_get_elem_at(self->walkers, it)) == walker) {
      NodeList_remove_elem_at(self->walkers, it);
      walker->master = nullptr;
      // Leaves at once, since the iterator stood on the element just removed and must not be
      // advanced.
      return true;
    }
  }
  return false;
}

// Sets the finalizer itself, so a derived master has to install its own after this call or it will
// be overwritten.
void master_node_walker_init(MasterNodeWalker_ptr self, TamrixEnv_ptr env)
{
  env_object_init(ENV_OBJECT(self), env);
  self->walkers = NodeList_create();
  OBJECT(self)->finalize = master_node_walker_finalize;
}

void master_node_walker_deinit(MasterNodeWalker_ptr self)
{
  // Each walker leaves the list as it is destroyed (it unregisters itself),
  // so take walkers off the front until the list is empty.
  while (!NodeList_is_empty(self->walkers)) {
    // The iterator is fetched anew in each round because the removal below uses up the previous
    // one.
    ListIter_ptr it = NodeList_get_first_iter(self->walkers);
    NodeWalker_ptr w = NODE_WALKER(NodeList_remove_elem_at(self->walkers, it));
    // Cleared before the destroy so that the walker, already off the list, does not try to
    // unregister from this master.
    w->master = nullptr;
    NodeWalker_destroy(w);
  }
  // The list goes only after the last walker is destroyed, and the base part after the list.
  NodeList_destroy(self->walkers);
  self->walkers = nullptr;
  env_object_deinit(ENV_OBJECT(self));
}

static void master_node_walker_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  MasterNodeWalker_ptr self = (MasterNodeWalker_ptr)object;
  // Deinit releases what the record holds but not the record, so derived finalizers can call it
  // too; the memory is freed last.
  master_node_walker_deinit(self);
  FREE(self);
}

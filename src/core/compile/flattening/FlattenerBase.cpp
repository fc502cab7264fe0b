// Flattener walkers: the abstract base and the service that hands a
// sub-expression to the walker of its type.
#include "core/compile/flattening/FlattenerBase.h"

#include "core/utils/TamrixEnv.h"
#include "core/compile/flattening/FlattenerBase_private.h"
#include "core/compile/flattening/MasterCompileFlattener_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"

// Gives flattener walkers their common base: a flatten function pointer, a default for it that
// reports an error, and the hand-over of sub-expressions. A derived walker initialises the base
// and then installs its own functions. While flattening, it passes children to
// flattener_base_throw_flatten, which keeps those in its own range and sends the rest to the
// master.
static void flattener_base_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  flattener_base_deinit(FLATTENER_BASE(object));
  FREE(object);
}

FlattenerBase_ptr FlattenerBase_create(TamrixEnv_ptr env, const char *name, int first,
                                       size_t count)
{
  FlattenerBase_ptr self = ALLOC(FlattenerBase, 1);
  // A walker made here does not take Nil and keeps the default flatten, so flattening with it
  // reports an internal error.
  flattener_base_init(self, env, name, first, count, false);
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}

// Goes through the finalize pointer, so a derived walker's own finalizer runs if it installed one.
void FlattenerBase_destroy(FlattenerBase_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// Does not check the node type; the caller must have done so, as flattener_base_throw_flatten
// does.
node_ptr FlattenerBase_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                               node_ptr expr, node_ptr context,
                               MasterCompileFlattener_def_mode mode)
{
  return self->flatten(self, st, def_hash, expr, context, mode);
}

// Derived walkers must call this before setting their own finalize and flatten, which it would
// otherwise overwrite.
void flattener_base_init(FlattenerBase_ptr self, TamrixEnv_ptr env, const char *name, int first,
                         size_t count, bool can_handle_null)
{
  node_walker_init(NODE_WALKER(self), env, name, first, count, can_handle_null);
  OBJECT(self)->finalize = flattener_base_finalize;
  self->flatten = flattener_base_flatten;
}

// Leaves the memory alone, so a derived finalizer can call it and then free its own object.
void flattener_base_deinit(FlattenerBase_ptr self) { node_walker_deinit(NODE_WALKER(self)); }

node_ptr flattener_base_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                                node_ptr expr, node_ptr context,
                                MasterCompileFlattener_def_mode mode)
{
  (void)st;
  (void)def_hash;
  (void)expr;
  (void)context;
  (void)mode;
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  // No value is returned after this call, so the function relies on it not coming back.
  ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                          "FlattenerBase: Pure virtual method flatten not implemented\n");
}

node_ptr flattener_base_throw_flatten(FlattenerBase_ptr self, SymbTable_ptr st,
                                      hash_ptr def_hash, node_ptr expr, node_ptr context,
                                      MasterCompileFlattener_def_mode mode)
{
  // Children in the walker's own range skip the search in the master. For a range of 100 to 255,
  // type 120 stays here and type 1000 goes to the master.
  if (NodeWalker_can_handle(NODE_WALKER(self), expr))
    return FlattenerBase_flatten(self, st, def_hash, expr, context, mode);
  MasterCompileFlattener_ptr master = MASTER_COMPILE_FLATTENER(NODE_WALKER(self)->master);
  // A walker not registered with a master yields null for a foreign node, which callers must
  // expect.
  if (master == nullptr) return nullptr;
  return master_compile_flattener_flatten(master, st, def_hash, expr, context, mode);
}

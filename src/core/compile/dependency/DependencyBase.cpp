// Dependency walkers: the abstract base, the hand-over of sub-expressions
// and the entries of the per-table memo.
#include "core/compile/dependency/DependencyBase.h"

#include "core/utils/TamrixEnv.h"
#include "core/compile/dependency/DependencyBase_private.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"
#include "core/node/node.h"

namespace {

// Gives dependency walkers their default behaviour and routes queries between walkers and the
// memo. A query enters through the public function, which calls the object's method pointer; the
// default method raises an internal error until a concrete walker installs its own. From inside a
// walker, sub-expressions go to the master's dispatch when there is a master. Results live in a
// hash attached to the symbol table under frozen five-part keys.
const char *const kMemoName = "fdh";
// Just the addresses of these two bytes matter: they are distinct, non-null and cannot equal a
// real set, so they can stand in for a value in the memo.
char in_progress_mark;
char empty_mark;

enum st_retval release_entry(void *key, void *value, void *arg)
{
  (void)arg;
  Tuple5_destroy(static_cast<Tuple5_ptr>(key));
  // The marks point to static storage and must not be released as sets; other values are sets
  // owned by the memo.
  if (value != dependency_memo_in_progress() && value != dependency_memo_empty())
    Set_ReleaseSet(static_cast<Set_t>(value));
  return ST_DELETE;
}

void dependency_base_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  // The walker part is torn down before the memory that holds it is freed.
  dependency_base_deinit(DEPENDENCY_BASE(object));
  FREE(object);
}

}  // namespace

DependencyBase_ptr DependencyBase_create(TamrixEnv_ptr env, const char *name, int first,
                                         size_t count)
{
  DependencyBase_ptr self = ALLOC(DependencyBase, 1);
  dependency_base_init(self, env, name, first, count, false);
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}

void DependencyBase_destroy(DependencyBase_ptr self) { Object_destroy(OBJECT(self), nullptr); }

Set_t DependencyBase_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr formula,
                                      node_ptr context, int filter, bool preserve_time, int time,
                                      hash_ptr memo)
{
  return self->get_dependencies(self, st, formula, context, filter, preserve_time, time, memo);
}

void dependency_base_init(DependencyBase_ptr self, TamrixEnv_ptr env, const char *name,
                          int first, size_t count, bool can_handle_null)
{
  node_walker_init(NODE_WALKER(self), env, name, first, count, can_handle_null);
  // Both pointers are set after the parent's initialisation, and a derived walker has to overwrite
  // them after this call, or the defaults would replace its own.
  OBJECT(self)->finalize = dependency_base_finalize;
  self->get_dependencies = dependency_base_get_dependencies;
}

void dependency_base_deinit(DependencyBase_ptr self) { node_walker_deinit(NODE_WALKER(self)); }

Set_t dependency_base_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr formula,
                                       node_ptr context, int filter, bool preserve_time, int time,
                                       hash_ptr memo)
{
  (void)st;
  (void)formula;
  (void)context;
  (void)filter;
  (void)preserve_time;
  (void)time;
  (void)memo;
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                          "DependencyBase: Pure virtual method get_dependencies not implemented\n");
}

Set_t dependency_base_throw_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st,
                                             node_ptr formula, node_ptr context, int filter,
                                             bool preserve_time, int time, hash_ptr memo)
{
  // A walker without a master works alone: what it cannot handle contributes an empty set instead
  // of an error.
  FormulaDependency_ptr master = FORMULA_DEPENDENCY(NODE_WALKER(self)->master);
  if (master == nullptr) {
    if (!NodeWalker_can_handle(NODE_WALKER(self), formula)) return Set_MakeEmpty();
    return DependencyBase_get_dependencies(self, st, formula, context, filter, preserve_time, time,
                                           memo);
  }
  // The dispatch takes this walker first when it handles the node, and
  // looks the memo up on the way.
  return formula_dependency_dispatch(master, st, formula, context, filter, preserve_time, time, memo);
}

hash_ptr dependency_get_memo(SymbTable_ptr st)
{
  return SymbTable_get_handled_hash_ptr(st, kMemoName, Tuple5_compare, Tuple5_hash, release_entry,
                                        nullptr, SymbTable_clear_handled_remove_action_hash,
                                        nullptr);
}

void dependency_memo_key(Tuple5 *key, node_ptr formula, node_ptr context, int filter,
                         bool preserve_time, int time)
{
  // preserve_time is reduced to 0 or 1, so equal queries give equal keys. The tuple is filled in
  // the caller's storage; an entry that outlives the call needs a copy of it.
  Tuple5_init(key, formula, context, NODE_FROM_INT(filter), NODE_FROM_INT(preserve_time ? 1 : 0),
              NODE_FROM_INT(time));
  Tuple5_freeze(key);
}

void *dependency_memo_in_progress(void) { return &in_progress_mark; }
void *dependency_memo_empty(void) { return &empty_mark; }

void dependency_memo_store(hash_ptr memo, const Tuple5 *key, Set_t set)
{
  // Both marks are non-null, so this test also sees finished empty results and defines still in
  // progress, and leaves them untouched.
  if (find_assoc(memo, key) != nullptr) return;
  Tuple5_ptr stored = Tuple5_create(key->first, key->second, key->third, key->forth, key->fifth);
  Tuple5_freeze(stored);
  // The memo keeps a frozen copy, so the caller still owns its set and may go on growing it. An
  // empty set is stored as the mark, which keeps it distinct from a missing entry.
  void *value = Set_IsEmpty(set) ? dependency_memo_empty() : static_cast<void *>(Set_Freeze(Set_Copy(set)));
  insert_assoc(memo, stored, value);
}

// The dependency walker record, the master's dispatch and the memo entries,
// for dependency walkers.
#ifndef QORVY_CORE_COMPILE_DEPENDENCY_DEPENDENCYBASE_PRIVATE_H
#define QORVY_CORE_COMPILE_DEPENDENCY_DEPENDENCYBASE_PRIVATE_H

#include "core/compile/dependency/DependencyBase.h"
#include "core/compile/dependency/FormulaDependency.h"
#include "core/node/NodeWalker_private.h"
#include "core/utils/Tuple5.h"

typedef Set_t (*DependencyBase_GetDependenciesMethod)(DependencyBase_ptr self, SymbTable_ptr st,
                                                      node_ptr formula, node_ptr context,
                                                      int filter, bool preserve_time, int time,
                                                      hash_ptr memo);

typedef struct DependencyBase_TAG {
  NodeWalker __parent__;
  DependencyBase_GetDependenciesMethod get_dependencies;
} DependencyBase;

void dependency_base_init(DependencyBase_ptr self, TamrixEnv_ptr env, const char *name,
                          int first, size_t count, bool can_handle_null);
void dependency_base_deinit(DependencyBase_ptr self);
Set_t dependency_base_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr formula,
                                       node_ptr context, int filter, bool preserve_time, int time,
                                       hash_ptr memo);

// The dependencies of a sub-expression: this walker when it handles it,
// otherwise the master's dispatch (both through the memo).
Set_t dependency_base_throw_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st,
                                             node_ptr formula, node_ptr context, int filter,
                                             bool preserve_time, int time, hash_ptr memo);

// The master's dispatch: the memo entry of (formula, context, filter,
// preserve_time, time) or the first walker that handles the formula; the
// empty set when none does.
Set_t formula_dependency_dispatch(FormulaDependency_ptr self, SymbTable_ptr st, node_ptr formula,
                                  node_ptr context, int filter, bool preserve_time, int time,
                                  hash_ptr memo);

// The memo of the table ("fdh"), emptied (entries released) when a symbol
// is removed.
hash_ptr dependency_get_memo(SymbTable_ptr st);

// Memo entries. A key is a frozen Tuple5 (expression, context, filter,
// preserve_time, time); a value the in-progress mark, the empty mark or a
// frozen set.
void dependency_memo_key(Tuple5 *key, node_ptr formula, node_ptr context, int filter,
                         bool preserve_time, int time);
void *dependency_memo_in_progress(void);
void *dependency_memo_empty(void);
// Stores a copy of set (frozen) under key, unless an entry of key exists.
void dependency_memo_store(hash_ptr memo, const Tuple5 *key, Set_t set);

#endif /* QORVY_CORE_COMPILE_DEPENDENCY_DEPENDENCYBASE_PRIVATE_H */

// The master dependency walker and its dispatch through the memo.
#include "core/compile/dependency/FormulaDependency.h"

#include "core/utils/TamrixEnv.h"
#include "core/compile/dependency/DependencyBase_private.h"
#include "core/node/MasterNodeWalker_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/utils.h"
#include "core/node/node.h"
#include "core/node/node_line.h"

// Routes a formula to the first registered walker that accepts it and answers repeated queries
// from the symbol table's memo. The by-type entry sets the parser line, fetches the memo and
// starts the dispatch; the other queries are built on that entry. Each query returns a set the
// caller must release.
typedef struct FormulaDependency_TAG {
  MasterNodeWalker __parent__;
} FormulaDependency;

namespace {

void formula_dependency_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  master_node_walker_deinit(MASTER_NODE_WALKER(object));
  FREE(object);
}

}  // namespace

FormulaDependency_ptr FormulaDependency_create(TamrixEnv_ptr env)
{
  FormulaDependency_ptr self = ALLOC(FormulaDependency, 1);
  master_node_walker_init(MASTER_NODE_WALKER(self), env);
  // Set after the base initialisation, so that destruction through Object_destroy reaches the
  // finalizer above.
  OBJECT(self)->finalize = formula_dependency_finalize;
  return self;
}

void FormulaDependency_destroy(FormulaDependency_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// The key covers context, filter, preserve_time and time besides the formula, so one formula asked
// with filter 15 and again with filter 47 has two separate entries.
Set_t formula_dependency_dispatch(FormulaDependency_ptr self, SymbTable_ptr st, node_ptr formula,
                                  node_ptr context, int filter, bool preserve_time, int time,
                                  hash_ptr memo)
{
  NodeList_ptr walkers = MASTER_NODE_WALKER(self)->walkers;
  DependencyBase_ptr walker = nullptr;
  for (ListIter_ptr it = NodeList_get_first_iter(walkers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    NodeWalker_ptr w = NODE_WALKER(NodeList_get_elem_at(walkers, it));
    // The first match wins, so registration order would decide between walkers with overlapping
    // ranges.
    if (NodeWalker_can_handle(w, formula)) {
      walker = DEPENDENCY_BASE(w);
      break;
    }
  }
  // An expression that no walker accepts gives an empty set, not an error.
  if (walker == nullptr || formula == nullptr || filter == 0) return Set_MakeEmpty();

  Tuple5 key;
  dependency_memo_key(&key, formula, context, filter, preserve_time, time);
  // The answer is null for an unknown key, one of two marker pointers, or a real set. Both markers
  // must be tested before the cast below, which would treat them as sets.
  void *known = find_assoc(memo, &key);
  // A known empty result has its own marker, which keeps it apart from a key not yet computed.
  if (known == dependency_memo_empty()) return Set_MakeEmpty();
  // The same query was met again while still being computed, as when define a refers to b and b
  // back to a. The code below counts on the error call not returning.
  if (known == dependency_memo_in_progress()) {
    TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
    ErrorMgr_error_circular(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), formula);
  }
  // A copy, because the caller releases what it gets while the memo keeps its own set.
  if (known != nullptr) return Set_Copy(static_cast<Set_t>(known));
  return DependencyBase_get_dependencies(walker, st, formula, context, filter, preserve_time, time,
                                         memo);
}

Set_t FormulaDependency_get_dependencies_by_type(FormulaDependency_ptr self, SymbTable_ptr st,
                                                 node_ptr formula, node_ptr context, int filter,
                                                 bool preserve_time)
{
  // Must precede the next line, which reads the node.
  if (formula == nullptr) return Set_MakeEmpty();
  // A named local, so that it lasts until the dispatch has returned.
  NodeLineScope line(node_get_lineno(formula));
  // The starting time -2 is part of the memo key, so these queries share entries just with walks
  // that are also at -2.
  return formula_dependency_dispatch(self, st, formula, context, filter, preserve_time, -2,
                                     dependency_get_memo(st));
}

Set_t FormulaDependency_get_dependencies(FormulaDependency_ptr self, SymbTable_ptr st,
                                         node_ptr formula, node_ptr context)
{
  // 15 is 1 + 2 + 4 + 8: current and next state, input and frozen variables. Defines, functions
  // and constants are left out.
  return FormulaDependency_get_dependencies_by_type(self, st, formula, context, 15, false);
}

// The null context puts all three formulas at the top level. A Nil formula adds nothing: with x,
// then x and y, then Nil, the result is x and y. The second and third sets are released once
// merged.
Set_t FormulaDependency_formulae_get_dependencies_by_type(FormulaDependency_ptr self,
                                                          SymbTable_ptr st, node_ptr formula1,
                                                          node_ptr formula2, node_ptr formula3,
                                                          int filter, bool preserve_time)
{
  Set_t result = FormulaDependency_get_dependencies_by_type(self, st, formula1, nullptr, filter,
                                                            preserve_time);
  Set_t second = FormulaDependency_get_dependencies_by_type(self, st, formula2, nullptr, filter,
                                                            preserve_time);
  result = Set_Union(result, second);
  Set_ReleaseSet(second);
  Set_t third = FormulaDependency_get_dependencies_by_type(self, st, formula3, nullptr, filter,
                                                           preserve_time);
  result = Set_Union(result, third);
  Set_ReleaseSet(third);
  return result;
}

Set_t FormulaDependency_formulae_get_dependencies(FormulaDependency_ptr self, SymbTable_ptr st,
                                                  node_ptr formula1, node_ptr formula2,
                                                  node_ptr formula3)
{
  return FormulaDependency_formulae_get_dependencies_by_type(self, st, formula1, formula2, formula3,
                                                             15, false);
}

// Trace steps as constraints.
#include "core/trace/TraceUtils.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/utils/object.h"
#include "core/wff/ExprMgr.h"

// Folds the symbol and value pairs of one trace step into a single constraint, either as raw
// shared nodes or through the expression manager's constructors. Both forms take the environment
// from the trace, let the mask pick the assignments and turn a set value into membership. A
// separate search walks the whole trace for the first such set value.
node_ptr TraceUtils_fetch_as_big_and(const Trace_ptr trace, const TraceIter step, TraceIteratorType mask)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(trace));
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  node_ptr result = nullptr;
  TraceStepIterator it;
  node_ptr symbol, value;
  Trace_step_iter(&it, trace, step, mask);
  while (Trace_step_iter_fetch(&it, &symbol, &value)) {
    node_ptr eq = NodeMgr_find_node(nodes, TraceUtils_is_set_value(value) ? SETIN : EQUAL, symbol, value);
    // Each new pair goes on the left: a = 1 then b = 2 gives AND(b = 2, a = 1). A single pair
    // stays a bare equality, without an AND.
    result = result == nullptr ? eq : NodeMgr_find_node(nodes, AND, eq, result);
  }
  return result;
}

node_ptr TraceUtils_fetch_as_sexp(const Trace_ptr trace, const TraceIter step, TraceIteratorType mask)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(trace));
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  SymbTable_ptr st = Trace_get_symb_table(trace);
  // TRUE is neutral for the conjunction, so it can seed the fold.
  node_ptr result = ExprMgr_true(exprs);
  TraceStepIterator it;
  node_ptr symbol, value;
  Trace_step_iter(&it, trace, step, mask);
  while (Trace_step_iter_fetch(&it, &symbol, &value))
    result = ExprMgr_and(exprs,
                         TraceUtils_is_set_value(value) ? ExprMgr_setin(exprs, symbol, value, st)
                                                        : ExprMgr_equal(exprs, symbol, value, st),
                         result);
  return result;
}

// Only a UNION at the top counts; a null value or a lone range does not.
bool TraceUtils_is_set_value(node_ptr value) { return value != nullptr && node_get_type(value) == UNION; }

node_ptr TraceUtils_find_set_value(const Trace_ptr trace, int *step_number)
{
  int n = 1;
  for (TraceIter step = Trace_first_iter(trace); step != TRACE_END_ITER; step = TraceIter_get_next(step), ++n) {
    TraceStepIterator it;
    node_ptr symbol, value;
    Trace_step_iter(&it, trace, step, TRACE_ITER_ALL);
    while (Trace_step_iter_fetch(&it, &symbol, &value)) {
      if (!TraceUtils_is_set_value(value)) continue;
      // Written only on success, so the caller's variable is unchanged when null is returned.
      if (step_number != nullptr) *step_number = n;
      return symbol;
    }
  }
  return nullptr;
}

// Trace steps as constraints.
#include "core/trace/TraceUtils.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/utils/object.h"
#include "core/wff/ExprMgr.h"

node_ptr TraceUtils_fetch_as_big_and(const Trace_ptr trace, const TraceIter step, TraceIteratorType mask)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(trace));
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  node_ptr result = nullptr;
  TraceStepIterator it;
  node_ptr symbol, value;
  Trace_step_iter(&it, trace, step, mask);
  while (Trace_step_iter_fetch(&it, &symbol, &value)) {
    node_ptr eq = NodeMgr_find_node(nodes, EQUAL, symbol, value);
    result = result == nullptr ? eq : NodeMgr_find_node(nodes, AND, eq, result);
  }
  return result;
}

node_ptr TraceUtils_fetch_as_sexp(const Trace_ptr trace, const TraceIter step, TraceIteratorType mask)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(trace));
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  SymbTable_ptr st = Trace_get_symb_table(trace);
  node_ptr result = ExprMgr_true(exprs);
  TraceStepIterator it;
  node_ptr symbol, value;
  Trace_step_iter(&it, trace, step, mask);
  while (Trace_step_iter_fetch(&it, &symbol, &value))
    result = ExprMgr_and(exprs, ExprMgr_equal(exprs, symbol, value, st), result);
  return result;
}

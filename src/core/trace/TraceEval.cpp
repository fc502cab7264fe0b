// Define evaluation over trace steps. The evaluation context of step k
// holds the frozen values (also as NEXT), the state values at k (and at
// k+1 as NEXT) and the inputs at k+1, the inputs of the transition k ->
// k+1; it is built once per step and shared by all defines of the step.
#include "core/trace/TraceEval.h"

#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/eval/BaseEvaluator.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/assoc.h"
#include "core/utils/object.h"
#include "core/utils/utils.h"
#include "core/node/node_errors.h"

namespace {

TamrixEnv_ptr env_of(Trace_ptr trace) { return EnvObject_get_environment(ENV_OBJECT(trace)); }

// A variable holding a set of values (a partial trace read from a file)
// has no single value: it counts as unassigned.
node_ptr single(node_ptr v)
{
  if (v != nullptr && (node_get_type(v) == UNION || node_get_type(v) == TWODOTS)) return nullptr;
  return v;
}

// The values of the step and its successor, keyed by variable and NEXT of
// variable; released by the caller with free_assoc.
hash_ptr build_context(Trace_ptr trace, TraceIter step)
{
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env_of(trace), ENV_NODE_MGR));
  TraceIter next = TraceIter_get_next(step);
  hash_ptr values = new_assoc();
  TraceSymbolIterator it;
  node_ptr var;
  Trace_symbols_iter(&it, trace, TRACE_ITER_F_VARS);
  while (Trace_symbols_iter_fetch(&it, &var)) {
    node_ptr v = single(Trace_step_get_value(trace, step, var));
    insert_assoc(values, var, v);
    insert_assoc(values, NodeMgr_find_node(nodes, NEXT, var, nullptr), v);
  }
  Trace_symbols_iter(&it, trace, TRACE_ITER_S_VARS);
  while (Trace_symbols_iter_fetch(&it, &var)) {
    insert_assoc(values, var, single(Trace_step_get_value(trace, step, var)));
    if (next != nullptr)
      insert_assoc(values, NodeMgr_find_node(nodes, NEXT, var, nullptr), single(Trace_step_get_value(trace, next, var)));
  }
  if (next != nullptr) {
    Trace_symbols_iter(&it, trace, TRACE_ITER_I_VARS);
    while (Trace_symbols_iter_fetch(&it, &var)) insert_assoc(values, var, single(Trace_step_get_value(trace, next, var)));
  }
  return values;
}

BaseEvaluator_ptr evaluator_of(Trace_ptr trace)
{
  TraceMgr_ptr mgr = TRACE_MGR(TamrixEnv_get_value(env_of(trace), ENV_TRACE_MGR));
  return mgr != nullptr ? TraceMgr_get_evaluator(mgr) : nullptr;
}

node_ptr evaluate_symbol(BaseEvaluator_ptr eval, SymbTable_ptr st, node_ptr symbol)
{
  if (SymbTable_is_symbol_define(st, symbol))
    return BaseEvaluator_evaluate(eval, SymbTable_get_define_flatten_body(st, symbol));
  // Constants share the state-defines section: their value is themselves.
  return BaseEvaluator_evaluate(eval, symbol);
}

// Releases the context on every way out (errors raised by folding leave
// through the error manager).
struct ContextGuard {
  BaseEvaluator_ptr eval;
  SymbTable_ptr st;
  hash_ptr values;
  ~ContextGuard()
  {
    BaseEvaluator_set_context(eval, st, nullptr);
    free_assoc(values);
  }
};

bool is_failure(node_ptr n) { return n == nullptr || node_get_type(n) == FAILURE; }

std::string text_of(TamrixEnv_ptr env, node_ptr n)
{
  char *t = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), n);
  std::string s = t != nullptr ? t : "";
  std::free(t);
  return s;
}

// Runs work(symbol, step holding its value) over the state defines of the
// step and the transition defines of its successor, in language order.
template <class Work>
void for_each_define(Trace_ptr trace, TraceIter step, Work &&work)
{
  TraceSymbolIterator it;
  node_ptr symbol;
  Trace_symbols_iter(&it, trace, TRACE_ITER_S_DEFINES);
  while (Trace_symbols_iter_fetch(&it, &symbol)) work(symbol, step);
  TraceIter next = TraceIter_get_next(step);
  if (next == nullptr) return;
  Trace_symbols_iter(&it, trace, TRACE_ITER_NON_STATE_DEFINES);
  while (Trace_symbols_iter_fetch(&it, &symbol)) work(symbol, next);
}

}  // namespace

void trace_step_evaluate_defines(Trace_ptr trace, TraceIter step)
{
  BaseEvaluator_ptr eval = evaluator_of(trace);
  if (eval == nullptr) return;
  SymbTable_ptr st = Trace_get_symb_table(trace);
  hash_ptr values = build_context(trace, step);
  ContextGuard guard{eval, st, values};
  BaseEvaluator_set_context(eval, st, values);
  for_each_define(trace, step, [&](node_ptr symbol, TraceIter where) {
    if (Trace_step_get_value(trace, where, symbol) != nullptr) return;
    node_ptr v = evaluate_symbol(eval, st, symbol);
    if (!is_failure(v)) (void)Trace_step_put_value(trace, where, symbol, v);
  });
}

void *Trace_Eval_evaluate_defines(Trace_ptr trace)
{
  for (TraceIter step = Trace_first_iter(trace); step != nullptr; step = TraceIter_get_next(step))
    trace_step_evaluate_defines(trace, step);
  return nullptr;
}

bool trace_step_check_defines(Trace_ptr trace, TraceIter step, NodeList_ptr failures)
{
  BaseEvaluator_ptr eval = evaluator_of(trace);
  if (eval == nullptr) return true;
  TamrixEnv_ptr env = env_of(trace);
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  SymbTable_ptr st = Trace_get_symb_table(trace);
  hash_ptr values = build_context(trace, step);
  ContextGuard guard{eval, st, values};
  BaseEvaluator_set_context(eval, st, values);
  bool ok = true;
  for_each_define(trace, step, [&](node_ptr symbol, TraceIter where) {
    node_ptr stored = Trace_step_get_value(trace, where, symbol);
    if (stored == nullptr) return;
    node_ptr v = evaluate_symbol(eval, st, symbol);
    if (is_failure(v) || v == stored) return;
    const std::string msg = "Value mismatch for symbol " + text_of(env, symbol) + " (" +
                            trace_symb_category_to_string(trace_symbol_get_category(trace, symbol)) +
                            ") calculated: " + text_of(env, v) + ", expected: " + text_of(env, stored);
    NodeList_append(failures, ErrorMgr_failure_make(errors, msg.c_str(), FAILURE_UNSPECIFIED, -1));
    ok = false;
  });
  return ok;
}

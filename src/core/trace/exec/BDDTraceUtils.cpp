// Trace steps as BDDs of a BDD encoding.
#include "core/utils/TamrixEnv.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/trace/TraceUtils.h"
#include "core/trace/exec/BDDTraceExecutor.h"
#include "core/trans/bdd/BddHold.h"
#include "core/utils/object.h"
#include "core/wff/ExprMgr.h"

// Walks the assignments of one step that the mask selects, turns each into a constraint
// expression, and conjoins the BDDs of these into one result whose reference passes to the caller.
bdd_ptr TraceUtils_fetch_as_bdd(const Trace_ptr trace, const TraceIter step, TraceIteratorType mask,
                                BddEnc_ptr enc)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(trace));
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  SymbTable_ptr st = Trace_get_symb_table(trace);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold result(dd, bdd_true(dd));
  TraceStepIterator it;
  node_ptr symbol, value;
  Trace_step_iter(&it, trace, step, mask);
  while (Trace_step_iter_fetch(&it, &symbol, &value)) {
    // A symbol x with the set value {1, 2} becomes a membership test, so the BDD covers both
    // values; a plain value becomes an equality.
    node_ptr constraint = TraceUtils_is_set_value(value) ? ExprMgr_setin(exprs, symbol, value, st)
                                                         : ExprMgr_equal(exprs, symbol, value, st);
    BddHold eq(dd, BddEnc_expr_to_bdd(enc, constraint, nullptr));
    result.reset(bdd_and(dd, result.get(), eq.get()));
  }
  return result.take();
}

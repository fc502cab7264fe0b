// Trace execution by the SMT solver: the first state against INIT and
// INVAR, then every step against one copy of the transition relation (the
// complete executor); the partial executors unroll the relation along the
// trace and read the missing values from the model, the restarting one
// starting a fresh unrolling at every complete state.
#include "addons/zolvane/exec/ZolvExec.h"

#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/models/ZolvModels.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/node.h"
#include "core/trace/TraceUtils.h"
#include "core/trace/eval/BaseEvaluator_private.h"
#include "core/trace/exec/BaseTraceExecutor_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/WordNumber.h"
#include "core/utils/object.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"

namespace {

TamrixEnv_ptr env_of(ZolvEnc_ptr enc) { return EnvObject_get_environment(ENV_OBJECT(enc)); }
ExprMgr_ptr exprs_of(ZolvEnc_ptr enc) { return EXPR_MGR(TamrixEnv_get_value(env_of(enc), ENV_EXPR_MANAGER)); }
SymbTable_ptr st_of(ZolvEnc_ptr enc) { return BaseEnc_get_symb_table(BASE_ENC(enc)); }

// ---- Evaluator -----------------------------------------------------------------

struct ZolvEvaluator {
  // The base must stay the first member: the same address is used as a BaseEvaluator_ptr and cast
  // back to ZolvEvaluator in zolv_eval_resolve and zolv_eval_finalize.
  BaseEvaluator base;
  ZolvEnc_ptr enc;
};

// Holds for number, word and Boolean literals only. A symbolic constant is an ATOM and does not
// count, so a read at such an index is left as it stands.
bool is_constant(node_ptr n)
{
  const int k = node_get_type(n);
  return k == NUMBER || k == NUMBER_UNSIGNED_WORD || k == NUMBER_SIGNED_WORD || k == TRUE || k == FALSE;
}

// A read of a trace's array value (writes of constants over a constant
// array) at a constant index: the written or the constant value. Left
// alone when an index is not a constant.
node_ptr read_constant(node_ptr array, node_ptr index)
{
  if (!is_constant(index)) return nullptr;
  node_ptr a = array;
  const int k = node_get_type(index);
  const bool word = k == NUMBER_UNSIGNED_WORD || k == NUMBER_SIGNED_WORD;
  // The outermost write is the latest one, so walking inwards makes the first match win. With 5
  // and then 7 written at index 2 over a constant array of 0, a read at 2 gives 7 and a read at 3
  // falls through to 0.
  while (a != nullptr && node_get_type(a) == WAWRITE) {
    node_ptr at = car(cdr(a));
    // A write at an unknown index, or at one of another kind, might hit the index being read.
    // Stepping over it could return a stale value, so the search gives up.
    if (!is_constant(at) || node_get_type(at) != k) return nullptr;
    // Word literals are compared by their numeric value; the other kinds are compared as nodes,
    // which relies on equal literals being the same shared node.
    const bool same = word ? WordNumber_equal(reinterpret_cast<WordNumber_ptr>(car(at)),
                                              reinterpret_cast<WordNumber_ptr>(car(index)))
                           : at == index;
    if (same) return cdr(cdr(a));
    a = car(a);
  }
  // When the chain ends in something other than a constant array, such as a variable, the element
  // is unknown and null tells fold_reads to keep the read.
  return a != nullptr && node_get_type(a) == CONSTARRAY ? cdr(a) : nullptr;
}

// Every such read in e replaced, bottom up without recursion, so that the
// normaliser can fold what reads them (define values over arrays).
node_ptr fold_reads(NodeMgr_ptr nodes, node_ptr e)
{
  // Maps each finished node to its folded form, so a subterm shared by several parents is worked
  // on once.
  std::unordered_map<node_ptr, node_ptr> done;
  // The flag tells the two visits of a node apart: false means its children still have to be
  // pushed, true means they are done and the node can be rebuilt.
  std::vector<std::pair<node_ptr, bool>> todo{{e, false}};
  // Null children are never stored in the map, so they are passed through here; looking one up
  // would throw.
  auto get = [&](node_ptr n) { return n == nullptr ? n : done.at(n); };
  while (!todo.empty()) {
    auto [n, expanded] = todo.back();
    todo.pop_back();
    // A shared node can be pushed by several parents before its first visit; the later copies are
    // dropped here.
    if (n == nullptr || done.count(n) != 0) continue;
    const int k = node_get_type(n);
    // Leaves and names are kept whole. A literal's fields hold a value or a WordNumber pointer,
    // not child nodes, so descending into them would follow garbage.
    if (k == ATOM || k == DOT || k == BIT || k == ARRAY || k == NUMBER || k == TYPEOF || is_constant(n) ||
        k == NUMBER_FRAC || k == NUMBER_REAL || k == NUMBER_EXP || k == FAILURE) {
      done[n] = n;
      continue;
    }
    if (!expanded) {
      todo.push_back({n, true});
      todo.push_back({car(n), false});
      todo.push_back({cdr(n), false});
      continue;
    }
    node_ptr l = get(car(n)), r = get(cdr(n));
    // The node is rebuilt only when a child changed, so an expression without foldable reads comes
    // back as the same pointer.
    node_ptr m = l == car(n) && r == cdr(n) ? n : NodeMgr_find_node(nodes, k, l, r);
    if (k == WAREAD) {
      // Both operands are already folded, so an index that was itself an array read may be a
      // literal by now.
      if (node_ptr v = read_constant(l, r)) m = v;
    }
    done[n] = m;
  }
  return done.at(e);
}

node_ptr zolv_eval_resolve(const BaseEvaluator_ptr self, const SymbTable_ptr st, node_ptr expr)
{
  node_ptr r = base_evaluator_resolve(self, st, expr);
  if (r == nullptr) return r;
  ZolvEnc_ptr enc = reinterpret_cast<ZolvEvaluator *>(self)->enc;
  r = fold_reads(static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env_of(enc), ENV_NODE_MGR)), r);
  // These kinds are returned as they are, without a round trip through the solver's normaliser.
  switch (node_get_type(r)) {
    case FALSE: case TRUE: case ATOM: case NUMBER: case UNION: case UMINUS: case DOT: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      return r;
    default: break;
  }
  node_ptr n = ZolvEnc_normalize_expr(enc, r);
  // An integer past the model's 32 bits comes back as a real literal; as
  // the value an enclosing expression reads, it would make a division of
  // integers a real one (a define's value then disagrees with the model
  // and its trace does not replay). Such a value stays the exact integer
  // arithmetic over the operands' values.
  if (n != nullptr && node_get_type(n) == NUMBER_REAL) {
    // The type is taken from r, the expression before normalising, because the literal in n would
    // itself be typed as real. If no type is found, n is returned.
    SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), r, nullptr);
    if (t != nullptr && SymbType_is_integer(t)) return r;
  }
  return n;
}

void zolv_eval_finalize(Object_ptr object, void *)
{
  base_evaluator_deinit(BASE_EVALUATOR(object));
  delete reinterpret_cast<ZolvEvaluator *>(object);
}

// ---- Executors -------------------------------------------------------------------

struct Machine {
  SexpFsm_ptr fsm;
  ZolvEnc_ptr enc;
  // A part the model does not have is null; it is replaced by true, the neutral element of the
  // conjunctions built below.
  node_ptr or_true(node_ptr x) const { return x != nullptr ? x : ExprMgr_true(exprs_of(enc)); }
  node_ptr init() const { return or_true(SexpFsm_get_init(fsm)); }
  node_ptr invar() const { return or_true(SexpFsm_get_invar(fsm)); }
  // INVAR & TRANS & next(INVAR), untimed.
  node_ptr relation() const
  {
    // INVAR is imposed on both ends of the transition, so a step into a state that breaks the
    // invariant is rejected.
    ExprMgr_ptr e = exprs_of(enc);
    return ExprMgr_and(e, ExprMgr_and(e, invar(), or_true(SexpFsm_get_trans(fsm))),
                       ExprMgr_next(e, invar(), st_of(enc)));
  }
  node_ptr next(node_ptr x) const { return ExprMgr_next(exprs_of(enc), x, st_of(enc)); }
  node_ptr at(node_ptr x, int t) const { return ZolvBmc_untimed_expr_to_time(env_of(enc), st_of(enc), x, t); }
  node_ptr conj(node_ptr a, node_ptr b) const { return ExprMgr_and(exprs_of(enc), a, b); }
  bool sat(node_ptr x) const
  {
    // The formula stays asserted after the call. The complete executor pops it again after each
    // step, while the partial one lets the formulas pile up into one path.
    if (ZolvEnc_assert_expr(enc, x) != 0)
      ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env_of(enc), ENV_ERROR_MANAGER)),
                              "the SMT solver refused an assertion");
    // Only the answer 1 counts as satisfiable; any other result is treated by the callers as a
    // failed step.
    return ZolvEnc_solve(enc) == 1;
  }
};

node_ptr state_of(Trace_ptr t, TraceIter s) { return TraceUtils_fetch_as_sexp(t, s, TRACE_ITER_SF_SYMBOLS); }
node_ptr input_of(Trace_ptr t, TraceIter s) { return TraceUtils_fetch_as_sexp(t, s, TRACE_ITER_I_SYMBOLS); }
node_ptr defines_of(Trace_ptr t, TraceIter s) { return TraceUtils_fetch_as_sexp(t, s, TRACE_ITER_NON_STATE_DEFINES); }

struct SMTComplete {
  CompleteTraceExecutor base;
  Machine m;
};

struct SMTPartial {
  PartialTraceExecutor base;
  Machine m;
  bool restart;
};

// Checks the steps one by one, counting those that pass. The count is -1 when the first state is
// rejected, and otherwise the number of transitions confirmed before the end or the first failure.
bool complete_execute(const CompleteTraceExecutor_ptr executor, const Trace_ptr trace, int *n_steps)
{
  SMTComplete *self = reinterpret_cast<SMTComplete *>(executor);
  const Machine &m = self->m;
  BaseTraceExecutor_ptr base = BASE_TRACE_EXECUTOR(executor);
  FILE *out = BaseTraceExecutor_get_output_stream(base);
  FILE *err = BaseTraceExecutor_get_error_stream(base);
  const int verbosity = BaseTraceExecutor_get_verbosity(base);
  // Steps are solved separately, so a value missing from a state could be chosen one way as the
  // target of a step and another way as the source of the next. Every state and input variable
  // must therefore have a value.
  if (!Trace_is_complete(trace, Trace_get_sf_vars(trace), false) ||
      !Trace_is_complete(trace, Trace_get_i_vars(trace), false)) {
    ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env_of(m.enc), ENV_ERROR_MANAGER)),
                            "%s:%d:%s: This executor does not support partial traces.", "addons/zolvane/exec/ZolvExec",
                            __LINE__, "complete_execute");
  }
  ZolvEnc_reset_assertions(m.enc);
  int count = 0;
  TraceIter step = Trace_first_iter(trace);
  node_ptr p = state_of(trace, step);
  if (!m.sat(m.conj(m.conj(m.init(), m.invar()), p))) {
    std::fprintf(err, "Error: starting state is not initial state\n");
    count = -1;
  } else {
    // The initial-state constraints must go before stepping starts, or every later source state
    // would also have to satisfy INIT.
    ZolvEnc_reset_assertions(m.enc);
    if (ZolvEnc_assert_expr(m.enc, m.relation()) != 0)
      ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env_of(m.enc), ENV_ERROR_MANAGER)),
                              "the SMT solver refused an assertion");
    // The relation lies below the backtrack point, so it is asserted once and survives the pop
    // that removes each step's own formula.
    ZolvEnc_push_backtrack_point(m.enc);
    for (step = TraceIter_get_next(step); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
      const int i = count + 1;
      node_ptr s = state_of(trace, step);
      // Inputs and defines are stored with the state a step leads to, but belong to the current
      // side of the relation. For step 1 they are taken from the second state and joined with the
      // first state as p and the second under next.
      node_ptr f = m.conj(p, m.conj(input_of(trace, step), m.conj(defines_of(trace, step), m.next(s))));
      if (verbosity > 0) {
        std::fprintf(out, "-- executing step %d ... ", i);
        std::fflush(out);
      }
      const bool ok = m.sat(f);
      // The pop comes before the result is looked at, so the solver stack has the same depth
      // whether the loop goes on or breaks.
      ZolvEnc_pop_backtrack_point(m.enc);
      ZolvEnc_push_backtrack_point(m.enc);
      if (!ok) {
        if (verbosity > 0) std::fprintf(out, "failed!\n");
        break;
      }
      if (verbosity > 0) std::fprintf(out, "ok\n");
      count = i;
      p = s;
    }
    ZolvEnc_reset_assertions(m.enc);
    if (count == 0) std::fprintf(err, "Warning: trace has no transitions.\n");
  }
  if (n_steps != nullptr) *n_steps = count;
  // The length is the number of transitions: with length 3 and a failure at step 3 the count is 2
  // and the trace fails. The value -1 never matches, and a single-state trace passes with 0.
  if (count == (int)Trace_get_length(trace)) {
    if (!complete_trace_executor_check_loopbacks(executor, trace)) return false;
    std::fprintf(out, "-- Trace execution completed succesfully(%d steps performed).\n", count);
    return true;
  }
  std::fprintf(out, "-- Trace execution failed!(%d steps performed).\n", count);
  return false;
}

Trace_ptr partial_fail(FILE *out, int *n_steps, int count)
{
  std::fprintf(out, "-- Trace could not be completed.\n");
  if (n_steps != nullptr) *n_steps = count;
  return nullptr;
}

// Builds a growing path formula along the trace and fills the missing values from its model. The
// caller receives a new trace, or null on failure, with n_steps set in both cases if it is not
// null.
Trace_ptr partial_execute(const PartialTraceExecutor_ptr executor, const Trace_ptr trace, const NodeList_ptr language,
                          int *n_steps)
{
  SMTPartial *self = reinterpret_cast<SMTPartial *>(executor);
  const Machine &m = self->m;
  BaseTraceExecutor_ptr base = BASE_TRACE_EXECUTOR(executor);
  FILE *out = BaseTraceExecutor_get_output_stream(base);
  FILE *err = BaseTraceExecutor_get_error_stream(base);
  const int verbosity = BaseTraceExecutor_get_verbosity(base);
  ZolvEnc_reset_assertions(m.enc);
  // Clears the encoder on every way out of the function, which is late enough for the final model
  // to be read first.
  struct Clear {
    ZolvEnc_ptr e;
    ~Clear() { ZolvEnc_reset_assertions(e); }
  } clear{m.enc};
  TraceIter step = Trace_first_iter(trace);
  // Kept asserted at time 0, so values the first state leaves open remain constrained by INIT when
  // later steps are added.
  if (!m.sat(m.conj(m.at(state_of(trace, step), 0), ZolvBmc_Model_GetInit0(m.enc, m.fsm)))) {
    std::fprintf(err, "Error: starting state is not initial state\n");
    return partial_fail(out, n_steps, -1);
  }
  node_ptr r = m.relation();
  int count = 0;
  int j = 0;
  Trace_ptr result = nullptr;
  // Owns the partly built result, so that every failing return destroys the segments gathered so
  // far.
  struct Hold {
    Trace_ptr *t;
    ~Hold()
    {
      if (*t != nullptr) Trace_destroy(*t);
    }
  } hold{&result};
  // The first segment becomes the result itself; later ones are joined to its end.
  auto append = [&](Trace_ptr seg) {
    if (result == nullptr) result = seg;
    else result = Trace_concat(result, &seg);
  };
  for (step = TraceIter_get_next(step); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
    const int i = count + 1;
    node_ptr f = m.conj(m.conj(input_of(trace, step), m.next(state_of(trace, step))),
                        m.conj(r, defines_of(trace, step)));
    if (verbosity > 0) {
      std::fprintf(out, "-- executing step %d ... ", i);
      std::fflush(out);
    }
    // The frame is the time of the source state. If step 3 ended in a restart, step 4 is placed at
    // frame 0 in the restarting executor, but at frame 3 in the single unrolling.
    if (!m.sat(m.at(f, self->restart ? j : i - 1))) {
      if (verbosity > 0) std::fprintf(out, "failed!\n");
      return partial_fail(out, n_steps, count);
    }
    if (verbosity > 0) {
      std::fprintf(out, "ok\n");
      std::fflush(out);
    }
    count = i;
    ++j;
    // A complete state leaves no value open, so the steps after it do not depend on how the
    // earlier gaps are filled and the earlier assertions can be dropped.
    if (self->restart && partial_trace_executor_is_complete_state(executor, trace, step)) {
      if (verbosity > 0) std::fprintf(out, "-- complete state found, performing restart.\n");
      // The model has to be read before the reset below discards it; j is the number of
      // transitions in this segment.
      append(Zolv_create_trace_from_zolv_model(m.enc, language, TRACE_TYPE_UNSPECIFIED, nullptr, j));
      ZolvEnc_reset_assertions(m.enc);
      // The new segment starts from the complete state alone. INIT is not asserted again, since a
      // state in the middle of a trace need not be initial.
      if (ZolvEnc_assert_expr(m.enc, m.at(state_of(trace, step), 0)) != 0)
        ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env_of(m.enc), ENV_ERROR_MANAGER)),
                                "the SMT solver refused an assertion");
      j = 0;
    }
  }
  if (count == 0) std::fprintf(err, "Warning: trace has no transitions.\n");
  if (!self->restart) {
    result = Zolv_create_trace_from_zolv_model(m.enc, language, TRACE_TYPE_EXECUTION, "SMT Execution", count);
  } else {
    // With j at 0 and a result present, the trace ended exactly on a restart: its last segment is
    // already appended and nothing has been solved since, so there is no new model to read.
    if (j > 0 || result == nullptr) {
      // The model of the last segment; with no step at all, the model of
      // the initial-state check, which nothing has replaced since.
      append(Zolv_create_trace_from_zolv_model(m.enc, language, TRACE_TYPE_UNSPECIFIED, nullptr, j));
    }
    if (result == nullptr) return partial_fail(out, n_steps, count);
    Trace_set_type(result, TRACE_TYPE_EXECUTION);
    Trace_set_desc(result, "SMT Execution");
  }
  // The loopbacks are checked with the completed trace as well as the given one; if that fails,
  // the completed trace is destroyed on return.
  if (count != (int)Trace_get_length(trace) || !partial_trace_executor_check_loopbacks(executor, trace, result))
    return partial_fail(out, n_steps, count);
  std::fprintf(out, self->restart ? "-- Trace was succesfully completed.\n" : "-- Trace was successfully completed.\n");
  if (n_steps != nullptr) *n_steps = count;
  Trace_ptr done = result;
  // Emptied so that the destructor of hold does not destroy the trace being handed to the caller.
  result = nullptr;
  return done;
}

void complete_finalize(Object_ptr object, void *)
{
  // The base is taken down first, while the memory it lives in still exists.
  complete_trace_executor_deinit(COMPLETE_TRACE_EXECUTOR(object));
  delete reinterpret_cast<SMTComplete *>(object);
}

void partial_finalize(Object_ptr object, void *)
{
  partial_trace_executor_deinit(PARTIAL_TRACE_EXECUTOR(object));
  delete reinterpret_cast<SMTPartial *>(object);
}

}  // namespace

BaseEvaluator_ptr ZolvEvaluator_create(ZolvEnc_ptr enc)
{
  ZolvEvaluator *self = new ZolvEvaluator();
  // The base is initialised before finalize and resolve are set, so these assignments are the ones
  // that last.
  base_evaluator_init(BASE_EVALUATOR(self));
  self->enc = enc;
  OBJECT(self)->finalize = zolv_eval_finalize;
  BASE_EVALUATOR(self)->resolve = zolv_eval_resolve;
  return BASE_EVALUATOR(self);
}

CompleteTraceExecutor_ptr SMTCompleteTraceExecutor_create(SexpFsm_ptr fsm, ZolvEnc_ptr enc)
{
  SMTComplete *self = new SMTComplete();
  complete_trace_executor_init(COMPLETE_TRACE_EXECUTOR(self), env_of(enc));
  OBJECT(self)->finalize = complete_finalize;
  COMPLETE_TRACE_EXECUTOR(self)->execute = complete_execute;
  // Both pointers are borrowed and are used at each execution, so the model and the encoder must
  // outlive the executor.
  self->m = {fsm, enc};
  return COMPLETE_TRACE_EXECUTOR(self);
}

PartialTraceExecutor_ptr SMTPartialTraceExecutor_create(SexpFsm_ptr fsm, ZolvEnc_ptr enc, bool restart)
{
  SMTPartial *self = new SMTPartial();
  partial_trace_executor_init(PARTIAL_TRACE_EXECUTOR(self), env_of(enc));
  OBJECT(self)->finalize = partial_finalize;
  PARTIAL_TRACE_EXECUTOR(self)->execute = partial_execute;
  self->m = {fsm, enc};
  // True cuts the unrolling at each complete state, which keeps the formulas short; false solves
  // the whole trace as one path.
  self->restart = restart;
  return PARTIAL_TRACE_EXECUTOR(self);
}

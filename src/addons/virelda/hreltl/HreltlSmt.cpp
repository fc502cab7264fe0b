// The SMT side of the HRELTL check: predicate abstraction of theory
// predicates into Boolean LTL (an all-SAT of the solver keeps only the
// combinations the theory allows), case splits that replace products of
// two variables by linear constraints, and the bounded search for fair
// paths (lassos) of the discretised system.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "addons/virelda/hreltl/hreltl.h"
#include "addons/virelda/hreltl/hreltlInt.h"
#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/bmc/ZolvLtlSat.h"
#include "addons/zolvane/enc/ZolvEnc.h"
#include "addons/zolvane/models/ZolvModels.h"
#include "core/compile/compile.h"
#include "core/compile/compileLayers.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceOpt.h"
#include "core/trace/plugins/TracePlugin.h"
#include "core/utils/NodeList.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/assoc.h"
#include "core/utils/st.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "zolv/api/zolvane.h"

using namespace hreltl;

namespace {

// Three jobs meet here: turning theory predicates into Boolean variables, splitting products into
// cases, and searching for a fair path. The translation builds a model from the declarations,
// sends every formula through one translator, then declares the Boolean variables it made and
// constrains them together; it destroys its argument. The search tries path lengths in turn and
// turns a solver model into a registered trace, which can be narrowed to chosen symbols. The
// translator's symbols live in a layer with a fixed name, so that layer must be gone before the
// next translation creates it.
const char *const kTranslateLayer = "__HRELTL_SMT_TRANSLATE__";

// When set, the search takes its answer from this function in place of the solver; null brings the
// solver back. There is one hook for the whole process.
HreltlSolveHook s_solve_hook = nullptr;

std::string printed(TamrixEnv_ptr env, node_ptr n)
{
  char *t = sprint_node(printer(env), n);
  std::string s = t != nullptr ? t : "";
  FREE(t);
  return s;
}

// The names an expression reads (array elements by their array).
std::vector<std::string> names_in(TamrixEnv_ptr env, node_ptr e)
{
  // A name is listed as often as it occurs, and an array's index is not looked into. The caller
  // only tests membership, so repeats do no harm.
  std::vector<std::string> out;
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr || is_constant(n)) continue;
    const int k = node_get_type(n);
    if (k == ATOM || k == DOT || k == BIT) {
      out.push_back(printed(env, n));
      continue;
    }
    if (k == ARRAY) {
      todo.push_back(car(n));
      continue;
    }
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return out;
}

// Takes the layer out of the SMT, BDD and Boolean encodings before it leaves the symbol table,
// since an encoding must not refer to a layer that is gone. Every step first tests for the layer,
// so a call without one does nothing.
void drop_layer(ZolvEnc_ptr enc, SymbTable_ptr st, const char *name)
{
  BaseEnc_ptr encs[] = {BASE_ENC(enc), BASE_ENC(ZolvEnc_get_bdd_enc(enc)),
                        BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)))};
  for (BaseEnc_ptr e : encs)
    if (BaseEnc_layer_occurs(e, name)) BaseEnc_remove_layer(e, name);
  if (SymbLayer_ptr l = SymbTable_get_layer(st, name)) SymbTable_remove_layer(st, l);
}

// Minus signs are peeled off first, so -3 written as UMINUS over 3 counts as a constant. The node
// must not be null.
bool is_number_constant(node_ptr n)
{
  while (node_get_type(n) == UMINUS) n = car(n);
  const int k = node_get_type(n);
  return k == NUMBER || k == NUMBER_FRAC || k == NUMBER_REAL || k == NUMBER_EXP;
}

// The kinds at which the walks over expressions end: names, constants and whole arrays, whose
// parts are not entered.
bool is_stop(node_ptr n)
{
  const int k = node_get_type(n);
  return k == FAILURE || k == ARRAY || k == FALSE || k == TRUE || k == ATOM || k == NUMBER || k == DOT ||
         k == BIT || k == NUMBER_FRAC || k == NUMBER_REAL || k == NUMBER_EXP;
}

}  // namespace

void hreltl_set_solve_hook(HreltlSolveHook hook) { s_solve_hook = hook; }

// Returns a new specification over Boolean variables and destroys the one passed in. *exact is
// written in every completed call and can only be lowered after its first assignment, when a
// predicate is found that its values alone do not decide.
Hreltl_ptr hreltl_translate_ltl_smt_to_bool_ltl(Hreltl_ptr spec, bool *exact)
{
  TamrixEnv_ptr env = spec->env;
  *exact = Hreltl_is_not_discretized(spec);
  // The specification's variables become a model of their own, on which
  // the solver types and decides the predicates.
  Hreltl_ptr decls = Hreltl_create(env);
  decls->state_vars = spec->state_vars;
  decls->input_vars = spec->input_vars;
  decls->frozen_vars = spec->frozen_vars;
  decls->types = spec->types;
  const int built = build_model(env, decls, nullptr, {"go_zolv"});
  Hreltl_destroy(decls);
  if (built != 0) ErrorMgr_tamrix_exit(errmgr(env), 1);
  ZolvEnc_ptr enc = Zolv_get_zolv_encoding(env);
  if (enc == nullptr) ErrorMgr_internal_error(errmgr(env), "the SMT encoding of the specification is missing");
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  // The layer name is fixed, so one left from an earlier run is removed before a new one is
  // created under it.
  drop_layer(enc, st, kTranslateLayer);
  SymbLayer_ptr layer = SymbTable_create_layer(st, kTranslateLayer, SYMB_LAYER_POS_BOTTOM);
  ZolvLtlSat_translator_ptr t = ZolvLtlSat_translator_create(enc, layer);
  // Cleans up when the function returns. The translator goes first because it was created on top
  // of the layer.
  struct Release {
    ZolvLtlSat_translator_ptr t;
    ZolvEnc_ptr enc;
    SymbTable_ptr st;
    ~Release()
    {
      ZolvLtlSat_translator_destroy(t);
      drop_layer(enc, st, kTranslateLayer);
    }
  } release{t, enc, st};

  Hreltl_ptr out = Hreltl_create(env);
  const std::pair<std::deque<node_ptr> *, std::deque<node_ptr> *> lists[] = {
      {&spec->constraints, &out->constraints}, {&spec->trans, &out->trans}, {&spec->invars, &out->invars},
      {&spec->inits, &out->inits}, {&spec->fairness, &out->fairness}};
  for (const auto &[from, to] : lists)
    for (node_ptr e : *from) {
      // Shared nodes: one predicate met twice is one abstraction variable.
      node_ptr flat = normalize(env, Compile_FlattenSexp(st, Hreltl_expand_define(spec, e), nullptr));
      // The same translator serves all five lists, so the predicate table read below covers the
      // whole specification.
      to->push_front(ZolvLtlSat_translator_smt_to_bool(env, t, flat, spec));
    }
  // Filled with printed names while the variables are copied, then used to sort each abstraction
  // variable into input, frozen or state.
  std::unordered_set<std::string> inputs, frozen, all;
  auto keep = [&](const std::deque<node_ptr> &from, void (*add)(Hreltl_ptr, node_ptr, node_ptr),
                  std::unordered_set<std::string> *set) {
    for (auto it = from.rbegin(); it != from.rend(); ++it) {
      node_ptr v = *it, type = Hreltl_get_type(spec, v);
      const std::string name = printed(env, v);
      all.insert(name);
      if (set != nullptr) set->insert(name);
      // An array is judged by its element type, so an array of Booleans is kept as well.
      node_ptr elem = type != nullptr && node_get_type(type) == ARRAY ? cdr(type) : type;
      // Other variables are not declared in the result, since their predicates are replaced by
      // Boolean variables. Their names were recorded above all the same, as the classification
      // needs them.
      if (elem != nullptr && node_get_type(elem) == BOOLEAN) add(out, v, type);
    }
  };
  keep(spec->state_vars, Hreltl_add_state_var, nullptr);
  keep(spec->input_vars, Hreltl_add_input_var, &inputs);
  keep(spec->frozen_vars, Hreltl_add_frozen_var, &frozen);
  // Enumeration constants stay known to the writer.
  for (const auto &[name, type] : spec->types)
    if (type != nullptr && node_get_type(type) == HRELTL_CONSTANT && out->types.count(name) == 0)
      out->types[name] = type;

  hash_ptr preds = ZolvLtlSat_translator_get_var_pred(t);
  std::vector<std::pair<node_ptr, node_ptr>> abstractions;
  assoc_foreach(
      preds,
      [](void *k, void *v, void *arg) {
        static_cast<std::vector<std::pair<node_ptr, node_ptr>> *>(arg)->emplace_back((node_ptr)k, (node_ptr)v);
        return ST_CONTINUE;
      },
      &abstractions);
  // The table iterates in address order: declared in name order instead.
  std::sort(abstractions.begin(), abstractions.end(),
            [&](const auto &a, const auto &b) { return printed(env, a.first) < printed(env, b.first); });
  node_ptr boolean = shared(env, BOOLEAN);
  for (const auto &[a, p] : abstractions) {
    std::vector<std::string> ids;
    for (const std::string &n : names_in(env, p))
      if (all.count(n) != 0) ids.push_back(n);
    // One input in a predicate makes its variable an input, because its value can then change
    // freely from point to point. Only when all names are frozen is it frozen too. With state x,
    // input i and frozen f, x + i > 3 becomes an input, f > 3 frozen and x > f a state variable. A
    // predicate without declared names counts as frozen, since its value cannot change.
    bool meets_inputs = false, all_frozen = true;
    for (const std::string &n : ids) {
      meets_inputs = meets_inputs || inputs.count(n) != 0;
      all_frozen = all_frozen && frozen.count(n) != 0;
    }
    // A predicate over two time points, or over frozen values that tie
    // the time points together, is not decided by its values alone.
    bool any_frozen = false;
    for (const std::string &n : ids) any_frozen = any_frozen || frozen.count(n) != 0;
    if (any_frozen ||
        occurs(
            p, [](node_ptr n) { return node_get_type(n) == NEXT; }, walkable))
      *exact = false;
    node_ptr name = sym_intern(env, printed(env, a).c_str());
    if (meets_inputs) Hreltl_add_input_var(out, name, boolean);
    else if (all_frozen) Hreltl_add_frozen_var(out, name, boolean);
    else Hreltl_add_state_var(out, name, boolean);
  }
  // Without this constraint the Boolean variables would be unrelated: those for x < 3 and x > 5
  // could both be true. It is asked for after all formulas are translated, when the set of
  // predicates is complete.
  Hreltl_add_constraint(out, ZolvLtlSat_translator_get_allsat_expression(env, t, ExprMgr_true(exprs(env))));
  Hreltl_destroy(spec);
  return out;
}

// Appends the numeric constants that expr compares directly with var, on either side: x < 3 and 5
// >= x give 3 and 5 for x. Both var and the operands are compared as pointers, so the two must
// come from the same shared nodes. The caller's seen set carries over between calls and keeps a
// constant from being added twice.
void hreltl_compute_split_constants(node_ptr var, node_ptr expr, std::vector<node_ptr> &constants,
                                    std::unordered_set<node_ptr> &seen)
{
  std::vector<node_ptr> todo{expr};
  std::unordered_set<node_ptr> visited;
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr || is_stop(n) || !visited.insert(n).second) continue;
    if (is_relation_kind(node_get_type(n))) {
      node_ptr c = nullptr;
      if (car(n) == var && cdr(n) != nullptr && is_number_constant(cdr(n))) c = cdr(n);
      else if (cdr(n) == var && car(n) != nullptr && is_number_constant(car(n))) c = car(n);
      if (c != nullptr && seen.insert(c).second) constants.push_back(c);
    }
    // Left operands first: constants in the order of the text.
    todo.push_back(cdr(n));
    todo.push_back(car(n));
  }
}

// Replaces a relation between a term x and a product u * w by implications that compare u with
// constants taken from the context. Each implication holds w multiplied by a number, so it is
// linear. *changed is set to true on a replacement and is not reset otherwise, so the caller must
// initialise it. An empty expression gives an empty result.
node_ptr hreltl_remove_quadratic_constraints(TamrixEnv_ptr env, node_ptr expr, node_ptr context, bool *changed)
{
  if (expr == nullptr) return nullptr;
  ExprMgr_ptr em = exprs(env);
  // Both are brought to shared form, because the search for constants compares nodes by pointer.
  expr = normalize(env, expr);
  context = normalize(env, context);
  // Multiplying by 1 gives w itself and by 0 the number 0, which avoids needless products.
  auto times = [&](node_ptr e, node_ptr w) -> node_ptr {
    if (node_get_type(e) == NUMBER && node_get_int(e) == 1) return w;
    if (node_get_type(e) == NUMBER && node_get_int(e) == 0) return e;
    return mk(env, TIMES, e, w);
  };
  auto pre = [&](node_ptr n, int) -> Visit {
    if (is_stop(n)) return {true, n, 0, 0};
    const int k = node_get_type(n);
    if (!is_relation_kind(k) || car(n) == nullptr || cdr(n) == nullptr) return {false, nullptr, 0, 0};
    node_ptr prod = nullptr, x = nullptr;
    // Accepts x = u * w and the relations that bound x from above, written either way round: u * w
    // >= x and x <= u * w. Relations of another shape are walked through as usual.
    if ((k == EQUAL || k == GT || k == GE) && node_get_type(car(n)) == TIMES && node_get_type(cdr(n)) != TIMES) {
      prod = car(n);
      x = cdr(n);
    } else if ((k == EQUAL || k == LT || k == LE) && node_get_type(cdr(n)) == TIMES &&
               node_get_type(car(n)) != TIMES) {
      prod = cdr(n);
      x = car(n);
    }
    // A product with a numeric factor is linear already.
    if (prod == nullptr || is_number_constant(car(prod)) || is_number_constant(cdr(prod)))
      return {false, nullptr, 0, 0};
    node_ptr u = car(prod), w = cdr(prod);
    // If the first factor is next(v), the context is searched for constants compared with v
    // itself.
    node_ptr d = node_get_type(u) == NEXT ? car(u) : u;
    std::vector<node_ptr> constants;
    std::unordered_set<node_ptr> seen;
    hreltl_compute_split_constants(d, context, constants, seen);
    hreltl_compute_split_constants(x, context, constants, seen);
    // The pieces are joined to TRUE, so when no constant is found the whole relation becomes TRUE.
    node_ptr r = ExprMgr_true(em);
    for (node_ptr e : constants) {
      node_ptr ew = times(e, w);
      // For x = u * w and the constant 2, the cases are: u < 2 gives x < 2 * w, u = 2 gives x = 2
      // * w, and u > 2 gives x > 2 * w. These follow the product when w is positive.
      node_ptr below = ExprMgr_implies(em, mk(env, LT, u, e), mk(env, LT, x, ew));
      node_ptr piece;
      if (k == EQUAL) {
        piece = ExprMgr_and(em, below,
                            ExprMgr_and(em, ExprMgr_implies(em, mk(env, EQUAL, u, e), mk(env, EQUAL, x, ew)),
                                        ExprMgr_implies(em, mk(env, GT, u, e), mk(env, GT, x, ew))));
      } else {
        // Here x is only bounded from above, so u > e would say nothing about x against e * w and
        // has no case. For u = e the strictness of the original relation is kept: LT and GT give
        // LT, LE and GE give LE.
        const int at = (k == LT || k == GT) ? LT : LE;
        piece = ExprMgr_and(em, below, ExprMgr_implies(em, mk(env, EQUAL, u, e), mk(env, at, x, ew)));
      }
      r = ExprMgr_and(em, piece, r);
    }
    *changed = true;
    // The replacement is final and not walked again, so the products with constants in it stay as
    // they are.
    return {true, r, 0, 0};
  };
  auto post = [&](node_ptr n, int, node_ptr l, node_ptr r) { return mk(env, node_get_type(n), l, r); };
  return rewrite(expr, 0, pre, post);
}

// Builds a new trace holding just the symbols that the predicate accepts, with as many steps as
// the full one. The full trace is not destroyed here, and the new one belongs to the caller.
Trace_ptr Hreltl_trace_view(TamrixEnv_ptr, Trace_ptr t, const std::function<bool(node_ptr)> &shown)
{
  NodeList_ptr keep = NodeList_create();
  TraceSymbolIterator it;
  node_ptr sym;
  Trace_symbols_iter(&it, t, TRACE_ITER_ALL);
  while (Trace_symbols_iter_fetch(&it, &sym))
    if (shown(sym)) NodeList_append(keep, sym);
  Trace_ptr r = Trace_create(Trace_get_symb_table(t), Trace_get_desc(t), Trace_get_type(t), keep, false);
  NodeList_destroy(keep);
  // The loops are the full trace's: equal shown values alone make no loop
  // of the run.
  std::vector<TraceIter> loops;
  TraceIter to = Trace_first_iter(r);
  for (TraceIter from = Trace_first_iter(t); from != TRACE_END_ITER; from = TraceIter_get_next(from)) {
    // The new trace already has its first step, so one is appended only from the second step on;
    // otherwise the two would be out of line.
    if (from != Trace_first_iter(t)) to = Trace_append_step(r);
    TraceStepIterator si;
    node_ptr value;
    Trace_step_iter(&si, t, from, TRACE_ITER_ALL);
    while (Trace_step_iter_fetch(&si, &sym, &value))
      if (Trace_symbol_in_language(r, sym)) (void)Trace_step_put_value(r, to, sym, value);
    // Stores the matching step of the new trace, since an iterator of the full trace means nothing
    // there.
    if (Trace_step_is_loopback(t, from)) loops.push_back(to);
  }
  Trace_freeze(r);
  for (TraceIter l : loops) Trace_step_force_loopback(r, l);
  return r;
}

// Searches for a fair path of up to bound steps. The result is 1 when one exists, 0 when the
// solver rules out every length tried, 2 when the answer is unknown, and -1 when the solver
// refuses the problem.
int hreltl_zolv_solve(TamrixEnv_ptr env, ZolvEnc_ptr enc, SexpFsm_ptr fsm, NodeList_ptr symbols, int bound,
                      bool exact, node_ptr preferred, bool quiet, const std::function<bool(node_ptr)> &shown)
{
  StreamMgr_ptr s = streams(env);
  ExprMgr_ptr em = exprs(env);
  const bool loud = !quiet || verbose(env, 1);
  // Empties the solver's assertions on every way out, including the early returns inside the loop.
  struct Clear {
    ZolvEnc_ptr enc;
    ~Clear() { ZolvEnc_reset_assertions(enc); }
  } clear{enc};
  // With exact set, only the length bound is tried; otherwise lengths 1 to bound in turn, so a
  // shorter path is found first. A bound below 1 skips the loop and gives 0.
  for (int i = exact ? bound : 1; i <= bound && i >= 1; ++i) {
    node_ptr problem = ZolvBmc_Gen_FP(fsm, enc, i, nullptr);
    // The problem holds for any assignment, so the solver is not called and no trace is made.
    if (ExprMgr_is_true(em, problem)) {
      if (loud) StreamMgr_print_output(s, "-- the model has a trivial fair path\n");
      return 1;
    }
    if (verbose(env, 1)) StreamMgr_print_output(s, "-- Considering path of length = %d (over %d)\n", i, bound);
    // Each length is a problem of its own; assertions left from the previous one would rule out
    // paths of the new length.
    ZolvEnc_reset_assertions(enc);
    if (ZolvEnc_assert_expr(enc, problem) != 0) {
      StreamMgr_print_error(s, "The SMT solver refused the problem of length %d.\n", i);
      return -1;
    }
    zolv_env zenv = ZolvEnc_get_environment(enc);
    // The preferred variables form a linked list. Each is hinted at every time from 0 to i, which
    // guides the solver's branching and adds no assertion.
    if (preferred != nullptr && ZolvEnc_get_max_time(enc) >= 0) {
      SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
      for (int t = 0; t <= i; ++t)
        for (node_ptr l = preferred; l != nullptr; l = cdr(l)) {
          node_ptr v = Compile_FlattenSexp(st, car(l), nullptr);
          zolv_term term = ZolvEnc_term_from_timed_var(enc, v, t);
          if (verbose(env, 2)) StreamMgr_nprint_output(s, printer(env), "Adding preferred variable %N at k=%d\n", v, t);
          (void)zolv_add_preferred_for_branching(zenv, term);
        }
    }
    const int answer = s_solve_hook != nullptr ? s_solve_hook() : zolv_solve(zenv);
    // A path that no trace can show is no witness: unknown.
    if (answer == ZOLV_SAT && !Zolv_model_shown(enc, symbols, std::min(ZolvEnc_get_max_time(enc), i))) return 2;
    if (answer == ZOLV_SAT) {
      TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
      if (!TraceMgr_is_layer_registered(traces, MODEL_LAYER_NAME)) TraceMgr_register_layer(traces, MODEL_LAYER_NAME);
      // The trace is cut at the smaller of the encoding's last time and i.
      const int max = ZolvEnc_get_max_time(enc);
      Trace_ptr trace = Zolv_create_trace_from_zolv_model(enc, symbols, TRACE_TYPE_CNTEXAMPLE,
                                                          "ZOLV BMC Counterexample", max <= i ? max : i);
      if (shown) {
        // The view is a separate trace, so the full one can be destroyed and only the narrowed one
        // is registered.
        Trace_ptr full = trace;
        trace = Hreltl_trace_view(env, full, shown);
        Trace_destroy(full);
      }
      (void)TraceMgr_register_trace(traces, trace);
      if (loud) StreamMgr_print_output(s, "-- the model has a fair path of length %d (over %d)\n", i, bound);
      // -1 selects the last trace in the manager, which is the one just registered.
      Hreltl_Sat_print_trace(env, -1, quiet);
      return 1;
    }
    // An answer that is neither SAT nor UNSAT ends the search: going on to longer paths could end
    // in 0 although this length was left undecided.
    if (answer != ZOLV_UNSAT) return 2;
    if (verbose(env, 1)) StreamMgr_print_output(s, "-- the model has no fair path up to %d (over %d)\n", i, bound);
  }
  return 0;
}

// Prints a trace straight through the default plugin, so it need not be registered with the trace
// manager. The options object is created for this one call and released after it.
void Hreltl_print_trace_view(TamrixEnv_ptr env, Trace_ptr trace, bool quiet)
{
  if (!quiet) StreamMgr_print_output(streams(env), "-- as demonstrated by the following execution sequence\n");
  TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  TraceOpt_ptr opt = TraceOpt_create_from_env(env);
  (void)TracePlugin_action(TraceMgr_get_plugin_at_index(traces, TraceMgr_get_default_plugin(traces)), trace, opt);
  TraceOpt_destroy(opt);
}

void Hreltl_Sat_print_trace(TamrixEnv_ptr env, int trace, bool quiet)
{
  if (!quiet) StreamMgr_print_output(streams(env), "-- as demonstrated by the following execution sequence\n");
  TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  // A negative number selects the last registered trace. With no trace registered the index
  // becomes -1 and the plugin is not run.
  const int index = trace >= 0 ? trace : TraceMgr_get_size(traces) - 1;
  if (index >= 0) (void)TraceMgr_execute_plugin(traces, nullptr, -1, index);
}

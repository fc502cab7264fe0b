// SMT simulation: each new state is the next frame of the first model the
// solver returns for the last state and one transition (deterministic);
// interactive mode enumerates further candidates by excluding the ones
// found, as SAT-based simulation does.
#include "addons/zolvane/simulate/ZolvSimulate.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/models/ZolvModels.h"
#include "core/compile/compile.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/ltl/ltl.h"
#include "core/ltl/ltl2smv/ltl2smv.h"
#include "core/node/node.h"
#include "core/node/node_contexts.h"
#include "core/parser/psl/pslExpr.h"
#include "core/parser/psl/pslNode.h"
#include "core/parser/psl/pslTokens.h"
#include "core/parser/psl/pslCoreConv.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/simulate/simulate.h"
#include "core/trace/TraceUtils.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/object.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"

namespace {

// Process-wide, as the commands share one simulation.
Trace_ptr s_curr_trace = nullptr;
// The tableau of the last simulated formula, owned here, and the layer of
// its variables. The two modes number their layers independently.
SexpFsm_ptr s_formula_fsm = nullptr;
SymbLayer_ptr s_layer = nullptr;
// The end marker of a simulated SERE, declared in the layer, or null.
node_ptr s_monitor = nullptr;
ZolvSimulate_psl_tableau s_psl_tableau = nullptr;
int s_step_layers = 0;
int s_look_layers = 0;

constexpr int kInteractive = 2;

TamrixEnv_ptr env_of(ZolvEnc_ptr enc) { return EnvObject_get_environment(ENV_OBJECT(enc)); }
SymbTable_ptr st_of(ZolvEnc_ptr enc) { return BaseEnc_get_symb_table(BASE_ENC(enc)); }
ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
TraceMgr_ptr traces_of(TamrixEnv_ptr env) { return TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)); }
MasterPrinter_ptr wff_of(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }

node_ptr or_true(TamrixEnv_ptr env, node_ptr e) { return e != nullptr ? e : ExprMgr_true(exprs_of(env)); }
node_ptr at(ZolvEnc_ptr enc, node_ptr e, int t) { return ExprMgr_attime(exprs_of(env_of(enc)), e, t, st_of(enc)); }

void assert_expr(ZolvEnc_ptr enc, node_ptr e)
{
  if (ZolvEnc_assert_expr(enc, e) != 0) {
    TamrixEnv_ptr env = env_of(enc);
    zolv_print_last_error(StreamMgr_get_error_stream(streams_of(env)), ZolvEnc_get_environment(enc));
    ErrorMgr_internal_error(errmgr_of(env), "the SMT solver refused an assertion");
  }
}

// True when satisfiable; an unknown answer is an internal error.
bool solve(ZolvEnc_ptr enc) { return ZolvEnc_solve(enc) == ZOLV_SAT; }

// R: INVAR, TRANS, next(INVAR) and the scalar masks over frames 0 and 1.
node_ptr one_step(ZolvEnc_ptr enc, SexpFsm_ptr fsm) { return ZolvBmc_Model_GetUnrolling(enc, fsm, 0, 1); }

node_ptr state_of(Trace_ptr trace, TraceIter step) { return TraceUtils_fetch_as_sexp(trace, step, TRACE_ITER_SF_VARS); }

Trace_ptr model_trace(ZolvEnc_ptr enc, SexpFsm_ptr fsm, TraceType type, const char *desc, int length)
{
  return Zolv_create_trace_from_zolv_model(enc, SexpFsm_get_symbols_list(fsm), type, desc, length);
}

// Whether the current model shows as frames 0 .. length; when not, prints
// why. A state no trace can show is never offered nor taken.
bool model_shown(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int length, int step0 = 0)
{
  return Zolv_model_shown(enc, SexpFsm_get_symbols_list(fsm), length, 0, step0);
}

void unshown_at(TamrixEnv_ptr env, int step, const char *rest)
{
  StreamMgr_print_error(streams_of(env), "Simulation is unknown: the path to step %d cannot be shown; %s\n", step,
                        rest);
}

// A backtrack point of the encoder for a scope.
struct Backtrack {
  ZolvEnc_ptr enc;
  explicit Backtrack(ZolvEnc_ptr e) : enc(e) { ZolvEnc_push_backtrack_point(enc); }
  ~Backtrack() { ZolvEnc_pop_backtrack_point(enc); }
  Backtrack(const Backtrack &) = delete;
  Backtrack &operator=(const Backtrack &) = delete;
};

struct TraceHold {
  std::vector<Trace_ptr> traces;
  ~TraceHold()
  {
    for (Trace_ptr t : traces)
      if (t != nullptr) Trace_destroy(t);
  }
};

typedef std::unordered_map<node_ptr, node_ptr> PrintedValues;

void print_assignments(TamrixEnv_ptr env, Trace_ptr trace, TraceIter step, TraceIteratorType mask,
                       PrintedValues *printed)
{
  TraceStepIterator iter;
  Trace_step_iter(&iter, trace, step, mask);
  node_ptr symbol = nullptr;
  node_ptr value = nullptr;
  while (Trace_step_iter_fetch(&iter, &symbol, &value)) {
    if (printed != nullptr) {
      auto it = printed->find(symbol);
      if (it != printed->end() && it->second == value) continue;
      (*printed)[symbol] = value;
    }
    StreamMgr_nprint_output(streams_of(env), wff_of(env), "   %N = %N\n", symbol, value);
  }
}

bool read_line(FILE *in, std::string &line)
{
  line.clear();
  for (;;) {
    const int c = std::getc(in);
    if (c == EOF) return !line.empty();
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
  }
}

// The chosen index, or -1 when the input ends before a valid number: asking
// again at the end of the input would never stop.
int read_choice(TamrixEnv_ptr env, int n)
{
  StreamMgr_ptr streams = streams_of(env);
  FILE *in = StreamMgr_get_input_stream(streams);
  FILE *out = StreamMgr_get_output_stream(streams);
  if (n == 1) {
    StreamMgr_print_output(streams, "\nThere's only one available state. Press Return to Proceed.");
    std::fflush(out);
    for (int c = std::getc(in); c != EOF && c != '\n'; c = std::getc(in)) {
    }
    return 0;
  }
  StreamMgr_print_output(streams, "\nChoose a state from the above (0-%d): ", n - 1);
  std::fflush(out);
  std::string line;
  while (read_line(in, line)) {
    int choice = -1;
    char rest = 0;
    if (line.size() <= 7 && std::sscanf(line.c_str(), "%d%c", &choice, &rest) >= 1 && choice >= 0 && choice < n)
      return choice;
    StreamMgr_print_output(streams, "Choose a state from the above (0-%d): ", n - 1);
    std::fflush(out);
  }
  return -1;
}

// Adds to `candidates` further states at frame t (exclusive of those held),
// up to the number shown. Leaves the exclusions asserted: the caller owns a
// backtrack point.
void gather_candidates(SexpFsm_ptr fsm, ZolvEnc_ptr enc, bool step_form, int t, TraceHold &candidates)
{
  TamrixEnv_ptr env = env_of(enc);
  int shown = opt_shown_states_level(opts_of(env));
  if (shown < 1) shown = 1;
  const TraceType type = TRACE_TYPE_SIMULATION;
  auto exclude = [&](Trace_ptr c) {
    TraceIter step = step_form ? Trace_last_iter(c) : Trace_first_iter(c);
    assert_expr(enc, at(enc, ExprMgr_not(exprs_of(env), state_of(c, step)), t));
  };
  for (Trace_ptr c : candidates.traces) exclude(c);
  while (static_cast<int>(candidates.traces.size()) < shown && solve(enc) && model_shown(enc, fsm, t)) {
    candidates.traces.push_back(model_trace(enc, fsm, type, "ZOLV Simulation", t));
    exclude(candidates.traces.back());
  }
}

// Prints the candidates and reads the choice; null when the input ended.
Trace_ptr present_choice(TamrixEnv_ptr env, TraceHold &candidates, bool step_form, bool all)
{
  StreamMgr_ptr streams = streams_of(env);
  PrintedValues printed;
  StreamMgr_print_output(streams, "\n***************  AVAILABLE STATES  *************\n");
  const int n = static_cast<int>(candidates.traces.size());
  for (int j = 0; j < n; ++j) {
    Trace_ptr c = candidates.traces[j];
    TraceIter step = step_form ? Trace_last_iter(c) : Trace_first_iter(c);
    StreamMgr_print_output(streams, "\n================= State =================\n");
    StreamMgr_print_output(streams, "%d) -------------------------\n", j);
    print_assignments(env, c, step, TRACE_ITER_SF_VARS, all ? nullptr : &printed);
    if (step_form && NodeList_get_length(Trace_get_i_vars(c)) > 0) {
      StreamMgr_print_output(streams, "\nThis state is reachable through:\n");
      print_assignments(env, c, step, TRACE_ITER_I_VARS, all ? nullptr : &printed);
    }
    StreamMgr_print_output(streams, "\n");
  }
  const int choice = read_choice(env, n);
  if (choice < 0) {
    StreamMgr_print_error(streams, "No state chosen: end of input.\n");
    return nullptr;
  }
  StreamMgr_print_output(streams, "\nChosen state is: %d\n", choice);
  Trace_ptr chosen = candidates.traces[choice];
  candidates.traces[choice] = nullptr;
  return chosen;
}

// The solver has just answered satisfiable. Candidates are states at frame 0
// (initial form) or frame 1 (step form); null when the input ended, or
// when the solver's state cannot be shown (*unshown set; frame 0 is named
// step step0 in the reason).
Trace_ptr interactive_choice(SexpFsm_ptr fsm, ZolvEnc_ptr enc, bool step_form, bool all, bool *unshown, int step0)
{
  const int t = step_form ? 1 : 0;
  *unshown = !model_shown(enc, fsm, t, step0);
  if (*unshown) return nullptr;
  TraceHold candidates;
  // Read before the backtrack point: pushing one drops the model.
  candidates.traces.push_back(model_trace(enc, fsm, TRACE_TYPE_SIMULATION, "ZOLV Simulation", t));
  {
    Backtrack point(enc);
    gather_candidates(fsm, enc, step_form, t, candidates);
  }
  return present_choice(env_of(enc), candidates, step_form, all);
}

void make_current(TamrixEnv_ptr env, int index)
{
  TraceMgr_set_current_trace_number(traces_of(env), index);
  s_curr_trace = TraceMgr_get_trace_at_index(traces_of(env), index);
}

// The constraint at frame t: with simple the state constraint is moved to
// the next state first.
node_ptr step_constraint(ZolvEnc_ptr enc, node_ptr c, bool simple)
{
  TamrixEnv_ptr env = env_of(enc);
  if (c == nullptr) return ExprMgr_true(exprs_of(env));
  return simple ? zolv_simulate_shift_state_to_next(enc, c) : c;
}

void remove_layer(ZolvEnc_ptr enc)
{
  if (s_formula_fsm != nullptr) SexpFsm_destroy(s_formula_fsm);
  s_formula_fsm = nullptr;
  if (s_layer == nullptr) return;
  const std::string name = SymbLayer_get_name(s_layer);
  BddEnc_ptr bdd = ZolvEnc_get_bdd_enc(enc);
  BaseEnc_ptr encs[] = {BASE_ENC(enc), BASE_ENC(bdd), BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd)))};
  for (BaseEnc_ptr e : encs)
    if (BaseEnc_layer_occurs(e, name.c_str())) BaseEnc_remove_layer(e, name.c_str());
  SymbTable_remove_layer(st_of(enc), s_layer);
  s_layer = nullptr;
}

// The formula's tableau in a fresh layer becomes the formula FSM: the PSL
// tableau of the requirements add-on (its compilation takes SEREs). The
// formula is read from the next state on: X f, and a SERE r matches from the
// next state to the first state of a fresh end marker e, that is
// !({{TRUE} ; r} && {{!e}[*] ; {e}} |-> {FALSE}!). Branching PSL has no
// tableau and is refused (false).
bool setup_formula(ZolvEnc_ptr enc, Prop_ptr prop, int *counter)
{
  TamrixEnv_ptr env = env_of(enc);
  ExprMgr_ptr em = exprs_of(env);
  NodeMgr_ptr nm = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  StreamMgr_ptr streams = streams_of(env);
  remove_layer(enc);
  s_monitor = nullptr;
  ++*counter;
  const std::string name = "ZolvSimLayer_" + std::to_string(*counter);
  s_layer = SymbTable_create_layer(st_of(enc), name.c_str(), SYMB_LAYER_POS_BOTTOM);

  node_ptr f = Prop_get_expr(prop);
  if (f != nullptr && node_get_type(f) == CONTEXT) f = cdr(f);
  FlatHierarchy_ptr h = nullptr;
  if (f == nullptr || node_get_type(f) == TRUE) {
    h = FlatHierarchy_create(st_of(enc));
    try {
      Ltl_spec_to_hierarchy(env, ExprMgr_true(em), nullptr, ltl2smv, s_layer, h);
    }
    catch (...) {
      FlatHierarchy_destroy(h);
      throw;
    }
  }
  else {
    PslNode_ptr psl = PslNode_convert_from_node_ptr(f);
    if (PslNode_is_obe(PslNode_remove_forall_replicators(env, psl))) {
      StreamMgr_print_error(streams, "Error: branching PSL formulas cannot be simulated.\n");
      return false;
    }
    if (s_psl_tableau == nullptr) {
      StreamMgr_print_error(streams, "Error: PSL formulas cannot be simulated: the PSL tableau is not available.\n");
      return false;
    }
    auto fl = [](PslNode_ptr n) {
      PslExpr x;
      x.klass = KLASS_FL_PROPERTY;
      x.psl_node = n;
      return x;
    };
    PslExpr body;
    if (psl_node_is_sere(psl)) {
      node_ptr e = nullptr;
      for (int n = 0;; ++n) {
        const std::string marker = "__sere_end_" + std::to_string(n) + "__";
        e = NodeMgr_find_node(nm, DOT, nullptr, sym_intern(env, marker.c_str()));
        if (SymbLayer_can_declare_var(s_layer, e)) break;
      }
      SymbLayer_declare_state_var(s_layer, e, SymbTablePkg_boolean_type(env));
      s_monitor = e;
      // The grammar's shapes: an expression in braces is a sequence, a
      // braced sequence used inside another is wrapped once more.
      auto seq = [&](PslExpr x) { return psl_expr_make_sere(env, x); };
      PslExpr mark = fl(PslNode_convert_from_node_ptr(e));
      PslExpr not_mark = psl_expr_make_unary_op(env, PSL_TOK_NOT, mark, KLASS_BOOLEAN_WORD, KLASS_BOOLEAN_WORD);
      PslExpr r;
      r.klass = KLASS_SEQUENCE;
      r.psl_node = psl;
      PslExpr from_next = psl_expr_make_sere_concat(env, seq(seq(psl_expr_make_true(env))), seq(r));
      PslExpr to_end = psl_expr_make_sere_concat(
          env, psl_expr_make_repeated_sere(env, PSL_TOK_LBSPLAT, seq(seq(not_mark)), psl_expr_make_empty()),
          seq(seq(mark)));
      PslExpr both = psl_expr_make_sere_compound_binary_op(env, from_next, PSL_TOK_AMPAMP, to_end);
      PslExpr never = psl_expr_make_suffix_implication_strong(env, both, PSL_TOK_PIPEMINUSGT,
                                                              seq(psl_expr_make_false(env)));
      body = psl_expr_make_unary_op(env, PSL_TOK_NOT, never, KLASS_BOOLEAN_WORD, KLASS_BOOLEAN_WORD);
    }
    else {
      body = psl_expr_make_unary_op(env, PSL_TOK_X, fl(psl), KLASS_FL_PROPERTY, KLASS_FL_PROPERTY);
    }
    h = s_psl_tableau(env, s_layer, PslNode_convert_to_node_ptr(body.psl_node));
  }
  try {
    if (FlatHierarchy_get_spec(h) != nullptr)
      ErrorMgr_internal_error(errmgr_of(env),
                              "Error: CTL specification in tableau construction (check version of ltl2smv)\n");
    s_formula_fsm = SexpFsm_create(h, FlatHierarchy_get_vars(h));
  }
  catch (...) {
    FlatHierarchy_destroy(h);
    throw;
  }
  FlatHierarchy_destroy(h);
  BddEnc_ptr bdd = ZolvEnc_get_bdd_enc(enc);
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd))), name.c_str());
  BaseEnc_commit_layer(BASE_ENC(bdd), name.c_str());
  BaseEnc_commit_layer(BASE_ENC(enc), name.c_str());
  return true;
}

}  // namespace

void zolv_simulate_set_psl_tableau(ZolvSimulate_psl_tableau tableau) { s_psl_tableau = tableau; }

void zolv_simulate_init(void)
{
  s_curr_trace = nullptr;
  s_formula_fsm = nullptr;
  s_layer = nullptr;
  s_monitor = nullptr;
}

void zolv_simulate_quit(TamrixEnv_ptr env)
{
  s_curr_trace = nullptr;
  s_monitor = nullptr;
  ZolvEnc_ptr enc = Zolv_get_zolv_encoding(env);
  if (enc != nullptr) {
    remove_layer(enc);
  } else {
    if (s_formula_fsm != nullptr) SexpFsm_destroy(s_formula_fsm);
    s_formula_fsm = nullptr;
    s_layer = nullptr;
  }
}

void zolv_simulate_set_curr_sim_trace(Trace_ptr trace) { s_curr_trace = trace; }
Trace_ptr zolv_simulate_get_curr_sim_trace(void) { return s_curr_trace; }

node_ptr zolv_simulate_shift_state_to_next(ZolvEnc_ptr enc, node_ptr expr)
{
  TamrixEnv_ptr env = env_of(enc);
  SymbTable_ptr st = st_of(enc);
  ExprMgr_ptr em = exprs_of(env);
  if (expr == nullptr) return nullptr;
  // Post-order over an explicit stack, one result per distinct subterm: a
  // user's constraint may be deep.
  std::unordered_map<node_ptr, node_ptr> done;
  std::vector<std::pair<node_ptr, bool>> stack{{expr, false}};
  auto leaf = [&](node_ptr n, node_ptr *out) {
    switch (node_get_type(n)) {
    case FAILURE: case ARRAY: case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case WORDARRAY:
    case UWCONST: case SWCONST:
      *out = n;
      return true;
    case ATOM: case DOT: case BIT:
      *out = SymbTable_is_symbol_state_var(st, n) ? ExprMgr_next(em, n, st) : n;
      return true;
    case ATTIME:
      ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s: invalid ATTIME node", "addons/zolvane/simulate/ZolvSimulate",
                              __LINE__, "zolv_simulate_shift_state_to_next");
    case NEXT:
      ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s: invalid NEXT node", "addons/zolvane/simulate/ZolvSimulate",
                              __LINE__, "zolv_simulate_shift_state_to_next");
    default: return false;
    }
  };
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    if (n == nullptr || done.count(n) != 0) {
      stack.pop_back();
      continue;
    }
    node_ptr r = nullptr;
    if (leaf(n, &r)) {
      done[n] = r;
      stack.pop_back();
      continue;
    }
    if (!expanded) {
      stack.back().second = true;
      stack.push_back({car(n), false});
      stack.push_back({cdr(n), false});
      continue;
    }
    stack.pop_back();
    node_ptr l = car(n) != nullptr ? done[car(n)] : nullptr;
    node_ptr rr = cdr(n) != nullptr ? done[cdr(n)] : nullptr;
    done[n] = ExprMgr_resolve(em, st, node_get_type(n), l, rr);
  }
  return done[expr];
}

int zolv_pick_state_from_constr(SexpFsm_ptr fsm, ZolvEnc_ptr enc, node_ptr constraint, int mode, bool all)
{
  TamrixEnv_ptr env = env_of(enc);
  s_curr_trace = nullptr;  // a failed pick leaves no starting state
  ZolvEnc_reset_assertions(enc);
  node_ptr init = ZolvBmc_Model_GetInit0(enc, fsm);  // INIT, INVAR and the masks at 0
  assert_expr(enc, ExprMgr_and(exprs_of(env), init, at(enc, or_true(env, constraint), 0)));
  if (!solve(enc)) return -1;
  Trace_ptr trace = nullptr;
  if (mode == kInteractive) {
    bool unshown = false;
    trace = interactive_choice(fsm, enc, false, all, &unshown, 0);
    if (trace == nullptr) return -2;
  } else {
    trace = model_trace(enc, fsm, TRACE_TYPE_SIMULATION, "ZOLV Simulation", 0);
  }
  const int index = TraceMgr_register_trace(traces_of(env), trace);
  make_current(env, index);
  return index;
}

namespace {

// Further steps searched for a fair continuation of a path under a formula,
// beside one for each variable of the tableau: a chain of n delays takes
// about n steps before it can loop.
constexpr int kContinuation = 24;

int continuation_bound(SexpFsm_ptr tableau)
{
  return kContinuation + NodeList_get_length(SexpFsm_get_vars_list(tableau));
}

// The tableau's constraints block what they reject, so a path may still end
// where no continuation satisfies the formula. With frames 0 .. end
// asserted, tries fair lassos of the tableau beyond frame end, shortest
// first, the model's variables free past end (the model's own dead ends are
// the steps' business); equal model values at the loop keep the tableau's
// letters alike. `take` runs with each length's loop asserted and tells
// whether to stop. Nothing asserted here outlives the call.
bool continue_from(SexpFsm_ptr fsm, ZolvEnc_ptr enc, SexpFsm_ptr tableau, int end, const std::function<bool()> &take)
{
  ExprMgr_ptr em = exprs_of(env_of(enc));
  Backtrack beyond(enc);
  const int further = continuation_bound(tableau);
  for (int j = 1; j <= further; ++j) {
    const int k = end + j;
    assert_expr(enc, ZolvBmc_Model_GetUnrolling(enc, tableau, k - 1, k));
    node_ptr loops = ExprMgr_false(em);
    for (int l = 0; l < k; ++l) {
      node_ptr fair = ZolvBmc_Model_GetFairness(enc, tableau, k, l);
      node_ptr loop =
          ExprMgr_and(em, ZolvBmc_GetLoopCondition(enc, fsm, k, l), ZolvBmc_GetLoopCondition(enc, tableau, k, l));
      loops = ExprMgr_or(em, loops, ExprMgr_and(em, fair, loop));
    }
    Backtrack looped(enc);
    assert_expr(enc, loops);
    if (take()) return true;
  }
  return false;
}

// Step-wise simulation beside a formula's tableau. The tableau's variables
// guess the future, so their values at a new state cannot be carried over
// as the model's are: the frames are kept instead, each new state (and the
// inputs to it) fixed once chosen, and the tableau unrolled over them.
int simulate_with_tableau(SexpFsm_ptr fsm, ZolvEnc_ptr enc, node_ptr c, SexpFsm_ptr tableau, int steps, int mode,
                          bool all)
{
  TamrixEnv_ptr env = env_of(enc);
  ExprMgr_ptr em = exprs_of(env);
  Trace_ptr current = s_curr_trace;
  ZolvEnc_reset_assertions(enc);
  assert_expr(enc, ExprMgr_and(em, ZolvBmc_Model_GetInit0(enc, tableau),
                               at(enc, state_of(current, Trace_last_iter(current)), 0)));
  TraceHold path;  // frames 0 .. the last chosen one
  path.traces.push_back(nullptr);
  for (int step = 1; step <= steps; ++step) {
    assert_expr(enc, ExprMgr_and(em, at(enc, c, step - 1),
                                 ExprMgr_and(em, ZolvBmc_Model_GetUnrolling(enc, fsm, step - 1, step),
                                             ZolvBmc_Model_GetUnrolling(enc, tableau, step - 1, step))));
    if (!solve(enc)) {
      StreamMgr_print_error(streams_of(env), "Simulation is UNSAT (deadlock found at step %d)\n", step);
      break;
    }
    // A state is offered or taken only if the formula can go on from it.
    // Taken, the solver's first state stays when it can; the search picks
    // another only where it cannot.
    auto fixing = [&](Trace_ptr t) {
      TraceIter last = Trace_last_iter(t);
      node_ptr fixed = at(enc, state_of(t, last), step);
      if (NodeList_get_length(Trace_get_i_vars(t)) > 0)
        fixed = ExprMgr_and(em, fixed, at(enc, TraceUtils_fetch_as_sexp(t, last, TRACE_ITER_I_VARS), step - 1));
      return fixed;
    };
    Trace_ptr next = nullptr;
    TraceHold candidates;
    const bool interactive = mode == kInteractive;
    if (!interactive) {
      if (!model_shown(enc, fsm, step)) {
        unshown_at(env, step, "nothing more is appended");
        break;
      }
      next = model_trace(enc, fsm, TRACE_TYPE_UNSPECIFIED, "", step);
      bool goes_on = false;
      {
        Backtrack first(enc);
        assert_expr(enc, fixing(next));
        goes_on = continue_from(fsm, enc, tableau, step, [&] { return solve(enc); });
      }
      if (!goes_on) {
        Trace_destroy(next);
        next = nullptr;
      }
    }
    bool unshown = false;
    if (next == nullptr &&
        !continue_from(fsm, enc, tableau, step, [&] {
          if (interactive) {
            gather_candidates(fsm, enc, true, step, candidates);
            return static_cast<int>(candidates.traces.size()) >= std::max(1, opt_shown_states_level(opts_of(env)));
          }
          if (!solve(enc)) return false;
          unshown = !model_shown(enc, fsm, step);
          if (!unshown) next = model_trace(enc, fsm, TRACE_TYPE_UNSPECIFIED, "", step);
          return true;
        }) &&
        (!interactive || candidates.traces.empty())) {
      StreamMgr_print_error(streams_of(env),
                            "Simulation is unknown: no continuation the formula allows was found within %d further "
                            "steps of step %d; nothing more is appended\n",
                            continuation_bound(tableau), step);
      break;
    }
    if (unshown) {
      unshown_at(env, step, "nothing more is appended");
      break;
    }
    if (interactive) {
      next = present_choice(env, candidates, true, all);
      if (next == nullptr) return 1;
    } else if (opt_verbose_level_gt(opts_of(env), 0)) {
      Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "-- Simulated step %d of %d\n", step, steps);
    }
    node_ptr fixed = fixing(next);
    assert_expr(enc, fixed);
    if (path.traces.back() != nullptr) Trace_destroy(path.traces.back());
    path.traces.back() = next;
    if (step == steps) StreamMgr_print_error(streams_of(env), "Simulation is SAT (can be extended)\n");
  }
  Trace_ptr &acc = path.traces.back();
  if (acc != nullptr) {
    Trace_set_type(acc, TRACE_TYPE_UNSPECIFIED);
    Trace_concat(current, &acc);
  }
  if (steps == 0) StreamMgr_print_error(streams_of(env), "Simulation is SAT (can be extended)\n");
  return 0;
}

}  // namespace

int zolv_simulate(SexpFsm_ptr fsm, ZolvEnc_ptr enc, node_ptr constraint, bool simple, Prop_ptr prop, int steps,
                  int mode, bool all)
{
  TamrixEnv_ptr env = env_of(enc);
  ExprMgr_ptr em = exprs_of(env);
  Trace_ptr current = s_curr_trace;
  // With a formula its tableau runs beside the model at every step, or the
  // formula would bind the first step only. A run with -e (no property) is
  // not constrained by any formula.
  if (prop != nullptr) {
    if (!setup_formula(enc, prop, &s_step_layers)) return 1;
    if (NodeList_get_length(SexpFsm_get_symbols_list(s_formula_fsm)) > 0)
      return simulate_with_tableau(fsm, enc, step_constraint(enc, constraint, simple), s_formula_fsm, steps, mode,
                                   all);
  }
  ZolvEnc_reset_assertions(enc);
  assert_expr(enc, ExprMgr_and(em, at(enc, step_constraint(enc, constraint, simple), 0), one_step(enc, fsm)));
  ZolvEnc_push_backtrack_point(enc);
  assert_expr(enc, at(enc, state_of(current, Trace_last_iter(current)), 0));
  // New steps gather here and join the simulation trace at the end, so an
  // unanswered choice leaves the trace as it was.
  TraceHold pending;
  pending.traces.push_back(nullptr);
  for (int step = 1; step <= steps; ++step) {
    if (!solve(enc)) {
      StreamMgr_print_error(streams_of(env), "Simulation is UNSAT (deadlock found at step %d)\n", step);
      break;
    }
    Trace_ptr next = nullptr;
    if (mode == kInteractive) {
      bool unshown = false;
      next = interactive_choice(fsm, enc, true, all, &unshown, step - 1);
      if (unshown) {
        unshown_at(env, step, "nothing more is appended");
        break;
      }
      if (next == nullptr) {
        ZolvEnc_pop_backtrack_point(enc);
        return 1;
      }
    } else {
      if (!model_shown(enc, fsm, 1, step - 1)) {
        unshown_at(env, step, "nothing more is appended");
        break;
      }
      if (opt_verbose_level_gt(opts_of(env), 0))
        Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "-- Simulated step %d of %d\n", step, steps);
      next = model_trace(enc, fsm, TRACE_TYPE_UNSPECIFIED, "", 1);
    }
    Trace_ptr &acc = pending.traces.back();
    if (acc == nullptr) acc = next;
    else Trace_concat(acc, &next);
    ZolvEnc_pop_backtrack_point(enc);
    ZolvEnc_push_backtrack_point(enc);
    assert_expr(enc, at(enc, state_of(acc, Trace_last_iter(acc)), 0));
    if (step == steps) StreamMgr_print_error(streams_of(env), "Simulation is SAT (can be extended)\n");
  }
  ZolvEnc_pop_backtrack_point(enc);
  Trace_ptr &acc = pending.traces.back();
  if (acc != nullptr) Trace_concat(current, &acc);
  if (steps == 0) StreamMgr_print_error(streams_of(env), "Simulation is SAT (can be extended)\n");
  return 0;
}

int zolv_simulate_look_ahead(SexpFsm_ptr fsm, ZolvEnc_ptr enc, node_ptr constraint, bool simple, Prop_ptr prop,
                             int steps)
{
  TamrixEnv_ptr env = env_of(enc);
  ExprMgr_ptr em = exprs_of(env);
  Trace_ptr current = s_curr_trace;
  // Without a property (-e) the previous formula's INVAR and TRANS still
  // hold, from no particular tableau state.
  node_ptr init = ExprMgr_true(em);
  if (prop != nullptr) {
    if (!setup_formula(enc, prop, &s_look_layers)) return 1;
    init = ZolvBmc_Model_GetInit0(enc, s_formula_fsm);
  }
  SexpFsm_ptr tableau = s_formula_fsm;
  ZolvEnc_reset_assertions(enc);
  node_ptr v0 = ZolvBmc_Model_GetInvarAtTime(enc, fsm, 0);
  if (tableau != nullptr) v0 = ExprMgr_and(em, v0, ZolvBmc_Model_GetInvarAtTime(enc, tableau, 0));
  assert_expr(enc, ExprMgr_and(em, init, ExprMgr_and(em, at(enc, state_of(current, Trace_last_iter(current)), 0), v0)));
  node_ptr c = step_constraint(enc, constraint, simple);
  for (int step = 1; step <= steps; ++step) {
    node_ptr t = ZolvBmc_Model_GetUnrolling(enc, fsm, step - 1, step);
    if (tableau != nullptr) t = ExprMgr_and(em, t, ZolvBmc_Model_GetUnrolling(enc, tableau, step - 1, step));
    assert_expr(enc, ExprMgr_and(em, at(enc, c, step - 1), t));
    if (!solve(enc)) {
      // No model holds these steps: nothing is appended.
      StreamMgr_print_error(streams_of(env), "Simulation is UNSAT (deadlock found at step %d)\n", step);
      return 0;
    }
    if (opt_verbose_level_gt(opts_of(env), 0))
      StreamMgr_print_output(streams_of(env), "-- Simulated step %d of %d\n", step, steps);
  }
  // The path is kept only with a continuation the formula allows; none
  // found within the further steps tried leaves the answer open.
  if (prop != nullptr && NodeList_get_length(SexpFsm_get_symbols_list(tableau)) > 0) {
    const int further = continuation_bound(tableau);
    bool unshown = false;
    const bool found = continue_from(fsm, enc, tableau, steps, [&] {
      if (!solve(enc)) return false;
      unshown = steps > 0 && !model_shown(enc, fsm, steps);
      if (steps > 0 && !unshown) {
        Trace_ptr path = model_trace(enc, fsm, TRACE_TYPE_UNSPECIFIED, "", steps);
        Trace_concat(current, &path);
      }
      return true;
    });
    if (!found) {
      StreamMgr_print_error(streams_of(env),
                            "Simulation is unknown: no continuation the formula allows was found within %d further "
                            "steps; nothing is appended\n",
                            further);
      return 0;
    }
    if (unshown) {
      unshown_at(env, steps, "nothing is appended");
      return 0;
    }
    StreamMgr_print_error(streams_of(env), "Simulation is SAT (can be extended)\n");
    return 0;
  }
  if (steps > 0) {
    if (!model_shown(enc, fsm, steps)) {
      unshown_at(env, steps, "nothing is appended");
      return 0;
    }
    Trace_ptr path = model_trace(enc, fsm, TRACE_TYPE_UNSPECIFIED, "", steps);
    Trace_concat(current, &path);
  }
  StreamMgr_print_error(streams_of(env), "Simulation is SAT (can be extended)\n");
  return 0;
}

Olist_ptr zolv_simulate_check_feasible_constraints(SexpFsm_ptr fsm, ZolvEnc_ptr enc, Olist_ptr constraints,
                                                   node_ptr state)
{
  TamrixEnv_ptr env = env_of(enc);
  ExprMgr_ptr em = exprs_of(env);
  ZolvEnc_reset_assertions(enc);
  node_ptr from = state != nullptr ? state : or_true(env, SexpFsm_get_init(fsm));
  assert_expr(enc, ExprMgr_and(em, at(enc, from, 0), one_step(enc, fsm)));
  Olist_ptr result = Olist_create();
  for (Oiter it = Olist_first(constraints); !Oiter_is_end(it); it = Oiter_next(it)) {
    node_ptr c = static_cast<node_ptr>(Oiter_element(it));
    ZolvEnc_push_backtrack_point(enc);
    struct Pop {
      ZolvEnc_ptr enc;
      ~Pop() { ZolvEnc_pop_backtrack_point(enc); }
    } pop{enc};
    assert_expr(enc, at(enc, c, 0));
    Olist_append(result, reinterpret_cast<void *>(static_cast<intptr_t>(solve(enc) ? 1 : 0)));
  }
  return result;
}

// ---- Package operations -------------------------------------------------------

namespace {

bool protect(TamrixEnv_ptr env, const std::function<void()> &work)
{
  return ErrorMgr_protect(errmgr_of(env), work);
}

SexpFsm_ptr fsm_of(TamrixEnv_ptr env) { return SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM)); }

}  // namespace

int Zolvane_simulate_pick_state(TamrixEnv_ptr env, TraceMgr_ptr tm, const char *label, const char *constraint,
                                int mode, bool all, bool print)
{
  ZolvEnc_ptr enc = Zolv_get_zolv_encoding(env);
  SymbTable_ptr st = st_of(enc);
  int index = -1;
  if (label != nullptr) {
    Simulate_get_new_trace_no_from_label(env, tm, label, &index);
    if (index == -1) return 1;
    make_current(env, index);
  } else {
    node_ptr c = ExprMgr_true(exprs_of(env));
    if (constraint != nullptr) {
      c = Compile_compile_simpwff_from_string(env, st, constraint);
      if (c == nullptr) return 1;
      c = Compile_FlattenSexpExpandDefine(st, c, nullptr);
    }
    bool ok = protect(env, [&] { index = zolv_pick_state_from_constr(fsm_of(env), enc, c, mode, all); });
    if (!ok || index == -2) return 1;
    if (index == -1) {
      StreamMgr_print_error(streams_of(env), constraint == nullptr ? "No trace: initial state is inconsistent\n"
                                                                 : "No trace: constraint and initial state are "
                                                                   "inconsistent\n");
      return 1;
    }
  }
  if (print && TraceMgr_execute_plugin(tm, nullptr, -1, index) == -1) return 1;
  return 0;
}

int Zolvane_simulate(TamrixEnv_ptr env, TraceMgr_ptr tm, const char *formula, const char *constraint, int mode,
                     int steps, bool extend, bool look_ahead, bool simple, bool all, bool print)
{
  ZolvEnc_ptr enc = Zolv_get_zolv_encoding(env);
  SymbTable_ptr st = st_of(enc);
  node_ptr c = nullptr;
  if (constraint != nullptr) {
    c = simple ? Compile_compile_simpwff_from_string(env, st, constraint)
               : Compile_compile_nextwff_from_string(env, st, constraint);
    if (c == nullptr) {
      StreamMgr_print_error(streams_of(env), "Parsing error: expected a simple expression.\n");
      return 1;
    }
    c = Compile_FlattenSexpExpandDefine(st, c, nullptr);
  }
  node_ptr f = Compile_compile_spec_from_string(env, st, formula, Prop_Psl);
  if (f == nullptr) return 1;
  if (node_get_type(f) != TRUE) {
    NodeMgr_ptr nm = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
    node_ptr context = nullptr;
    if (node_get_type(f) == CONTEXT) {
      context = CompileFlatten_concat_contexts(env, nullptr, car(f));
      f = cdr(f);
    }
    f = NodeMgr_find_node(nm, CONTEXT, context, f);
  }
  Prop_ptr prop = extend ? nullptr : Prop_create_partial(env, f, Prop_Psl);
  struct Release {
    Prop_ptr p;
    ~Release()
    {
      if (p != nullptr) Prop_destroy(p);
    }
  } release{prop};
  int result = 0;
  const bool ok = protect(env, [&] {
    if (look_ahead) result = zolv_simulate_look_ahead(fsm_of(env), enc, c, simple, prop, steps);
    else result = zolv_simulate(fsm_of(env), enc, c, simple, prop, steps, mode, all);
  });
  if (!ok || result != 0) return 1;
  if (print) {
    const int index = TraceMgr_get_current_trace_number(tm);
    if (index >= 0) TraceMgr_execute_plugin(tm, nullptr, -1, index);
  }
  return 0;
}

int Zolvane_simulate_check_feasable_constraints(TamrixEnv_ptr env, Olist_ptr constraints, StreamMgr_ptr streams,
                                                bool table)
{
  ZolvEnc_ptr enc = zolv_bmc_new_encoder(BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)));
  struct Release {
    ZolvEnc_ptr e;
    ~Release() { ZolvEnc_destroy(e); }
  } release{enc};
  Trace_ptr trace = s_curr_trace;
  node_ptr state = TraceUtils_fetch_as_sexp(trace, Trace_last_iter(trace), TRACE_ITER_SF_SYMBOLS);
  Olist_ptr answers = nullptr;
  if (!protect(env, [&] { answers = zolv_simulate_check_feasible_constraints(fsm_of(env), enc, constraints, state); }))
    return 1;
  MasterPrinter_ptr wff = wff_of(env);
  StreamMgr_print_output(streams, "\n");
  int i = 0;
  Oiter a = Olist_first(answers);
  for (Oiter c = Olist_first(constraints); !Oiter_is_end(c) && !Oiter_is_end(a); c = Oiter_next(c), a = Oiter_next(a)) {
    const int v = static_cast<int>(reinterpret_cast<intptr_t>(Oiter_element(a)));
    if (table) {
      if (i == 0) StreamMgr_print_output(streams, "#num\ttruth\tconstraint\n");
      StreamMgr_nprint_output(streams, wff, "%d\t%d\t%N\n", i, v, static_cast<node_ptr>(Oiter_element(c)));
    } else {
      StreamMgr_print_output(streams, "%d", v);
    }
    ++i;
  }
  StreamMgr_print_output(streams, "\n");
  Olist_destroy(answers);
  return 0;
}

// Bounded model checking of PSL properties over the tableau of their
// automaton: the negated property becomes an alternating automaton, its
// breakpoint encoding runs in parallel with the model, and a lasso of the
// product whose loop meets an empty R is a counterexample. The automaton's
// variables live in a layer that exists only while one property is checked.
#include "addons/sugar/sugarBmc.h"

#include <ctime>
#include <memory>
#include <string>

#include "addons/sugar/sugarAutomaton.h"
#include "addons/sugar/sugarPsl.h"
#include "addons/sugar/sugarSmv.h"
#include "addons/sugar/sugarTranslate.h"
#include "core/be/be.h"
#include "core/bmc/bmcBmc.h"
#include "core/enc/be/bmcConv.h"
#include "core/bmc/bmcDump.h"
#include "core/bmc/bmcMachines.h"
#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcUtils.h"
#include "core/bmc/sbmc/sbmcBmc.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/parser/psl/pslCoreConv.h"
#include "core/parser/psl/pslNode.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/sat/SatIncSolver.h"
#include "core/sat/SatSolver.h"
#include "core/sat/sat.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/enc/compileBEval.h"

using bmc_machines::err_of;
using bmc_machines::errmgr_of;
using bmc_machines::opts_of;
using bmc_machines::out_of;
using bmc_machines::streams_of;
using bmc_machines::traces_of;

// Turns one property into a formula whose satisfying assignment is a lasso, and gives it to a SAT
// solver bound by bound. prepare builds the automaton, declares its variables and leaves the
// booleanised conditions in Prepared; the two search functions join them to the model's unrolling,
// one with a fresh solver per bound, the other with one solver kept across bounds. The conditions
// mention the layer's variables, so the layer must be declared before they are flattened and must
// stay until the search ends. LayerGuard ties its removal to the scope of the check, and
// SugarBmcReport tells a search what to print and store.
#define ABW_LAYER_NAME "ABW translation vars"

namespace {

// Set anew by each prepare, just before the automaton is generated; the searches time themselves
// with local clocks.
clock_t start_time;

// clock() counts processor time, so the figures leave out time the process spends waiting.
double seconds_since(clock_t t) { return (double)(clock() - t) / CLOCKS_PER_SEC; }

NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }
BddEnc_ptr bdd_enc_of(TamrixEnv_ptr env) { return BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)); }
bool verbose(TamrixEnv_ptr env) { return opt_verbose_level_gt(opts_of(env), 0); }

// The timing lines: part of the output above verbose level 0.
template <class... Args>
void debug_line(TamrixEnv_ptr env, const char *format, Args... args)
{
  if (verbose(env)) std::fprintf(out_of(env), format, args...);
}

// Removes the layer however the check ends (errors included), so the next
// check of the same shell starts clean.
struct LayerGuard {
  // bdd_enc and prop have no value until prepare fills them together with active. The destructor
  // reads them only when active is set, so a check that ends before that point purges nothing.
  BddEnc_ptr bdd_enc;
  Prop_ptr prop;
  bool active = false;
  ~LayerGuard()
  {
    if (active) SugarBmcPurgeABWVariables(bdd_enc, prop);
  }
};

// What the preparation hands to either search.
struct Prepared {
  node_ptr init = nullptr;    // I & Rempty, booleanised
  node_ptr trans = nullptr;   // TLR, booleanised
  node_ptr accept = nullptr;  // Rempty, booleanised
  node_ptr L = nullptr;       // the automaton's variables, flattened
  node_ptr R = nullptr;
  NodeMgr_ptr nm = nullptr;   // owner of the two lists' cells
  // nm stays null when prepare ends early, and then there is nothing to free. Only the list cells
  // are released here: the names they hold come from NodeMgr_find_node and belong to the node
  // manager.
  ~Prepared()
  {
    if (nm == nullptr) return;
    free_list(nm, L);
    free_list(nm, R);
  }
};

// Says that e holds at one or more of the times from..to, both ends included; the callers use it
// to demand an accepting state inside the loop.
be_ptr timed_or(BeEnc_ptr enc, be_ptr e, int from, int to)
{
  return BeEnc_untimed_to_timed_or_interval(enc, e, from, to);
}

}  // namespace

// ---- Layer --------------------------------------------------------------------

void SugarBmc_declare_layer(TamrixEnv_ptr env, BddEnc_ptr bdd_enc, BeEnc_ptr be_enc, Sugar_Automaton_SMV_ptr smv,
                            node_ptr ctx, SymbLayerInsertPolicy position, bool live_first)
{
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  NodeMgr_ptr nm = nodes_of(env);
  SymbLayer_ptr layer = SymbTable_create_layer(st, ABW_LAYER_NAME, position);
  // The order in which the two lists are declared is the order the variables get in the layer, so
  // swapping them changes the encodings but not the meaning of the automaton.
  const node_ptr first = live_first ? smv->L : smv->R;
  const node_ptr second = live_first ? smv->R : smv->L;
  for (node_ptr list : {first, second})
    for (node_ptr l = list; l != nullptr; l = cdr(l)) {
      node_ptr name = NodeMgr_find_node(nm, DOT, ctx, car(l));
      // Both tests are needed: the first asks the new layer, the second the whole symbol table,
      // where a model variable may already carry the same name.
      if (!SymbLayer_can_declare_var(layer, name) || SymbTable_is_symbol_declared(st, name))
        ErrorMgr_error_redefining(errmgr_of(env), name);
      SymbLayer_declare_state_var(layer, name, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    }
  // The define comes after the variables its body speaks of. It is named under ctx, and its body
  // is read in ctx too, so plain names in Rempty resolve to the variables declared above.
  node_ptr def = NodeMgr_find_node(nm, DOT, ctx, smv->Rempty_symbol);
  if (!SymbLayer_can_declare_define(layer, def) || SymbTable_is_symbol_declared(st, def))
    ErrorMgr_error_redefining(errmgr_of(env), def);
  SymbLayer_declare_define(layer, def, ctx, smv->Rempty);
  // The boolean encoding goes first because the BDD encoding is a client of it;
  // SugarBmc_purge_layer takes the layers away in the opposite order.
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd_enc))), ABW_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(be_enc), ABW_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(bdd_enc), ABW_LAYER_NAME);
}

void SugarBmcDeclareABWVariables(BddEnc_ptr bdd_enc, Prop_ptr property, Sugar_Automaton_SMV_ptr smv)
{
  node_ptr ctx = nullptr;
  node_ptr expr = Prop_get_expr(property);
  // The property's context is in PSL form and has to be converted to core form to serve as a name
  // prefix. prepare converts it the same way, so the names declared here match the ones it
  // flattens later. Without a CONTEXT node the prefix stays null.
  if (expr != nullptr && expr->type == CONTEXT) ctx = PslNode_convert_id(smv->env, expr->left, PSL_CONV_PSL_TO_CORE);
  SugarBmc_declare_layer(smv->env, bdd_enc, BeFsm_get_be_encoding(Prop_get_be_fsm(property)), smv, ctx,
                         SYMB_LAYER_POS_BOTTOM, true);
}

void SugarBmcPurgeABWVariables(BddEnc_ptr bdd_enc, Prop_ptr property)
{
  SugarBmc_purge_layer(bdd_enc, Prop_get_be_fsm(property));
}

// Each removal first asks whether the layer occurs there, so this can follow a declaration that
// stopped halfway, and a second call changes nothing. The symbol table comes last, since the
// encodings must let go of the layer before it disappears.
void SugarBmc_purge_layer(BddEnc_ptr bdd_enc, BeFsm_ptr be_fsm)
{
  BeEnc_ptr be_enc = be_fsm != nullptr ? BeFsm_get_be_encoding(be_fsm) : nullptr;
  BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd_enc)));
  if (BaseEnc_layer_occurs(BASE_ENC(bdd_enc), ABW_LAYER_NAME)) BaseEnc_remove_layer(BASE_ENC(bdd_enc), ABW_LAYER_NAME);
  if (be_enc != nullptr && BaseEnc_layer_occurs(BASE_ENC(be_enc), ABW_LAYER_NAME))
    BaseEnc_remove_layer(BASE_ENC(be_enc), ABW_LAYER_NAME);
  if (BaseEnc_layer_occurs(bool_enc, ABW_LAYER_NAME)) BaseEnc_remove_layer(bool_enc, ABW_LAYER_NAME);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc));
  SymbLayer_ptr layer = SymbTable_get_layer(st, ABW_LAYER_NAME);
  if (layer != nullptr) SymbTable_remove_layer(st, layer);
}

// ---- Preparation ----------------------------------------------------------------

namespace {

// A layer left by a check abandoned elsewhere would clash with this one.
void drop_stale_layer(TamrixEnv_ptr env, Prop_ptr prop)
{
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc_of(env)));
  if (SymbTable_get_layer(st, ABW_LAYER_NAME) != nullptr) SugarBmcPurgeABWVariables(bdd_enc_of(env), prop);
}

bool prepare(TamrixEnv_ptr env, Prop_ptr prop, bool negate, LayerGuard &layer, Prepared &res)
{
  // A property without a machine of its own takes those of the environment; if there is still
  // none, the model has not been built and the check ends with an error.
  if (Prop_get_be_fsm(prop) == nullptr) Prop_set_environment_fsms(env, prop);
  if (Prop_get_be_fsm(prop) == nullptr) ErrorMgr_rpterr(errmgr_of(env), "The BMC model is not built.");
  NodeMgr_ptr nm = nodes_of(env);
  node_ptr expr = Prop_get_expr(prop);
  node_ptr ctx = nullptr;
  // Splits the context from the formula, so that the negation below wraps the formula alone and
  // the context is left to qualify names.
  if (expr != nullptr && expr->type == CONTEXT) {
    ctx = expr->left;
    expr = expr->right;
  }
  // With the negation, a lasso found is a counterexample; without it, the search looks for a path
  // that satisfies the property itself.
  if (negate) expr = psl_new_node(nm, NOT, expr, nullptr);
  expr = PslNode_remove_forall_replicators(env, expr);

  FILE *out = out_of(env);
  std::fprintf(out, "HHHHHHHHHHHHHHHHHHHHHHHHHHHHH\n");
  // The text is a heap string that the caller frees. It shows the formula as the automaton will
  // see it, negated and with the forall replicators expanded, and it is printed at every
  // verbosity.
  char *text = psl_node_sprint_expr(env, expr);
  std::fprintf(out, "%s", text != nullptr ? text : "");
  free(text);
  std::fprintf(out, "\nHHHHHHHHHHHHHHHHHHHHHHHHHHHHH\n");

  start_time = clock();
  SugarAutomatonHold aut;
  aut.a = Sugar_TamrixAutomatonGenerate(env, expr);
  debug_line(env, "\nDEBUG: automaton: %.4f\n", seconds_since(start_time));
  if (verbose(env)) Sugar_AutomatonPrint(aut.a, streams_of(env), 5);
  // Returns before the layer is marked active, so the guard has nothing to remove; the callers
  // turn false into the result 1.
  if (aut.a == nullptr) return false;

  drop_stale_layer(env, prop);
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(Prop_get_be_fsm(prop));
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  node_ptr core_ctx = ctx != nullptr ? PslNode_convert_id(env, ctx, PSL_CONV_PSL_TO_CORE) : nullptr;
  SugarSmvHold smv{env};
  smv.s = Sugar_AutomatonGetSMVInContext(st, aut.a, 0, core_ctx);
  // From here on only the SMV form is used. The pointer is cleared so that the holder does not
  // keep the address of a freed automaton.
  Sugar_AutomatonFree(aut.a);
  aut.a = nullptr;

  // The guard is armed before the declaration, not after it: if a name clashes halfway, the part
  // of the layer already created is still removed.
  layer.bdd_enc = bdd_enc_of(env);
  layer.prop = prop;
  layer.active = true;
  SugarBmcDeclareABWVariables(bdd_enc_of(env), prop, smv.s);

  // An automaton without an initial condition is given FALSE, which makes every problem built from
  // it unsatisfiable, so no counterexample can come out of it.
  node_ptr init = smv.s->I != nullptr ? smv.s->I : NodeMgr_find_node(nm, FALSE, nullptr, nullptr);
  // Flattening resolves names through the symbol table and expands defines, among them the Rempty
  // define, so it has to follow the declaration of the layer above.
  node_ptr i = Compile_FlattenSexpExpandDefine(st, init, core_ctx);
  node_ptr re = Compile_FlattenSexpExpandDefine(st, smv.s->Rempty_symbol, core_ctx);
  node_ptr t = Compile_FlattenSexpExpandDefine(st, smv.s->TLR, core_ctx);
  BddEnc_ptr enc = bdd_enc_of(env);
  i = Compile_detexpr2bexpr(enc, i);
  re = Compile_detexpr2bexpr(enc, re);
  t = Compile_detexpr2bexpr(enc, t);
  // Adding Rempty to the initial condition makes time 0 a breakpoint: the run starts with R empty.
  res.init = NodeMgr_find_node(nm, AND, i, re);
  res.nm = nm;
  // Consing at the front reverses the list: names a, b in smv.s->L end up as b, a in res.L. The
  // same holds for R.
  for (node_ptr l = smv.s->L; l != nullptr; l = cdr(l))
    res.L = NodeMgr_cons(nm, NodeMgr_find_node(nm, DOT, core_ctx, car(l)), res.L);
  for (node_ptr l = smv.s->R; l != nullptr; l = cdr(l))
    res.R = NodeMgr_cons(nm, NodeMgr_find_node(nm, DOT, core_ctx, car(l)), res.R);
  res.trans = t;
  res.accept = re;
  return true;
}

// Prints the reason itself when no solver can be made, so a caller needs only to test for null.
// The name may be null and is replaced by an empty text, as %s must not be given a null pointer.
SatSolver_ptr new_solver(TamrixEnv_ptr env)
{
  const char *name = get_sat_solver(opts_of(env));
  SatSolver_ptr solver = Sat_CreateNonIncSolver(env, name);
  if (solver == nullptr)
    std::fprintf(err_of(env), "Non-incremental sat solver '%s' is not available.\n", name != nullptr ? name : "");
  return solver;
}

}  // namespace

SugarIncSolver::~SugarIncSolver()
{
  if (s != nullptr) SatIncSolver_destroy(s);
}

// Meant to be called once per object: a second call would overwrite s without destroying the
// solver it held.
bool SugarIncSolver::open(TamrixEnv_ptr env)
{
  const char *name = get_sat_solver(opts_of(env));
  s = Sat_CreateIncSolver(env, name);
  if (s == nullptr)
    std::fprintf(err_of(env), "Incremental sat solver '%s' is not available.\n", name != nullptr ? name : "");
  return s != nullptr;
}

// ---- Tableau ----------------------------------------------------------------------

be_ptr SugarBmc_GenABWTableauSingleLoop(BeFsm_ptr be_fsm, be_ptr init, be_ptr trans, be_ptr accept, int k, int l)
{
  // Places the untimed conditions on a path of k steps that closes at l. For k = 3 and l = 1, init
  // is put at time 0, trans at 0, 1 and 2, the loop condition ties time 3 to time 1, and accept
  // must hold at time 1 or 2. Time 3 need not be asked, since it repeats time 1. Expects 0 <= l <
  // k; otherwise the interval for accept is empty.
  BeEnc_ptr enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  be_ptr i0 = BeEnc_untimed_expr_to_timed(enc, init, 0);
  // With k = 0 there is no step and the interval 0..-1 would be empty, so the neutral value true
  // is used.
  be_ptr tr = k > 0 ? BeEnc_untimed_to_timed_and_interval(enc, trans, 0, k - 1) : Be_Truth(mgr);
  be_ptr loop = Bmc_Tableau_GetLoopCondition(enc, k, l);
  be_ptr fair = Bmc_Model_GetFairness(be_fsm, k, l);
  be_ptr acc = timed_or(enc, accept, l, k - 1);
  return Be_And(mgr, i0, Be_And(mgr, tr, Be_And(mgr, loop, Be_And(mgr, fair, acc))));
}

be_ptr SugarBmc_GenABWTableauAllLoops(BeFsm_ptr be_fsm, be_ptr init, be_ptr trans, be_ptr accept, int k)
{
  Be_Manager_ptr mgr = BeEnc_get_be_manager(BeFsm_get_be_encoding(be_fsm));
  be_ptr r = Be_Falsity(mgr);
  // For k = 3 the loops back to 0, 1 and 2 are joined by Or. For k = 0 the body does not run and
  // the result is false: a path without a step cannot close a loop. Once the result is the
  // constant true, further loops add nothing.
  for (int l = 0; l < k; ++l) {
    r = Be_Or(mgr, SugarBmc_GenABWTableauSingleLoop(be_fsm, init, trans, accept, k, l), r);
    if (Be_IsTrue(mgr, r)) break;
  }
  return r;
}

be_ptr SugarBmc_GenABWTableau(TamrixEnv_ptr env, BeFsm_ptr be_fsm, be_ptr init, be_ptr trans, be_ptr accept, int k,
                              int l)
{
  Be_Manager_ptr mgr = BeEnc_get_be_manager(BeFsm_get_be_encoding(be_fsm));
  if (Bmc_Utils_IsAllLoopbacks(l)) return SugarBmc_GenABWTableauAllLoops(be_fsm, init, trans, accept, k);
  if (Bmc_Utils_IsNoLoopback(l)) {
    // A counterexample to a property of infinite paths is a lasso.
    StreamMgr_print_error(streams_of(env), "No loopback is no allowed while checking for language emptiness\n");
    ErrorMgr_tamrix_exit(errmgr_of(env), 1);
  }
  // A single loop must start before the last state: with k = 4, l may be 0 to 3, and 4 gives
  // false, an unsatisfiable problem.
  if (l >= 0 && l < k) return SugarBmc_GenABWTableauSingleLoop(be_fsm, init, trans, accept, k, l);
  return Be_Falsity(mgr);
}

be_ptr SugarBmc_Gen_Problem(TamrixEnv_ptr env, BeFsm_ptr be_fsm, node_ptr init_cond, node_ptr trans_cond,
                            node_ptr accept_cond, int k, int l)
{
  BeEnc_ptr enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  // The conditions are converted while still untimed; the tableau then shifts each one to the
  // times where it is needed. The model's own path and the automaton's tableau meet only through
  // the variables they share.
  be_ptr init = Bmc_Conv_Bexp2Be(enc, init_cond);
  be_ptr trans = Bmc_Conv_Bexp2Be(enc, trans_cond);
  be_ptr accept = Bmc_Conv_Bexp2Be(enc, accept_cond);
  return Be_And(mgr, Bmc_Model_GetPathWithInit(be_fsm, k),
                SugarBmc_GenABWTableau(env, be_fsm, init, trans, accept, k, l));
}

// ---- Searches ---------------------------------------------------------------------

namespace {

NodeList_ptr symbols_of(const SugarBmcReport &report)
{
  return report.model != nullptr ? SexpFsm_get_symbols_list(report.model) : nullptr;
}

void print_verdict_head(FILE *out, TamrixEnv_ptr env, const SugarBmcReport &report)
{
  std::fprintf(out, "-- ");
  if (report.property != nullptr) print_spec(out, report.property, get_prop_print_method(opts_of(env)));
  std::fprintf(out, "  is false\n");
}

}  // namespace

int SugarBmc_search_bounds(TamrixEnv_ptr env, BeFsm_ptr be_fsm, node_ptr init, node_ptr trans, node_ptr accept,
                           int bound, int loopback, bool increase, bool solve, const SugarBmcReport &report)
{
  BeEnc_ptr enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  FILE *out = out_of(env);
  char loop_text[16];
  Bmc_Utils_ConvertLoopFromInteger(loopback, loop_text, sizeof(loop_text));

  // With increase and bound 3 the problems 0, 1, 2, 3 are tried in turn, so the first lasso found
  // has the smallest bound; without it only 3 is tried.
  for (int i = increase ? 0 : bound; i <= bound; ++i) {
    // The loopback may be relative to the bound, so it is resolved again for each i; loop_text
    // keeps the form the user gave, for the messages.
    const int la = Bmc_Utils_RelLoop2AbsLoop(loopback, i);
    if (Bmc_Utils_IsNoLoopback(la)) bmc_machines::vlog(env, 0, "\nGenerating problem with bound %d, no loopback...\n", i);
    else if (Bmc_Utils_IsAllLoopbacks(la))
      bmc_machines::vlog(env, 0, "\nGenerating problem with bound %d, all possible loopbacks...\n", i);
    else if (la >= 0 && la < i)
      bmc_machines::vlog(env, 0, "\nGenerating problem with bound %d, loopback %s...\n", i, loop_text);
    // A fixed loop that does not fit the present bound is skipped, not treated as the end of the
    // search. With la = 2, bounds 0, 1 and 2 are passed over and 3 is the first one tried.
    if (Bmc_Utils_IsSingleLoopback(la) && (la < 0 || la >= i)) {
      std::fprintf(err_of(env), "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n", i,
                   loop_text);
      continue;
    }
    clock_t t0 = clock();
    be_ptr prob = Bmc_Utils_apply_inlining(mgr, SugarBmc_Gen_Problem(env, be_fsm, init, trans, accept, i, la));
    debug_line(env, "\nDEBUG:%d: problem: %.4f\n", i, seconds_since(t0));
    bmc_machines::CnfHold cnf;
    if (report.dump_kind != 0) {
      t0 = clock();
      // A dump needs the CNF even when nothing is to be solved. It is kept in cnf, so the solving
      // part below does not convert the same problem twice.
      cnf.cnf = Be_ConvertToCnf(mgr, prob, 1);
      if (Bmc_Dump_WriteProblem(enc, cnf.cnf, report.property, i, la, (BmcDumpType)report.dump_kind,
                                report.dump_name) != 0)
        ErrorMgr_rpterr(errmgr_of(env), "The problem could not be dumped.");
      debug_line(env, "\nDEBUG:%d: cnf: %.4f\n", i, seconds_since(t0));
    }
    if (!solve) continue;
    // Declared inside the loop, so each bound starts with an empty solver and no clause of a
    // smaller bound remains.
    bmc_machines::SolverHold solver;
    solver.solver = new_solver(env);
    if (solver.solver == nullptr) return 1;
    if (cnf.cnf == nullptr) {
      t0 = clock();
      cnf.cnf = Be_ConvertToCnf(mgr, prob, 1);
      debug_line(env, "\nDEBUG:%d: cnf: %.4f\n", i, seconds_since(t0));
    }
    if (report.cnf_sizes) {
      debug_line(env, "\nDEBUG:%d: number of cnf clauses: %d\n", i, Be_Cnf_GetClausesNumber(cnf.cnf));
      debug_line(env, "\nDEBUG:%d: number of cnf variables: %d\n", i, Be_Cnf_GetVarsNumber(cnf.cnf));
    }
    t0 = clock();
    const SatSolverGroup group = SatSolver_get_permanent_group(solver.solver);
    SatSolver_add(solver.solver, cnf.cnf, group);
    // Adding the clauses is not enough: the polarity 1 states that the formula they encode has to
    // be true. It matches the polarity given to Be_ConvertToCnf.
    SatSolver_set_polarity(solver.solver, cnf.cnf, 1, group);
    const int result = (int)SatSolver_solve_all_groups(solver.solver);
    debug_line(env, "\nDEBUG:%d: time: %.4f\n", i, seconds_since(t0));
    if (result == SAT_SOLVER_SATISFIABLE_PROBLEM) {
      print_verdict_head(out, env, report);
      // sets_status requires report.property to be set; the printing above copes with a null
      // property, this line does not test for one.
      if (report.sets_status) Prop_set_status(report.property, Prop_False);
      if (opt_counter_examples(opts_of(env))) {
        // Over the model's variables only: the automaton's layer goes away.
        Bmc_Utils_generate_and_print_cntexample(enc, traces_of(env), solver.solver, prob, i, "BMC Counterexample",
                                                symbols_of(report));
        // The number of traces, read after the new one has been generated, serves as the index of
        // that trace.
        if (report.sets_status) Prop_set_trace(report.property, TraceMgr_get_size(traces_of(env)));
      }
      std::fflush(out);
      break;
    }
    // This answers for the present bound alone. The property's status is left as it was, since a
    // longer lasso may still exist.
    if (result == SAT_SOLVER_UNSATISFIABLE_PROBLEM) {
      std::fprintf(out, "-- no counterexample found with bound %d", i);
      // %.2s prints at most the first two characters of the loop text.
      if (Bmc_Utils_IsNoLoopback(loopback)) std::fprintf(out, " and no loop");
      else if (!Bmc_Utils_IsAllLoopbacks(loopback)) std::fprintf(out, " and loop at %.2s", loop_text);
      if (opt_verbose_level_gt(opts_of(env), 2)) {
        Logger_ptr logger = bmc_machines::logger_of(env);
        Logger_log(logger, " for ");
        if (report.property != nullptr)
          print_spec(Logger_get_stream(logger), report.property, get_prop_print_method(opts_of(env)));
      }
      std::fprintf(out, "\n");
      std::fflush(out);
      continue;
    }
    if (result == SAT_SOLVER_TIMEOUT || result == SAT_SOLVER_MEMOUT)
      ErrorMgr_internal_error(errmgr_of(env), "Sorry, solver ran out of resources and aborted the execution.\n");
    if (result == -1)
      ErrorMgr_internal_error(errmgr_of(env),
                              "Sorry, solver answered with a fatal Internal Failure during problem solving.\n");
    ErrorMgr_internal_error(errmgr_of(env), "Sugar_BmcGenSolvePsl: Unexpected value in sat result");
  }
  return 0;
}

int SugarBmc_search_incremental(TamrixEnv_ptr env, BeFsm_ptr be_fsm, be_ptr init0, be_ptr trans, be_ptr accept,
                                int bound, const SugarBmcReport &report)
{
  const clock_t t0 = clock();
  BeEnc_ptr enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  SugarIncSolver solver;
  if (!solver.open(env)) return 1;
  SatSolver_ptr plain = SAT_SOLVER(solver.s);
  const SatSolverGroup perm = SatSolver_get_permanent_group(plain);
  // Asserts b as true in group g, after the inlining variant meant for incremental use. What goes
  // into the permanent group holds for all later bounds; what goes into another group ends with
  // it.
  auto add = [&](SatSolverGroup g, be_ptr b) {
    Bmc_Utils_add_be_into_inc_solver_positively(solver.s, g, Bmc_Utils_apply_inlining4inc(mgr, b), enc);
  };
  add(perm, init0);
  FILE *out = out_of(env);
  for (int i = 0; i <= bound; ++i) {
    if (i > 0) {
      // Only the newest step is added, because earlier ones are still in the permanent group: at i
      // = 3 this is the step from 2 to 3. A null trans means that the machine's unrolling is the
      // whole step.
      be_ptr step = Bmc_Model_GetUnrolling(be_fsm, i - 1, i);
      if (trans != nullptr) step = Be_And(mgr, step, BeEnc_untimed_to_timed_and_interval(enc, trans, i - 1, i - 1));
      add(perm, step);
    }
    // At i = 3 this allows loops back to 0, 1 or 2, each with accept somewhere from l to 2. At i =
    // 0 it stays false, so bound 0 is reported without a counterexample.
    be_ptr loops = Be_Falsity(mgr);
    for (int l = 0; l < i; ++l)
      loops = Be_Or(mgr, loops,
                    Be_And(mgr, Bmc_Tableau_GetLoopCondition(enc, i, l),
                           Be_And(mgr, Bmc_Model_GetFairness(be_fsm, i, l), timed_or(enc, accept, l, i - 1))));
    // Loop conditions hold for one bound only, hence a group of their own. Left in place, the
    // false of bound 0 would make every later bound unsatisfiable.
    const SatSolverGroup group = SatIncSolver_create_group(solver.s);
    add(group, loops);
    const int result = (int)SatSolver_solve_all_groups(plain);
    if (result == SAT_SOLVER_SATISFIABLE_PROBLEM) {
      print_verdict_head(out, env, report);
      if (opt_counter_examples(opts_of(env)))
        Bmc_Utils_generate_and_print_cntexample(enc, traces_of(env), plain, nullptr, i, "BMC Counterexample",
                                                symbols_of(report));
      // The search stops here with the group still in the solver; the solver's destructor takes
      // care of both.
      std::fflush(out);
      break;
    }
    if (result == SAT_SOLVER_UNSATISFIABLE_PROBLEM) {
      std::fprintf(out, "-- no counterexample found with bound %d\n", i);
      std::fflush(out);
      // Drops the loops of this bound before the next step is added, while the path built so far
      // stays.
      SatIncSolver_destroy_group(solver.s, group);
      continue;
    }
    if (result == SAT_SOLVER_TIMEOUT || result == SAT_SOLVER_MEMOUT)
      ErrorMgr_internal_error(errmgr_of(env), "Sorry, solver ran out of resources and aborted the execution.\n");
    ErrorMgr_internal_error(errmgr_of(env),
                            "Sorry, solver answered with a fatal Internal Failure during problem solving.\n");
  }
  debug_line(env, "\nDEBUG: solving: %.4f\n", seconds_since(t0));
  return 0;
}

int Sugar_BmcGenSolvePsl(TamrixEnv_ptr env, Prop_ptr property, int bound, int loopback, int increase, int solve,
                         int dump_kind, int negate, const char *dump_name)
{
  if (Prop_get_status(property) != Prop_Unchecked) return 0;
  // The guard is declared before the conditions, so on return the lists of p are freed first and
  // the layer is removed after them.
  LayerGuard layer;
  Prepared p;
  if (!prepare(env, property, negate != 0, layer, p)) return 1;
  SugarBmcReport report;
  report.property = property;
  report.model = SEXP_FSM(Prop_get_bool_sexp_fsm(property));
  report.sets_status = true;
  report.dump_kind = dump_kind;
  report.dump_name = dump_name;
  report.cnf_sizes = true;
  return SugarBmc_search_bounds(env, Prop_get_be_fsm(property), p.init, p.trans, p.accept, bound, loopback,
                                increase != 0, solve != 0, report);
}

int Sugar_BmcGenSolvePslSBMC(TamrixEnv_ptr env, Prop_ptr property, int bound, int virtual_unrolling,
                             int completeness, int standard_interface, int negate)
{
  // The same tableau as the non-incremental search, on one incremental
  // solver: the unrolling and the automaton's steps stay in the permanent
  // group, the loop conditions of a bound live in a group of that bound. So
  // verdicts and depths are those of sugar_check_pslspec_bmc.
  (void)virtual_unrolling;
  (void)completeness;
  (void)standard_interface;
  if (Prop_get_status(property) != Prop_Unchecked) return 0;
  LayerGuard layer;
  Prepared p;
  if (!prepare(env, property, negate != 0, layer, p)) return 1;
  BeFsm_ptr be_fsm = Prop_get_be_fsm(property);
  BeEnc_ptr enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  // The conversion needs the automaton's variables in the BE encoding, which prepare has committed
  // by now.
  be_ptr init = Bmc_Conv_Bexp2Be(enc, p.init);
  be_ptr trans = Bmc_Conv_Bexp2Be(enc, p.trans);
  be_ptr accept = Bmc_Conv_Bexp2Be(enc, p.accept);
  SugarBmcReport report;
  report.property = property;
  report.model = SEXP_FSM(Prop_get_bool_sexp_fsm(property));
  // The search takes one initial formula, so the model's initial states and the automaton's are
  // joined here, the latter moved to time 0.
  return SugarBmc_search_incremental(
      env, be_fsm, Be_And(mgr, Bmc_Model_GetInit0(be_fsm), BeEnc_untimed_expr_to_timed(enc, init, 0)), trans, accept,
      bound, report);
}

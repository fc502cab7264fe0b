// Fair states of PSL formulas by BDDs (the framework's LTL check with a
// tableau compiled from PSL) and by SAT (incremental SBMC of that tableau,
// optionally under assumptions whose conflict prunes other implicants),
// with CPU time-outs per phase.
#include "addons/bapsl/bapslFair.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "addons/bapsl/bapslBa.h"
#include "addons/sugar/sugarSonf.h"
#include "core/bmc/sbmc/sbmcBmc.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/compileInstantiate.h"
#include "core/compile/compileLayers.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/ltl/ltl.h"
#include "core/ltl/ltl2smv/ltl2smv.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/parser/psl/pslCoreConv.h"
#include "core/parser/psl/pslNode.h"
#include "core/prop/Prop.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/Slist.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

namespace {

const char *const kTableauLayer = "__BAPSL_BA_TABLEAU_LAYER";
const char *const kTableauDetLayer = "__BAPSL_BA_TABLEAU_DET_LAYER";
// The framework's LTL check numbers its tableau modules by this key; the
// SAT method's modules share the numbering so that neither one meets the
// other's registered module names.
const char *const kLtlSpecCounter = "ltl_spec_counter";

unsigned psl_spec_counter = 0;

OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }

struct EntryExit {
  TamrixEnv_ptr env;
  const char *name;
  EntryExit(TamrixEnv_ptr e, const char *n, bool is_private = true) : env(e), name(n), priv(is_private)
  {
    BaPsl_Log_entryexit(env, name, false, priv);
  }
  ~EntryExit() { BaPsl_Log_entryexit(env, name, true, priv); }
  bool priv;
};

// ---- Phases and time-outs -------------------------------------------------------------

struct Timer {
  uint32_t construction = 0, search = 0;
  double phase_start = 0;
  bool limited = false;
};

double user_seconds()
{
  struct rusage u {};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) / 1e6;
}

void set_soft_limit(rlim_t seconds)
{
  struct rlimit rl {};
  if (getrlimit(RLIMIT_CPU, &rl) != 0) return;
  rl.rlim_cur = rl.rlim_max != RLIM_INFINITY && seconds > rl.rlim_max ? rl.rlim_max : seconds;
  setrlimit(RLIMIT_CPU, &rl);
}

void BaPsl_Ba_reset_timer(Timer &t) { t.phase_start = user_seconds(); }

void BaPsl_Ba_activate_construction_timeout(TamrixEnv_ptr env, Timer &t)
{
  EntryExit trace(env, "BaPsl_Ba_activate_construction_timeout", false);
  BaPsl_Ba_reset_timer(t);
  if (t.construction == 0) return;
  const double whole = static_cast<double>(static_cast<long>(t.phase_start));
  set_soft_limit(static_cast<rlim_t>(whole) + t.construction);
  t.phase_start = whole;
  t.limited = true;
}

void BaPsl_Ba_activate_search_timeout(TamrixEnv_ptr env, Timer &t)
{
  EntryExit trace(env, "BaPsl_Ba_activate_search_timeout", false);
  BaPsl_Ba_reset_timer(t);
  if (t.search == 0) return;
  set_soft_limit(static_cast<rlim_t>(static_cast<long>(t.phase_start)) + t.search);
  t.limited = true;
}

double BaPsl_Ba_get_elapsed_time(const Timer &t) { return user_seconds() - t.phase_start; }

void BaPsl_Ba_reset_timeout(TamrixEnv_ptr env, Timer &t)
{
  EntryExit trace(env, "BaPsl_Ba_reset_timeout", false);
  if (!t.limited) return;
  struct rlimit rl {};
  if (getrlimit(RLIMIT_CPU, &rl) == 0) {
    rl.rlim_cur = rl.rlim_max;
    setrlimit(RLIMIT_CPU, &rl);
  }
  t.limited = false;
}

// ---- PSL to SMV module ------------------------------------------------------------------

bool refused(TamrixEnv_ptr env, node_ptr formula)
{
  if (formula != nullptr && !PslNode_is_propositional(formula) && PslNode_is_obe(formula)) {
    StreamMgr_print_error(streams_of(env), "%s: formula cannot be OBE\n", "bapsl_sugar_psl2smv");
    return true;
  }
  return false;
}

// The tableau builders the BDD method installs: (environment, n, formula),
// as the LTL check calls them.
node_ptr build(TamrixEnv_ptr env, unsigned n, node_ptr f, bool t, bool nm, bool l, bool a)
{
  node_ptr m = bapsl_sugar_psl2smv(env, n, f, t, nm, l, a);
  if (m == nullptr) ErrorMgr_rpterr(errors_of(env), "check_pslspec_ba: no tableau module for the formula\n");
  return m;
}
node_ptr bapsl_sugar_psl2smv_t_nol(TamrixEnv_ptr e, unsigned n, node_ptr f) { return build(e, n, f, 1, 1, 0, 0); }
node_ptr bapsl_sugar_psl2smv_autlib_t_nol(TamrixEnv_ptr e, unsigned n, node_ptr f) { return build(e, n, f, 1, 1, 0, 1); }
node_ptr bapsl_sugar_psl2smv_not_l(TamrixEnv_ptr e, unsigned n, node_ptr f) { return build(e, n, f, 0, 1, 1, 0); }
node_ptr bapsl_sugar_psl2smv_autlib_not_l(TamrixEnv_ptr e, unsigned n, node_ptr f) { return build(e, n, f, 0, 1, 1, 1); }
node_ptr bapsl_sugar_psl2smv_not_nol(TamrixEnv_ptr e, unsigned n, node_ptr f) { return build(e, n, f, 0, 1, 0, 0); }
node_ptr bapsl_sugar_psl2smv_autlib_not_nol(TamrixEnv_ptr e, unsigned n, node_ptr f) { return build(e, n, f, 0, 1, 0, 1); }
node_ptr bapsl_sugar_psl2smv_monolithic(TamrixEnv_ptr e, unsigned n, node_ptr f) { return build(e, n, f, 0, 0, 0, 0); }
node_ptr bapsl_sugar_psl2smv_autlib_monolithic(TamrixEnv_ptr e, unsigned n, node_ptr f)
{
  return build(e, n, f, 0, 0, 0, 1);
}

node_ptr residual_ltl2smv(TamrixEnv_ptr env, unsigned n, node_ptr f)
{
  static const char *const names[] = {"LTL_BAPSL_", "_SPECF_", "ltl_spec_"};
  return ltl2smv_core(env, n, f, false, names);
}

// ---- Guards ---------------------------------------------------------------------------------

struct CounterExamplesOff {
  OptsHandler_ptr opts;
  bool was;
  explicit CounterExamplesOff(OptsHandler_ptr o) : opts(o), was(opt_counter_examples(o))
  {
    if (was) unset_counter_examples(opts);
  }
  ~CounterExamplesOff()
  {
    if (was) set_counter_examples(opts);
  }
};

struct PhaseEnd {
  TamrixEnv_ptr env;
  Timer &t;
  ~PhaseEnd() { BaPsl_Ba_reset_timeout(env, t); }
};

// ---- By BDDs -------------------------------------------------------------------------------

BaPslFairResult fair_by_bdds(TamrixEnv_ptr env, Timer &t, node_ptr form, BaPslFlags fl)
{
  EntryExit trace(env, "bapsl_ba_compute_fair_states_pi_bdds");
  CounterExamplesOff no_traces(opts_of(env));
  BaPsl_Ba_activate_construction_timeout(env, t);
  PhaseEnd end{env, t};
  struct PropHold {
    Prop_ptr p;
    ~PropHold() { Prop_destroy(p); }
  } prop{Prop_create_partial(env, form, Prop_Psl)};
  struct CheckHold {
    Ltl_StructCheckLtlSpec_ptr c;
    ~CheckHold() { Ltl_StructCheckLtlSpec_destroy(c); }
  } check{Ltl_StructCheckLtlSpec_create(env, prop.p)};
  if (fl.tacas07) {
    Ltl_StructCheckLtlSpec_set_oreg2smv(check.c, fl.automata_library ? bapsl_sugar_psl2smv_autlib_t_nol
                                                                     : bapsl_sugar_psl2smv_t_nol);
    Ltl_StructCheckLtlSpec_set_ltl2smv(check.c, ltl2smv);
  }
  else if (fl.ltl2smv4psl) {
    Ltl_StructCheckLtlSpec_set_oreg2smv(check.c, fl.automata_library ? bapsl_sugar_psl2smv_autlib_not_l
                                                                     : bapsl_sugar_psl2smv_not_l);
    // The text still ends with "LTLSPEC F FALSE", whose residual tableau
    // constrains nothing; the LTL check needs a builder for it, one whose
    // names differ from those the text's own LTL modules took.
    Ltl_StructCheckLtlSpec_set_ltl2smv(check.c, residual_ltl2smv);
  }
  else if (fl.not_monolithic) {
    Ltl_StructCheckLtlSpec_set_oreg2smv(check.c, fl.automata_library ? bapsl_sugar_psl2smv_autlib_not_nol
                                                                     : bapsl_sugar_psl2smv_not_nol);
    Ltl_StructCheckLtlSpec_set_ltl2smv(check.c, ltl2smv);
  }
  else {
    Ltl_StructCheckLtlSpec_set_oreg2smv(check.c, fl.automata_library ? bapsl_sugar_psl2smv_autlib_monolithic
                                                                     : bapsl_sugar_psl2smv_monolithic);
    Ltl_StructCheckLtlSpec_set_ltl2smv(check.c, ltl2smv);
  }
  Ltl_StructCheckLtlSpec_set_negate_formula(check.c, false);
  Ltl_StructCheckLtlSpec_set_psl_to_builder(check.c, true);
  Ltl_StructCheckLtlSpec_build(check.c);
  BaPsl_Log(env, 1, "Automaton construction completed in %.2f secs.\n\n\n", BaPsl_Ba_get_elapsed_time(t));
  BaPsl_Ba_activate_search_timeout(env, t);
  Ltl_StructCheckLtlSpec_check(check.c);
  Ltl_StructCheckLtlSpec_print_result(check.c);
  bdd_ptr fair = Ltl_StructCheckLtlSpec_get_clean_s0(check.c);
  BaPsl_Log(env, 1, "Search completed in %.2f secs.\n\n\n", BaPsl_Ba_get_elapsed_time(t));
  return {BAPSL_FAIR_DECIDED, fair};
}

// ---- By SAT ----------------------------------------------------------------------------------

unsigned next_module_number(TamrixEnv_ptr env)
{
  // The LTL check stores its next number plus two under the key.
  unsigned ltl_next = TamrixEnv_has_value(env, kLtlSpecCounter)
                          ? static_cast<unsigned>(reinterpret_cast<intptr_t>(TamrixEnv_get_value(env, kLtlSpecCounter)) - 2)
                          : 0;
  unsigned n = psl_spec_counter + 1;
  if (ltl_next > n) n = ltl_next;
  psl_spec_counter = n;
  TamrixEnv_set_or_replace_value(env, kLtlSpecCounter, reinterpret_cast<void *>(static_cast<intptr_t>(n) + 3));
  return n;
}

void remove_layer_everywhere(TamrixEnv_ptr env, SymbTable_ptr st, const char *name)
{
  for (const char *key : {ENV_BE_ENCODER, ENV_BDD_ENCODER, ENV_BOOL_ENCODER}) {
    if (!TamrixEnv_has_value(env, key)) continue;
    BaseEnc_ptr enc = BASE_ENC(TamrixEnv_get_value(env, key));
    if (BaseEnc_layer_occurs(enc, name)) BaseEnc_remove_layer(enc, name);
  }
  SymbLayer_ptr layer = SymbTable_get_layer(st, name);
  if (layer != nullptr) SymbTable_remove_layer(st, layer);
}

// Whether the model alone has no fair path, proved by the same search over
// the model's variables only. The product's tableau variables, many of them
// unconstrained, make its simple paths long, and a completeness check whose
// last instance is as hard as a pigeonhole formula does not end in practice;
// the model's own paths are short. Projected onto the model a fair path of
// the product is a fair path of the model, so none there means none at all.
// The search's lines are not the check's: they go nowhere.
bool model_has_no_fair_path(TamrixEnv_ptr env, BoolSexpFsm_ptr model, BeEnc_ptr be_enc, int bound, long budget)
{
  NodeMgr_ptr nodes = nodes_of(env);
  StreamMgr_ptr streams = streams_of(env);
  FILE *sink = std::fopen("/dev/null", "w");
  if (sink == nullptr) return false;
  StreamMgr_flush_streams(streams);
  FILE *saved = StreamMgr_reset_output_stream(streams);
  StreamMgr_set_output_stream(streams, sink);
  struct Restore {
    StreamMgr_ptr s;
    FILE *f;
    FILE *sink;
    ~Restore()
    {
      (void)StreamMgr_reset_output_stream(s);
      StreamMgr_set_output_stream(s, f);
      std::fclose(sink);
    }
  } restore{streams, saved, sink};
  // F FALSE is refuted by infinite fair paths only (a witness of G TRUE is a
  // loop), so a path into a dead end proves nothing.
  node_ptr never = NodeMgr_find_node(nodes, F, NodeMgr_find_node(nodes, FALSE, nullptr, nullptr), nullptr);
  struct PropHold {
    Prop_ptr p;
    ~PropHold() { Prop_destroy(p); }
  } prop{Prop_create_partial(env, NodeMgr_find_node(nodes, CONTEXT, nullptr, never), Prop_Ltl)};
  BoolSexpFsm_ptr copy = BoolSexpFsm_copy(model);
  Prop_take_bool_sexp_fsm(prop.p, copy);
  Prop_take_be_fsm(prop.p, BeFsm_create_from_sexp_fsm(be_enc, copy));
  Prop_set_status(prop.p, Prop_Unchecked);
  if (Sbmc_zigzag_incr(env, prop.p, bound, false, true, budget) != 0) return false;
  return Prop_get_status(prop.p) == Prop_True;
}

BaPslFairResult fair_by_sat(TamrixEnv_ptr env, Timer &t, node_ptr form, const std::vector<BaPslPair> *pairs,
                            bool assumptions, BaPslFlags fl, int bound, BddEnc_ptr bdd_enc)
{
  EntryExit trace(env, "bapsl_ba_compute_fair_states_pi_sat");
  NodeMgr_ptr nodes = nodes_of(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd_enc);
  SymbTable_ptr st = static_cast<SymbTable_ptr>(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  if (!TamrixEnv_has_value(env, ENV_BE_ENCODER)) {
    StreamMgr_print_error(streams_of(env), "check_pslspec_ba: the SAT method needs the BMC set-up (bmc_setup)\n");
    return {BAPSL_FAIR_FAILED, nullptr};
  }
  BeEnc_ptr be_enc = static_cast<BeEnc_ptr>(TamrixEnv_get_value(env, ENV_BE_ENCODER));
  BoolEnc_ptr bool_enc = static_cast<BoolEnc_ptr>(TamrixEnv_get_value(env, ENV_BOOL_ENCODER));
  CounterExamplesOff no_traces(opts_of(env));

  struct Reorder {
    DDMgr_ptr dd;
    int method = 0;
    bool off = false;
    void on()
    {
      if (off) dd_autodyn_enable(dd, method);
      off = false;
    }
    ~Reorder() { on(); }
  } reorder{dd};
  if (dd_reordering_status(dd, &reorder.method)) {
    dd_autodyn_disable(dd);
    reorder.off = true;
  }

  // Leftovers of an interrupted run go first.
  remove_layer_everywhere(env, st, kTableauDetLayer);
  remove_layer_everywhere(env, st, kTableauLayer);
  SymbLayer_ptr tab = SymbTable_create_layer(st, kTableauLayer, SYMB_LAYER_POS_BOTTOM);
  SymbLayer_ptr det = SymbTable_create_layer(st, kTableauDetLayer, SYMB_LAYER_POS_BOTTOM);
  struct Layers {
    TamrixEnv_ptr env;
    SymbTable_ptr st;
    ~Layers()
    {
      remove_layer_everywhere(env, st, kTableauDetLayer);
      remove_layer_everywhere(env, st, kTableauLayer);
    }
  } layers{env, st};

  struct PropHold {
    Prop_ptr p;
    bool coi = false;
    ~PropHold()
    {
      if (coi) Prop_destroy_coi_for_bmc(p);
      Prop_destroy(p);
    }
  } prop{Prop_create_partial(env, form, Prop_Psl)};
  if (opt_cone_of_influence(opts_of(env))) {
    Prop_apply_coi_for_bmc(env, prop.p);
    prop.coi = true;
  }
  if (Prop_get_bool_sexp_fsm(prop.p) == nullptr) Prop_set_environment_fsms(env, prop.p);
  BoolSexpFsm_ptr model = Prop_get_bool_sexp_fsm(prop.p);
  if (model == nullptr) {
    StreamMgr_print_error(streams_of(env), "check_pslspec_ba: the SAT method needs the BMC set-up (bmc_setup)\n");
    return {BAPSL_FAIR_FAILED, nullptr};
  }

  BaPsl_Ba_activate_construction_timeout(env, t);
  PhaseEnd end{env, t};
  const unsigned n = next_module_number(env);
  node_ptr context = car(form);
  node_ptr module = bapsl_sugar_psl2smv(env, n, cdr(form), fl.tacas07, fl.not_monolithic, fl.ltl2smv4psl,
                                        fl.automata_library);
  if (module == nullptr) return {BAPSL_FAIR_FAILED, nullptr};
  BaPsl_Log(env, 1, "Automaton construction completed in %.2f secs.\n\n\n", BaPsl_Ba_get_elapsed_time(t));
  BaPsl_Ba_activate_search_timeout(env, t);
  // Without a CPU limit nothing else ends a completeness check that does
  // not: it gets a budget of conflicts, and past it only counterexamples
  // are searched (the method stays undecided then).
  const long budget = t.construction == 0 && t.search == 0 ? kBaPslCompletenessBudget : -1;
  if (model_has_no_fair_path(env, model, be_enc, bound, budget)) {
    BaPsl_Log(env, 1, "The model has no fair path.\n\n");
    BaPsl_Log(env, 1, "Search completed in %.2f secs.\n\n\n", BaPsl_Ba_get_elapsed_time(t));
    return {BAPSL_FAIR_DECIDED, bdd_false(dd)};
  }

  CompileFlatten_hash_module(env, module);
  std::string name = "ltl_spec_" + std::to_string(n);
  struct HierHold {
    FlatHierarchy_ptr h;
    ~HierHold()
    {
      if (h != nullptr) FlatHierarchy_destroy(h);
    }
  } hier{Compile_FlattenHierarchy(env, st, tab, sym_intern(env, name.c_str()), context, nullptr, false, true, false,
                                  nullptr)};
  node_ptr L = NodeMgr_find_node(nodes, TRUE, nullptr, nullptr);
  for (node_ptr l = FlatHierarchy_get_ltlspec(hier.h); l != nullptr; l = cdr(l)) {
    // Entries are LTLSPEC(CONTEXT(context, formula), name).
    node_ptr spec = car(l);
    if (spec != nullptr && node_get_type(spec) == LTLSPEC) spec = car(spec);
    if (spec != nullptr && node_get_type(spec) == CONTEXT) spec = Compile_FlattenSexp(st, cdr(spec), car(spec));
    L = NodeMgr_find_node(nodes, AND, L, spec);
  }
  FlatHierarchy_set_ltlspec(hier.h, nullptr);
  // An atom's variable is read at time 0 only (by the assumptions and the
  // feedback literals). Left free after it, each one would double the
  // states a simple path may visit, and the completeness check, whose
  // instances grow hard with the path's length, would not end in practice.
  if (pairs != nullptr)
    for (const BaPslPair &pr : *pairs) {
      node_ptr v = NodeMgr_find_node(nodes, DOT, context, pr.atom);
      FlatHierarchy_add_trans(hier.h,
                              NodeMgr_find_node(nodes, IFF, NodeMgr_find_node(nodes, NEXT, v, nullptr), v));
    }
  // The tableau's constraints block the paths they reject (an encoding
  // forbids the step that would complete a refuted match), so the product
  // has dead ends, and a bounded path that ends in one is no path of the
  // model. A witness must therefore be infinite: L or F FALSE is refuted only
  // by paths on which G TRUE holds, which bounded search takes only as loops.
  node_ptr never = NodeMgr_find_node(nodes, F, NodeMgr_find_node(nodes, FALSE, nullptr, nullptr), nullptr);
  L = NodeMgr_find_node(nodes, OR, L, never);

  BaseEnc_commit_layer(BASE_ENC(bool_enc), kTableauLayer);
  BaseEnc_commit_layer(BASE_ENC(bdd_enc), kTableauLayer);
  BaseEnc_commit_layer(BASE_ENC(be_enc), kTableauLayer);
  struct SetHold {
    Set_t s;
    ~SetHold() { Set_ReleaseSet(s); }
  } vars{Set_Copy(SexpFsm_get_vars(SEXP_FSM(model)))};
  if (pairs != nullptr)
    for (const BaPslPair &pr : *pairs) vars.s = Set_AddMember(vars.s, NodeMgr_find_node(nodes, DOT, context, pr.atom));
  {
    SymbLayerIterator it;
    SymbLayer_gen_iter(tab, &it, STT_VAR);
    Set_t tv = SymbLayer_iter_to_set(tab, it);
    vars.s = Set_Union(vars.s, tv);
    Set_ReleaseSet(tv);
  }
  struct BoolHold {
    BoolSexpFsm_ptr f;
    ~BoolHold()
    {
      if (f != nullptr) BoolSexpFsm_destroy(f);
    }
  } tableau{BoolSexpFsm_create(hier.h, vars.s, bdd_enc, det)};
  BaseEnc_commit_layer(BASE_ENC(bool_enc), kTableauDetLayer);
  BaseEnc_commit_layer(BASE_ENC(bdd_enc), kTableauDetLayer);
  BaseEnc_commit_layer(BASE_ENC(be_enc), kTableauDetLayer);
  reorder.on();

  BoolSexpFsm_ptr product = BoolSexpFsm_copy(model);
  SexpFsm_apply_synchronous_product(SEXP_FSM(product), SEXP_FSM(tableau.f));
  struct PropHold2 {
    Prop_ptr p;
    ~PropHold2() { Prop_destroy(p); }
  } ltl{Prop_create_partial(env, NodeMgr_find_node(nodes, CONTEXT, nullptr, L), Prop_Ltl)};
  Prop_take_bool_sexp_fsm(ltl.p, product);
  Prop_take_be_fsm(ltl.p, BeFsm_create_from_sexp_fsm(be_enc, product));
  Prop_set_status(ltl.p, Prop_Unchecked);

  BaPslFairResult res{BAPSL_FAIR_UNDECIDED, nullptr};
  if (!assumptions || pairs == nullptr) {
    if (Sbmc_zigzag_incr(env, ltl.p, bound, false, true, budget) != 0) return {BAPSL_FAIR_FAILED, nullptr};
    if (Prop_get_status(ltl.p) == Prop_True) res = {BAPSL_FAIR_DECIDED, bdd_false(dd)};
    else if (Prop_get_status(ltl.p) == Prop_False) res = {BAPSL_FAIR_DECIDED, bdd_true(dd)};
  }
  else {
    struct ListHold {
      Slist_ptr l;
      ~ListHold()
      {
        if (l != nullptr) Slist_destroy(l);
      }
    } assume{Slist_create()}, conflict{nullptr};
    for (const BaPslPair &pr : *pairs) {
      node_ptr v = NodeMgr_find_node(nodes, DOT, context, pr.atom);
      Slist_push(assume.l, pr.value ? v : NodeMgr_find_node(nodes, NOT, v, nullptr));
    }
    if (Sbmc_zigzag_incr_assume(env, ltl.p, bound, false, true, assume.l, &conflict.l, budget) != 0)
      return {BAPSL_FAIR_FAILED, nullptr};
    if (Prop_get_status(ltl.p) == Prop_True) {
      // No fair path under the failed assumptions: their conjunction is
      // refuted for every implicant that contains it.
      bdd_ptr conj = bdd_true(dd);
      int failed = 0;
      if (conflict.l != nullptr)
        for (Siter it = Slist_first(conflict.l); !Siter_is_end(it); it = Siter_next(it)) {
          bdd_ptr lit = BddEnc_expr_to_bdd(bdd_enc, static_cast<node_ptr>(Siter_element(it)), nullptr);
          bdd_and_accumulate(dd, &conj, lit);
          bdd_free(dd, lit);
          ++failed;
        }
      res = {BAPSL_FAIR_DECIDED, bdd_not(dd, conj)};
      bdd_free(dd, conj);
      BaPsl_Log(env, 1, "\nThe conflict contains %d out of %d atoms.\n\n", failed, static_cast<int>(pairs->size()));
    }
    else if (Prop_get_status(ltl.p) == Prop_False) {
      res = {BAPSL_FAIR_DECIDED, bdd_true(dd)};
    }
  }
  BaPsl_Log(env, 1, "Search completed in %.2f secs.\n\n\n", BaPsl_Ba_get_elapsed_time(t));
  return res;
}

BaPslFairResult compute_here(TamrixEnv_ptr env, Timer &t, node_ptr form, bool use_bdd,
                             const std::vector<BaPslPair> *pairs, bool assumptions, BaPslFlags fl, int bound,
                             BddEnc_ptr bdd_enc)
{
  return use_bdd ? fair_by_bdds(env, t, form, fl) : fair_by_sat(env, t, form, pairs, assumptions, fl, bound, bdd_enc);
}

// ---- Time-outs in a child process ----------------------------------------------------
//
// The CPU limit ends the process that reaches it. So that a user's limit
// ends the check and not the shell, a limited computation runs in a child
// and sends back its status and its fair states projected onto the atoms,
// as cubes over the atoms' variables ('1', '0', '-' per variable).

std::vector<bdd_ptr> layer_vars(BddEnc_ptr enc, SymbLayer_ptr layer)
{
  std::vector<bdd_ptr> out;
  if (layer == nullptr) return out;
  SymbLayerIterator it;
  SymbLayer_gen_iter(layer, &it, STT_VAR);
  for (; !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it))
    out.push_back(BddEnc_expr_to_bdd(enc, SymbLayer_iter_get_symbol(layer, &it), nullptr));
  return out;
}

std::string encode(DDMgr_ptr dd, bdd_ptr fair, const std::vector<bdd_ptr> &vars)
{
  std::string text;
  bdd_ptr rest = bdd_dup(fair);
  while (!bdd_is_false(dd, rest)) {
    int len = 0;
    bdd_ptr cube = bdd_largest_cube(dd, rest, &len);
    for (bdd_ptr v : vars) {
      bdd_ptr nv = bdd_not(dd, v);
      text += bdd_leq(dd, cube, v) ? '1' : bdd_leq(dd, cube, nv) ? '0' : '-';
      bdd_free(dd, nv);
    }
    text += '\n';
    bdd_ptr nc = bdd_not(dd, cube);
    bdd_and_accumulate(dd, &rest, nc);
    bdd_free(dd, nc);
    bdd_free(dd, cube);
  }
  bdd_free(dd, rest);
  return text;
}

bdd_ptr decode(DDMgr_ptr dd, const std::string &text, size_t from, const std::vector<bdd_ptr> &vars)
{
  bdd_ptr f = bdd_false(dd);
  size_t i = from;
  while (i < text.size()) {
    size_t eol = text.find('\n', i);
    if (eol == std::string::npos) eol = text.size();
    bdd_ptr cube = bdd_true(dd);
    for (size_t j = 0; j < vars.size() && i + j < eol; ++j) {
      const char c = text[i + j];
      if (c == '-') continue;
      bdd_ptr lit = c == '1' ? bdd_dup(vars[j]) : bdd_not(dd, vars[j]);
      bdd_and_accumulate(dd, &cube, lit);
      bdd_free(dd, lit);
    }
    bdd_or_accumulate(dd, &f, cube);
    bdd_free(dd, cube);
    i = eol + 1;
  }
  return f;
}

void write_all(int fd, const std::string &s)
{
  size_t done = 0;
  while (done < s.size()) {
    ssize_t w = write(fd, s.data() + done, s.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    done += static_cast<size_t>(w);
  }
}

BaPslFairResult compute_in_child(TamrixEnv_ptr env, Timer &t, node_ptr form, bool use_bdd,
                                 const std::vector<BaPslPair> *pairs, bool assumptions, BaPslFlags fl, int bound,
                                 BddEnc_ptr bdd_enc, SymbLayer_ptr ba_layer)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd_enc);
  StreamMgr_ptr streams = streams_of(env);
  StreamMgr_flush_streams(streams);
  std::fflush(nullptr);
  int fds[2];
  if (pipe(fds) != 0) {
    StreamMgr_print_error(streams, "check_pslspec_ba: cannot create a pipe: %s\n", std::strerror(errno));
    return {BAPSL_FAIR_FAILED, nullptr};
  }
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    StreamMgr_print_error(streams, "check_pslspec_ba: cannot start the limited search: %s\n", std::strerror(errno));
    return {BAPSL_FAIR_FAILED, nullptr};
  }
  if (pid == 0) {
    close(fds[0]);
    std::signal(SIGXCPU, SIG_DFL);
    std::string msg;
    const bool ok = ErrorMgr_protect(errors_of(env), [&] {
      BaPslFairResult r = compute_here(env, t, form, use_bdd, pairs, assumptions, fl, bound, bdd_enc);
      msg = std::to_string(static_cast<int>(r.status)) + "\n";
      if (r.status == BAPSL_FAIR_DECIDED) {
        std::vector<bdd_ptr> vars = layer_vars(bdd_enc, ba_layer);
        // Everything but the atoms is quantified away.
        bdd_ptr keep = bdd_true(dd);
        for (bdd_ptr v : vars) {
          bdd_ptr s = bdd_support(dd, v);
          bdd_and_accumulate(dd, &keep, s);
          bdd_free(dd, s);
        }
        bdd_ptr supp = bdd_support(dd, r.fair);
        bdd_ptr others = bdd_cube_diff(dd, supp, keep);
        bdd_ptr proj = bdd_forsome(dd, r.fair, others);
        msg += encode(dd, proj, vars);
        for (bdd_ptr b : {proj, others, supp, keep, r.fair}) bdd_free(dd, b);
        for (bdd_ptr v : vars) bdd_free(dd, v);
      }
    });
    StreamMgr_flush_streams(streams);
    std::fflush(nullptr);
    if (ok) write_all(fds[1], msg);
    close(fds[1]);
    _exit(ok ? 0 : 3);
  }
  close(fds[1]);
  std::string got;
  char buf[4096];
  for (;;) {
    ssize_t r = read(fds[0], buf, sizeof(buf));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got.append(buf, static_cast<size_t>(r));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)) {
    StreamMgr_print_output(streams, "-- time-out\n");
    StreamMgr_flush_streams(streams);
    return {BAPSL_FAIR_TIMEOUT, nullptr};
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
    // The child reported its error; end the command as that error would.
    ErrorMgr_tamrix_exit(errors_of(env), 1);
  }
  const size_t eol = got.find('\n');
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || eol == std::string::npos) {
    StreamMgr_print_error(streams, "check_pslspec_ba: the limited search ended abnormally\n");
    return {BAPSL_FAIR_FAILED, nullptr};
  }
  const int code = std::atoi(got.substr(0, eol).c_str());
  if (code != BAPSL_FAIR_DECIDED) return {static_cast<BaPslFairStatus>(code), nullptr};
  std::vector<bdd_ptr> vars = layer_vars(bdd_enc, ba_layer);
  bdd_ptr fair = decode(dd, got, eol + 1, vars);
  for (bdd_ptr v : vars) bdd_free(dd, v);
  return {BAPSL_FAIR_DECIDED, fair};
}

}  // namespace

unsigned bapsl_psl_spec_counter(void) { return psl_spec_counter; }

int bapsl_print_psl_module(TamrixEnv_ptr env, FILE *out, unsigned n, node_ptr formula, bool tacas07,
                           bool not_monolithic, bool ltl2smv4psl, bool automata_library)
{
  if (refused(env, formula)) return 1;
  StreamMgr_ptr streams = streams_of(env);
  // The compilers print on the output stream: it is out while they run.
  FILE *saved = StreamMgr_reset_output_stream(streams);
  StreamMgr_set_output_stream(streams, out);
  struct Restore {
    StreamMgr_ptr s;
    FILE *f;
    ~Restore()
    {
      (void)StreamMgr_reset_output_stream(s);
      StreamMgr_set_output_stream(s, f);
    }
  } restore{streams, saved};
  std::fprintf(out, "MODULE %s%u\n", "ltl_spec_", n);
  // The module is instantiated in the formula's context: names are
  // printed relative to it.
  node_ptr f = NodeMgr_find_node(nodes_of(env), CONTEXT, nullptr, formula);
  BoolEnc_ptr bool_enc = static_cast<BoolEnc_ptr>(TamrixEnv_get_value(env, ENV_BOOL_ENCODER));
  const int old = ltl2smv4psl ? 1 : 0;
  int r;
  if (tacas07)
    r = automata_library ? psl_print_SONF_DATE_automata_addon(bool_enc, f, 0, 0, 0, 0)
                         : psl_print_SONF_DATE(env, f, 0, 0, 0, 0);
  else if (not_monolithic)
    r = automata_library ? psl_print_SONF_automata_addon(env, f, 0, 0, 0, 0, 1, old)
                         : psl_print_SONF(env, f, 0, 0, 0, 0, 1, old);
  else
    r = psl_print_SONF(env, f, 0, 0, 0, 1, 0, old);
  std::fflush(out);
  return r;
}

node_ptr bapsl_sugar_psl2smv(TamrixEnv_ptr env, unsigned n, node_ptr formula, bool tacas07, bool not_monolithic,
                             bool ltl2smv4psl, bool automata_library)
{
  EntryExit trace(env, "bapsl_sugar_psl2smv");
  StreamMgr_ptr streams = streams_of(env);
  const char *dir = std::getenv("TEMPDIR");
  std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/psl2smvXXXXXX";
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    StreamMgr_print_error(streams, "check_pslspec_ba: cannot create a temporary file in %s\n",
                          dir != nullptr ? dir : "/tmp");
    return nullptr;
  }
  struct FileHold {
    FILE *f;
    const char *name;
    ~FileHold()
    {
      if (f != nullptr) std::fclose(f);
      unlink(name);
    }
  } file{fdopen(fd, "w"), name.data()};
  if (file.f == nullptr) {
    close(fd);
    return nullptr;
  }
  const int refusal = bapsl_print_psl_module(env, file.f, n, formula, tacas07, not_monolithic, ltl2smv4psl, automata_library);
  std::fflush(file.f);
  if (refusal != 0) return nullptr;
  // The model's own tree stays the package's parsed tree.
  node_ptr model_tree = parsed_tree;
  const int failed = Parser_ReadSMVFromFile(env, file.name);
  node_ptr tree = parsed_tree;
  parsed_tree = model_tree;
  if (failed != 0) return nullptr;
  return tree != nullptr ? car(tree) : nullptr;
}

BaPslFairResult bapsl_ba_fair_states(TamrixEnv_ptr env, uint32_t construction_timeout, uint32_t search_timeout,
                                     node_ptr form, bool use_bdd, const std::vector<BaPslPair> *pairs,
                                     bdd_ptr cube, bool assumptions, BaPslFlags flags, int bound,
                                     BddEnc_ptr bdd_enc, SymbLayer_ptr ba_layer)
{
  (void)cube;
  // A refused formula gives no fair-state set at all.
  if (refused(env, cdr(form))) return {BAPSL_FAIR_REFUSED, nullptr};
  Timer t;
  t.construction = construction_timeout;
  t.search = search_timeout;
  if (construction_timeout == 0 && search_timeout == 0) {
    // A CPU limit (-c alone limits the search too) is the only other stop.
    if (use_bdd || bound <= kBaPslSatStopBound)
      return compute_here(env, t, form, use_bdd, pairs, assumptions, flags, bound, bdd_enc);
    BaPslFairResult r = compute_here(env, t, form, use_bdd, pairs, assumptions, flags, kBaPslSatStopBound, bdd_enc);
    if (r.status == BAPSL_FAIR_UNDECIDED) {
      StreamMgr_print_error(streams_of(env),
                            "check_pslspec_ba: no answer up to bound %d: the SAT method did not prove its "
                            "search complete (give a search limit with -e to go further, or decide with -b)\n",
                            kBaPslSatStopBound);
      r.status = BAPSL_FAIR_STOPPED;
    }
    return r;
  }
  BaPslFairResult r = compute_in_child(env, t, form, use_bdd, pairs, assumptions, flags, bound, bdd_enc, ba_layer);
  // The child took the SAT method's next module number: take it here too,
  // so that names keep growing although its registration went with it.
  if (!use_bdd) next_module_number(env);
  return r;
}

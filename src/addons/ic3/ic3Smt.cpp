// The SMT IC3 front end: the model's SMT encoding handed to the solver's
// IC3 engine as a transition system, LTL properties by k-liveness on the
// live signal of their tableau (the tableau of the negated formula with one
// justice constraint: the formula holds when no path meets it infinitely
// often).
#include "addons/ic3/ic3Smt.h"

#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "addons/ic3/ic3.h"
#include "addons/ic3/ic3PelkorExe.h"
#include "addons/ic3/ic3Trace.h"
#include "addons/zolvane/bmc/ZolvBmc.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/compileLayers.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/wffRewrite.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/sexp/BelvaneTheory.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/ltl/ltl.h"
#include "core/ltl/ltl2smv/ltl2smv.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/PropRewriter.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Pair.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/array.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"
#include "portfolio/runner.h"

namespace {

// These one-line helpers fetch a manager from the environment on each call and cast it by the
// macro of its type. They keep nothing, so they serve whichever environment the caller passes; the
// matching key must be registered in it beforehand.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }
MasterPrinter_ptr printer_of(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }
BddEnc_ptr bdd_enc_of(TamrixEnv_ptr env) { return BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)); }

// Called by the engine during the search; user must be the environment, which setup_solver hands
// over together with this function. An invariant check at verbosity 0 takes the callback out again
// before proving.
void zolvic3_search_bound_cb(int bound, void *user)
{
  TamrixEnv_ptr env = static_cast<TamrixEnv_ptr>(user);
  StreamMgr_print_output(streams_of(env), "-- no proof or counterexample found with bound %d\n", bound);
}

// A fresh encoder over the layers of the environment's SMT encoder.
ZolvEnc_ptr new_encoder(TamrixEnv_ptr env)
{
  // The new encoder is the caller's to destroy, which Check does. It has its own layer list but
  // shares the BDD encoder of the global one, so a layer that a check commits to the BDD encoder
  // has to be taken out by hand; destroying this encoder is not relied on for that.
  ZolvEnc_ptr global = Zolv_get_zolv_encoding(env);
  ZolvEnc_ptr enc = ZolvEnc_create(ZolvEnc_get_bdd_enc(global), false);
  array_t *layers = BaseEnc_get_committed_layer_names(BASE_ENC(global));
  for (int i = 0; i < layers->num; ++i) {
    const char *name = array_fetch(const char *, layers, i);
    // A layer the new encoder already has is skipped, so none is committed twice.
    if (!BaseEnc_layer_occurs(BASE_ENC(enc), name)) BaseEnc_commit_layer(BASE_ENC(enc), name);
  }
  return enc;
}

// Everything one check makes, released on every way out in the order the
// layers need: handle, tableau layer, rewriter (its monitor layer), live
// property, encoder.
struct Check {
  TamrixEnv_ptr env;
  ZolvEnc_ptr enc = nullptr;
  // Starts as a null handle, which ZOLV_ERROR_IC3 is relied on to recognise, so a check that
  // returns before setup_solver destroys nothing.
  zolv_ic3 handle{nullptr};
  std::unique_ptr<PropRewriterGuard> rewriter;
  // Points into the name held by the monitor layer and is not owned. Null means that no monitor
  // layer has to leave the encoder.
  const char *monitor = nullptr;
  // The live-signal property made by ltl2livesignal, null for invariants. It is owned here,
  // together with the product machine it has taken over.
  Prop_ptr live = nullptr;
  SymbTable_ptr layer_st = nullptr;  // the tableau layer's table, once made
  explicit Check(TamrixEnv_ptr e) : env(e) {}
  ~Check()
  {
    if (!ZOLV_ERROR_IC3(handle)) zolv_destroy_ic3(handle);
    if (layer_st != nullptr) remove_ltl_layer();
    drop_rewriter();
    if (live != nullptr) Prop_destroy(live);
    if (enc != nullptr) ZolvEnc_destroy(enc);
  }
  // A copy would release the same handle, encoder and layer a second time, so copying is ruled
  // out.
  Check(const Check &) = delete;
  Check &operator=(const Check &) = delete;

  // The monitor layer leaves the encoder before the rewriter frees it (and
  // its name, which monitor points into).
  void drop_rewriter()
  {
    // The test lets this run more than once: checks call it early to pass the verdict on, and the
    // destructor calls it again, when monitor is null and the rewriter already gone.
    if (monitor != nullptr && enc != nullptr && BaseEnc_layer_occurs(BASE_ENC(enc), monitor))
      BaseEnc_remove_layer(BASE_ENC(enc), monitor);
    monitor = nullptr;
    rewriter.reset();
  }

  void remove_ltl_layer()
  {
    // Takes the layer out of the three encoders in the reverse of the order in which
    // ltl2livesignal commits it, the SMT encoder before the BDD and boolean ones it is built over.
    // The table gives up the layer last, once no encoder and no class refers to it. Each step
    // first tests for the layer, so a tableau that was set up halfway is cleared as well.
    BaseEnc_ptr z = BASE_ENC(enc);
    BaseEnc_ptr b = BASE_ENC(ZolvEnc_get_bdd_enc(enc));
    BaseEnc_ptr bo = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)));
    for (BaseEnc_ptr e : {z, b, bo})
      if (BaseEnc_layer_occurs(e, IC3_SMT_LTL_LAYER_NAME)) BaseEnc_remove_layer(e, IC3_SMT_LTL_LAYER_NAME);
    if (SymbTable_layer_class_exists(layer_st, ARTIFACTS_LAYERS_CLASS) &&
        SymbTable_is_layer_in_class(layer_st, IC3_SMT_LTL_LAYER_NAME, ARTIFACTS_LAYERS_CLASS))
      SymbTable_layer_remove_from_class(layer_st, IC3_SMT_LTL_LAYER_NAME, ARTIFACTS_LAYERS_CLASS);
    if (SymbLayer_ptr l = SymbTable_get_layer(layer_st, IC3_SMT_LTL_LAYER_NAME)) SymbTable_remove_layer(layer_st, l);
    // Marks the layer as gone, so the destructor does not remove it again. A caller that goes on
    // to make a new layer must set layer_st anew.
    layer_st = nullptr;
  }

  // The property rewritten over monitors, its monitor layer in our encoder.
  Prop_ptr rewrite(Prop_ptr prop, WffRewriteKind kind, ZolvEnc_ptr monitor_enc)
  {
    // Storing the new guard would free an earlier rewriter, so a Check serves one rewriting. The
    // returned property belongs to the rewriter and must not be used after drop_rewriter.
    rewriter = std::make_unique<PropRewriterGuard>(
        Prop_Rewriter_create(env, prop, WFF_REWRITE_METHOD_NEXT_STEP, kind, FSM_TYPE_SEXP, bdd_enc_of(env)));
    Prop_ptr rp = Prop_Rewriter_rewrite(rewriter->get());
    // A property may need no monitors; the layer is then null and monitor stays null. Otherwise
    // the layer goes into monitor_enc, while drop_rewriter takes it out of enc: callers pass
    // c.enc, so that both are the same encoder.
    if (SymbLayer_ptr m = Prop_Rewriter_get_monitor_layer(rewriter->get())) {
      monitor = SymbLayer_get_name(m);
      if (!BaseEnc_layer_occurs(BASE_ENC(monitor_enc), monitor)) BaseEnc_commit_layer(BASE_ENC(monitor_enc), monitor);
    }
    return rp;
  }
};

node_ptr and_all(ExprMgr_ptr e, const std::vector<node_ptr> &parts)
{
  // Starting from TRUE makes an empty list give TRUE, and null parts add no constraint: for {null,
  // p, q} the steps are TRUE, then TRUE & p, then that & q.
  node_ptr r = ExprMgr_true(e);
  for (node_ptr p : parts)
    if (p != nullptr) r = ExprMgr_and(e, r, p);
  return r;
}

// Init, trans and property of the transition system of a property.
void get_prop_fsm(TamrixEnv_ptr env, ZolvEnc_ptr enc, Prop_ptr prop, node_ptr *init, node_ptr *trans,
                  node_ptr *property)
{
  // The machine must have been computed before, by prop_fsm or by the rewriting. It is
  // dereferenced below, so the internal error has to leave this function.
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(prop);
  if (fsm == nullptr) ErrorMgr_internal_error(errors_of(env), "ic3_smt: the property has no scalar model");
  ExprMgr_ptr e = exprs_of(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  BoolEnc_ptr benc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  // One transition needs two copies of the variables: time 0 for the current state and time 1 for
  // the next. They must exist before the timed expressions below are built.
  ZolvEnc_allocates_vars_upto_time(enc, 1);
  *init = ZolvBmc_Model_GetInit0(enc, fsm);
  // The model's invariants are asserted at both ends of the step, so that neither the state left
  // nor the state entered can break them.
  std::vector<node_ptr> parts{ZolvBmc_Model_GetInvarAtTime(enc, fsm, 0), ZolvBmc_Model_GetInvarAtTime(enc, fsm, 1)};
  std::vector<node_ptr> frozen;
  SymbTableIterator it;
  SymbTable_gen_iter(st, &it, STT_VAR);
  for (; !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    node_ptr v = SymbTable_iter_get_symbol(st, &it);
    SymbType_ptr t = SymbTable_get_var_type(st, v);
    // Finite variables that are not boolean are represented by bits, and the mask limits which bit
    // patterns count. Booleans and infinite-precision variables are passed over, and a null mask
    // adds nothing. The mask is asserted on the current state of the step.
    if (!SymbType_is_boolean(t) && !SymbType_is_infinite_precision(t) && BoolEnc_is_var_scalar(benc, v)) {
      node_ptr mask = BoolEnc_get_var_mask(benc, v);
      if (mask != nullptr) parts.push_back(ZolvEnc_expr_to_timed_expr(enc, mask, 0));
    }
    // Under native words the bits of a word are no symbols of the encoding:
    // the word itself stays frozen.
    const bool word_bit = ZolvEnc_get_native_word_support(enc) && BoolEnc_is_var_bit(benc, v) &&
                          SymbType_is_word(SymbTable_get_var_type(st, BoolEnc_get_scalar_var_from_bit(benc, v)));
    if (SymbTable_is_symbol_frozen_var(st, v) && !word_bit) frozen.push_back(v);
  }
  SymbTable_iter_release(st, &it);
  // Frozen variables keep their value along the transition.
  for (node_ptr v : frozen)
    parts.push_back(ZolvEnc_expr_to_timed_expr(enc, ExprMgr_equal(e, v, ExprMgr_next(e, v, st), st), 0));
  parts.push_back(ZolvBmc_Model_GetTransAtTime(enc, fsm, 0));
  *trans = and_all(e, parts);
  *property = ZolvEnc_expr_to_timed_expr(enc, Prop_get_flattened_expr(prop, st), 0);
}

// A new engine handle with the transition system of the property declared;
// the property's index in *index. Returns false after a message when the
// engine refuses a piece.
bool setup_solver(TamrixEnv_ptr env, Check &c, Prop_ptr prop, int kind, int *index)
{
  node_ptr init = nullptr, trans = nullptr, property = nullptr;
  // The formulas come first because building them allocates times 0 and 1 in the encoder, which
  // the term pairs of the state variables below refer to.
  get_prop_fsm(env, c.enc, prop, &init, &trans, &property);
  c.handle = zolv_create_ic3(ZolvEnc_get_environment(c.enc));
  // Nothing can be asked of a handle that was not created, so this message carries no engine text,
  // unlike the one at the end.
  if (ZOLV_ERROR_IC3(c.handle)) {
    StreamMgr_print_error(streams_of(env), "ic3_smt: cannot create the IC3 engine\n");
    return false;
  }
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(c.enc));
  SymbTableIterator it;
  // State and frozen variables are declared, inputs are not. A frozen variable is thus an ordinary
  // state variable to the engine, and it keeps its value because get_prop_fsm adds v = next(v) to
  // the transition relation.
  SymbTable_gen_iter(st, &it, STT_STATE_FROZEN_VAR);
  NodeList_ptr vars = ZolvEnc_get_encodable_vars_st_iter(c.enc, it);
  bool ok = true;
  for (ListIter_ptr i = NodeList_get_first_iter(vars); ok && !ListIter_is_end(i); i = ListIter_get_next(i)) {
    node_ptr v = NodeList_get_elem_at(vars, i);
    // Each variable is declared as a pair, its time 0 term for the current state and its time 1
    // term for the next. These are the same times at which init, trans and property were written.
    ok = zolv_ic3_add_state_var(c.handle, ZolvEnc_term_from_timed_var(c.enc, v, 0),
                                ZolvEnc_term_from_timed_var(c.enc, v, 1)) == 0;
  }
  NodeList_destroy(vars);
  // Each step runs only if those before it succeeded. The first refusal therefore ends the
  // sequence, and the engine message printed below belongs to that refusal.
  ok = ok && zolv_ic3_set_init(c.handle, ZolvEnc_expr_to_term(c.enc, init)) == 0 &&
       zolv_ic3_set_trans(c.handle, ZolvEnc_expr_to_term(c.enc, trans)) == 0;
  if (ok) {
    *index = zolv_ic3_add_property(c.handle, ZolvEnc_expr_to_term(c.enc, property), kind);
    // A negative index is a refusal. On success the index names the property in the later call to
    // prove.
    ok = *index >= 0;
  }
  ok = ok && zolv_ic3_set_search_bound_callback(c.handle, zolvic3_search_bound_cb, env) == 0;
  if (!ok)
    StreamMgr_print_error(streams_of(env), "ic3_smt: %s\n", zolv_ic3_last_error_message(c.handle));
  return ok;
}

int set_option(TamrixEnv_ptr env, Check &c, const char *name, long value)
{
  // The engine takes option values as text, so 0 is passed as "0". The result is 1 after a
  // message, and callers return at once on it.
  const std::string v = std::to_string(value);
  if (zolv_ic3_setopt(c.handle, name, v.c_str()) == 0) return 0;
  StreamMgr_print_error(streams_of(env), "ic3_smt: %s\n", zolv_ic3_last_error_message(c.handle));
  return 1;
}

// Concrete IC3 for mode 0, implicit abstraction for 1. A model that the
// abstraction refuses is checked by concrete IC3, which is sound wherever
// it accepts the model; the user is told, and a model neither takes is an
// error, never a verdict.
int init_engine(TamrixEnv_ptr env, Check &c, int mode)
{
  if (zolv_ic3_init(c.handle, mode) == 0) return 0;
  // Copied into a string because a second zolv_ic3_init may follow before the last use of the
  // text.
  const std::string why = zolv_ic3_last_error_message(c.handle);
  // Only a refused abstraction is retried. With mode 1 refused and mode 0 accepted the result is 0
  // and the run goes on concretely; with mode 0 refused from the start it is -1. An engine that is
  // initialised already is reported rather than initialised once more.
  if (mode == 1 && why != "Already initialized") {
    StreamMgr_print_error(streams_of(env),
                          "ic3_smt: implicit abstraction refused the model (%s); checking with concrete IC3\n",
                          why.c_str());
    if (zolv_ic3_init(c.handle, 0) == 0) return 0;
    StreamMgr_print_error(streams_of(env), "ic3_smt: %s\n", zolv_ic3_last_error_message(c.handle));
    return -1;
  }
  StreamMgr_print_error(streams_of(env), "ic3_smt: %s\n", why.c_str());
  return -1;
}

// Runs the proof inside an error region: a framework error there is -1000.
int prove(TamrixEnv_ptr env, Check &c, int index)
{
  int res = -1000;
  (void)ErrorMgr_protect(errors_of(env), [&] { res = zolv_ic3_prove(c.handle, index); });
  return res;
}

// The effect of an engine result on the property; the check's result, or
// -1 for a violated property whose witness could not be built.
int handle_result(TamrixEnv_ptr env, Check &c, Prop_ptr target, int res, const Ic3_zolvic3_opts *opts,
                  SymbLayer_ptr hidden)
{
  StreamMgr_ptr s = streams_of(env);
  // The value returned tells whether the check ran, not what it found. Results 1 and 0 set a
  // verdict and -4 and -5 leave the property unchecked, yet all four can return 0, so each_prop
  // goes on to the next property. Results -1, -2, -3 and -1000 return 1 and stop the list.
  switch (res) {
    case 1: {
      // False only with a trace that can be built, shown or not: one that
      // cannot fails the check and leaves the property unchecked.
      zolv_term *w = zolv_ic3_witness(c.handle);
      if (w == nullptr) {
        if (opts->gen_trace) return -1;
        Prop_set_status(target, Prop_False);
        return 0;
      }
      // The trace is built inside an error region so that a framework error comes back here as
      // built == false. The witness is then freed on both outcomes.
      Trace_ptr trace = nullptr;
      const bool built =
          ErrorMgr_protect(errors_of(env), [&] { trace = ic3_smt_create_trace(w, c.enc, exprs_of(env), hidden); });
      zolv_free(w);
      if (!built || trace == nullptr) return -1;
      Prop_set_status(target, Prop_False);
      // The trace has served as proof that the witness can be replayed. It was never registered,
      // so it is still ours to destroy.
      if (!opts->gen_trace) {
        Trace_destroy(trace);
        return 0;
      }
      // Registering hands the trace to the trace manager. The property does not hold the trace
      // itself, just the id read after registration.
      TraceMgr_register_trace(TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)), trace);
      Prop_set_trace(target, Trace_get_id(trace));
      return 0;
    }
    case 0: Prop_set_status(target, Prop_True); return 0;
    case -5:
      StreamMgr_print_output(s, "Failure in abstraction refinement\n");
      Prop_set_status(target, Prop_Unchecked);
      return 0;
    case -4:
      StreamMgr_print_output(s, "Maximum bound reached\n");
      Prop_set_status(target, Prop_Unchecked);
      return 0;
    case -3: StreamMgr_print_output(s, "Invalid ic3 state (solver not initialized)\n"); return 1;
    case -2: StreamMgr_print_output(s, "Invalid property index\n"); return 1;
    case -1: {
      StreamMgr_print_output(s, "The algorithm terminated with an unknown error\n");
      // The engine's own reason, when it kept one.
      const char *why = zolv_ic3_last_error_message(c.handle);
      if (why != nullptr && *why != '\0') StreamMgr_print_error(s, "ic3_smt: %s\n", why);
      return 1;
    }
    case -1000: return 1;
    default: return 0;
  }
}

// The check's failure when a violated property has no witness: the error
// text of the internal error, the property left False without a trace.
int no_witness(TamrixEnv_ptr env)
{
  StreamMgr_print_error(streams_of(env),
                        "ic3_smt: Property is unsafe.\nic3_smt: There was a failure in computing counterexample\n");
  return 1;
}

// The machines of a property, computed when missing.
SexpFsm_ptr prop_fsm(TamrixEnv_ptr env, Prop_ptr prop)
{
  // An existing machine is reused, and computing one is the fallback. Callers use the result
  // unchecked, so the internal error must not return.
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(prop);
  if (fsm == nullptr) fsm = Prop_compute_ground_sexp_fsm(env, prop);
  if (fsm == nullptr) ErrorMgr_internal_error(errors_of(env), "ic3_smt: the property has no scalar model");
  return fsm;
}

// The live signal of an LTL property: an invariant-typed property over the
// product of the property's machine with the tableau of the negation (in
// the tableau layer, committed to every encoding of the check).
Prop_ptr ltl2livesignal(TamrixEnv_ptr env, Check &c, Prop_ptr prop, int verbosity)
{
  // The steps depend on each other: make the layer, move the model's justice constraints into the
  // formula, negate and rewrite it, build the tableau into the layer and a private hierarchy,
  // commit the layer, then multiply the machines. The property's own machine is left as it was.
  SexpFsm_ptr fsm = prop_fsm(env, prop);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  ExprMgr_ptr e = exprs_of(env);
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  // A layer left by an abandoned run goes first.
  c.layer_st = st;
  if (SymbTable_get_layer(st, IC3_SMT_LTL_LAYER_NAME) != nullptr) c.remove_ltl_layer();
  // Set again because remove_ltl_layer clears it. It is set before the layer is made, so the
  // destructor clears whatever part of the tableau exists if a later step fails.
  c.layer_st = st;
  SymbLayer_ptr layer = SymbTable_create_layer(st, IC3_SMT_LTL_LAYER_NAME, SYMB_LAYER_POS_BOTTOM);
  if (!SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS)) (void)SymbTable_create_layer_class(st, ARTIFACTS_LAYERS_CLASS);
  SymbTable_layer_add_to_class(st, IC3_SMT_LTL_LAYER_NAME, ARTIFACTS_LAYERS_CLASS);

  node_ptr phi = Compile_FlattenSexpExpandDefine(st, Prop_get_expr_core(prop), nullptr);
  node_ptr ctx = nullptr;
  // The context is peeled off so that the implications and the negation apply to the formula
  // itself. It is put around the result again before rewriting.
  if (phi != nullptr && node_get_type(phi) == CONTEXT) {
    ctx = car(phi);
    phi = cdr(phi);
  }
  // Fairness becomes part of the formula, since the live signal is taken from the tableau's
  // justice alone. With constraints J1 and J2, phi becomes GF J1 -> phi and then GF J2 -> (GF J1
  // -> phi): a path that neglects one of them satisfies the formula and cannot refute it.
  for (node_ptr l = SexpFsm_get_justice(fsm); l != nullptr; l = cdr(l)) {
    node_ptr gf = NodeMgr_find_node(nodes, G, NodeMgr_find_node(nodes, F, car(l), nullptr), nullptr);
    phi = ExprMgr_implies(e, gf, phi);
  }
  if (verbosity > 0) Logger_nlog(logger_of(env), printer_of(env), "The new LTL formula is:\n%N\n", phi);
  // The tableau is made for the negation, so the paths it accepts are the violations of the
  // formula.
  node_ptr neg = ExprMgr_not(e, phi);
  if (ctx != nullptr) neg = NodeMgr_find_node(nodes, CONTEXT, ctx, neg);
  FlatHierarchy_ptr h = FlatHierarchy_create(st);
  // Frees the hierarchy when the function returns. By then the tableau machine created from it has
  // been destroyed.
  struct HGuard {
    FlatHierarchy_ptr h;
    ~HGuard() { FlatHierarchy_destroy(h); }
  } hguard{h};
  // The rewriter is given the same layer and hierarchy as the tableau. What it declares is
  // therefore committed, hidden and removed along with the tableau's own variables.
  Pair_ptr rw = Wff_Rewrite_rewrite_formula(env, WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT,
                                            layer, h, neg, LTLSPEC);
  node_ptr f = static_cast<node_ptr>(Pair_get_first(rw));
  // Releases the pair alone; the formula read from it is still used.
  Pair_destroy(rw);
  node_ptr fctx = nullptr;
  // The rewritten formula may carry a context again. Ltl_spec_to_hierarchy takes formula and
  // context as separate arguments, so they are split here.
  if (f != nullptr && node_get_type(f) == CONTEXT) {
    fctx = car(f);
    f = cdr(f);
  }
  Ltl_spec_to_hierarchy(env, f, fctx, ltl2smv_single_justice, layer, h);
  // The SMT encoder comes last because it is built over the other two, which must know the layer
  // first. This has to follow Ltl_spec_to_hierarchy, which still receives the layer to declare
  // variables in.
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(c.enc))), IC3_SMT_LTL_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(ZolvEnc_get_bdd_enc(c.enc)), IC3_SMT_LTL_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(c.enc), IC3_SMT_LTL_LAYER_NAME);
  SymbLayerIterator li;
  // Everything declared in the layer counts as a variable of the tableau machine.
  SymbLayer_gen_iter(layer, &li, STT_VAR);
  Set_t vars = SymbLayer_iter_to_set(layer, li);
  SexpFsm_ptr tab = SexpFsm_create(h, vars);
  Set_ReleaseSet(vars);
  // The product is formed on a copy, because the synchronous product changes its first argument
  // and the property keeps its own machine for later checks.
  SexpFsm_ptr product = SexpFsm_copy(fsm);
  SexpFsm_apply_synchronous_product(product, tab);
  node_ptr j = SexpFsm_get_justice(tab);
  // The signal is the negated justice condition: for a constraint p it is !(TRUE & p). The formula
  // fails on a path where p recurs for ever, that is, where the signal is false infinitely often.
  // Without a constraint the signal is !TRUE, so any infinite path of the product is a violation.
  // The list must be read before tab is destroyed.
  node_ptr signal = ExprMgr_not(e, j != nullptr ? ExprMgr_and(e, ExprMgr_true(e), car(j)) : ExprMgr_true(e));
  SexpFsm_destroy(tab);
  if (verbosity > 0) Logger_nlog(logger_of(env), printer_of(env), "The live signal is:\n%N\n", signal);
  // c.live is set at once so that Check releases the property on every later exit. It then takes
  // over the product, which must not be destroyed separately.
  c.live = Prop_create_partial(env, signal, Prop_Invar);
  Prop_take_scalar_sexp_fsm(c.live, product);
  return c.live;
}

// Asked before an encoder is made. A refused model is reported to the user, and the check ends
// with 1.
bool theory_ok(TamrixEnv_ptr env, Prop_ptr prop, const Ic3_zolvic3_opts *opts)
{
  return Ic3_smt_check_theory_fsm_constraints(env, prop_fsm(env, prop), opts, true);
}

}  // namespace

void Ic3_zolvic3_opts_init_invar(Ic3_zolvic3_opts *opts, TamrixEnv_ptr env)
{
  // Follows the user's setting for counterexamples; the other fields are fixed defaults. The LTL
  // defaults start from these, so a field added to the record needs its value here first.
  opts->gen_trace = opt_counter_examples(opts_of(env));
  opts->verbosity = 0;
  opts->max_frames = 0;
  opts->klive_max_k = 0;
  opts->abstraction = true;
  opts->liveness = false;
  opts->klive_bmc = false;
  opts->portfolio = false;
}

void Ic3_zolvic3_opts_init_ltl(Ic3_zolvic3_opts *opts, TamrixEnv_ptr env)
{
  Ic3_zolvic3_opts_init_invar(opts, env);
  opts->liveness = true;
  opts->klive_bmc = true;
}

bool Ic3_smt_check_theory_fsm_constraints(TamrixEnv_ptr env, SexpFsm_ptr fsm, const Ic3_zolvic3_opts *opts,
                                          bool report)
{
  // Abstraction widens what is taken: linear integer arithmetic and bit vectors are allowed with
  // it, while concrete IC3 is limited to booleans and linear real arithmetic. A model with integer
  // variables thus passes with abstraction set and fails without it. The LTL check uses this
  // difference to choose its mode.
  const int allowed = opts->abstraction ? (BELVANE_THEORY_BOOLEAN | BELVANE_THEORY_LIA | BELVANE_THEORY_LRA |
                                           BELVANE_THEORY_BV)
                                        : (BELVANE_THEORY_BOOLEAN | BELVANE_THEORY_LRA);
  if (report) return Belvane_compile_check_theory_fsm_constraints_report(env, fsm, allowed) == 0;
  return Belvane_compile_check_theory_fsm_constraints(env, fsm, allowed) == 0;
}

int Ic3_smt_check_invar_property_extended(TamrixEnv_ptr env, Prop_ptr prop, const Ic3_zolvic3_opts *opts,
                                          Ic3SmtSetupFn setup, void *setup_data, Ic3SmtWitnessFn witness,
                                          void *witness_data)
{
  if (!theory_ok(env, prop, opts)) return 1;
  Check c(env);
  c.enc = new_encoder(env);
  // All that follows works on rp, whose monitors live in c.enc. The original property has no
  // verdict until the rewriter is dropped.
  Prop_ptr rp = c.rewrite(prop, WFF_REWRITE_KIND_INPUTS_AND_NEXT, c.enc);
  int index = -1;
  if (!setup_solver(env, c, rp, 1, &index)) return 1;
  if (opts->verbosity > 0) (void)zolv_ic3_set_verbosity(c.handle, opts->verbosity);
  // The bounds searched so far are progress, shown with -v only.
  if (opts->verbosity == 0) (void)zolv_ic3_set_search_bound_callback(c.handle, nullptr, nullptr);
  if (set_option(env, c, "ic3core.max_frames", opts->max_frames) != 0) return 1;
  // The hook sees the complete system and the options before the engine is initialised. If it
  // initialises the engine itself it must return IC3_SMT_SETUP_INITIALISED, or init_engine runs a
  // second time; any other value leaves that to init_engine.
  const int r = setup != nullptr ? setup(&c.handle, c.enc, index, setup_data) : 0;
  if (r != IC3_SMT_SETUP_INITIALISED && init_engine(env, c, opts->abstraction ? 1 : 0) != 0) return 1;
  const int res = prove(env, c, index);
  // With a witness hook the result is the hook's alone: handle_result is skipped and no status is
  // set here. The handle and encoder it receives are destroyed as soon as this function returns.
  if (witness != nullptr) return witness(&c.handle, c.enc, res, witness_data);
  // Monitor variables leave with the rewriter: the trace does not show them.
  SymbLayer_ptr hidden = Prop_Rewriter_get_monitor_layer(c.rewriter->get());
  // Has to come before the rewriter is dropped, since rp, its verdict and the hidden layer all go
  // with it.
  const int out = handle_result(env, c, rp, res, opts, hidden);
  // The verdict reaches the original property through the rewriter.
  c.drop_rewriter();
  return out < 0 ? no_witness(env) : out;
}

int Ic3_smt_check_invar_property(TamrixEnv_ptr env, Prop_ptr prop, const Ic3_zolvic3_opts *opts,
                                 Ic3SmtSetupFn setup, void *setup_data)
{
  return Ic3_smt_check_invar_property_extended(env, prop, opts, setup, setup_data, nullptr, nullptr);
}

int Ic3_smt_check_ltl_property(TamrixEnv_ptr env, Prop_ptr prop, const Ic3_zolvic3_opts *opts, Ic3SmtSetupFn setup,
                               void *setup_data)
{
  if (!theory_ok(env, prop, opts)) return 1;
  Check c(env);
  c.enc = new_encoder(env);
  // No rewriter stands between here and the user's property: live is just what the engine proves,
  // and the verdict is later set on prop directly.
  Prop_ptr live = ltl2livesignal(env, c, prop, opts->verbosity);
  int index = -1;
  if (!setup_solver(env, c, live, 2, &index)) return 1;
  if (opts->verbosity > 0) (void)zolv_ic3_set_verbosity(c.handle, opts->verbosity);
  if (set_option(env, c, "ic3core.max_frames", opts->max_frames) != 0) return 1;
  if (set_option(env, c, "klive.max_k", opts->klive_max_k) != 0) return 1;
  if (opts->klive_bmc && zolv_ic3_setopt(c.handle, "klive.bmc", "true") != 0) {
    StreamMgr_print_error(streams_of(env), "ic3_smt: %s\n", zolv_ic3_last_error_message(c.handle));
    return 1;
  }
  if (setup_data != nullptr && setup != nullptr) (void)setup(&c.handle, c.enc, index, setup_data);
  // K-liveness under implicit abstraction loses behaviours (it proved
  // F G !m where m copies whether a free real is positive): a model that
  // concrete IC3 takes is proved concretely.
  Ic3_zolvic3_opts concrete = *opts;
  concrete.abstraction = false;
  // The question is asked without a report because a refusal merely selects the mode. With
  // abstraction requested, a model of booleans and reals passes the concrete test and runs in mode
  // 0, while one with integers fails it and runs in mode 1.
  const bool abstraction = opts->abstraction && !Ic3_smt_check_theory_fsm_constraints(env, prop_fsm(env, prop), &concrete, false);
  if (init_engine(env, c, abstraction ? 1 : 0) != 0) return 1;
  const int res = prove(env, c, index);
  // The tableau layer is passed as hidden, so the counterexample does not show the tableau's
  // variables. It is still in the table, because c removes it on return.
  const int out = handle_result(env, c, prop, res, opts, SymbTable_get_layer(c.layer_st, IC3_SMT_LTL_LAYER_NAME));
  return out < 0 ? no_witness(env) : out;
}

namespace {

template <class Fn>
int each_prop(NodeList_ptr props, Fn fn)
{
  // Stops at the first non-zero result and returns it. A violated property with its trace counts
  // as 0, so one counterexample does not end the list. An empty list gives 0.
  for (ListIter_ptr it = NodeList_get_first_iter(props); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    const int r = fn(PROP(NodeList_get_elem_at(props, it)));
    if (r != 0) return r;
  }
  return 0;
}

}  // namespace

int Ic3_smt_check_invar_properties(TamrixEnv_ptr env, NodeList_ptr props, const Ic3_zolvic3_opts *opts)
{
  // The choice is made per property, though opts is shared by the whole list. The portfolio entry
  // tells invariants from LTL by itself, so the LTL list calls the same function.
  return each_prop(props, [&](Prop_ptr p) {
    if (opts->portfolio) return Ic3_smt_check_property_portfolio(env, p, opts);
    return Ic3_smt_check_invar_property(env, p, opts, nullptr, nullptr);
  });
}

int Ic3_smt_check_ltl_properties(TamrixEnv_ptr env, NodeList_ptr props, const Ic3_zolvic3_opts *opts)
{
  return each_prop(props, [&](Prop_ptr p) {
    if (opts->portfolio) return Ic3_smt_check_property_portfolio(env, p, opts);
    return Ic3_smt_check_ltl_property(env, p, opts, nullptr, nullptr);
  });
}

int Ic3_smt_check_properties_as_invar(TamrixEnv_ptr env, NodeList_ptr props, const Ic3_zolvic3_opts *opts)
{
  MasterPrinter_ptr printer = printer_of(env);
  FILE *errf = StreamMgr_get_error_stream(streams_of(env));
  return each_prop(props, [&](Prop_ptr p) {
    const Prop_Type t = Prop_get_type(p);
    if (t == Prop_Invar) {
      if (opts->portfolio) return Ic3_smt_check_property_portfolio(env, p, opts);
      return Ic3_smt_check_invar_property(env, p, opts, nullptr, nullptr);
    }
    // Skipping returns 0, here and in the cases below, so one unsuitable property does not stop
    // those after it.
    if (t != Prop_Ltl) {
      StreamMgr_print_error(streams_of(env), "The property \"");
      Prop_print(p, errf, get_prop_print_method(opts_of(env)));
      StreamMgr_print_error(streams_of(env), "\" is neither LTL nor INVARSPEC. Skipping it.\n");
      return 0;
    }
    SexpFsm_ptr fsm = prop_fsm(env, p);
    // LTL holds on fair paths only: as an invariant it would also be refuted
    // by prefixes no fair path extends.
    if (fsm != nullptr && (SexpFsm_get_justice(fsm) != nullptr || SexpFsm_get_compassion(fsm) != nullptr)) {
      StreamMgr_print_error(streams_of(env), "The property \"");
      Prop_print(p, errf, get_prop_print_method(opts_of(env)));
      StreamMgr_print_error(streams_of(env), "\" cannot be converted into INVARSPEC under fairness constraints. Skipping it.\n");
      return 0;
    }
    // An LTL property is rewritten twice: here to an invariant over monitors, and once more inside
    // the check. The verdict travels back the same way, from the check's own rewriter to rp and,
    // when rw goes out of scope, from rp to p.
    PropRewriterGuard rw(Prop_Rewriter_create(env, p, WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_LTL_TO_INVAR,
                                              FSM_TYPE_SEXP, bdd_enc_of(env)));
    Prop_ptr rp = Prop_Rewriter_rewrite(rw.get());
    // A formula without an invariant form is recognised by the type of the result, not by an error
    // from the rewriter.
    if (Prop_get_type(rp) != Prop_Invar) {
      StreamMgr_print_error(streams_of(env), "The property \"");
      Prop_print(p, errf, get_prop_print_method(opts_of(env)));
      StreamMgr_print_error(streams_of(env), "\" cannot be converted into INVARSPEC. Skipping it.\n");
      return 0;
    }
    // The monitors must be known to the encoders the check makes.
    ZolvEnc_ptr global = Zolv_get_zolv_encoding(env);
    const char *monitor = nullptr;
    if (SymbLayer_ptr m = Prop_Rewriter_get_monitor_layer(rw.get())) {
      monitor = SymbLayer_get_name(m);
      // new_encoder copies the layers committed to the global encoder, so this must happen before
      // the check is called.
      if (!BaseEnc_layer_occurs(BASE_ENC(global), monitor)) BaseEnc_commit_layer(BASE_ENC(global), monitor);
    }
    // Declared after rw and hence destroyed before it: the monitor layer leaves the global encoder
    // while the rewriter still holds the layer and the name that m points to.
    struct MGuard {
      ZolvEnc_ptr g;
      const char *m;
      ~MGuard()
      {
        if (m != nullptr && BaseEnc_layer_occurs(BASE_ENC(g), m)) BaseEnc_remove_layer(BASE_ENC(g), m);
      }
    } mguard{global, monitor};
    (void)printer;
    if (opts->portfolio) return Ic3_smt_check_property_portfolio(env, rp, opts);
    return Ic3_smt_check_invar_property(env, rp, opts, nullptr, nullptr);
  });
}

int Ic3_smt_dump_model(TamrixEnv_ptr env, Prop_ptr prop, FILE *out, Ic3SmtSetupFn setup, void *setup_data)
{
  const Prop_Type t = Prop_get_type(prop);
  if (t != Prop_Invar && t != Prop_Ltl) {
    StreamMgr_print_error(streams_of(env), "ic3_smt: only invariant and LTL properties can be written\n");
    return 1;
  }
  // The system is built exactly as for a check, but the engine is neither initialised nor run, and
  // the property's status is not touched.
  Check c(env);
  c.enc = new_encoder(env);
  Prop_ptr sys = nullptr;
  // Kind 1 declares an invariant and kind 2 a live signal, the same values the in-process checks
  // pass.
  int kind = 1;
  if (t == Prop_Ltl) {
    sys = ltl2livesignal(env, c, prop, 0);
    kind = 2;
  }
  else {
    (void)prop_fsm(env, prop);
    // What is written is the rewritten invariant, so the output may contain monitor variables that
    // the user's property does not mention.
    sys = c.rewrite(prop, WFF_REWRITE_KIND_INPUTS_AND_NEXT, c.enc);
  }
  int index = -1;
  if (!setup_solver(env, c, sys, kind, &index)) return 1;
  if (setup_data != nullptr && setup != nullptr) (void)setup(&c.handle, c.enc, index, setup_data);
  if (zolv_ic3_to_smtlib2_file(c.handle, out) != 0) {
    StreamMgr_print_error(streams_of(env), "ic3_smt: %s\n", zolv_ic3_last_error_message(c.handle));
    return 1;
  }
  return 0;
}

namespace {

// A regular file we may run.
bool is_exe_file(const char *path)
{
  struct stat sb;
  // Directories can carry execute permission too, hence the test for a regular file. stat follows
  // symbolic links, so a link to a program is accepted. Null and empty paths give false.
  return path != nullptr && *path != '\0' && ::stat(path, &sb) == 0 && S_ISREG(sb.st_mode) &&
         ::access(path, X_OK) == 0;
}

// A child that stops reading must not end us.
struct NoSigpipe {
  // The previous action, put back by the destructor. Signal actions belong to the whole process,
  // so the guard should live no longer than the write it protects.
  struct sigaction saved;
  NoSigpipe()
  {
    struct sigaction ign;
    std::memset(&ign, 0, sizeof ign);
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGPIPE, &ign, &saved);
  }
  ~NoSigpipe() { sigaction(SIGPIPE, &saved, nullptr); }
};

// Adapts the typed function to the callback form of the process runner. run must be the
// Ic3SmtPortfolioRun given to zolv_subprocess_popen.
int communicate_cb(int in_fd, int out_fd, int err_fd, void *run)
{
  return zolv_ic3_subprocess_communicate(in_fd, out_fd, err_fd, static_cast<Ic3SmtPortfolioRun *>(run));
}

}  // namespace

int zolv_ic3_subprocess_communicate(int in_fd, int out_fd, int err_fd, Ic3SmtPortfolioRun *run)
{
  // Clears the answer fields alone; the caller must have filled in model, enc, out and err before.
  // Resetting first means an early return cannot leave an old answer behind.
  run->result = -1;
  run->solution = false;
  run->witness.clear();
  run->has_witness = false;
  struct FileCloser {
    void operator()(FILE *f) const
    {
      if (f != nullptr) std::fclose(f);
    }
  };
  // From here the streams own their descriptors and close them on every return. A stream that
  // could not be opened leaves its descriptor to be closed below.
  std::unique_ptr<FILE, FileCloser> out_s(out_fd >= 0 ? zolv_open_fd(out_fd, "rb") : nullptr);
  std::unique_ptr<FILE, FileCloser> err_s(err_fd >= 0 ? zolv_open_fd(err_fd, "rb") : nullptr);
  if (in_fd < 0 || !out_s || !err_s) {
    if (in_fd >= 0) zolv_close_fd(in_fd);
    if (!out_s && out_fd >= 0) zolv_close_fd(out_fd);
    if (!err_s && err_fd >= 0) zolv_close_fd(err_fd);
    return -1;
  }
  {
    // The whole system, then the end of the child's input.
    NoSigpipe guard;
    (void)portfolio::write_all(in_fd, run->model);
    // Closing is what tells the child that the model is complete. The result of the write is
    // ignored, because a child that stopped reading is judged by what it says next.
    zolv_close_fd(in_fd);
  }
  const int said = ic3_par_read_progress(err_s.get(), run->out, run->err);
  // Without a solution line the outcome, 0 or -1, goes to the caller as it is, and run->result
  // stays -1.
  if (said != 1) return said;
  std::string line;
  // No more protocol lines are read: a child writing on gets a closed pipe.
  err_s.reset();
  run->solution = true;
  int code = 0;
  // The line feed after the code is consumed here. Left in place, it would make the first witness
  // line empty, and that would be parsed as a term.
  if (std::fscanf(out_s.get(), "%d", &code) != 1 || std::fgetc(out_s.get()) != '\n') return -1;
  run->result = code;
  if (code == 1) {
    // Terms are parsed in the environment of the encoder that later builds the trace, so both
    // speak about the same symbols.
    zolv_env zenv = ZolvEnc_get_environment(run->enc);
    bool any = false, prev_end = false;
    // Each line is a term, and a line starting with ';' closes a group and is stored as a null
    // term. Two such lines in a row end the witness: the lines a, b, ;, c, ;, ; give a, b, null,
    // c, null, null.
    for (;;) {
      if (!ic3_par_getline(out_s.get(), line)) {
        // Nothing at all: the witness stays absent, the verdict stands.
        if (!any && line.empty()) break;
        run->witness.clear();
        run->result = -1;
        return -1;
      }
      any = true;
      if (!line.empty() && line[0] == ';') {
        run->witness.push_back(zolv_term{nullptr});
        if (prev_end) break;
        prev_end = true;
        continue;
      }
      prev_end = false;
      const zolv_term t = zolv_from_string(zenv, line.c_str());
      // A term that cannot be parsed voids the whole witness and the code already read, so no
      // shortened counterexample is taken for a complete one.
      if (ZOLV_ERROR_TERM(t)) {
        run->witness.clear();
        run->result = -1;
        return -1;
      }
      run->witness.push_back(t);
    }
    // Set after the closing pair has been read, or left false when the child sent nothing after
    // the code. The caller needs this to tell a missing witness from a present one.
    run->has_witness = any;
  }
  // To its end, so the child never blocks on a full pipe.
  while (std::fgetc(out_s.get()) != EOF) {
  }
  return 1;
}

int Ic3_smt_check_property_portfolio(TamrixEnv_ptr env, Prop_ptr prop, const Ic3_zolvic3_opts *opts)
{
  ErrorMgr_ptr errors = errors_of(env);
  OptsHandler_ptr oh = opts_of(env);
  // The option may be unregistered or without a value; both give null. The string built from v
  // below requires that ErrorMgr_rpterr does not return.
  const char *v = OptsHandler_is_option_registered(oh, IC3_SMT_PORTFOLIO_OPTION)
                      ? OptsHandler_get_string_option_value(oh, IC3_SMT_PORTFOLIO_OPTION)
                      : nullptr;
  if (v == nullptr) ErrorMgr_rpterr(errors, "zolv_ic3 portfolio executable not set\n");
  const std::string exe = v;
  if (!is_exe_file(exe.c_str())) ErrorMgr_rpterr(errors, "zolv_ic3 portfolio executable '%s' not found\n", exe.c_str());
  const Prop_Type t = Prop_get_type(prop);
  if (t != Prop_Invar && t != Prop_Ltl)
    ErrorMgr_internal_error(errors, "ic3_smt: unreachable code: the portfolio takes invariants and LTL properties");
  if (!theory_ok(env, prop, opts)) return 1;
  // The transition system as in process; the handle only writes it.
  Check c(env);
  c.enc = new_encoder(env);
  // The verdict goes to the user's property for LTL. For an invariant target becomes the rewritten
  // property, and the rewriter passes the verdict on when it is dropped.
  Prop_ptr target = prop;
  Prop_ptr sys = nullptr;
  int kind = 1;
  SymbLayer_ptr hidden = nullptr;
  if (t == Prop_Ltl) {
    sys = ltl2livesignal(env, c, prop, opts->verbosity);
    kind = 2;
  }
  else {
    sys = c.rewrite(prop, WFF_REWRITE_KIND_INPUTS_AND_NEXT, c.enc);
    target = sys;
  }
  int index = -1;
  if (!setup_solver(env, c, sys, kind, &index)) return 1;
  Ic3SmtPortfolioRun run;
  {
    char *text = zolv_ic3_to_smtlib2(c.handle);
    if (text == nullptr) {
      StreamMgr_print_error(streams_of(env), "ic3_smt: %s\n", zolv_ic3_last_error_message(c.handle));
      return 1;
    }
    // The engine allocated the text, so it is copied into run and released with zolv_free.
    run.model = text;
    zolv_free(text);
  }
  zolv_destroy_ic3(c.handle);
  // Reset to null so that the destructor of c does not destroy the handle a second time. The
  // encoder stays, as it is needed to read the witness.
  c.handle = zolv_ic3{nullptr};
  if (t == Prop_Ltl) hidden = SymbTable_get_layer(c.layer_st, IC3_SMT_LTL_LAYER_NAME);
  else hidden = Prop_Rewriter_get_monitor_layer(c.rewriter->get());
  run.enc = c.enc;
  StreamMgr_ptr streams = streams_of(env);
  // Text still waiting in the buffers is written before the child is started. A forked process
  // inherits unwritten stdio buffers and could print them again.
  StreamMgr_flush_streams(streams);
  run.out = StreamMgr_get_output_stream(streams);
  run.err = StreamMgr_get_error_stream(streams);
  // The child is told the kind of problem: "live" for LTL, "single" for an invariant.
  std::vector<std::string> args{exe, "-c", t == Prop_Ltl ? "live" : "single"};
  std::vector<char *> argv;
  // argv points into the strings of args, so args must neither change nor go away until the call
  // below has returned. The closing null ends the list.
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  zolv_subprocess_options so{7, nullptr};
  const int res = zolv_subprocess_popen(exe.c_str(), argv.data(), communicate_cb, &run, so);
  // Only a solution line followed by its code is an answer.
  if (res != 1 || !run.solution) ErrorMgr_rpterr(errors, "error %d while executing zolv_ic3\n", res == 1 ? -1 : res);
  if (run.result == 1) {
    // Without trace generation the child's code is enough for False, and a missing witness does
    // not matter. With it, the status is set only after the trace has been built, so a failure
    // there returns 1 before any verdict is recorded.
    if (!opts->gen_trace) Prop_set_status(target, Prop_False);
    else {
      if (!run.has_witness) return no_witness(env);
      run.witness.push_back(zolv_term{nullptr});
      Trace_ptr trace = nullptr;
      // Building runs in an error region: a framework error becomes built == false and ends in the
      // no-witness message. The tableau or monitor layer is hidden, as in the in-process check.
      const bool built = ErrorMgr_protect(
          errors, [&] { trace = ic3_smt_create_trace(run.witness.data(), c.enc, exprs_of(env), hidden); });
      if (!built || trace == nullptr) return no_witness(env);
      TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
      TraceMgr_register_trace(traces, trace);
      Prop_set_status(target, Prop_False);
      Prop_set_trace(target, Trace_get_id(trace));
    }
  }
  else if (run.result == 0) Prop_set_status(target, Prop_True);
  // The verdict reaches the original invariant through the rewriter.
  c.drop_rewriter();
  return 0;
}

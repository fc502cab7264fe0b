// Parameter synthesis by IC3: the engines block every region of parameter
// values that leads to a bad state; the clauses of the final invariant over
// the parameters are the region where the property holds (parametric IC3,
// as in Cimatti, Griggio, Mover and Tonetta's work on parameter synthesis
// with IC3).
#include "addons/param/param.h"

#include <string>

#include "addons/aig/Smv2Aig.h"
#include "addons/ic3/ic3Pelkor.h"
#include "addons/ic3/ic3Smt.h"
#include "addons/param/paramBmc.h"
#include "addons/zolvane/enc/ZolvEnc.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/compileBuild.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"
#include "pelkor/pelkor.h"
#include "zolv/ic3/zolvic3.h"

namespace {

// Computes a region of parameter values for a property, choosing the engine by property type and
// method number. LTL properties go to the bounded search; invariants go to the AIG library with
// method 0 or to the SMT engine with method 1. Both IC3 paths give their engine a setup callback
// that declares the parameters and a witness callback that turns the result into an expression,
// and the two share one search context. Unless the method says as_given, the negated formula is
// checked and the region is negated on the way out.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }

// Handed to the engine callbacks as their user pointer. It lives on the stack of
// Param_compute_region, so it must not be kept beyond the check. A region still null at the end
// means that none was found.
struct SearchContext {
  TamrixEnv_ptr env;
  Prop_ptr prop;
  NodeList_ptr params;
  ParamMethod method;
  int32_t bound;
  node_ptr region = nullptr;
  bool failed = false;  // the setup could not give the engine the parameters
};

// The property to check: itself, or a property of the negated formula on
// the same machines.
Prop_ptr prop_tocheck(TamrixEnv_ptr env, Prop_ptr prop, bool as_given)
{
  // Returns the very same pointer, which is how finish later knows that there is no helper
  // property to destroy.
  if (as_given) return prop;
  Prop_ptr n = Prop_create_partial(env, ExprMgr_not(exprs_of(env), Prop_get_expr(prop)), Prop_get_type(prop));
  Prop_set_scalar_sexp_fsm(n, Prop_get_scalar_sexp_fsm(prop));
  Prop_set_bool_sexp_fsm(n, Prop_get_bool_sexp_fsm(prop));
  Prop_set_bdd_fsm(n, Prop_get_bdd_fsm(prop));
  Prop_set_be_fsm(n, Prop_get_be_fsm(prop));
  return n;
}

node_ptr finish(TamrixEnv_ptr env, Prop_ptr checked, Prop_ptr prop, const ParamMethod &m, node_ptr region)
{
  if (checked != prop) Prop_destroy(checked);
  // Null means failure and passes through without negation. After a negated check, a region FALSE
  // from the engine comes back as its negation, which is every valuation.
  if (region == nullptr || m.as_given) return region;
  return ExprMgr_not(exprs_of(env), region);
}

// ---- AIG library -----------------------------------------------------------

void param_ic3_setup_fun(Smv2Aig_ptr conv, pelkor_handle **handle, int, void *user)
{
  SearchContext *c = static_cast<SearchContext *>(user);
  std::string list;
  for (ListIter_ptr it = NodeList_get_first_iter(c->params); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    const unsigned lit = Smv2Aig_var_to_lit(conv, NodeList_get_elem_at(c->params, it));
    if (lit == 0) {
      // A parameter the model does not read cannot be synthesised.
      c->failed = true;
      // The callback returns nothing and so cannot report an error; the flag makes the witness
      // callback leave the region alone and the caller return null.
      continue;
    }
    // An AIG literal is the variable index doubled plus a negation bit, and the list holds
    // indices: literal 14 is added as 7.
    list += std::to_string(lit / 2) + " ";
  }
  (void)pelkor_setopt(*handle, "-paramic3-params-list", list.c_str());
  if (c->method.monotonic) {
    (void)pelkor_setopt(*handle, "-paramic3-monotonic", "1");
    (void)pelkor_setopt(*handle, "-paramic3-monotonic-layering", "1");
    // The bound is passed on only in monotonic mode, and 0 means no bound.
    if (c->bound != 0) (void)pelkor_setopt(*handle, "-paramic3-monotonic-atmost", std::to_string(c->bound).c_str());
  }
  (void)pelkor_setopt(*handle, "-u", "1");
}

int param_ic3_witness_fun(Smv2Aig_ptr conv, pelkor_handle **handle, int result, void *user)
{
  SearchContext *c = static_cast<SearchContext *>(user);
  ExprMgr_ptr e = exprs_of(c->env);
  if (c->failed) return result;
  // Result 1 leaves no good valuation, so the region is FALSE. That is an answer for synthesis,
  // hence the return of 0; other nonzero results pass through with the region still null.
  if (result == 1) {
    c->region = ExprMgr_false(e);
    return 0;
  }
  if (result != 0) return result;
  int32_t *w = pelkor_witness(*handle);
  if (w == nullptr) return result;
  // No clause is the invariant TRUE: the property holds for every valuation.
  node_ptr region = ExprMgr_true(e);
  // The witness is a flat array in which a 0 closes each clause and one more 0 ends the whole. In
  // 6, 9, 0, 12, 0, 0 the first clause is variable 3 or not variable 4, since 9 is odd, and the
  // second is variable 6; the region is their conjunction.
  for (size_t k = 0; w[k] != 0;) {
    // FALSE is neutral for OR, as the TRUE that the region starts from is for AND.
    node_ptr clause = ExprMgr_false(e);
    bool known = true;
    for (; w[k] != 0; ++k) {
      const unsigned lit = static_cast<unsigned>(w[k]);
      node_ptr v = Smv2Aig_lit_to_var(conv, lit, false);
      if (v == nullptr) {
        known = false;
        continue;
      }
      clause = ExprMgr_or(e, clause, (lit & 1u) != 0 ? ExprMgr_not(e, v) : v);
    }
    // Steps over the 0 that closed the clause; otherwise the outer test would take it for the end
    // of the witness and drop the clauses that follow.
    ++k;
    if (!known) {
      // A clause over a literal with no model variable has no meaning here.
      pelkor_free(w);
      return -1;
    }
    region = ExprMgr_and(e, region, clause);
  }
  pelkor_free(w);
  // Set only after every clause has been translated, so a partial conjunction never gets out.
  c->region = region;
  return 0;
}

node_ptr param_ic3_compute_region(SearchContext &c)
{
  TamrixEnv_ptr env = c.env;
  Ic3_pelkor_opts o;
  Ic3_pelkor_opts_init_invar(&o, env);
  // These settings must follow the init call, which fills the same struct.
  o.gen_trace = false;
  o.preproc_level = 0;
  o.ctg_gen = false;
  o.max_solvers = 1;
  o.abstraction = false;
  o.algorithm = "paramic3";
  if (opt_verbose_level_gt(opts_of(env), 1)) o.verbosity = 1;
  // The library works on the Boolean model.
  if (Compile_check_if_bool_model_was_built(env, StreamMgr_get_error_stream(streams_of(env)), true) != 0) return nullptr;
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  (void)Ic3_aiger_check_invar_property_lib_extended(env, c.prop, &o, enc, param_ic3_setup_fun, &c,
                                                    param_ic3_witness_fun, &c);
  if (c.failed)
    StreamMgr_print_error(streams_of(env), "Parameter synthesis: a parameter is not a variable of the model\n");
  // The check's return value is not used: without a usable witness the region is still null, and
  // that is what the caller gets.
  return c.failed ? nullptr : c.region;
}

// ---- SMT IC3 ---------------------------------------------------------------

int param_ic3_smt_setup_fun(zolv_ic3 *handle, ZolvEnc_ptr enc, int, void *user)
{
  SearchContext *c = static_cast<SearchContext *>(user);
  zolv_env solver = ZolvEnc_get_environment(enc);
  bool all_bool = true;
  // Failure is assumed at the start, so each early return leaves the flag set; it is cleared only
  // once the engine has accepted the parameters and been initialised.
  c->failed = true;
  for (ListIter_ptr it = NodeList_get_first_iter(c->params); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    zolv_term t = ZolvEnc_expr_to_term(enc, NodeList_get_elem_at(c->params, it));
    if (zolv_ic3_add_param(*handle, t) != 0) return -1;
    if (zolv_type_equals(zolv_term_get_type(t), zolv_get_bool_type(solver)) == 0) all_bool = false;
  }
  if (zolv_ic3_setopt(*handle, "ic3param.param_blk_ptrace", "false") != 0 ||
      zolv_ic3_setopt(*handle, "ic3param.param_minreg", "false") != 0 ||
      zolv_ic3_setopt(*handle, "ic3param.param_monotonic", c->method.monotonic ? "true" : "false") != 0)
    return -1;
  if (c->bound != 0) {
    StreamMgr_print_error(streams_of(c->env), "Cardinality bound not yet supported\n");
    return -1;
  }
  if (opt_verbose_level_gt(opts_of(c->env), 1) && zolv_ic3_set_verbosity(*handle, 1) != 0) return -1;
  // The abstracting parameter engine of the IC3 library takes Boolean
  // models only; over integers and reals the concrete one runs.
  const bool infinite =
      SymbTable_contains_infinite_precision_variables(BaseEnc_get_symb_table(BASE_ENC(enc)));
  // Mode 3 needs both conditions: one integer parameter, or one infinite-precision variable in a
  // model whose parameters are all Boolean, is enough to select mode 2.
  if (zolv_ic3_init(*handle, all_bool && !infinite ? 3 : 2) != 0) {
    StreamMgr_print_error(streams_of(c->env), "Parameter synthesis: %s\n", zolv_ic3_last_error_message(*handle));
    return -1;
  }
  c->failed = false;
  return IC3_SMT_SETUP_INITIALISED;
}

int param_ic3_smt_witness_fun(zolv_ic3 *handle, ZolvEnc_ptr enc, int result, void *user)
{
  SearchContext *c = static_cast<SearchContext *>(user);
  // Without the parameters the engine proved the plain property: its
  // invariant says nothing about the region.
  if (c->failed) return 0;
  if (result == 1) {
    c->region = ExprMgr_false(exprs_of(c->env));
    return 0;
  }
  if (result != 0) return result;
  zolv_term *w = zolv_ic3_witness(*handle);
  if (w == nullptr) return 1;
  // An error term leaves the region null, which the return below reports as 1. The term is
  // converted before the array holding it is released.
  if (!ZOLV_ERROR_TERM(w[0])) c->region = ZolvEnc_term_to_untimed_expr(enc, w[0]);
  zolv_free(w);
  return c->region == nullptr ? 1 : 0;
}

node_ptr param_ic3_smt_compute_region(SearchContext &c)
{
  Ic3_zolvic3_opts o;
  Ic3_zolvic3_opts_init_invar(&o, c.env);
  o.gen_trace = false;
  const int r = Ic3_smt_check_invar_property_extended(c.env, c.prop, &o, param_ic3_smt_setup_fun, &c,
                                                      param_ic3_smt_witness_fun, &c);
  // The witness callback returns 0 after a failed setup too, so a zero result alone does not prove
  // that there is a region, and the flag is tested as well.
  return r == 0 && !c.failed ? c.region : nullptr;
}

}  // namespace

node_ptr Param_compute_region(TamrixEnv_ptr env, Prop_ptr prop, NodeList_ptr params, ParamMethod method,
                              int32_t bound)
{
  const Prop_Type t = Prop_get_type(prop);
  // Methods 2 and 3 take LTL properties, 0 and 1 take invariants. An LTL property with method 0,
  // for instance, is refused with a message and a null result.
  const bool ltl = t == Prop_Ltl && (method.method == 2 || method.method == 3);
  const bool invar = t == Prop_Invar && (method.method == 0 || method.method == 1);
  if (!ltl && !invar) {
    StreamMgr_print_error(streams_of(env), "Parameter synthesis: method %d does not apply to %s properties\n",
                          (int)method.method, Prop_get_type_as_string(prop));
    return nullptr;
  }
  if (ltl) {
    OptsHandler_ptr opts = opts_of(env);
    // Returns directly, without the negation steps used for invariants. The depth comes from the
    // BMC length option, and the last argument is true for method 3 and false for method 2.
    return param_compute_region_bmc_ltl(env, prop, params, method, bound, get_bmc_pb_length(opts),
                                        method.method == 3);
  }
  SearchContext c{env, nullptr, params, method, bound};
  c.prop = prop_tocheck(env, prop, method.as_given);
  node_ptr region = method.method == 0 ? param_ic3_compute_region(c) : param_ic3_smt_compute_region(c);
  // Has to run even when the region is null, because it also destroys the negated property.
  return finish(env, c.prop, prop, method, region);
}

void Param_init(TamrixEnv_ptr env)
{
  if (opt_verbose_level_gt(opts_of(env), 0)) Logger_log(logger_of(env), "Initializing the param package... \n");
}

void Param_quit(TamrixEnv_ptr env)
{
  if (opt_verbose_level_gt(opts_of(env), 0)) Logger_log(logger_of(env), "Quitting the param addon... \n");
}

// Quitting and initialising here only log, so a reset writes both messages when the verbosity is
// above 0 and otherwise has no effect.
void Param_reset(TamrixEnv_ptr env)
{
  Param_quit(env);
  Param_init(env);
}

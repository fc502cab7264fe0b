// LTL checking by tableau: the stages of one check and the whole check.
#include "core/ltl/ltl.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/compileInstantiate.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/FairnessList.h"
#include "core/fsm/bdd/bdd.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/ltl/ltl2smv/ltl2smv.h"
#include "core/mc/mc.h"
#include "core/mc/mcFair.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropRewriter.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trans/bdd/BddTrans.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/wff/ExprMgr.h"

// Decides an LTL property by searching for a fair path that violates it. The negated formula
// becomes a tableau module, which is flattened into a symbol layer of its own, encoded, and
// multiplied with the property's machine. The product's fair initial states, kept in s0, decide
// the verdict: an empty set means true, and any member starts a counterexample. One checker object
// carries this state through create, build, check, print_result and explain, in that order, since
// each stage reads what the earlier ones stored. Destroying it takes the tableau's variables out
// of the encodings and the symbol table again.
#define LTL_SPEC_COUNTER "ltl_spec_counter"

// The working state of one check. The layer, the product, s0 and the rewriter belong to it and are
// released by the destroy function; the encoding, DD manager and symbol table are borrowed from
// the property's machine.
typedef struct Ltl_StructCheckLtlSpec_TAG {
  TamrixEnv_ptr env;
  // During a rewritten check this points to the rewriter's property; the check stage points it
  // back to the one the caller gave.
  Prop_ptr prop;
  BddFsm_ptr fsm;  // the product (owned)
  BddEnc_ptr bdd_enc;
  DDMgr_ptr dd;
  SymbTable_ptr symb_table;
  // Holds the variables of each tableau built for this check; null once removed.
  SymbLayer_ptr tableau_layer;
  // Product states where a violating fair path can start. Null until the check stage has run, and
  // owned here, so whoever replaces it must free the old set first.
  bdd_ptr s0;
  // Set by the backward algorithm alone; the counterexample code tests it for null before asking
  // for an explanation.
  node_ptr spec_formula;
  Ltl_StructCheckLtlSpec_oreg2smv oreg2smv;
  // Builds a second tableau for LTL specifications that the first builder leaves in its module.
  // Null by default, in which case such leftovers are an internal error.
  Ltl_StructCheckLtlSpec_oreg2smv ltl2smv;
  bool negate_formula;
  // Makes layer removal happen once, whether an error path or the destroy function gets there
  // first.
  bool removed_layer;
  bool do_rewriting;
  BddFsm_ptr prop_fsm;  // the checked property's machine (not owned)
  SexpFsm_ptr prop_sexp_fsm;  // its scalar machine (not owned)
  SexpFsm_ptr original_sexp_fsm;  // the original's, for the trace symbols
  Prop_Rewriter_ptr rewriter;
  bool rewritten;  // the check works on the rewriter's property
  bool psl_to_builder;  // the builder gets the PSL expression itself
} Ltl_StructCheckLtlSpec;

namespace {

OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }

// "specification ", the property and a blank.
void spec_line(FILE *out, Prop_ptr prop, int method)
{
  std::fputs("specification ", out);
  Prop_print(prop, out, method);
  std::fputs(" ", out);
}

// The property's machines: its cone's under cone_of_influence, else the
// model's.
void ground_fsms(TamrixEnv_ptr env, Prop_ptr prop, BddFsm_ptr *bdd, SexpFsm_ptr *sexp)
{
  *bdd = Prop_compute_ground_bdd_fsm(env, prop);
  *sexp = Prop_compute_ground_sexp_fsm(env, prop);
  // Both machines are needed: the BDD one for the product, the scalar one for its variables and
  // for the trace symbols.
  if (*bdd == nullptr || *sexp == nullptr)
    ErrorMgr_internal_error(errors_of(env), "LTL check: the BDD model has not been built");
}

// Undoes the commits in reverse order: the BDD encoding first, then the boolean one, and the
// symbol table last, once neither encoding still refers to the layer. A second call does nothing.
void remove_tableau_layer(Ltl_StructCheckLtlSpec_ptr self)
{
  if (self->removed_layer) return;
  const char *name = SymbLayer_get_name(self->tableau_layer);
  BaseEnc_ptr bdd = BASE_ENC(self->bdd_enc);
  BaseEnc_ptr boolean = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->bdd_enc)));
  // The layer exists from creation on but is committed only late in the build, so after an early
  // error it may be in neither encoding. Each removal is therefore guarded by an occurrence test.
  if (BaseEnc_layer_occurs(bdd, name)) BaseEnc_remove_layer(bdd, name);
  if (BaseEnc_layer_occurs(boolean, name)) BaseEnc_remove_layer(boolean, name);
  if (SymbTable_layer_class_exists(self->symb_table, ARTIFACTS_LAYERS_CLASS) &&
      SymbTable_is_layer_in_class(self->symb_table, name, ARTIFACTS_LAYERS_CLASS))
    SymbTable_layer_remove_from_class(self->symb_table, name, ARTIFACTS_LAYERS_CLASS);
  SymbTable_remove_layer(self->symb_table, self->tableau_layer);
  // Later stages use the layer pointer to quantify the tableau variables away, so it must not
  // outlive the layer.
  self->tableau_layer = nullptr;
  self->removed_layer = true;
}

// Leaves through the error manager after removing the layer.
[[noreturn]] void fail(Ltl_StructCheckLtlSpec_ptr self, const char *message)
{
  // The layer goes before the exit, so that the symbol table and encodings are not left with
  // variables of a failed check. The destroy function then sees removed_layer and skips this step.
  remove_tableau_layer(self);
  StreamMgr_print_error(streams_of(self->env), "%s", message);
  ErrorMgr_tamrix_exit(errors_of(self->env), 1);
}

// Owns a hierarchy for one scope, so each early way out of the build destroys it. Copying is
// disabled because two guards would destroy the same hierarchy twice.
class HierarchyGuard {
 public:
  explicit HierarchyGuard(FlatHierarchy_ptr h) : d_h(h) {}
  ~HierarchyGuard() { FlatHierarchy_destroy(d_h); }
  HierarchyGuard(const HierarchyGuard &) = delete;
  HierarchyGuard &operator=(const HierarchyGuard &) = delete;
  FlatHierarchy_ptr get() const { return d_h; }

 private:
  FlatHierarchy_ptr d_h;
};

// Adds to the hierarchy the variables that its own init, invar, trans, justice and compassion
// parts depend on. Dependencies that are not variables are skipped, as are absent parts.
void add_constrained_vars(SymbTable_ptr st, FlatHierarchy_ptr h)
{
  for (node_ptr part : {FlatHierarchy_get_init(h), FlatHierarchy_get_invar(h), FlatHierarchy_get_trans(h),
                        FlatHierarchy_get_justice(h), FlatHierarchy_get_compassion(h)}) {
    if (part == nullptr) continue;
    Set_t deps = Formula_GetDependencies(st, part, nullptr);
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      node_ptr v = static_cast<node_ptr>(Set_GetMember(deps, it));
      if (SymbTable_is_symbol_var(st, v)) FlatHierarchy_add_var(h, v);
    }
    Set_ReleaseSet(deps);
  }
}

// Produces self->fsm, the product of the tableau with the property's machine. Returns false when
// the protected encoding and product stage fails; errors raised before that stage pass through to
// the caller's own protection.
bool build_tableau_and_product(Ltl_StructCheckLtlSpec_ptr self)
{
  TamrixEnv_ptr env = self->env;
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  OptsHandler_ptr opts = opts_of(env);
  HierarchyGuard h(FlatHierarchy_create(self->symb_table));

  node_ptr formula;
  // This choice comes first, so a PSL expression goes to the builder unrewritten even while
  // do_rewriting is still set.
  if (self->psl_to_builder) {
    formula = Prop_get_expr_core_for_coi(self->prop);
  }
  else if (self->do_rewriting) {
    // Sub-formulas over inputs or next values become monitors, which hold
    // their value in the same step; the product below is built with the
    // rewritten property's machines.
    self->prop = Prop_Rewriter_rewrite(self->rewriter);
    // Tells the check stage that the verdict must be carried back to the caller's property.
    self->rewritten = true;
    self->prop_fsm = Prop_get_bdd_fsm(self->prop);
    self->prop_sexp_fsm = Prop_get_scalar_sexp_fsm(self->prop);
    if (self->prop_fsm == nullptr || self->prop_sexp_fsm == nullptr)
      ErrorMgr_internal_error(errors_of(env), "LTL check: the rewritten property has no BDD model");
    // DEFINEs are expanded here, so the builder sees the formula over the underlying symbols.
    formula = Compile_FlattenSexpExpandDefine(self->symb_table, Prop_get_expr_core(self->prop), nullptr);
  }
  else {
    formula = Prop_get_expr_core(self->prop);
  }
  node_ptr context = nullptr;
  node_ptr body = formula;
  // The context is split off so that the negation lands inside it: CONTEXT(c, G p) gives the
  // context c and the body !(G p), and the module is then instantiated in c.
  if (formula != nullptr && node_get_type(formula) == CONTEXT) {
    context = car(formula);
    body = cdr(formula);
  }
  // A fair path of the negation is a counterexample. For G p the tableau accepts exactly the paths
  // of !(G p), so no such path means that G p holds.
  if (self->negate_formula) body = ExprMgr_not(exprs, body);
  Ltl_spec_to_hierarchy(env, body, context, self->oreg2smv, self->tableau_layer, h.get());

  // The builder may leave LTL specifications of its own in the module. They are joined into one
  // formula, and its negation gets a second tableau in the same layer and hierarchy:
  // specifications a and b yield a tableau for !(a & b).
  if (FlatHierarchy_get_ltlspec(h.get()) != nullptr) {
    node_ptr all = ExprMgr_true(exprs);
    for (node_ptr l = FlatHierarchy_get_ltlspec(h.get()); l != nullptr; l = cdr(l)) {
      // Entries are LTLSPEC(CONTEXT(context, formula), name): the formula
      // is read in its context, where the tableau's names live.
      node_ptr spec = car(l);
      if (spec != nullptr && node_get_type(spec) == LTLSPEC) spec = car(spec);
      if (spec != nullptr && node_get_type(spec) == CONTEXT)
        spec = Compile_FlattenSexp(self->symb_table, cdr(spec), car(spec));
      all = ExprMgr_and(exprs, all, spec);
    }
    // The list is emptied before the second tableau is merged in, since its entries are now
    // accounted for by the conjunction.
    FlatHierarchy_set_ltlspec(h.get(), nullptr);
    if (self->ltl2smv == nullptr)
      ErrorMgr_internal_error(errors_of(env), "LTL specifications in a tableau module need a residual builder");
    Ltl_spec_to_hierarchy(env, ExprMgr_not(exprs, all), nullptr, self->ltl2smv, self->tableau_layer, h.get());
  }
  if (FlatHierarchy_get_spec(h.get()) != nullptr)
    ErrorMgr_internal_error(errors_of(env), "Error: CTL specification in tableau construction (check version of ltl2smv)\n");

  if (opt_verbose_level_gt(opts, 0)) {
    Logger_log(logger_of(env), ".... done\n");
    Logger_log(logger_of(env), "Creating LTL tableau variables...\n");
  }

  // Encoding starts only here, after both tableaux have put their variables into the layer. The
  // boolean encoding gets the layer before the BDD encoding does.
  return ErrorMgr_protect(errors_of(env), [&] {
    const char *name = SymbLayer_get_name(self->tableau_layer);
    BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->bdd_enc))), name);
    BaseEnc_commit_layer(BASE_ENC(self->bdd_enc), name);
    // The model's variables join the tableau's, so that the machine built below ranges over both.
    Set_t model_vars = FlatHierarchy_get_vars(SexpFsm_get_hierarchy(self->prop_sexp_fsm));
    for (Set_Iterator_t it = Set_GetFirstIter(model_vars); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      FlatHierarchy_add_var(h.get(), static_cast<node_ptr>(Set_GetMember(model_vars, it)));
    // A formula may read variables that are neither the model's nor the
    // tableau's (an add-on's own layer): the machine is built over the
    // variables its constraints name, and one left out would drop the
    // constraints over it alone.
    add_constrained_vars(self->symb_table, h.get());
    FsmBuilder_ptr builder = FSM_BUILDER(TamrixEnv_get_value(env, ENV_FSM_BUILDER));
    SexpFsm_ptr sexp = FsmBuilder_create_scalar_sexp_fsm(builder, h.get(), FlatHierarchy_get_vars(h.get()));
    // The scalar machine serves only to build the BDD one and is destroyed when this block ends,
    // on an error too.
    struct SexpGuard {
      SexpFsm_ptr m;
      ~SexpGuard() { SexpFsm_destroy(m); }
    } sexp_guard{sexp};
    // The tableau's transition relation takes the same representation as the property machine's,
    // since the two are combined next.
    BddFsm_ptr tableau = FsmBuilder_create_bdd_fsm(builder, self->bdd_enc, sexp,
                                                   BddTrans_get_type(BddFsm_get_trans(self->prop_fsm)));
    // The product is formed inside the tableau's machine, which the checker then owns; the
    // property's machine is only read as the other operand.
    BddFsm_apply_synchronous_product(tableau, self->prop_fsm);
    self->fsm = tableau;
  });
}

bool has_compassion(BddFsm_ptr fsm) { return !FairnessList_is_empty(FAIRNESS_LIST(BddFsm_get_compassion(fsm))); }

// Whether a compassion set reads input variables: the feasibility
// algorithm takes compassion sets over states only.
bool compassion_reads_inputs(BddFsm_ptr fsm, BddEnc_ptr enc)
{
  // Walks the pairs until one set reads an input. The getters hand out a reference for p and for
  // q, so both are freed even when p already settles the answer.
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  bool reads = false;
  CompassionList_ptr list = BddFsm_get_compassion(fsm);
  for (FairnessListIterator_ptr it = FairnessList_begin(FAIRNESS_LIST(list)); !reads && !FairnessListIterator_is_end(it);
       it = FairnessListIterator_next(it)) {
    for (bdd_ptr set : {CompassionList_get_p(list, it), CompassionList_get_q(list, it)}) {
      reads = reads || reads_inputs(enc, set);
      bdd_free(dd, set);
    }
  }
  return reads;
}

}  // namespace

void print_ltlspec(FILE *stream, Prop_ptr prop, int method)
{
  std::fputs("LTL specification ", stream);
  Prop_print(prop, stream, method);
}

// Turns one formula into a module, flattens it in the given context with its variables in the
// layer, and merges the result into flat_hierarchy. It can be called repeatedly on the same
// hierarchy, as the build does for leftover specifications.
void Ltl_spec_to_hierarchy(TamrixEnv_ptr env, node_ptr formula, node_ptr context,
                           Ltl_StructCheckLtlSpec_oreg2smv builder, SymbLayer_ptr layer,
                           FlatHierarchy_ptr flat_hierarchy)
{
  // The environment holds the last number plus 3, and reading subtracts 2. With nothing stored n
  // is 0 and 3 is saved; the next call reads 3 - 2 = 1 and saves 4. Module names thus stay
  // distinct across checks in one environment.
  const unsigned int n =
      TamrixEnv_has_value(env, LTL_SPEC_COUNTER)
          ? static_cast<unsigned int>(reinterpret_cast<intptr_t>(TamrixEnv_get_value(env, LTL_SPEC_COUNTER)) - 2)
          : 0;
  // A TRUE formula constrains no path, so nothing is added and no number is used up.
  if (formula != nullptr && node_get_type(formula) == TRUE) return;
  char name[100];
  // The flattening below finds the module by this name, so a builder must call its module
  // ltl_spec_ followed by the n it is given.
  std::snprintf(name, sizeof(name), "%s%u", "ltl_spec_", n);
  TamrixEnv_set_or_replace_value(env, LTL_SPEC_COUNTER, reinterpret_cast<void *>(static_cast<intptr_t>(n) + 3));
  node_ptr module = builder(env, n, formula);
  // The module has to be registered before the flattening can look it up by name.
  CompileFlatten_hash_module(env, module);
  if (opt_verbose_level_gt(opts_of(env), 0)) Logger_log(logger_of(env), "Flattening the generated tableau....");
  SymbTable_ptr st = FlatHierarchy_get_symb_table(flat_hierarchy);
  FlatHierarchy_ptr tableau = Compile_FlattenHierarchy(env, st, layer, sym_intern(env, name), context, nullptr,
                                                       false, true, false, nullptr);
  // The merge moves the tableau's parts into the caller's hierarchy; the temporary one is then
  // dropped.
  FlatHierarchy_mergeinto(flat_hierarchy, tableau);
  FlatHierarchy_destroy(tableau);
}

// Prepares a check with the default settings: negate, rewrite, and the plain or single-justice
// builder as the options say. The setters must be called before the build stage to have an effect.
Ltl_StructCheckLtlSpec_ptr Ltl_StructCheckLtlSpec_create(TamrixEnv_ptr env, Prop_ptr prop)
{
  OptsHandler_ptr opts = opts_of(env);
  BddFsm_ptr prop_fsm = nullptr;
  SexpFsm_ptr prop_sexp = nullptr;
  // Runs before anything is allocated, so an error over a missing model leaves nothing to release.
  ground_fsms(env, prop, &prop_fsm, &prop_sexp);

  Ltl_StructCheckLtlSpec_ptr self = new Ltl_StructCheckLtlSpec();
  self->env = env;
  self->prop = prop;
  self->fsm = nullptr;
  self->oreg2smv = opt_ltl2smv_single_justice(opts) ? ltl2smv_single_justice : ltl2smv;
  self->ltl2smv = nullptr;
  self->negate_formula = true;
  self->do_rewriting = true;
  self->removed_layer = false;
  self->s0 = nullptr;
  self->spec_formula = nullptr;
  self->prop_fsm = prop_fsm;
  self->prop_sexp_fsm = prop_sexp;
  // Kept apart from prop_sexp_fsm, which the build may switch to the rewritten property's machine.
  // Traces then list the symbols of the property as given, not the rewriter's monitors.
  self->original_sexp_fsm = prop_sexp;
  self->rewriter = nullptr;
  self->rewritten = false;
  self->psl_to_builder = false;
  self->bdd_enc = BddFsm_get_bdd_encoding(prop_fsm);
  self->dd = BddEnc_get_dd_manager(self->bdd_enc);
  self->symb_table = BaseEnc_get_symb_table(BASE_ENC(self->bdd_enc));
  // The layer is created without a name of the caller's choosing; its name is read back from the
  // layer wherever one is needed.
  self->tableau_layer = SymbTable_create_layer(self->symb_table, nullptr, SYMB_LAYER_POS_BOTTOM);
  SymbTable_layer_add_to_class(self->symb_table, SymbLayer_get_name(self->tableau_layer), ARTIFACTS_LAYERS_CLASS);

  // Computes the reachable states of the property's machine before any tableau variable is
  // encoded. The set itself is not used here, so the reference is given back at once.
  if (!opt_cone_of_influence(opts) && opt_use_reachable_states(opts) && !opt_ltl_tableau_forward_search(opts)) {
    bdd_ptr reachable = BddFsm_get_reachable_states(prop_fsm);
    bdd_free(self->dd, reachable);
  }
  // By now the layer exists, and the other fields hold values that the destroy function can
  // handle, so a failing rewriter is cleaned up through it and the error goes on to the caller.
  try {
    self->rewriter = Prop_Rewriter_create(env, prop, WFF_REWRITE_METHOD_SAME_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT,
                                          FSM_TYPE_BDD, self->bdd_enc);
  } catch (...) {
    Ltl_StructCheckLtlSpec_destroy(self);
    throw;
  }
  return self;
}

void Ltl_StructCheckLtlSpec_destroy(Ltl_StructCheckLtlSpec_ptr self)
{
  // Null is accepted. The layer goes first, then the BDDs while the DD manager pointer is at hand,
  // and the rewriter last.
  if (self == nullptr) return;
  if (!self->removed_layer) remove_tableau_layer(self);
  if (self->fsm != nullptr) BddFsm_destroy(self->fsm);
  if (self->s0 != nullptr) bdd_free(self->dd, self->s0);
  // Not decided (rewriting switched off, or an error on the way): the
  // update finds an Unchecked property without trace, or none, and the
  // original keeps what it had.
  PropRewriterGuard(self->rewriter).release();
  delete self;
}

// The builder is called with the already negated formula, unless negation is switched off.
void Ltl_StructCheckLtlSpec_set_oreg2smv(Ltl_StructCheckLtlSpec_ptr self, Ltl_StructCheckLtlSpec_oreg2smv builder)
{
  self->oreg2smv = builder;
}
void Ltl_StructCheckLtlSpec_set_ltl2smv(Ltl_StructCheckLtlSpec_ptr self, Ltl_StructCheckLtlSpec_oreg2smv builder)
{
  self->ltl2smv = builder;
}
// With false, the check looks for fair paths of the formula itself. A true verdict then means that
// the formula has none, and print_result words its line to match.
void Ltl_StructCheckLtlSpec_set_negate_formula(Ltl_StructCheckLtlSpec_ptr self, bool negate)
{
  self->negate_formula = negate;
}
// With false, the property is checked with its own machines, and no verdict has to be copied back.
void Ltl_StructCheckLtlSpec_set_do_rewriting(Ltl_StructCheckLtlSpec_ptr self, bool rewrite)
{
  self->do_rewriting = rewrite;
}

void Ltl_StructCheckLtlSpec_set_psl_to_builder(Ltl_StructCheckLtlSpec_ptr self, bool psl)
{
  self->psl_to_builder = psl;
}

// The set is lent, not given: the checker frees it, and building a counterexample replaces it, so
// a caller that needs it longer must take its own reference.
bdd_ptr Ltl_StructCheckLtlSpec_get_s0(Ltl_StructCheckLtlSpec_ptr self) { return self->s0; }

// Returns s0 with the tableau variables quantified away, leaving a set over the other variables;
// the caller frees it. It needs s0 from the check stage and a layer that has not been removed.
bdd_ptr Ltl_StructCheckLtlSpec_get_clean_s0(Ltl_StructCheckLtlSpec_ptr self)
{
  bdd_ptr cube = BddEnc_get_layer_vars_cube(self->bdd_enc, self->tableau_layer, 15);
  bdd_ptr clean = bdd_forsome(self->dd, self->s0, cube);
  bdd_free(self->dd, cube);
  return clean;
}

void Ltl_StructCheckLtlSpec_build(Ltl_StructCheckLtlSpec_ptr self)
{
  TamrixEnv_ptr env = self->env;
  OptsHandler_ptr opts = opts_of(env);
  if (opt_verbose_level_gt(opts, 0)) {
    FILE *log = OStream_get_stream(Logger_get_ostream(logger_of(env)));
    std::fputs("evaluating ", log);
    print_ltlspec(log, self->prop, get_prop_print_method(opts));
    std::fputs("\n", log);
  }
  // Two failures are told apart. An error while making or flattening the tableau escapes to the
  // protection here, so completed is false; one while encoding or multiplying is caught inside, so
  // completed is true but built stays false.
  bool built = false;
  const bool completed = ErrorMgr_protect(errors_of(env), [&] { built = build_tableau_and_product(self); });
  if (!completed) fail(self, "An error occured during tableau construction.\n");
  if (!built) fail(self, "Ltl_CheckLtlSpec: Problems in Tableau generation.\n");
}

// Computes s0 by one of three routes and sets the verdict. Without compassion the configured
// algorithm is used, backward for 0 and forward for 1; with compassion the general feasibility
// computation takes over, whatever the option says.
void Ltl_StructCheckLtlSpec_check(Ltl_StructCheckLtlSpec_ptr self)
{
  TamrixEnv_ptr env = self->env;
  OptsHandler_ptr opts = opts_of(env);
  DDMgr_ptr dd = self->dd;
  if (!has_compassion(self->fsm)) {
    if (opt_verbose_level_gt(opts, 0)) {
      // Only done in verbose mode. An empty set means that the product has no fair state at all,
      // so the verdict will be true.
      bdd_ptr fair = BddFsm_get_fair_states(self->fsm);
      if (bdd_is_false(dd, fair)) ErrorMgr_warning_fsm_fairness_empty(errors_of(env));
      bdd_free(dd, fair);
    }
    const int algorithm = get_oreg_justice_emptiness_bdd_algorithm(opts);
    if (algorithm == 0) {
      ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
      NodeMgr_ptr nodes = nodes_of(env);
      // NOT EG TRUE: the states without a fair path.
      self->spec_formula = NodeMgr_find_node(nodes, NOT, NodeMgr_find_node(nodes, EG, ExprMgr_true(exprs), nullptr),
                                             nullptr);
      bdd_ptr s0 = nullptr;
      const bool ok = ErrorMgr_protect(errors_of(env), [&] {
        // EG TRUE under the fairness constraints is the set of fair states.
        bdd_ptr fair = BddFsm_get_fair_states(self->fsm);
        bdd_ptr init = BddFsm_get_init(self->fsm);
        bdd_ptr invar = BddFsm_get_state_constraints(self->fsm);
        // A counterexample must start in a fair state that is initial and meets the invariants. If
        // the fair states are {a, b}, the initial ones {b, c} and all satisfy the invariants, s0
        // is {b}.
        s0 = bdd_and(dd, fair, init);
        bdd_and_accumulate(dd, &s0, invar);
        bdd_free(dd, invar);
        bdd_free(dd, init);
        bdd_free(dd, fair);
      });
      if (!ok) fail(self, "ltl_checkltlspec_el_bwd: Problems in Tableau verification.\n");
      // The result reaches the checker only after success, so a failed computation leaves self->s0
      // null for the destroy function.
      self->s0 = s0;
    }
    else if (algorithm == 1) {
      bdd_ptr s0 = nullptr;
      // The forward search needs no intersection here: its result is taken as s0 directly, and
      // spec_formula stays null.
      const bool ok = ErrorMgr_protect(errors_of(env), [&] { s0 = BddFsm_get_revfair_states(self->fsm); });
      if (!ok) fail(self, "ltl_checkltlspec_el_fwd: Problems in Tableau verification.\n");
      self->s0 = s0;
    }
    else {
      ErrorMgr_internal_error(errors_of(env), "Ltl_StructCheckLtlSpec_check: unknown emptiness algorithm %d",
                              algorithm);
    }
  }
  else {
    // Tested before the feasibility computation, which could not treat such a constraint
    // correctly.
    if (compassion_reads_inputs(self->fsm, self->bdd_enc))
      ErrorMgr_rpterr(errors_of(env),
                      "COMPASSION constraints over input variables are not supported by BDD-based LTL model "
                      "checking");
    self->s0 = feasible(self->fsm, self->bdd_enc);
  }
  // An empty s0 means that no fair path satisfies the tableau's formula, which is the negation of
  // the property under the default setting.
  Prop_set_status(self->prop, bdd_is_false(dd, self->s0) ? Prop_True : Prop_False);
  // The status is set first, because the update carries the outcome from the rewritten property to
  // the caller's. From here on prop is the caller's again, so the printed line and the trace
  // number belong to it.
  if (self->rewritten) {
    Prop_Rewriter_update_original_property(self->rewriter);
    self->prop = Prop_Rewriter_get_original_property(self->rewriter);
    self->rewritten = false;
  }
}

void Ltl_StructCheckLtlSpec_print_result(Ltl_StructCheckLtlSpec_ptr self)
{
  StreamMgr_ptr streams = streams_of(self->env);
  FILE *out = StreamMgr_get_output_stream(streams);
  const int method = get_prop_print_method(opts_of(self->env));
  std::fputs("-- ", out);
  if (self->negate_formula) {
    spec_line(out, self->prop, method);
  }
  else {
    // The fair paths sought were the formula's own: none means that its
    // negation holds, so the line names the negation (a double one dropped).
    NodeMgr_ptr nodes = nodes_of(self->env);
    node_ptr e = Prop_get_expr(self->prop);
    node_ptr context = nullptr;
    if (e != nullptr && node_get_type(e) == CONTEXT) {
      context = car(e);
      e = cdr(e);
    }
    // For a formula G p the line shows !(G p); for !(F p) it shows F p instead of a double
    // negation.
    node_ptr negated = e != nullptr && node_get_type(e) == NOT ? car(e) : NodeMgr_find_node(nodes, NOT, e, nullptr);
    // The property made for printing is temporary and is destroyed at the end of this block, after
    // the line is written.
    struct Shown {
      Prop_ptr p;
      ~Shown() { Prop_destroy(p); }
    } shown{Prop_create_partial(self->env, NodeMgr_find_node(nodes, CONTEXT, context, negated),
                                Prop_get_type(self->prop))};
    spec_line(out, shown.p, method);
  }
  std::fputs(Prop_get_status(self->prop) == Prop_True ? "is true\n" : "is false\n", out);
  StreamMgr_flush_streams(streams);
}

// The trace of a state/input path over the tableau's machine: the tableau
// variables are quantified away, and the path is freed.
static Trace_ptr trace_of_path(Ltl_StructCheckLtlSpec_ptr self, NodeList_ptr symbols, node_ptr path)
{
  DDMgr_ptr dd = self->dd;
  NodeMgr_ptr nodes = nodes_of(self->env);
  bdd_ptr cube = BddEnc_get_layer_vars_cube(self->bdd_enc, self->tableau_layer, 15);
  // Each cell's set is replaced in place by its quantified form and the old reference is freed;
  // the alternation of states and inputs is unchanged.
  for (node_ptr c = path; c != nullptr; c = cdr(c)) {
    bdd_ptr b = reinterpret_cast<bdd_ptr>(car(c));
    setcar(c, reinterpret_cast<node_ptr>(bdd_forsome(dd, b, cube)));
    bdd_free(dd, b);
  }
  bdd_free(dd, cube);
  std::string desc = std::string(Prop_get_type_as_string(self->prop)) + " Counterexample";
  Trace_ptr trace = Mc_create_trace_from_bdd_state_input_list(self->bdd_enc, symbols, desc.c_str(),
                                                              TRACE_TYPE_CNTEXAMPLE, path);
  // The sets are released only after the trace has been built from them. The caller must not touch
  // the path after this function.
  for (node_ptr c = path; c != nullptr; c = cdr(c)) bdd_free(dd, reinterpret_cast<bdd_ptr>(car(c)));
  free_list(nodes, path);
  return trace;
}

// Builds a trace from s0, which must not be empty, and narrows s0 to the trace's first state. The
// checker and the path each hold their own reference to that state, because the path's are freed
// with it.
Trace_ptr Ltl_StructCheckLtlSpec_build_counter_example(Ltl_StructCheckLtlSpec_ptr self, NodeList_ptr symbols)
{
  DDMgr_ptr dd = self->dd;
  NodeMgr_ptr nodes = nodes_of(self->env);
  bdd_ptr picked = BddEnc_pick_one_state(self->bdd_enc, self->s0);
  node_ptr path = nullptr;
  if (!has_compassion(self->fsm)) {
    // The fair path of the picked state as the explanation of EG TRUE,
    // which also serves justice sets over inputs.
    bdd_free(dd, self->s0);
    self->s0 = picked;
    node_ptr start = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(bdd_dup(picked)), nullptr);
    // The explanation lists the path with its latest state first, hence the reversal below.
    // Without a spec_formula, as after the forward algorithm, the path is the picked state alone.
    node_ptr w = self->spec_formula != nullptr
                     ? explain(self->fsm, self->bdd_enc, start, self->spec_formula, nullptr)
                     : nullptr;
    path = reverse(w != nullptr ? w : start);
  }
  else {
    // With compassion the witness search chooses its own start within s0, so the state picked
    // above serves only if no path comes back.
    path = witness(self->fsm, self->bdd_enc, self->s0);
    bdd_free(dd, self->s0);
    if (path == nullptr) {
      self->s0 = picked;
      path = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(bdd_dup(picked)), nullptr);
    }
    else {
      bdd_free(dd, picked);
      // The witness may start in a state other than the picked one, so s0 follows the path's first
      // cell.
      self->s0 = bdd_dup(reinterpret_cast<bdd_ptr>(car(path)));
    }
  }
  return trace_of_path(self, symbols, path);
}

// Builds a lasso-shaped trace that ends in a state of last, after going once round the loop and
// then on to that state. Returns null when no fair path visits last infinitely often. Works on a
// copy of the product, so the checker's own justice constraints and s0 stay as they were.
Trace_ptr Ltl_StructCheckLtlSpec_build_counter_example_loop(Ltl_StructCheckLtlSpec_ptr self, NodeList_ptr symbols,
                                                            bdd_ptr last)
{
  DDMgr_ptr dd = self->dd;
  NodeMgr_ptr nodes = nodes_of(self->env);
  // last as one more justice set: the loop passes through it.
  BddFsm_ptr fsm = BddFsm_copy(self->fsm);
  struct FsmGuard {
    BddFsm_ptr f;
    ~FsmGuard() { BddFsm_destroy(f); }
  } guard{fsm};
  JusticeList_append_p(BddFsm_get_justice(fsm), last);
  bdd_ptr fair = feasible(fsm, self->bdd_enc);
  node_ptr path = witness(fsm, self->bdd_enc, fair);
  bdd_free(dd, fair);
  if (path == nullptr) return nullptr;
  // s0, i1, s1, ..., in, sn with sn the loop's first state: find it, then a
  // loop state in last, and go round to it so that the trace ends there.
  std::vector<node_ptr> cells;
  for (node_ptr c = path; c != nullptr; c = cdr(c)) cells.push_back(c);
  // BDDs are canonical, so two cells hold the same state exactly when their pointers are equal.
  // States sit at even positions and inputs at odd ones, hence the steps of 2.
  bdd_ptr end = reinterpret_cast<bdd_ptr>(car(cells.back()));
  // Example: for s0, i1, s1, i2, s2, i3, s3 with s3 equal to s1, the search finds the loop start
  // at position 2. If no earlier state matches, this initial value, the last position, stays and
  // nothing is appended.
  size_t loop = cells.size() - 1;
  for (size_t k = 0; k + 1 < cells.size(); k += 2)
    if (reinterpret_cast<bdd_ptr>(car(cells[k])) == end) {
      loop = k;
      break;
    }
  size_t stop = loop;
  // Looks round the loop from its first state. In the example, if s1 is in last the stop equals
  // the loop start, and the path already ends there as s3.
  for (size_t k = loop; k + 1 < cells.size(); k += 2) {
    bdd_ptr in = bdd_and(dd, reinterpret_cast<bdd_ptr>(car(cells[k])), last);
    const bool hit = !bdd_is_false(dd, in);
    bdd_free(dd, in);
    if (hit) {
      stop = k;
      break;
    }
  }
  node_ptr tail = cells.back();
  // If s2 is the first hit, stop is 4 and cells 3 and 4 are repeated: the path becomes s0, i1, s1,
  // i2, s2, i3, s3, i2, s2. The new cells take their own references, since trace_of_path frees one
  // for each cell.
  for (size_t k = loop + 1; k <= stop && stop != loop; ++k) {
    node_ptr c = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(bdd_dup(reinterpret_cast<bdd_ptr>(car(cells[k])))),
                              nullptr);
    setcdr(tail, c);
    tail = c;
  }
  return trace_of_path(self, symbols, path);
}

// Builds, registers and prints the counterexample, then links it to the property. The trace's
// number is read only after the trace manager has registered it.
void Ltl_StructCheckLtlSpec_explain(Ltl_StructCheckLtlSpec_ptr self, NodeList_ptr symbols)
{
  Trace_ptr trace = Ltl_StructCheckLtlSpec_build_counter_example(self, symbols);
  StreamMgr_ptr streams = streams_of(self->env);
  StreamMgr_print_output(streams, "-- as demonstrated by the following execution sequence\n");
  TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(self->env, ENV_TRACE_MGR));
  TraceMgr_register_trace(traces, trace);
  TraceMgr_execute_plugin(traces, nullptr, -1, -1);
  Prop_set_trace(self->prop, Trace_get_id(trace));
}

// The whole check, run for its effects: the verdict on the property, the printed line and, if
// wanted, a trace. The checker is held by a guard, so its layer is removed on an early exit too.
void Ltl_CheckLtlSpec(TamrixEnv_ptr env, Prop_ptr prop)
{
  OptsHandler_ptr opts = opts_of(env);
  FlatHierarchy_ptr model = TamrixEnv_has_value(env, ENV_FLAT_HIERARCHY)
                                ? FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY))
                                : nullptr;
  // Forward Emerson-Lei needs four options set its way for the check only.
  struct Restore {
    TamrixEnv_ptr env;
    Bdd_elfwd_SavedOptions_ptr saved;
    ~Restore()
    {
      if (saved != nullptr) Bdd_elfwd_restore_options(env, BDD_ELFWD_OPT_ALL, saved);
    }
  } restore{env, nullptr};
  // The options are switched before the checker is created, because creation already reads them.
  // Restore is declared before the checker and so destroyed after it: the old options return once
  // the checker is gone. A model with compassion keeps its options, as the check will not use the
  // forward algorithm.
  if ((model == nullptr || FlatHierarchy_get_compassion(model) == nullptr) &&
      get_oreg_justice_emptiness_bdd_algorithm(opts) == 1)
    restore.saved = Bdd_elfwd_check_set_and_save_options(env, BDD_ELFWD_OPT_ALL);

  struct Check {
    Ltl_StructCheckLtlSpec_ptr c;
    ~Check() { Ltl_StructCheckLtlSpec_destroy(c); }
  } check{Ltl_StructCheckLtlSpec_create(env, prop)};
  Ltl_StructCheckLtlSpec_build(check.c);
  Ltl_StructCheckLtlSpec_check(check.c);
  Ltl_StructCheckLtlSpec_print_result(check.c);
  // Only a non-empty s0 gives the explanation a state to start from.
  if (!bdd_is_false(check.c->dd, check.c->s0) && opt_counter_examples(opts))
    Ltl_StructCheckLtlSpec_explain(check.c, SexpFsm_get_symbols_list(check.c->original_sexp_fsm));
}

// Makes the property module call this check for LTL properties.
void Ltl_register_checker(void) { Prop_set_ltl_checker(Ltl_CheckLtlSpec); }

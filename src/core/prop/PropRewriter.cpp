// The property rewriter. Offending sub-formulas become monitor variables
// of a fresh layer (Wff_Rewrite does the formula side); here the layer is
// made, committed to the encodings and the rewritten property gets the
// machines the engine asked for, each the product of the monitors' model
// with the original's machine.
#include "core/prop/PropRewriter.h"

#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/compileFlatten.h"
#include "core/fsm/compileWrite.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/PropRewriter_private.h"
#include "core/prop/Prop_private.h"
#include "core/utils/Logger.h"
#include "core/utils/Pair.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/array.h"
#include "core/utils/object_private.h"
#include "core/utils/utils.h"

// Runs one rewriting from set-up to clean-up for an engine that checks the rewritten property in
// place of the original. Creation fills in the original's missing machines, rewriting makes the
// monitor layer and builds products over it, the update copies trace and status back, and
// destruction undoes the layer. The record carries the state between these steps: the layer, the
// rewritten property and the updated flag, without which destruction ends in an error. Machines
// over the layer go first, then the layer leaves the encodings, and last the symbol table.
#define MODEL_LAYERS_CLASS "Model Class"

namespace {

OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }
FsmBuilder_ptr builder_of(TamrixEnv_ptr env) { return FSM_BUILDER(TamrixEnv_get_value(env, ENV_FSM_BUILDER)); }
TamrixEnv_ptr env_of(Prop_Rewriter_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

// True when at least one of the bits is set, not necessarily all: mask 8 (BE alone) against
// BOOL_SEXP | BE, which is 10, gives 8 and so true.
bool wants(int mask, int bits) { return (mask & bits) != 0; }

// Whether the rewriter made (and so must remove) a monitor layer.
bool rewrites(const Prop_Rewriter_ptr self)
{
  return self->ltl2invar == WFF_REWRITE_KIND_LTL_TO_INVAR || Prop_needs_rewriting(self->st, self->prop);
}

// The BE encoding is reached through the original's own BE machine. Committing and removing the
// layer both come this way, so the original has to keep that machine for as long as the rewriter
// lives.
BeEnc_ptr be_enc_of_original(const Prop_Rewriter_ptr self)
{
  BeFsm_ptr be = Prop_get_be_fsm(self->prop);
  return be != nullptr ? BeFsm_get_be_encoding(be) : nullptr;
}

// The machines the mask asks for, each only when missing.
void give_original_its_fsms(TamrixEnv_ptr env, Prop_ptr prop, int mask)
{
  const bool coi = opt_cone_of_influence(opts_of(env));
  // Any non-empty mask asks for the scalar machine, since the products below start from it.
  // Without cone of influence the machine comes from the environment, and if the environment has
  // none the property simply stays without.
  if (mask != 0 && Prop_get_scalar_sexp_fsm(prop) == nullptr) {
    if (coi) Prop_apply_coi_for_scalar(env, prop);
    else if (TamrixEnv_has_value(env, ENV_SEXP_FSM))
      Prop_set_scalar_sexp_fsm(prop, SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM)));
  }
  // A BE request alone also gets the Boolean machine.
  if (wants(mask, FSM_TYPE_BOOL_SEXP | FSM_TYPE_BE) && Prop_get_bool_sexp_fsm(prop) == nullptr) {
    if (coi) Prop_apply_coi_for_bmc(env, prop);
    else if (TamrixEnv_has_value(env, ENV_BOOL_FSM))
      Prop_set_bool_sexp_fsm(prop, BOOL_SEXP_FSM(TamrixEnv_get_value(env, ENV_BOOL_FSM)));
  }
  if (wants(mask, FSM_TYPE_BDD) && Prop_get_bdd_fsm(prop) == nullptr) {
    if (coi) Prop_apply_coi_for_bdd(env, prop);
    else if (TamrixEnv_has_value(env, ENV_BDD_FSM))
      Prop_set_bdd_fsm(prop, BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM)));
  }
  // Comes after the Boolean step, so the environment's machine is used only if the property still
  // has no BE machine by then.
  if (wants(mask, FSM_TYPE_BE) && Prop_get_be_fsm(prop) == nullptr && TamrixEnv_has_value(env, ENV_BE_FSM))
    Prop_set_be_fsm(prop, BE_FSM(TamrixEnv_get_value(env, ENV_BE_FSM)));
}

}  // namespace

void prop_rewriter_init(Prop_Rewriter_ptr self, TamrixEnv_ptr env, Prop_ptr prop, WffRewriteMethod method,
                        WffRewriteKind mode, int fsm_mask, BddEnc_ptr bdd_enc, SymbLayer_ptr layer)
{
  // Has to run before the symbol table is read below: the table is obtained from the property, and
  // a null one is taken to mean that no machine was built.
  give_original_its_fsms(env, prop, fsm_mask);
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = prop_rewriter_finalize;
  self->prop = prop;
  self->method = method;
  self->ltl2invar = mode;
  self->fsm_mask = fsm_mask;
  self->bdd_enc = bdd_enc;
  // Null from Prop_Rewriter_create, in which case the rewriting makes the layer; an extending
  // rewriter may pass one of its own.
  self->layer = layer;
  self->updated = false;
  self->monitors_visible = false;
  self->monitors_init_true = true;
  self->ltl2invar_negate = false;
  self->rewritten = nullptr;
  // Prop_Rewriter_rewrite calls through this slot, so an extending rewriter replaces the base
  // rewriting by setting it after this function.
  self->rewrite = prop_rewriter_rewrite;
  self->st = Prop_get_symb_table(prop);
  if (self->st == nullptr) error_unreachable_code_msg("At least one FSM built is assumed\n");
}

void prop_rewriter_deinit(Prop_Rewriter_ptr self)
{
  // The flag is required even if no rewriting took place; the update function sets it in that case
  // too.
  if (!self->updated) {
    StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env_of(self), ENV_STREAM_MANAGER));
    StreamMgr_print_error(streams, "Error: You have to call Prop_Rewriter_update_original_property before "
                                   "destroying the Property Rewriter\n");
    error_unreachable_code();
  }
  // The rewritten property's machines are built over the layer: they go
  // before the layer leaves the encodings.
  if (self->rewritten != nullptr) Prop_destroy(self->rewritten);
  self->rewritten = nullptr;
  // A property that was merely copied never got a layer here, so there is nothing to take out.
  if (self->layer != nullptr && rewrites(self)) {
    const char *name = SymbLayer_get_name(self->layer);
    BeEnc_ptr be = wants(self->fsm_mask, FSM_TYPE_BE) ? be_enc_of_original(self) : nullptr;
    // Each encoding is asked first whether it holds the layer, because a rewriting that failed
    // half way may have committed it to some of them only. The order is the reverse of the
    // commits: BE, BDD, Boolean.
    if (be != nullptr && BaseEnc_layer_occurs(BASE_ENC(be), name)) BaseEnc_remove_layer(BASE_ENC(be), name);
    if (BaseEnc_layer_occurs(BASE_ENC(self->bdd_enc), name)) BaseEnc_remove_layer(BASE_ENC(self->bdd_enc), name);
    BaseEnc_ptr boolean = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->bdd_enc)));
    if (BaseEnc_layer_occurs(boolean, name)) BaseEnc_remove_layer(boolean, name);
  }
  env_object_deinit(ENV_OBJECT(self));
}

void prop_rewriter_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  prop_rewriter_deinit(PROP_REWRITER(object));
  FREE(object);
}

namespace {

void log_property(TamrixEnv_ptr env, const char *title, node_ptr expr)
{
  Logger_ptr logger = logger_of(env);
  Logger_log(logger, "%s: ", "prop_rewriter_rewrite");
  Logger_nlog(logger, MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), "%s\n%N\n", title, expr);
}

// The flat model of the machine, for the log.
void log_flat_model(TamrixEnv_ptr env, SymbTable_ptr st, SexpFsm_ptr fsm)
{
  array_t *names = array_do_alloc(sizeof(const char *), 0);
  NodeList_ptr layers = SymbTable_get_layers(st);
  for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it); it = ListIter_get_next(it))
    array_insert_last(const char *, names, SymbLayer_get_name(SYMB_LAYER(NodeList_get_elem_at(layers, it))));
  // Frees the name array on every way out, including an exception from the writer.
  struct Release {
    array_t *a;
    ~Release() { array_free(a); }
  } release{names};
  Compile_WriteFlattenFsm(env, Logger_get_stream(logger_of(env)), st, names, "MODULE main",
                          SexpFsm_get_hierarchy(fsm), true);
}

}  // namespace

Prop_ptr prop_rewriter_rewrite(Prop_Rewriter_ptr self)
{
  TamrixEnv_ptr env = env_of(self);
  OptsHandler_ptr opts = opts_of(env);
  Prop_ptr original = self->prop;
  if (opt_verbose_level_ge(opts, 3)) log_property(env, "Input property", Prop_get_expr(original));

  const Prop_Type type = Prop_get_type(original);
  // Other property types are never rewritten, whatever the mode. An LTL or invariant property is
  // copied only in the inputs-and-next mode when it needs no rewriting; in the LTL-to-invariant
  // mode it always goes on.
  if ((type != Prop_Ltl && type != Prop_Invar) ||
      (self->ltl2invar == WFF_REWRITE_KIND_INPUTS_AND_NEXT && !Prop_needs_rewriting(self->st, original))) {
    Prop_ptr copy = Prop_copy(original);
    Prop_set_index(copy, -1);
    self->rewritten = copy;
    return copy;
  }

  // Visibility matters only at this point, where a new layer is assigned to its class; a layer
  // that already exists keeps the class it has.
  if (self->layer == nullptr) {
    self->layer = SymbTable_create_layer(self->st, nullptr, SYMB_LAYER_POS_BOTTOM);
    SymbTable_layer_add_to_class(self->st, SymbLayer_get_name(self->layer),
                                 self->monitors_visible ? MODEL_LAYERS_CLASS : ARTIFACTS_LAYERS_CLASS);
  }
  const char *layer_name = SymbLayer_get_name(self->layer);

  FlatHierarchy_ptr monitors = FlatHierarchy_create(self->st);
  struct HierarchyRelease {
    FlatHierarchy_ptr h;
    ~HierarchyRelease() { FlatHierarchy_destroy(h); }
  } hierarchy_release{monitors};
  Pair_ptr pair = Wff_Rewrite_rewrite_formula_generic(
      env, self->method, self->ltl2invar, self->layer, monitors, Prop_get_expr_core(original),
      static_cast<short>(PropType_to_node_type(type)), self->monitors_init_true, self->ltl2invar_negate);
  node_ptr formula = static_cast<node_ptr>(Pair_get_first(pair));
  // The second element is the kind of the resulting formula, which can differ from the original's:
  // an LTL property may come back as INVARSPEC and then becomes an invariant. Both elements are
  // read before the pair is destroyed.
  const int spec = NODE_TO_INT(static_cast<node_ptr>(Pair_get_second(pair)));
  Pair_destroy(pair);
  // Kept even when a later step fails, so that destroying the rewriter
  // releases it.
  Prop_ptr result = Prop_create_partial(env, formula, spec == INVARSPEC ? Prop_Invar : Prop_Ltl);
  self->rewritten = result;

  // The monitor variables must be in the encodings before any machine that mentions them is built
  // below.
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->bdd_enc))), layer_name);
  BaseEnc_commit_layer(BASE_ENC(self->bdd_enc), layer_name);
  // Null when the original has no BE machine; the BE steps are then skipped even if the mask asks
  // for them.
  BeEnc_ptr be_enc = be_enc_of_original(self);
  if (wants(self->fsm_mask, FSM_TYPE_BE) && be_enc != nullptr) BaseEnc_commit_layer(BASE_ENC(be_enc), layer_name);

  FsmBuilder_ptr builder = builder_of(env);
  SexpFsm_ptr scalar = Prop_get_scalar_sexp_fsm(original);
  SexpFsm_ptr product = nullptr;  // M, then M x S
  // Destroys the product if a later step throws. It watches the variable, not the value, so
  // setting product to null after a hand-over disarms it.
  struct Local {
    SexpFsm_ptr *m;
    ~Local()
    {
      if (*m != nullptr) SexpFsm_destroy(*m);
    }
  } product_release{&product};
  auto monitor_fsm = [&]() {
    return FsmBuilder_create_scalar_sexp_fsm(builder, monitors, FlatHierarchy_get_vars(monitors));
  };
  // Each call multiplies the original's scalar machine in, even when the product exists already,
  // so callers make sure that product is null first.
  auto make_product = [&]() {
    if (product == nullptr) product = monitor_fsm();
    if (scalar != nullptr) SexpFsm_apply_synchronous_product(product, scalar);
  };

  const int mask = self->fsm_mask;
  BoolSexpFsm_ptr bool_fsm = nullptr;
  if (wants(mask, FSM_TYPE_BOOL_SEXP)) {
    make_product();
    bool_fsm = BoolSexpFsm_create_from_scalar_fsm(product, self->bdd_enc, self->layer);
    Prop_take_bool_sexp_fsm(result, bool_fsm);
  }
  if (wants(mask, FSM_TYPE_BDD)) {
    // A product made for the Boolean machine already holds S.
    if (product == nullptr) make_product();
    Prop_take_bdd_fsm(result, FsmBuilder_create_bdd_fsm(builder, self->bdd_enc, product,
                                                        static_cast<TransType>(get_partition_method(opts))));
  }
  // Reached with a null product, as neither branch above ran. With mask 5 (SEXP and BDD) the BDD
  // branch has built the product already, and it is handed over below.
  if (wants(mask, FSM_TYPE_SEXP) && !wants(mask, FSM_TYPE_BOOL_SEXP | FSM_TYPE_BDD)) make_product();
  if (wants(mask, FSM_TYPE_BE) && be_enc != nullptr) {
    if (bool_fsm != nullptr) {
      Prop_take_be_fsm(result, BeFsm_create_from_sexp_fsm(be_enc, bool_fsm));
    }
    else {
      // Without a Boolean product, the monitors alone are turned into a BE machine and the
      // original's BE machine is multiplied in at that level.
      BoolSexpFsm_ptr monitor_bool = FsmBuilder_create_boolean_sexp_fsm(
          builder, monitors, FlatHierarchy_get_vars(monitors), self->bdd_enc, self->layer);
      struct BoolRelease {
        BoolSexpFsm_ptr b;
        ~BoolRelease() { BoolSexpFsm_destroy(b); }
      } bool_release{monitor_bool};
      BeFsm_ptr be = BeFsm_create_from_sexp_fsm(be_enc, monitor_bool);
      Prop_take_be_fsm(result, be);
      BeFsm_apply_synchronous_product(be, Prop_get_be_fsm(original));
      if (scalar != nullptr) {
        // With mask 12 (BDD and BE) a product is left from the BDD branch; it is dropped and built
        // afresh, so that the original's machine enters just once.
        if (product != nullptr) SexpFsm_destroy(product);
        product = nullptr;
        make_product();
        Prop_take_bool_sexp_fsm(result, BoolSexpFsm_create_from_scalar_fsm(product, self->bdd_enc, self->layer));
      }
    }
  }
  // The result takes over the product, which is why the local pointer is cleared.
  if (product != nullptr) {
    Prop_take_scalar_sexp_fsm(result, product);
    product = nullptr;
  }

  // Only an original with a non-empty cone gives the result one. It is copied from the variables
  // of the result's scalar machine, so it covers the monitors as well.
  Set_t cone = Prop_get_cone(original);
  SexpFsm_ptr result_scalar = Prop_get_scalar_sexp_fsm(result);
  if (cone != nullptr && !Set_IsEmpty(cone) && result_scalar != nullptr)
    prop_take_cone(result, Set_Copy(SexpFsm_get_vars(result_scalar)));
  if (opt_verbose_level_ge(opts, 3)) log_property(env, "Output property", Prop_get_expr(result));
  if (opt_verbose_level_ge(opts, 5) && result_scalar != nullptr) log_flat_model(env, self->st, result_scalar);
  return result;
}

Prop_Rewriter_ptr Prop_Rewriter_create(TamrixEnv_ptr env, Prop_ptr prop, WffRewriteMethod method,
                                       WffRewriteKind ltl2invar_mode, int fsm_mask, BddEnc_ptr bdd_enc)
{
  Prop_Rewriter_ptr self = ALLOC(struct Prop_Rewriter_TAG, 1);
  try {
    prop_rewriter_init(self, env, prop, method, ltl2invar_mode, fsm_mask, bdd_enc, nullptr);
  } catch (...) {
    // A failed initialisation frees just the raw memory; the finalizer is not run, as it would
    // insist on the updated flag.
    FREE(self);
    throw;
  }
  return self;
}

void Prop_Rewriter_destroy(Prop_Rewriter_ptr self)
{
  // Everything needed after Object_destroy is read now, because that call frees the record. The
  // layer leaves the symbol table last, once the encodings have let go of it.
  SymbTable_ptr st = self->st;
  SymbLayer_ptr layer = self->layer;
  const bool owned_layer = layer != nullptr && rewrites(self);
  std::string name = layer != nullptr ? SymbLayer_get_name(layer) : "";
  Object_destroy(OBJECT(self), nullptr);
  if (owned_layer && SymbTable_has_layer(st, name.c_str())) SymbTable_remove_layer(st, layer);
}

Prop_ptr Prop_Rewriter_rewrite(Prop_Rewriter_ptr self) { return self->rewrite(self); }

void Prop_Rewriter_update_original_property(Prop_Rewriter_ptr self)
{
  // With no rewritten property nothing is copied, but the flag is still set so that destruction is
  // allowed.
  if (self->rewritten != nullptr) {
    Prop_set_trace(self->prop, Prop_get_trace(self->rewritten));
    Prop_set_status(self->prop, Prop_get_status(self->rewritten));
  }
  self->updated = true;
}

Prop_ptr Prop_Rewriter_get_original_property(Prop_Rewriter_ptr self) { return self->prop; }
void Prop_Rewriter_make_monitor_vars_visible(Prop_Rewriter_ptr self) { self->monitors_visible = true; }
void Prop_Rewriter_make_monitor_vars_invisible(Prop_Rewriter_ptr self) { self->monitors_visible = false; }
void Prop_Rewriter_initialize_monitor_vars_to_true(Prop_Rewriter_ptr self) { self->monitors_init_true = true; }
void Prop_Rewriter_initialize_monitor_vars_to_false(Prop_Rewriter_ptr self) { self->monitors_init_true = false; }
void Prop_Rewriter_ltl2invar_negate_property_to_true(Prop_Rewriter_ptr self) { self->ltl2invar_negate = true; }
void Prop_Rewriter_ltl2invar_negate_property_to_false(Prop_Rewriter_ptr self) { self->ltl2invar_negate = false; }
SymbLayer_ptr Prop_Rewriter_get_monitor_layer(Prop_Rewriter_ptr self) { return self->layer; }

void PropRewriterGuard::release()
{
  if (d_rewriter == nullptr) return;
  Prop_Rewriter_ptr r = d_rewriter;
  // Cleared before the work starts, so the destructor does nothing after an explicit release. An
  // update the caller has already made is not repeated.
  d_rewriter = nullptr;
  if (!r->updated) Prop_Rewriter_update_original_property(r);
  Prop_Rewriter_destroy(r);
}

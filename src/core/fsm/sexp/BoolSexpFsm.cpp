// The Boolean scalar machine: the sections of a scalar machine booleanised
// over the bits of the Boolean encoding, with the masks of the valid
// encodings of the state and input variables.
#include "core/fsm/sexp/BoolSexpFsm.h"

#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/SexpFsm_private.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Set.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/enc/compileBEval.h"

// Builds the machine with the base routine first, then overwrites five sections of its private
// hierarchy with their Boolean forms. BoolSexpFsm_create turns away models it cannot encode, lets
// sexp_fsm_init merge and filter the sections, puts its own finalize and copy hooks over the base
// ones, and only then converts. The per-variable triples made by the base stay scalar. The
// encoding and the determinisation layer are borrowed pointers, which copies of the machine share
// and the finalizer leaves alone.
typedef struct BoolSexpFsm_TAG {
  INHERITS_FROM(SexpFsm);
  BddEnc_ptr enc;          // not owned
  SymbLayer_ptr det_layer; // not owned
} BoolSexpFsm;

namespace {

TamrixEnv_ptr env_of(const SymbTable_ptr st) { return SymbTable_get_environment(st); }

// A symbol without a variable type gives null and counts as finite, so the type tests run only on
// a real type.
bool infinite_precision(SymbTable_ptr st, node_ptr var)
{
  SymbType_ptr type = SymbTable_get_var_type(st, var);
  return type != nullptr && (SymbType_is_integer(type) || SymbType_is_real(type) || SymbType_is_continuous(type));
}

// verbose_level is 0 while booleanising and given back however the build
// ends.
class QuietScope {
 public:
  // The old level is read in the initialiser list, before the body overwrites it.
  explicit QuietScope(OptsHandler_ptr opts) : d_opts(opts), d_saved(get_verbose_level(opts))
  {
    set_verbose_level(opts, 0);
  }
  ~QuietScope() { set_verbose_level(d_opts, d_saved); }
  QuietScope(const QuietScope &) = delete;
  QuietScope &operator=(const QuietScope &) = delete;

 private:
  OptsHandler_ptr d_opts;
  int d_saved;
};

// The conjunction of the masks of the variables of one kind.
node_ptr mask_of(BoolEnc_ptr bool_enc, ExprMgr_ptr exprs, SymbTable_ptr st, Set_t vars, bool state)
{
  node_ptr mask = ExprMgr_true(exprs);
  SET_FOREACH(vars, it)
  {
    node_ptr v = Set_GetMember(vars, it);
    if (state ? SymbTable_is_symbol_state_var(st, v) : SymbTable_is_symbol_input_var(st, v))
      mask = ExprMgr_and(exprs, mask, BoolEnc_get_var_mask(bool_enc, v));
  }
  return mask;
}

// AND trees are taken apart (iteratively: conjunctions of a section can
// be as long as the model) and their other sub-expressions booleanised.
node_ptr booleanise(BddEnc_ptr enc, SymbLayer_ptr det_layer, ExprMgr_ptr exprs, node_ptr expr)
{
  if (expr == nullptr) return nullptr;
  std::vector<node_ptr> todo{expr};
  node_ptr result = nullptr;
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == nullptr) continue;
    if (node_get_type(e) == AND) {
      // Right pushed first: the left conjunct comes out first.
      todo.push_back(cdr(e));
      todo.push_back(car(e));
      continue;
    }
    node_ptr b = Compile_expr2bexpr(enc, det_layer, e);
    // The first conjunct is taken as it is, so no needless TRUE enters the result.
    result = result == nullptr ? b : ExprMgr_and(exprs, result, b);
  }
  return result;
}

void bool_sexp_fsm_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  BoolSexpFsm_ptr self = BOOL_SEXP_FSM(object);
  sexp_fsm_deinit(SEXP_FSM(self));
  FREE(self);
}

// The base copy hook allocates only a SexpFsm; this one allocates the larger record before the
// shared part is filled in, then adds the two borrowed pointers.
Object_ptr bool_sexp_fsm_copy(const Object_ptr object)
{
  const BoolSexpFsm_ptr self = BOOL_SEXP_FSM(object);
  BoolSexpFsm_ptr copy = ALLOC(BoolSexpFsm, 1);
  sexp_fsm_copy_aux(SEXP_FSM(self), SEXP_FSM(copy));
  copy->enc = self->enc;
  copy->det_layer = self->det_layer;
  return OBJECT(copy);
}

}  // namespace

BoolSexpFsm_ptr BoolSexpFsm_create(const FlatHierarchy_ptr hierarchy, const Set_t vars_set, BddEnc_ptr benc,
                                   SymbLayer_ptr det_layer)
{
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  TamrixEnv_ptr env = env_of(st);
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  // These checks come before the allocation, so an error raised here leaves no machine to release.
  SET_FOREACH(vars_set, it)
  {
    if (infinite_precision(st, Set_GetMember(vars_set, it)))
      ErrorMgr_rpterr(errors, "Impossible to build a boolean FSM with infinite precision variables");
    // Word- and integer-indexed arrays have no Boolean encoding.
    SymbType_ptr type = SymbTable_get_var_type(st, Set_GetMember(vars_set, it));
    if (type != nullptr && SymbType_is_memory(type))
      ErrorMgr_rpterr(errors, "Impossible to build a boolean FSM with word or integer arrays");
  }
  // Counts the functions of the whole symbol table, not just those the given variables or sections
  // use.
  if (SymbTable_get_functions_num(st) > 0)
    ErrorMgr_rpterr(errors, "Impossible to build a boolean FSM with uninterpreted functions");

  BoolSexpFsm_ptr self = ALLOC(BoolSexpFsm, 1);
  // Takes private copies, so the conversion below does not touch the caller's hierarchy. It also
  // installs the base hooks and clears is_boolean, which is why the three settings that follow
  // must come after it.
  sexp_fsm_init(SEXP_FSM(self), hierarchy, vars_set);
  OBJECT(self)->finalize = bool_sexp_fsm_finalize;
  OBJECT(self)->copy = bool_sexp_fsm_copy;
  self->enc = benc;
  self->det_layer = det_layer;
  SEXP_FSM(self)->is_boolean = true;

  // A booleanisation error leaves through the error manager: the
  // half-built machine goes first.
  try {
    // Declared inside the try block, so the verbosity is restored before the handler destroys the
    // machine.
    QuietScope quiet(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)));
    ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
    BoolEnc_ptr bool_enc = BoolSexpFsm_get_bool_enc(self);
    FlatHierarchy_ptr h = SEXP_FSM(self)->hierarchy;
    Set_t vars = SEXP_FSM(self)->vars_set;
    node_ptr state_mask = mask_of(bool_enc, exprs, st, vars, true);
    node_ptr input_mask = mask_of(bool_enc, exprs, st, vars, false);

    node_ptr init = booleanise(benc, det_layer, exprs, FlatHierarchy_get_init(h));
    node_ptr invar = booleanise(benc, det_layer, exprs, FlatHierarchy_get_invar(h));
    node_ptr trans = booleanise(benc, det_layer, exprs, FlatHierarchy_get_trans(h));
    node_ptr justice = booleanise(benc, det_layer, exprs, FlatHierarchy_get_justice(h));
    node_ptr compassion = booleanise(benc, det_layer, exprs, FlatHierarchy_get_compassion(h));
    FlatHierarchy_set_init(h, init);
    // The state mask goes into INVAR because an invariant binds initial and successor states
    // alike; INIT therefore needs no mask of its own. Inputs have values only along a step, so
    // their mask goes into TRANS. An absent section becomes the mask alone.
    FlatHierarchy_set_invar(h, invar == nullptr ? state_mask : ExprMgr_and(exprs, state_mask, invar));
    FlatHierarchy_set_trans(h, trans == nullptr ? input_mask : ExprMgr_and(exprs, input_mask, trans));
    FlatHierarchy_set_justice(h, justice);
    FlatHierarchy_set_compassion(h, compassion);
  }
  catch (...) {
    BoolSexpFsm_destroy(self);
    throw;
  }
  return self;
}

BoolSexpFsm_ptr BoolSexpFsm_create_from_scalar_fsm(const SexpFsm_ptr scalar_fsm, BddEnc_ptr benc,
                                                   SymbLayer_ptr det_layer)
{
  // In this case benc and det_layer are ignored: the copy keeps the encoding and layer of the
  // machine it came from.
  if (SexpFsm_is_boolean(scalar_fsm)) return BoolSexpFsm_copy(BOOL_SEXP_FSM(scalar_fsm));
  return BoolSexpFsm_create(SexpFsm_get_hierarchy(scalar_fsm), SexpFsm_get_vars(scalar_fsm), benc, det_layer);
}

BoolSexpFsm_ptr BoolSexpFsm_copy(BoolSexpFsm_ptr self) { return BOOL_SEXP_FSM(Object_copy(OBJECT(self))); }

BoolEnc_ptr BoolSexpFsm_get_bool_enc(const BoolSexpFsm_ptr self)
{
  return BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->enc));
}

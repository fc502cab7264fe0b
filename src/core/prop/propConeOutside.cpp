// What a property's cone may leave out. The machine of a cone drops the
// constraints over variables outside it; that keeps the verdict only when
// the dropped part cannot block the model: it has an initial state and
// every state it allows has a successor under its own constraints. The
// dropped part reads nothing of the cone, so the whole model is the
// product of the two and both conditions are decided by BDDs over the
// dropped variables alone; otherwise the dropped part joins the cone.
#include "core/prop/propConeOutside.h"

#include <cstdint>

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileCone.h"
#include "core/compile/compileLayers.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/dd/dd.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/trans/bdd/BddHold.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"

namespace {

// The keys of a variable's init, invariant and next parts.
const int kKinds[] = {SMALLINIT, 0, NEXT};

// Past these the check is not cheap: the part stays in the cone.
const int kMaxDroppedVars = 64;
const int kMaxBddNodes = 50000;

node_ptr keyed(NodeMgr_ptr nodes, int kind, node_ptr v)
{
  return kind == 0 ? v : NodeMgr_find_node(nodes, kind, v, nullptr);
}

bool has_constraints(FlatHierarchy_ptr h, NodeMgr_ptr nodes, node_ptr v)
{
  for (int kind : kKinds)
    if (FlatHierarchy_lookup_constrains(h, keyed(nodes, kind, v)) != nullptr) return true;
  return false;
}

bool infinite(SymbTable_ptr st, node_ptr v)
{
  SymbType_ptr type = SymbTable_get_var_type(st, v);
  return type != nullptr && (SymbType_is_integer(type) || SymbType_is_real(type) || SymbType_is_continuous(type));
}

// Memories are never in the BDD encoding: building their constraints there
// would report them undefined to the user.
bool memory(SymbTable_ptr st, node_ptr v)
{
  SymbType_ptr type = SymbTable_get_var_type(st, v);
  return type != nullptr && SymbType_is_memory(type);
}

// The reason why the part over `dropped` may block, or nullptr when it is
// shown not to.
const char *may_block(TamrixEnv_ptr env, SymbTable_ptr st, FlatHierarchy_ptr h, Set_t dropped)
{
  if (!TamrixEnv_has_value(env, ENV_BDD_ENCODER)) return "the BDD encoding is not built";
  if (Set_GiveCardinality(dropped) > static_cast<uint64_t>(kMaxDroppedVars)) return "they are too many to check";
  if (SymbTable_get_functions_num(st) > 0) return "the model declares functions";
  SET_FOREACH(dropped, it)
  {
    if (infinite(st, Set_GetMember(dropped, it))) return "they involve variables of infinite domain";
    if (memory(st, Set_GetMember(dropped, it))) return "they involve array variables";
  }
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  // The encoding of the SAT and SMT stages has no BDD variables: building
  // the constraints there would report their variables undefined.
  if (!BaseEnc_layer_occurs(BASE_ENC(enc), MODEL_LAYER_NAME)) return "the BDD encoding holds no variables";
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold init(dd, bdd_true(dd)), invar(dd, bdd_true(dd)), trans(dd, bdd_true(dd));
  const char *why = nullptr;
  auto add = [&](BddHold &to, node_ptr e) {
    if (e == nullptr || why != nullptr) return;
    BddHold b(dd, BddEnc_expr_to_bdd(enc, e, nullptr));
    to.reset(bdd_and(dd, to.get(), b.get()));
    if (bdd_size(dd, to.get()) > kMaxBddNodes) why = "their BDDs are too large to check";
  };
  const bool built = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), [&] {
    SET_FOREACH(dropped, it)
    {
      node_ptr v = Set_GetMember(dropped, it);
      BddHold *parts[] = {&init, &invar, &trans};
      int i = 0;
      for (int kind : kKinds) {
        node_ptr key = keyed(nodes, kind, v);
        add(*parts[i], FlatHierarchy_lookup_constrains(h, key));
        node_ptr rhs = FlatHierarchy_lookup_assign(h, key);
        if (rhs != nullptr) add(*parts[i], NodeMgr_find_node(nodes, EQDEF, key, rhs));
        ++i;
      }
    }
  });
  if (!built) return "their BDDs could not be built";
  if (why != nullptr) return why;

  BddHold state_mask(dd, BddEnc_get_state_frozen_vars_mask_bdd(enc));
  BddHold input_mask(dd, BddEnc_get_input_vars_mask_bdd(enc));
  // Some initial state.
  BddHold allowed(dd, bdd_and(dd, invar.get(), state_mask.get()));
  BddHold first(dd, bdd_and(dd, init.get(), allowed.get()));
  if (bdd_is_false(dd, first.get())) return "they have no initial state";
  // Every allowed state has an input and an allowed next state.
  BddHold next_allowed(dd, BddEnc_state_var_to_next_state_var(enc, allowed.get()));
  BddHold step(dd, bdd_and(dd, trans.get(), next_allowed.get()));
  step.reset(bdd_and(dd, step.get(), input_mask.get()));
  BddHold cube(dd, BddEnc_get_next_state_vars_cube(enc));
  BddHold inputs(dd, BddEnc_get_input_vars_cube(enc));
  cube.reset(bdd_and(dd, cube.get(), inputs.get()));
  BddHold has_successor(dd, bdd_forsome(dd, step.get(), cube.get()));
  if (bdd_leq(dd, allowed.get(), has_successor.get()) == 0) return "they leave a state without successor";
  return nullptr;
}

}  // namespace

Set_t Prop_cone_keep_blocking(SymbTable_ptr st, FlatHierarchy_ptr h, Set_t cone)
{
  TamrixEnv_ptr env = SymbTable_get_environment(st);
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  Set_t seeds = Set_MakeEmpty();
  SymbTableIterator it;
  for (SymbTable_gen_iter(st, &it, STT_VAR); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    node_ptr v = SymbTable_iter_get_symbol(st, &it);
    if (!Set_IsMember(cone, v) && has_constraints(h, nodes, v)) seeds = Set_AddMember(seeds, v);
  }
  if (Set_IsEmpty(seeds)) {
    Set_ReleaseSet(seeds);
    return cone;
  }
  // The dropped part with everything it reads: the cones of its
  // constrained variables (none reaches the property's cone, or the cone
  // would hold it).
  Set_t dropped = nullptr;
  try {
    dropped = ComputeCOI(st, h, seeds);
  } catch (...) {
    Set_ReleaseSet(seeds);
    throw;
  }
  Set_ReleaseSet(seeds);
  const char *why = Set_Intersects(dropped, cone) ? "they share variables with the cone" : nullptr;
  try {
    if (why == nullptr) why = may_block(env, st, h, dropped);
  } catch (...) {
    Set_ReleaseSet(dropped);
    throw;
  }
  if (why != nullptr) {
    OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
    if (opt_verbose_level_gt(opts, 0))
      Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)),
                 "Cone of influence: the constraints over variables outside the cone stay in it: %s\n", why);
    cone = Set_Union(cone, dropped);
  }
  Set_ReleaseSet(dropped);
  return cone;
}

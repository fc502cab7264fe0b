// The records of SMT SBMC: time indices, the variable record of a check,
// the per-subformula information, fresh variables and printing. Names are
// growing strings, so no counter or identifier overflows a buffer.
#include "addons/zolvane/bmc/sbmc/ZolvSbmc.h"

#include "core/bmc/sbmc/sbmcUtils.h"
#include "core/compile/compile.h"
#include "core/compile/compileLayers.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/TamrixEnv.h"

namespace {

// Keeps what SMT SBMC remembers between calls in the environment under string keys: the counter
// for fresh names, the subformula map, the name of the loop variable and a flag for its layer. The
// setters clear an old entry before storing a new one, take null as a request to clear, and the
// matching getters answer null when nothing is stored. Fresh variables go into a layer that the
// caller supplies and later commits to the encoders; only the loop-variable functions handle a
// layer of their own. The printing functions map subformulas to variables in the log.
const char *const kUniqueId = ZOLV_SBMC_UNIQUE_ID;
const char *const kInfo = "zolv_sbmc_ltl_info";
const char *const kLoopVar = "zolv_sbmc_loop_var";
const char *const kLoopLayerAdded = "zolv_sbmc_loop_layer_added";

MasterPrinter_ptr printer_of(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }

}  // namespace

std::string zolv_sbmc_real_k_string(int t)
{
  // The L and E states are tested first because they are not steps of the path and have no step
  // number to print.
  if (t == zolv_sbmc_L_state()) return "L";
  if (t == zolv_sbmc_E_state()) return "E";
  return std::to_string(static_cast<unsigned>(zolv_sbmc_model_k(t)));
}

zolv_sbmc_state_vars_ptr zolv_sbmc_state_vars_create(TamrixEnv_ptr env)
{
  // A new id for each record keeps the names made during this check apart from those of earlier
  // checks.
  zolv_sbmc_increment_unique_id(env);
  return sbmc_state_vars_new(env);
}

// ---- Subformula information -----------------------------------------------------------

zolv_sbmc_info_map *zolv_sbmc_get_LTL_info(TamrixEnv_ptr env)
{
  // An absent entry is a normal answer: the zig-zag check uses it to find out whether an
  // interrupted check left its map behind.
  if (!TamrixEnv_has_value(env, kInfo)) return nullptr;
  return static_cast<zolv_sbmc_info_map *>(TamrixEnv_get_value(env, kInfo));
}

// Does not free the map it replaces, it only forgets the pointer. Free the old map first, as
// zolv_sbmc_bmc_inc_shutdown_layer does, and then pass null so that no later call finds a dangling
// pointer.
void zolv_sbmc_set_LTL_info(TamrixEnv_ptr env, zolv_sbmc_info_map *map)
{
  if (TamrixEnv_has_value(env, kInfo)) (void)TamrixEnv_remove_value(env, kInfo);
  if (map != nullptr) TamrixEnv_set_value(env, kInfo, map);
}

// ---- Fresh variables ------------------------------------------------------------------

int zolv_sbmc_get_unique_id(TamrixEnv_ptr env) { return sbmc_unique_id_of(env, kUniqueId); }
void zolv_sbmc_increment_unique_id(TamrixEnv_ptr env) { sbmc_unique_id_step(env, kUniqueId); }

void zolv_sbmc_reset_unique_id(TamrixEnv_ptr env)
{
  // Forgetting the counter lets numbers be handed out again, so this must not run while variables
  // numbered earlier are still declared.
  if (TamrixEnv_has_value(env, kUniqueId)) (void)TamrixEnv_remove_value(env, kUniqueId);
}

// The zig-zag check uses a different base for each variable it makes here, such as #LTL_l and
// #LTL_LoopExists, under an id stepped beforehand. The variable exists in the layer only, until
// the layer is committed to the encoders.
node_ptr zolv_sbmc_add_new_state_variable(TamrixEnv_ptr env, SymbLayer_ptr layer, const char *base)
{
  return sbmc_add_numbered_state_variable(env, kUniqueId, layer, base);
}

node_ptr zolv_sbmc_1_fresh_state_var(TamrixEnv_ptr env, SymbLayer_ptr layer, unsigned *counter)
{
  // A request for one variable, so the returned vector has exactly the element taken here. The
  // counter goes by pointer so that a run of calls can continue one numbering.
  return sbmc_numbered_fresh_state_vars(env, kUniqueId, layer, 1, counter)[0];
}

std::vector<node_ptr> zolv_sbmc_n_fresh_state_vars(TamrixEnv_ptr env, SymbLayer_ptr layer, unsigned n,
                                                   unsigned *counter)
{
  return sbmc_numbered_fresh_state_vars(env, kUniqueId, layer, n, counter);
}

void zolv_sbmc_allocate_trans_vars(TamrixEnv_ptr env, zolv_sbmc_node_info *info, SymbLayer_ptr layer,
                                   NodeList_ptr pd0, NodeList_ptr pdx, unsigned *counter)
{
  sbmc_give_trans_vars(env, kUniqueId, info, layer, pd0, pdx, counter);
}

// ---- Loop-variable layer ------------------------------------------------------------------

node_ptr zolv_sbmc_loop_var_name_get(TamrixEnv_ptr env)
{
  return TamrixEnv_has_value(env, kLoopVar) ? static_cast<node_ptr>(TamrixEnv_get_value(env, kLoopVar)) : nullptr;
}

void zolv_sbmc_loop_var_name_set(TamrixEnv_ptr env, node_ptr name)
{
  if (TamrixEnv_has_value(env, kLoopVar)) (void)TamrixEnv_remove_value(env, kLoopVar);
  if (name != nullptr) TamrixEnv_set_value(env, kLoopVar, name);
}

void zolv_sbmc_add_loop_variable(SexpFsm_ptr fsm, ZolvEnc_ptr enc)
{
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  TamrixEnv_ptr env = SymbTable_get_environment(st);
  if (TamrixEnv_has_flag(env, kLoopLayerAdded) && TamrixEnv_get_flag(env, kLoopLayerAdded))
    zolv_sbmc_remove_loop_variable(fsm, enc);
  SymbLayer_ptr layer = SymbTable_create_layer(st, ZOLV_SBMC_LOOPVAR_LAYER_NAME, SYMB_LAYER_POS_BOTTOM);
  TamrixEnv_set_flag(env, kLoopLayerAdded, true);
  // Stepped before the variable is named, so that it does not take the name of a loop variable
  // made earlier.
  zolv_sbmc_increment_unique_id(env);
  zolv_sbmc_loop_var_name_set(env, zolv_sbmc_add_new_state_variable(env, layer, "#ZOLV_SBMC_LTL_l"));
  SymbTable_layer_add_to_class(st, ZOLV_SBMC_LOOPVAR_LAYER_NAME, ARTIFACTS_LAYERS_CLASS);
  // The layer is committed once its variable is in it, first to the Boolean encoder and then to
  // the SMT encoder, which is a client of the Boolean one.
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))), ZOLV_SBMC_LOOPVAR_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(enc), ZOLV_SBMC_LOOPVAR_LAYER_NAME);
}

void zolv_sbmc_remove_loop_variable(SexpFsm_ptr fsm, ZolvEnc_ptr enc)
{
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  TamrixEnv_ptr env = SymbTable_get_environment(st);
  if (BaseEnc_layer_occurs(BASE_ENC(enc), ZOLV_SBMC_LOOPVAR_LAYER_NAME))
    BaseEnc_remove_layer(BASE_ENC(enc), ZOLV_SBMC_LOOPVAR_LAYER_NAME);
  // Cleared together with the flag, so zolv_sbmc_loop_var_name_get answers null once the variable
  // is withdrawn.
  zolv_sbmc_loop_var_name_set(env, nullptr);
  TamrixEnv_set_flag(env, kLoopLayerAdded, false);
}

// ---- Logging of the variables ---------------------------------------------------------------

void zolv_sbmc_print_varmap(TamrixEnv_ptr env, FILE *out, node_ptr f, zolv_sbmc_node_info *info)
{
  // A subformula without translation variables has a null vector and prints nothing, which is why
  // the pointer is tested before its size is read.
  if (!opt_verbose_level_ge(opts_of(env), 2) || info->trans_vars == nullptr) return;
  // One line for each element, with its index as the exponent: for f with variables v0 and v1 the
  // log shows [[f]]^0 = v0; and then [[f]]^1 = v1;
  for (size_t d = 0; d < info->trans_vars->size(); ++d) {
    std::fputs("[[", out);
    print_node(printer_of(env), out, f);
    std::fprintf(out, "]]^%u = ", static_cast<unsigned>(d));
    print_node(printer_of(env), out, (*info->trans_vars)[d]);
    std::fputs(";\n", out);
  }
}

// The variable comes before the formula in the parameters but after it in the output: op F,
// variable v and formula q print <<F q>> = v;
static void print_aux(TamrixEnv_ptr env, FILE *out, const char *op, node_ptr var, node_ptr f)
{
  if (!opt_verbose_level_ge(opts_of(env), 2)) return;
  std::fprintf(out, "<<%s ", op);
  print_node(printer_of(env), out, f);
  std::fputs(">> = ", out);
  print_node(printer_of(env), out, var);
  std::fputs(";\n", out);
}

void zolv_sbmc_print_Fvarmap(TamrixEnv_ptr env, FILE *out, node_ptr var, node_ptr f) { print_aux(env, out, "F", var, f); }
void zolv_sbmc_print_Gvarmap(TamrixEnv_ptr env, FILE *out, node_ptr var, node_ptr f) { print_aux(env, out, "G", var, f); }

// The records of SMT SBMC: time indices, the variable record of a check,
// the per-subformula information, fresh variables and printing. Names are
// growing strings, so no counter or identifier overflows a buffer.
#include "addons/zolvane/bmc/sbmc/ZolvSbmc.h"

#include <cstdint>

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

const char *const kUniqueId = "zolv_sbmc_unique_id";
const char *const kInfo = "zolv_sbmc_ltl_info";
const char *const kLoopVar = "zolv_sbmc_loop_var";
const char *const kLoopLayerAdded = "zolv_sbmc_loop_layer_added";

ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }
MasterPrinter_ptr printer_of(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }

}  // namespace

// ---- Time indices ----------------------------------------------------------------

int zolv_sbmc_L_state(void) { return 0; }
int zolv_sbmc_E_state(void) { return 1; }
int zolv_sbmc_real_k(int k) { return k + 2; }
int zolv_sbmc_model_k(int t) { return t - 2; }

std::string zolv_sbmc_real_k_string(int t)
{
  if (t == zolv_sbmc_L_state()) return "L";
  if (t == zolv_sbmc_E_state()) return "E";
  return std::to_string(static_cast<unsigned>(zolv_sbmc_model_k(t)));
}

// ---- Variable record ----------------------------------------------------------------

struct zolv_sbmc_state_vars_TAG {
  TamrixEnv_ptr env;
  NodeList_ptr trans_state_vars;
  NodeList_ptr translation_vars_pd0;
  NodeList_ptr translation_vars_pdx;
  NodeList_ptr translation_vars_aux;
  node_ptr l_var;
  node_ptr LoopExists_var;
  node_ptr LastState_var;
  NodeList_ptr formula_state_vars;
  NodeList_ptr formula_input_vars;
  NodeList_ptr simple_path_system_vars;
};

zolv_sbmc_state_vars_ptr zolv_sbmc_state_vars_create(TamrixEnv_ptr env)
{
  zolv_sbmc_increment_unique_id(env);
  auto *s = new zolv_sbmc_state_vars_TAG{env,     NodeList_create(), NodeList_create(), NodeList_create(),
                                         NodeList_create(), nullptr,  nullptr,           nullptr,
                                         NodeList_create(), NodeList_create(), NodeList_create()};
  return s;
}

void zolv_sbmc_state_vars_destroy(zolv_sbmc_state_vars_ptr s)
{
  if (s == nullptr) return;
  for (NodeList_ptr l : {s->trans_state_vars, s->translation_vars_pd0, s->translation_vars_pdx,
                         s->translation_vars_aux, s->formula_state_vars, s->formula_input_vars,
                         s->simple_path_system_vars})
    if (l != nullptr) NodeList_destroy(l);
  delete s;
}

#define ZOLV_SBMC_FIELD(type, name)                                                             \
  type zolv_sbmc_state_vars_get_##name(zolv_sbmc_state_vars_ptr s) { return s->name; }          \
  void zolv_sbmc_state_vars_set_##name(zolv_sbmc_state_vars_ptr s, type v) { s->name = v; }
ZOLV_SBMC_FIELD(NodeList_ptr, trans_state_vars)
ZOLV_SBMC_FIELD(node_ptr, l_var)
ZOLV_SBMC_FIELD(node_ptr, LoopExists_var)
ZOLV_SBMC_FIELD(node_ptr, LastState_var)
ZOLV_SBMC_FIELD(NodeList_ptr, translation_vars_pd0)
ZOLV_SBMC_FIELD(NodeList_ptr, translation_vars_pdx)
ZOLV_SBMC_FIELD(NodeList_ptr, translation_vars_aux)
ZOLV_SBMC_FIELD(NodeList_ptr, formula_state_vars)
ZOLV_SBMC_FIELD(NodeList_ptr, formula_input_vars)
ZOLV_SBMC_FIELD(NodeList_ptr, simple_path_system_vars)
#undef ZOLV_SBMC_FIELD

void zolv_sbmc_print_node(TamrixEnv_ptr env, FILE *out, const char *prefix, node_ptr n, const char *suffix)
{
  if (prefix != nullptr) std::fputs(prefix, out);
  print_node(printer_of(env), out, n);
  if (suffix != nullptr) std::fputs(suffix, out);
}

void zolv_sbmc_print_node_list(TamrixEnv_ptr env, FILE *out, NodeList_ptr list)
{
  bool first = true;
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    if (!first) std::fputs(",", out);
    first = false;
    print_node(printer_of(env), out, NodeList_get_elem_at(list, it));
  }
}

void zolv_sbmc_state_vars_print(zolv_sbmc_state_vars_ptr s, FILE *out)
{
  TamrixEnv_ptr env = s->env;
  auto list = [&](const char *head, NodeList_ptr l) {
    std::fputs(head, out);
    zolv_sbmc_print_node_list(env, out, l);
    std::fputs("\n", out);
  };
  auto var = [&](const char *head, node_ptr v) {
    std::fputs(head, out);
    if (v != nullptr) print_node(printer_of(env), out, v);
    std::fputs("\n", out);
  };
  std::fprintf(out, "The %d state variables in transition relation are: ", static_cast<int>(NodeList_get_length(s->trans_state_vars)));
  zolv_sbmc_print_node_list(env, out, s->trans_state_vars);
  std::fputs("\n", out);
  var("The l variable is: ", s->l_var);
  var("The LoopExists variable is: ", s->LoopExists_var);
  var("The LastState variable is: ", s->LastState_var);
  list("Translation state variables at depth 0 are: ", s->translation_vars_pd0);
  list("Translation state variables at depth d>0 are: ", s->translation_vars_pdx);
  list("Translation state variables for aux translation are: ", s->translation_vars_aux);
  list("State variables in formula are: ", s->formula_state_vars);
  list("Input variables in formula are: ", s->formula_input_vars);
  std::fprintf(out, "The %d system variables in the simple path constraint are: ",
               static_cast<int>(NodeList_get_length(s->simple_path_system_vars)));
  zolv_sbmc_print_node_list(env, out, s->simple_path_system_vars);
  std::fputs("\n", out);
}

// ---- Subformula information -----------------------------------------------------------

zolv_sbmc_node_info *zolv_sbmc_alloc_node_info(void)
{
  return new zolv_sbmc_node_info{0,       nullptr, new zolv_sbmc_trans_bes(1), nullptr, new std::vector<node_ptr>(),
                                 nullptr, new std::vector<node_ptr>()};
}

void zolv_sbmc_node_info_free(zolv_sbmc_node_info *info)
{
  if (info == nullptr) return;
  delete info->trans_vars;
  delete info->trans_bes;
  delete info->aux_F_trans;
  delete info->aux_G_trans;
  delete info;
}

int32_t zolv_sbmc_node_info_get_past_depth(zolv_sbmc_node_info *i) { return i->past_depth; }
std::vector<node_ptr> *zolv_sbmc_node_info_get_trans_vars(zolv_sbmc_node_info *i) { return i->trans_vars; }
zolv_sbmc_trans_bes *zolv_sbmc_node_info_get_trans_bes(zolv_sbmc_node_info *i) { return i->trans_bes; }
node_ptr zolv_sbmc_node_info_get_aux_F_node(zolv_sbmc_node_info *i) { return i->aux_F_node; }
std::vector<node_ptr> *zolv_sbmc_node_info_get_aux_F_trans(zolv_sbmc_node_info *i) { return i->aux_F_trans; }
node_ptr zolv_sbmc_node_info_get_aux_G_node(zolv_sbmc_node_info *i) { return i->aux_G_node; }
std::vector<node_ptr> *zolv_sbmc_node_info_get_aux_G_trans(zolv_sbmc_node_info *i) { return i->aux_G_trans; }
void zolv_sbmc_node_info_set_past_depth(zolv_sbmc_node_info *i, int32_t d) { i->past_depth = d; }
void zolv_sbmc_node_info_set_past_trans_vars(zolv_sbmc_node_info *i, std::vector<node_ptr> *v) { i->trans_vars = v; }
void zolv_sbmc_node_info_set_trans_bes(zolv_sbmc_node_info *i, zolv_sbmc_trans_bes *b) { i->trans_bes = b; }
void zolv_sbmc_node_info_set_aux_F_node(zolv_sbmc_node_info *i, node_ptr v) { i->aux_F_node = v; }
void zolv_sbmc_node_info_set_aux_F_trans(zolv_sbmc_node_info *i, std::vector<node_ptr> *t) { i->aux_F_trans = t; }
void zolv_sbmc_node_info_set_aux_G_node(zolv_sbmc_node_info *i, node_ptr v) { i->aux_G_node = v; }
void zolv_sbmc_node_info_set_aux_G_trans(zolv_sbmc_node_info *i, std::vector<node_ptr> *t) { i->aux_G_trans = t; }

void zolv_sbmc_info_map_free(zolv_sbmc_info_map *map)
{
  if (map == nullptr) return;
  for (auto &entry : *map) zolv_sbmc_node_info_free(entry.second);
  delete map;
}

zolv_sbmc_info_map *zolv_sbmc_get_LTL_info(TamrixEnv_ptr env)
{
  if (!TamrixEnv_has_value(env, kInfo)) return nullptr;
  return static_cast<zolv_sbmc_info_map *>(TamrixEnv_get_value(env, kInfo));
}

void zolv_sbmc_set_LTL_info(TamrixEnv_ptr env, zolv_sbmc_info_map *map)
{
  if (TamrixEnv_has_value(env, kInfo)) (void)TamrixEnv_remove_value(env, kInfo);
  if (map != nullptr) TamrixEnv_set_value(env, kInfo, map);
}

// ---- Fresh variables ------------------------------------------------------------------

// Stored shifted by 2 so that the id -1 is not the null pointer.
int zolv_sbmc_get_unique_id(TamrixEnv_ptr env)
{
  if (!TamrixEnv_has_value(env, kUniqueId)) return -1;
  return static_cast<int>(reinterpret_cast<intptr_t>(TamrixEnv_get_value(env, kUniqueId))) - 2;
}

void zolv_sbmc_increment_unique_id(TamrixEnv_ptr env)
{
  const intptr_t next = zolv_sbmc_get_unique_id(env) + 1 + 2;
  (void)TamrixEnv_set_or_replace_value(env, kUniqueId, reinterpret_cast<void *>(next));
}

void zolv_sbmc_reset_unique_id(TamrixEnv_ptr env)
{
  if (TamrixEnv_has_value(env, kUniqueId)) (void)TamrixEnv_remove_value(env, kUniqueId);
}

node_ptr zolv_sbmc_add_new_state_variable(TamrixEnv_ptr env, SymbLayer_ptr layer, const char *base)
{
  const std::string text = std::to_string(zolv_sbmc_get_unique_id(env)) + "_" + base;
  node_ptr var = NodeMgr_find_node(nodes_of(env), DOT, nullptr, sym_intern(env, text.c_str()));
  if (!SymbLayer_can_declare_var(layer, var)) ErrorMgr_error_redefining(errmgr_of(env), var);
  SymbLayer_declare_state_var(layer, var, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  return var;
}

node_ptr zolv_sbmc_1_fresh_state_var(TamrixEnv_ptr env, SymbLayer_ptr layer, unsigned *counter)
{
  const std::string base = "#LTL_t" + std::to_string(*counter);
  *counter += 1;
  return zolv_sbmc_add_new_state_variable(env, layer, base.c_str());
}

std::vector<node_ptr> zolv_sbmc_n_fresh_state_vars(TamrixEnv_ptr env, SymbLayer_ptr layer, unsigned n,
                                                   unsigned *counter)
{
  std::vector<node_ptr> vars;
  vars.reserve(n);
  for (unsigned i = 0; i < n; ++i) vars.push_back(zolv_sbmc_1_fresh_state_var(env, layer, counter));
  return vars;
}

void zolv_sbmc_allocate_trans_vars(TamrixEnv_ptr env, zolv_sbmc_node_info *info, SymbLayer_ptr layer,
                                   NodeList_ptr pd0, NodeList_ptr pdx, unsigned *counter)
{
  const unsigned pd = static_cast<unsigned>(info->past_depth);
  auto *vars = new std::vector<node_ptr>(zolv_sbmc_n_fresh_state_vars(env, layer, pd + 1, counter));
  delete info->trans_vars;
  info->trans_vars = vars;
  NodeList_prepend(pd0, (*vars)[0]);
  for (unsigned d = 1; d <= pd; ++d) NodeList_prepend(pdx, (*vars)[d]);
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
  zolv_sbmc_increment_unique_id(env);
  zolv_sbmc_loop_var_name_set(env, zolv_sbmc_add_new_state_variable(env, layer, "#ZOLV_SBMC_LTL_l"));
  SymbTable_layer_add_to_class(st, ZOLV_SBMC_LOOPVAR_LAYER_NAME, ARTIFACTS_LAYERS_CLASS);
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))), ZOLV_SBMC_LOOPVAR_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(enc), ZOLV_SBMC_LOOPVAR_LAYER_NAME);
}

void zolv_sbmc_remove_loop_variable(SexpFsm_ptr fsm, ZolvEnc_ptr enc)
{
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  TamrixEnv_ptr env = SymbTable_get_environment(st);
  if (BaseEnc_layer_occurs(BASE_ENC(enc), ZOLV_SBMC_LOOPVAR_LAYER_NAME))
    BaseEnc_remove_layer(BASE_ENC(enc), ZOLV_SBMC_LOOPVAR_LAYER_NAME);
  zolv_sbmc_loop_var_name_set(env, nullptr);
  TamrixEnv_set_flag(env, kLoopLayerAdded, false);
}

// ---- Logging of the variables ---------------------------------------------------------------

void zolv_sbmc_print_varmap(TamrixEnv_ptr env, FILE *out, node_ptr f, zolv_sbmc_node_info *info)
{
  if (!opt_verbose_level_ge(opts_of(env), 2) || info->trans_vars == nullptr) return;
  for (size_t d = 0; d < info->trans_vars->size(); ++d) {
    std::fputs("[[", out);
    print_node(printer_of(env), out, f);
    std::fprintf(out, "]]^%u = ", static_cast<unsigned>(d));
    print_node(printer_of(env), out, (*info->trans_vars)[d]);
    std::fputs(";\n", out);
  }
}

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

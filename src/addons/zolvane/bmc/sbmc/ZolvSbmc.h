// Incremental SMT simple bounded model checking of LTL with past operators
// (the linear encoding of Heljanko, Junttila and Latvala, "Incremental and
// complete bounded model checking for full PLTL", over timed expressions of
// the SMT encoder). Time index 0 is the loop state L, 1 the extra state E,
// model time i is index i + 2.
#ifndef QORVY_ADDONS_ZOLVANE_BMC_SBMC_ZOLVSBMC_H
#define QORVY_ADDONS_ZOLVANE_BMC_SBMC_ZOLVSBMC_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "addons/zolvane/enc/ZolvEnc.h"
#include "core/bmc/sbmc/sbmcStructs.h"
#include "core/bmc/sbmc/sbmcUtils.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/prop/Prop.h"
#include "core/trace/Trace.h"
#include "core/utils/NodeList.h"

typedef struct SymbLayer_TAG *SymbLayer_ptr;

#define ZOLV_SBMC_LTL_LAYER_NAME "LTL translation vars"
#define ZOLV_SBMC_LOOPVAR_LAYER_NAME "ZOLV SBMC LOOP var"
// The environment key of this engine's variable counter.
#define ZOLV_SBMC_UNIQUE_ID "zolv_sbmc_unique_id"

// ---- Time indices ------------------------------------------------------------

// The layout of the BE engine's check, shared.
inline constexpr auto &zolv_sbmc_L_state = sbmc_L_state;
inline constexpr auto &zolv_sbmc_E_state = sbmc_E_state;
inline constexpr auto &zolv_sbmc_real_k = sbmc_real_k;
inline constexpr auto &zolv_sbmc_model_k = sbmc_model_k;
// "L", "E" or the model time; a growing string, so no index is too long.
std::string zolv_sbmc_real_k_string(int t);

// ---- The variables of one check ----------------------------------------------

// The record of the BE engine's check; the unique id is this engine's own.
typedef state_vars_struct_ptr zolv_sbmc_state_vars_ptr;

// Takes the next unique id; seven empty lists, no l, LoopExists or
// LastState. Released with zolv_sbmc_state_vars_destroy (null ignored),
// which frees the lists, not their elements. Setters free nothing.
zolv_sbmc_state_vars_ptr zolv_sbmc_state_vars_create(TamrixEnv_ptr env);
inline constexpr auto &zolv_sbmc_state_vars_destroy = sbmc_state_vars_destroy;
inline constexpr auto &zolv_sbmc_state_vars_print = sbmc_state_vars_print;
inline constexpr auto &zolv_sbmc_state_vars_get_trans_state_vars = sbmc_state_vars_get_trans_state_vars;
inline constexpr auto &zolv_sbmc_state_vars_get_l_var = sbmc_state_vars_get_l_var;
inline constexpr auto &zolv_sbmc_state_vars_get_LoopExists_var = sbmc_state_vars_get_LoopExists_var;
inline constexpr auto &zolv_sbmc_state_vars_get_LastState_var = sbmc_state_vars_get_LastState_var;
inline constexpr auto &zolv_sbmc_state_vars_get_translation_vars_pd0 = sbmc_state_vars_get_translation_vars_pd0;
inline constexpr auto &zolv_sbmc_state_vars_get_translation_vars_pdx = sbmc_state_vars_get_translation_vars_pdx;
inline constexpr auto &zolv_sbmc_state_vars_get_translation_vars_aux = sbmc_state_vars_get_translation_vars_aux;
inline constexpr auto &zolv_sbmc_state_vars_get_formula_state_vars = sbmc_state_vars_get_formula_state_vars;
inline constexpr auto &zolv_sbmc_state_vars_get_formula_input_vars = sbmc_state_vars_get_formula_input_vars;
inline constexpr auto &zolv_sbmc_state_vars_get_simple_path_system_vars = sbmc_state_vars_get_simple_path_system_vars;
inline constexpr auto &zolv_sbmc_state_vars_set_trans_state_vars = sbmc_state_vars_set_trans_state_vars;
inline constexpr auto &zolv_sbmc_state_vars_set_l_var = sbmc_state_vars_set_l_var;
inline constexpr auto &zolv_sbmc_state_vars_set_LoopExists_var = sbmc_state_vars_set_LoopExists_var;
inline constexpr auto &zolv_sbmc_state_vars_set_LastState_var = sbmc_state_vars_set_LastState_var;
inline constexpr auto &zolv_sbmc_state_vars_set_translation_vars_pd0 = sbmc_state_vars_set_translation_vars_pd0;
inline constexpr auto &zolv_sbmc_state_vars_set_translation_vars_pdx = sbmc_state_vars_set_translation_vars_pdx;
inline constexpr auto &zolv_sbmc_state_vars_set_translation_vars_aux = sbmc_state_vars_set_translation_vars_aux;
inline constexpr auto &zolv_sbmc_state_vars_set_formula_state_vars = sbmc_state_vars_set_formula_state_vars;
inline constexpr auto &zolv_sbmc_state_vars_set_formula_input_vars = sbmc_state_vars_set_formula_input_vars;
inline constexpr auto &zolv_sbmc_state_vars_set_simple_path_system_vars = sbmc_state_vars_set_simple_path_system_vars;

// ---- Subformula information ----------------------------------------------------

// Slot t of trans_bes is empty (not made yet) or holds pd + 1 expressions;
// aux_F_trans and aux_G_trans stay unset in this encoding.
typedef std::vector<std::vector<node_ptr>> zolv_sbmc_trans_bes;
typedef SbmcNodeInfo<node_ptr> zolv_sbmc_node_info;

// Depth 0, no variables, trans_bes with one empty slot; zolv_sbmc_node_info_free.
inline constexpr auto &zolv_sbmc_alloc_node_info = sbmc_node_info_new<node_ptr>;
inline constexpr auto &zolv_sbmc_node_info_free = sbmc_node_info_free<node_ptr>;
inline constexpr auto &zolv_sbmc_node_info_get_past_depth = sbmc_node_info_get_past_depth<node_ptr>;
inline constexpr auto &zolv_sbmc_node_info_get_trans_vars = sbmc_node_info_get_trans_vars<node_ptr>;
inline constexpr auto &zolv_sbmc_node_info_get_trans_bes = sbmc_node_info_get_trans_bes<node_ptr>;
inline constexpr auto &zolv_sbmc_node_info_get_aux_F_node = sbmc_node_info_get_aux_F_node<node_ptr>;
inline constexpr auto &zolv_sbmc_node_info_get_aux_F_trans = sbmc_node_info_get_aux_F_trans<node_ptr>;
inline constexpr auto &zolv_sbmc_node_info_get_aux_G_node = sbmc_node_info_get_aux_G_node<node_ptr>;
inline constexpr auto &zolv_sbmc_node_info_get_aux_G_trans = sbmc_node_info_get_aux_G_trans<node_ptr>;
inline constexpr auto &zolv_sbmc_node_info_set_past_depth = sbmc_node_info_set_past_depth<node_ptr>;
inline constexpr auto &zolv_sbmc_node_info_set_past_trans_vars = sbmc_node_info_set_past_trans_vars<node_ptr>;
inline constexpr auto &zolv_sbmc_node_info_set_trans_bes = sbmc_node_info_set_trans_bes<node_ptr>;
inline constexpr auto &zolv_sbmc_node_info_set_aux_F_node = sbmc_node_info_set_aux_F_node<node_ptr>;
inline constexpr auto &zolv_sbmc_node_info_set_aux_F_trans = sbmc_node_info_set_aux_F_trans<node_ptr>;
inline constexpr auto &zolv_sbmc_node_info_set_aux_G_node = sbmc_node_info_set_aux_G_node<node_ptr>;
inline constexpr auto &zolv_sbmc_node_info_set_aux_G_trans = sbmc_node_info_set_aux_G_trans<node_ptr>;

// The LTL information: subformula node -> its record.
typedef SbmcInfoMap<node_ptr> zolv_sbmc_info_map;
// Frees every record and the map (null ignored).
inline constexpr auto &zolv_sbmc_info_map_free = sbmc_info_map_free<node_ptr>;
// The module-wide slot of the running check (per environment); null when none.
zolv_sbmc_info_map *zolv_sbmc_get_LTL_info(TamrixEnv_ptr env);
void zolv_sbmc_set_LTL_info(TamrixEnv_ptr env, zolv_sbmc_info_map *map);

// ---- Fresh variables ------------------------------------------------------------

int zolv_sbmc_get_unique_id(TamrixEnv_ptr env);
void zolv_sbmc_increment_unique_id(TamrixEnv_ptr env);
void zolv_sbmc_reset_unique_id(TamrixEnv_ptr env);
// "<id>_<base>" declared as a Boolean state variable of the layer; a clash
// is the error manager's redefinition error.
node_ptr zolv_sbmc_add_new_state_variable(TamrixEnv_ptr env, SymbLayer_ptr layer, const char *base);
node_ptr zolv_sbmc_1_fresh_state_var(TamrixEnv_ptr env, SymbLayer_ptr layer, unsigned *counter);
std::vector<node_ptr> zolv_sbmc_n_fresh_state_vars(TamrixEnv_ptr env, SymbLayer_ptr layer, unsigned n,
                                                   unsigned *counter);
void zolv_sbmc_allocate_trans_vars(TamrixEnv_ptr env, zolv_sbmc_node_info *info, SymbLayer_ptr layer,
                                   NodeList_ptr pd0, NodeList_ptr pdx, unsigned *counter);

// The loop-variable layer (offered, not used by the checks here).
void zolv_sbmc_add_loop_variable(SexpFsm_ptr fsm, ZolvEnc_ptr enc);
void zolv_sbmc_remove_loop_variable(SexpFsm_ptr fsm, ZolvEnc_ptr enc);
node_ptr zolv_sbmc_loop_var_name_get(TamrixEnv_ptr env);
void zolv_sbmc_loop_var_name_set(TamrixEnv_ptr env, node_ptr name);

// ---- Formula, variables and printing --------------------------------------------

// The negated property with G F j for each propositional justice j of its
// scalar machine, in negation normal form; compassion is an internal error.
node_ptr zolv_sbmc_make_boolean_formula(TamrixEnv_ptr env, Prop_ptr prop);
// The variables the formula depends on; a new list (NodeList_destroy).
NodeList_ptr zolv_sbmc_find_formula_vars(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr formula);
void zolv_sbmc_find_relevant_vars(TamrixEnv_ptr env, zolv_sbmc_state_vars_ptr svs, SexpFsm_ptr fsm,
                                  node_ptr formula);
inline constexpr auto &zolv_sbmc_print_node = sbmc_print_node;
inline constexpr auto &zolv_sbmc_print_node_list = sbmc_print_node_list;
void zolv_sbmc_print_varmap(TamrixEnv_ptr env, FILE *out, node_ptr f, zolv_sbmc_node_info *info);
void zolv_sbmc_print_Fvarmap(TamrixEnv_ptr env, FILE *out, node_ptr var, node_ptr f);
void zolv_sbmc_print_Gvarmap(TamrixEnv_ptr env, FILE *out, node_ptr var, node_ptr f);

// ---- State vectors and constraints ------------------------------------------------

typedef std::vector<node_ptr> zolv_sbmc_list;

// A new map (zolv_sbmc_info_map_free); translation variables in the layer,
// prepended to the three lists.
zolv_sbmc_info_map *zolv_sbmc_init_LTL_info(TamrixEnv_ptr env, SymbLayer_ptr layer, node_ptr formula,
                                            NodeList_ptr pd0, NodeList_ptr pdx, NodeList_ptr aux, int all_vars,
                                            int virtual_unrolling);
// Fills slot t of every subformula (LastState_var may be null).
void zolv_sbmc_init_state_vector(ZolvEnc_ptr enc, node_ptr formula, zolv_sbmc_info_map *map, int t,
                                 node_ptr LastState_var, node_ptr LoopExists);
// Extends InLoop to model time i; the step's constraint, null for i = 0.
node_ptr zolv_sbmc_build_InLoop_i(ZolvEnc_ptr enc, zolv_sbmc_state_vars_ptr svs, std::vector<node_ptr> &InLoop,
                                  int i);
node_ptr zolv_sbmc_equal_vectors_formula(ZolvEnc_ptr enc, NodeList_ptr vars, int t1, int t2);
zolv_sbmc_list zolv_sbmc_SimplePaths(ZolvEnc_ptr enc, zolv_sbmc_state_vars_ptr svs, std::vector<node_ptr> &InLoop,
                                     int k);
zolv_sbmc_list zolv_sbmc_dependent(ZolvEnc_ptr enc, node_ptr formula, int k, zolv_sbmc_state_vars_ptr svs,
                                   std::vector<node_ptr> &InLoop, node_ptr LoopExists, zolv_sbmc_info_map *map);
zolv_sbmc_list zolv_sbmc_formula_dependent(ZolvEnc_ptr enc, node_ptr formula, int k, zolv_sbmc_info_map *map);
zolv_sbmc_list zolv_sbmc_unroll_base(ZolvEnc_ptr enc, node_ptr formula, zolv_sbmc_info_map *map, node_ptr LoopExists,
                                     int optimise);
zolv_sbmc_list zolv_sbmc_unroll_invariant(ZolvEnc_ptr enc, node_ptr formula, int previous_k, int k,
                                          zolv_sbmc_state_vars_ptr svs, std::vector<node_ptr> &InLoop,
                                          zolv_sbmc_info_map *map, node_ptr LoopExists, int optimise);
zolv_sbmc_list zolv_sbmc_unroll_invariant_propositional(ZolvEnc_ptr enc, node_ptr formula, int i,
                                                        zolv_sbmc_info_map *map, node_ptr InLoop_i, node_ptr l_i,
                                                        int optimise);

// ---- The check and the commands -------------------------------------------------

// 0 when the check ran (its outcome is the property's status and trace).
int Zolv_Sbmc_zigzag_incr(TamrixEnv_ptr env, ZolvEnc_ptr enc, Prop_ptr prop, int max_k, int virtual_unrolling,
                          int completeness);
// A new encoder for the check; 1 when an error ended it (status kept).
int Zolvane_sbmc_check_zigzag_inc(TamrixEnv_ptr env, Prop_ptr prop, int max_k, int virtual_unrolling,
                                  int completeness);
int Zolvane_sbmc_check_props_zigzag_inc(TamrixEnv_ptr env, NodeList_ptr props, int max_k, int virtual_unrolling,
                                        int completeness);
int Zolv_Sbmc_zigzag_incr_assume(TamrixEnv_ptr env, ZolvEnc_ptr enc, Prop_ptr prop, int max_k,
                                 int virtual_unrolling, int completeness);
int ZolvSbmc_check_psl_property(TamrixEnv_ptr env, Prop_ptr prop);
// Registers, prints and returns the counterexample of bound k.
Trace_ptr Zolv_Sbmc_Utils_generate_and_print_cntexample(ZolvEnc_ptr enc, NodeList_ptr symbols, node_ptr l_var, int k);
Trace_ptr Zolv_Sbmc_Utils_fill_cntexample(ZolvEnc_ptr enc, node_ptr l_var, int k, Trace_ptr trace);
void zolv_sbmc_bmc_inc_shutdown_layer(SexpFsm_ptr fsm, ZolvEnc_ptr enc);

// Test seam: when set, replaces zolv_solve inside the check.
typedef int (*ZolvSbmcSolveHook)(zolv_env env);
void zolv_sbmc_set_solve_hook(ZolvSbmcSolveHook hook);

int Zolv_CommandCheckLtlSpecSbmcInc(TamrixEnv_ptr env, int argc, char **argv);
int ZolvSbmc_CommandCheckLtlSpecSBmc(TamrixEnv_ptr env, int argc, char **argv);
int ZolvSbmc_CommandGenLtlSpecSBmc(TamrixEnv_ptr env, int argc, char **argv);
void zolv_sbmc_init_cmd(TamrixEnv_ptr env);

#endif

// The shared records of simple bounded model checking: time indices (the
// loop state L, the extra state E, model times shifted by two), the SBMC
// variables of one check, the per-subformula information, node sets, the
// loop variable and unique-id values of the environment, and a pointer hash
// and stack for the tableau's walk.
#ifndef QORVY_CORE_BMC_SBMC_SBMCSTRUCTS_H
#define QORVY_CORE_BMC_SBMC_SBMCSTRUCTS_H

#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "core/be/be.h"
#include "core/utils/NodeList.h"

typedef struct node_TAG *node_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct BeFsm_TAG *BeFsm_ptr;

// Environment keys.
#define SBMC_HAS_LOOPVAR "esbmchlv"
#define SBMC_LOOPVAR "esbmclv"
#define SBMC_LOOPVAR_LAYER_ADDED "esbmclovaad"
#define SBMC_UNIQUE_ID "esbmcuid"

// The layer of the loop selector of the non-incremental check.
#define SBMC_LOOPVAR_LAYER_NAME "SBMC LOOP var"

// ---- Time indices ----------------------------------------------------------

int sbmc_L_state(void);
int sbmc_E_state(void);
int sbmc_real_k(int k);
int sbmc_model_k(int t);

// ---- The SBMC variables of one check ---------------------------------------

typedef struct sbmc_state_vars_TAG *state_vars_struct_ptr;

// Increments the unique-id counter; seven empty lists, no l, LoopExists or
// LastState variable. Released with sbmc_state_vars_destroy (the lists,
// not their elements; none is ignored).
state_vars_struct_ptr sbmc_state_vars_create(TamrixEnv_ptr env);
// The same record, the counter left alone (an engine keeping its own).
state_vars_struct_ptr sbmc_state_vars_new(TamrixEnv_ptr env);
void sbmc_state_vars_destroy(state_vars_struct_ptr svs);
void sbmc_state_vars_print(state_vars_struct_ptr svs, FILE *out);

// Setters replace the pointer and free nothing.
NodeList_ptr sbmc_state_vars_get_trans_state_vars(const state_vars_struct_ptr ssvs);
node_ptr sbmc_state_vars_get_l_var(const state_vars_struct_ptr ssvs);
node_ptr sbmc_state_vars_get_LoopExists_var(const state_vars_struct_ptr ssvs);
node_ptr sbmc_state_vars_get_LastState_var(const state_vars_struct_ptr ssvs);
NodeList_ptr sbmc_state_vars_get_translation_vars_pd0(const state_vars_struct_ptr ssvs);
NodeList_ptr sbmc_state_vars_get_translation_vars_pdx(const state_vars_struct_ptr ssvs);
NodeList_ptr sbmc_state_vars_get_translation_vars_aux(const state_vars_struct_ptr ssvs);
NodeList_ptr sbmc_state_vars_get_formula_state_vars(const state_vars_struct_ptr ssvs);
NodeList_ptr sbmc_state_vars_get_formula_input_vars(const state_vars_struct_ptr ssvs);
NodeList_ptr sbmc_state_vars_get_simple_path_system_vars(const state_vars_struct_ptr ssvs);
void sbmc_state_vars_set_trans_state_vars(state_vars_struct_ptr ssvs, NodeList_ptr f);
void sbmc_state_vars_set_l_var(state_vars_struct_ptr ssvs, node_ptr f);
void sbmc_state_vars_set_LoopExists_var(state_vars_struct_ptr ssvs, node_ptr f);
void sbmc_state_vars_set_LastState_var(state_vars_struct_ptr ssvs, node_ptr f);
void sbmc_state_vars_set_translation_vars_pd0(state_vars_struct_ptr ssvs, NodeList_ptr f);
void sbmc_state_vars_set_translation_vars_pdx(state_vars_struct_ptr ssvs, NodeList_ptr f);
void sbmc_state_vars_set_translation_vars_aux(state_vars_struct_ptr ssvs, NodeList_ptr f);
void sbmc_state_vars_set_formula_state_vars(state_vars_struct_ptr ssvs, NodeList_ptr f);
void sbmc_state_vars_set_formula_input_vars(state_vars_struct_ptr ssvs, NodeList_ptr f);
void sbmc_state_vars_set_simple_path_system_vars(state_vars_struct_ptr ssvs, NodeList_ptr f);

// ---- Subformula information ------------------------------------------------

// The per-time values of a subformula, over the expression kind of the
// engine (BEs, or timed expressions of the SMT encoder): entry t is empty
// (none) or holds pd + 1 values, one per depth.
template <class Expr>
struct SbmcNodeInfo {
  int32_t past_depth = 0;
  std::vector<node_ptr> *trans_vars = nullptr;  // pd + 1 names, or none
  std::vector<std::vector<Expr>> *trans_bes = nullptr;
  node_ptr aux_F_node = nullptr;
  std::vector<Expr> *aux_F_trans = nullptr;
  node_ptr aux_G_node = nullptr;
  std::vector<Expr> *aux_G_trans = nullptr;
};

// Depth 0, no variables, and a trans_bes that holds one empty entry.
template <class Expr>
SbmcNodeInfo<Expr> *sbmc_node_info_new(void)
{
  auto *info = new SbmcNodeInfo<Expr>;
  info->trans_bes = new std::vector<std::vector<Expr>>(1);
  return info;
}

// Frees the record and the vectors it holds; none is ignored.
template <class Expr>
void sbmc_node_info_free(SbmcNodeInfo<Expr> *info)
{
  if (info == nullptr) return;
  delete info->trans_vars;
  delete info->trans_bes;
  delete info->aux_F_trans;
  delete info->aux_G_trans;
  delete info;
}

template <class Expr>
int32_t sbmc_node_info_get_past_depth(SbmcNodeInfo<Expr> *info) { return info->past_depth; }
template <class Expr>
std::vector<node_ptr> *sbmc_node_info_get_trans_vars(SbmcNodeInfo<Expr> *info) { return info->trans_vars; }
template <class Expr>
std::vector<std::vector<Expr>> *sbmc_node_info_get_trans_bes(SbmcNodeInfo<Expr> *info) { return info->trans_bes; }
template <class Expr>
node_ptr sbmc_node_info_get_aux_F_node(SbmcNodeInfo<Expr> *info) { return info->aux_F_node; }
template <class Expr>
std::vector<Expr> *sbmc_node_info_get_aux_F_trans(SbmcNodeInfo<Expr> *info) { return info->aux_F_trans; }
template <class Expr>
node_ptr sbmc_node_info_get_aux_G_node(SbmcNodeInfo<Expr> *info) { return info->aux_G_node; }
template <class Expr>
std::vector<Expr> *sbmc_node_info_get_aux_G_trans(SbmcNodeInfo<Expr> *info) { return info->aux_G_trans; }
template <class Expr>
void sbmc_node_info_set_past_depth(SbmcNodeInfo<Expr> *info, int32_t depth) { info->past_depth = depth; }
template <class Expr>
void sbmc_node_info_set_past_trans_vars(SbmcNodeInfo<Expr> *info, std::vector<node_ptr> *vars)
{
  info->trans_vars = vars;
}
template <class Expr>
void sbmc_node_info_set_trans_bes(SbmcNodeInfo<Expr> *info, std::vector<std::vector<Expr>> *bes)
{
  info->trans_bes = bes;
}
template <class Expr>
void sbmc_node_info_set_aux_F_node(SbmcNodeInfo<Expr> *info, node_ptr node) { info->aux_F_node = node; }
template <class Expr>
void sbmc_node_info_set_aux_F_trans(SbmcNodeInfo<Expr> *info, std::vector<Expr> *trans) { info->aux_F_trans = trans; }
template <class Expr>
void sbmc_node_info_set_aux_G_node(SbmcNodeInfo<Expr> *info, node_ptr node) { info->aux_G_node = node; }
template <class Expr>
void sbmc_node_info_set_aux_G_trans(SbmcNodeInfo<Expr> *info, std::vector<Expr> *trans) { info->aux_G_trans = trans; }

// Formula node (by pointer) -> its record; the map owns the records.
template <class Expr>
using SbmcInfoMap = std::unordered_map<node_ptr, SbmcNodeInfo<Expr> *>;

// Frees every record and the map; none is ignored.
template <class Expr>
void sbmc_info_map_free(SbmcInfoMap<Expr> *map)
{
  if (map == nullptr) return;
  for (auto &entry : *map) sbmc_node_info_free(entry.second);
  delete map;
}

typedef std::vector<std::vector<be_ptr>> sbmc_trans_bes;
typedef SbmcNodeInfo<be_ptr> sbmc_node_info;
sbmc_node_info *sbmc_alloc_node_info(void);

// Formula node (by pointer) -> its record.
typedef SbmcInfoMap<be_ptr> *hashPtr;
hashPtr sbmc_node_info_assoc_create(void);
sbmc_node_info *sbmc_node_info_assoc_find(hashPtr a, node_ptr n);
void sbmc_node_info_assoc_insert(hashPtr a, node_ptr n, sbmc_node_info *info);
// Frees every record, then the map; *a becomes none.
void sbmc_node_info_assoc_free(hashPtr *a);

// ---- Node sets ---------------------------------------------------------------

typedef std::unordered_map<node_ptr, int> *sbmc_set;
sbmc_set sbmc_set_create(void);
void sbmc_set_insert(sbmc_set set, node_ptr n);
int sbmc_set_is_in(sbmc_set set, node_ptr n);
void sbmc_set_destroy(sbmc_set set);

// ---- Environment values ----------------------------------------------------

node_ptr sbmc_loop_var_name_get(TamrixEnv_ptr env);
void sbmc_loop_var_name_set(TamrixEnv_ptr env, node_ptr n);
void sbmc_reset_unique_id(TamrixEnv_ptr env);
// Removes the layer "SBMC LOOP var" from the BDD, BE and Boolean encodings
// and from the symbol table; clears the loop variable and the layer flag.
void sbmc_remove_loop_variable(BddEnc_ptr bdd_enc, BeFsm_ptr fsm);

// ---- Bmc_Hash: open addressing, pointer keys, int values -------------------

typedef struct Bmc_Hash_TAG *hash_ptr_bmc;
typedef struct Bmc_Hash_TAG {
  uint32_t dim;
  uint32_t size;
  struct Bmc_HashSlot {
    void *key;
    int32_t value;
  } *table;
} Bmc_Hash;

hash_ptr_bmc Bmc_Hash_new_htable(TamrixEnv_ptr env);
// The stored value, or -1.
int Bmc_Hash_find(hash_ptr_bmc hash, node_ptr key);
// A key already present keeps its value.
void Bmc_Hash_insert(hash_ptr_bmc hash, node_ptr key, int data);
int Bmc_Hash_size(hash_ptr_bmc hash);
void Bmc_Hash_delete_table(hash_ptr_bmc hash);

// ---- Bmc_Stack ---------------------------------------------------------------

typedef struct Bmc_Stack_TAG {
  uint32_t dim;
  uint32_t first_free;
  node_ptr *table;
} Bmc_Stack;
typedef Bmc_Stack *Bmc_Stack_ptr;

Bmc_Stack_ptr Bmc_Stack_new_stack(TamrixEnv_ptr env);
void Bmc_Stack_push(Bmc_Stack_ptr stack, node_ptr elem);
int Bmc_Stack_size(Bmc_Stack_ptr stack);
node_ptr Bmc_Stack_pop(Bmc_Stack_ptr stack);
node_ptr Bmc_Stack_top(Bmc_Stack_ptr stack);
void Bmc_Stack_delete(Bmc_Stack_ptr stack);

#endif /* QORVY_CORE_BMC_SBMC_SBMCSTRUCTS_H */

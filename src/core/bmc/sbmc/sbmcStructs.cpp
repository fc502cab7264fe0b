// SBMC records, maps, sets, environment values, and the pointer hash and
// stack. The hash is open addressing with linear probing, grown before it
// is half full so that every probe meets an empty slot.
#include "core/bmc/sbmc/sbmcStructs.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "core/bmc/sbmc/sbmcUtils.h"
#include "core/utils/TamrixEnv.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"

// ---- Time indices ----------------------------------------------------------

int sbmc_L_state(void) { return 0; }
// Index 1 lies between L at 0 and the first model time at 2.
int sbmc_E_state(void) { return 1; }
// Indices 0 and 1 are taken by L and E, so model time 0 is index 2 and model time 3 is index 5.
int sbmc_real_k(int k) { return k + 2; }
// Inverse of sbmc_real_k: index 5 gives model time 3. The indices of L and E come out negative, as
// -2 and -1.
int sbmc_model_k(int t) { return t - 2; }

// ---- State variables -------------------------------------------------------

struct sbmc_state_vars_TAG {
  // Borrowed: printing takes the node printer from it, and sbmc_state_vars_destroy does not
  // release it.
  TamrixEnv_ptr env;
  // The lists belong to the record. One list must not stand in two fields, since destroy would
  // then release it twice.
  NodeList_ptr trans_state_vars;
  NodeList_ptr translation_vars_pd0;
  NodeList_ptr translation_vars_pdx;
  NodeList_ptr translation_vars_aux;
  // Null until a setter stores a node; the nodes themselves are not released with the record.
  node_ptr l_var;
  node_ptr LoopExists_var;
  node_ptr LastState_var;
  NodeList_ptr formula_state_vars;
  NodeList_ptr formula_input_vars;
  NodeList_ptr simple_path_system_vars;
};

state_vars_struct_ptr sbmc_state_vars_create(TamrixEnv_ptr env)
{
  sbmc_increment_unique_id(env);
  return sbmc_state_vars_new(env);
}

state_vars_struct_ptr sbmc_state_vars_new(TamrixEnv_ptr env)
{
  auto *s = new sbmc_state_vars_TAG;
  s->env = env;
  // Empty lists rather than null, so that printing can take a length from a record that nothing
  // has filled yet.
  s->trans_state_vars = NodeList_create();
  s->translation_vars_pd0 = NodeList_create();
  s->translation_vars_pdx = NodeList_create();
  s->translation_vars_aux = NodeList_create();
  s->l_var = nullptr;
  s->LoopExists_var = nullptr;
  s->LastState_var = nullptr;
  s->formula_state_vars = NodeList_create();
  s->formula_input_vars = NodeList_create();
  s->simple_path_system_vars = NodeList_create();
  return s;
}

void sbmc_state_vars_destroy(state_vars_struct_ptr s)
{
  if (s == nullptr) return;
  // Releases the lists the record holds now. A setter frees nothing, so a list it replaced is not
  // reached here, while the list it put in is destroyed with the record.
  for (NodeList_ptr l : {s->trans_state_vars, s->translation_vars_pd0, s->translation_vars_pdx,
                         s->translation_vars_aux, s->formula_state_vars, s->formula_input_vars,
                         s->simple_path_system_vars})
    if (l != nullptr) NodeList_destroy(l);
  delete s;
}

namespace {

// A variable that was never set prints as the prefix and a line end, with no node after it.
void print_var(TamrixEnv_ptr env, FILE *out, const char *prefix, node_ptr v)
{
  std::fputs(prefix, out);
  if (v != nullptr) print_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), out, v);
  std::fputs("\n", out);
}

void print_list(TamrixEnv_ptr env, FILE *out, const char *prefix, NodeList_ptr l)
{
  std::fputs(prefix, out);
  sbmc_print_node_list(env, out, l);
  std::fputs("\n", out);
}

}  // namespace

// The record must not be null here, unlike in sbmc_state_vars_destroy.
void sbmc_state_vars_print(state_vars_struct_ptr s, FILE *out)
{
  TamrixEnv_ptr env = s->env;
  std::fprintf(out, "The %d state variables in transition relation are: ",
               static_cast<int>(NodeList_get_length(s->trans_state_vars)));
  sbmc_print_node_list(env, out, s->trans_state_vars);
  std::fputs("\n", out);
  print_var(env, out, "The l variable is: ", s->l_var);
  print_var(env, out, "The LoopExists variable is: ", s->LoopExists_var);
  print_var(env, out, "The LastState variable is: ", s->LastState_var);
  print_list(env, out, "Translation state variables at depth 0 are: ", s->translation_vars_pd0);
  print_list(env, out, "Translation state variables at depth d>0 are: ", s->translation_vars_pdx);
  print_list(env, out, "Translation state variables for aux translation are: ", s->translation_vars_aux);
  print_list(env, out, "State variables in formula are: ", s->formula_state_vars);
  print_list(env, out, "Input variables in formula are: ", s->formula_input_vars);
  std::fprintf(out, "The %d system variables in the simple path constraint are: ",
               static_cast<int>(NodeList_get_length(s->simple_path_system_vars)));
  sbmc_print_node_list(env, out, s->simple_path_system_vars);
  std::fputs("\n", out);
}

NodeList_ptr sbmc_state_vars_get_trans_state_vars(const state_vars_struct_ptr s) { return s->trans_state_vars; }
node_ptr sbmc_state_vars_get_l_var(const state_vars_struct_ptr s) { return s->l_var; }
node_ptr sbmc_state_vars_get_LoopExists_var(const state_vars_struct_ptr s) { return s->LoopExists_var; }
node_ptr sbmc_state_vars_get_LastState_var(const state_vars_struct_ptr s) { return s->LastState_var; }
NodeList_ptr sbmc_state_vars_get_translation_vars_pd0(const state_vars_struct_ptr s) { return s->translation_vars_pd0; }
NodeList_ptr sbmc_state_vars_get_translation_vars_pdx(const state_vars_struct_ptr s) { return s->translation_vars_pdx; }
NodeList_ptr sbmc_state_vars_get_translation_vars_aux(const state_vars_struct_ptr s) { return s->translation_vars_aux; }
NodeList_ptr sbmc_state_vars_get_formula_state_vars(const state_vars_struct_ptr s) { return s->formula_state_vars; }
NodeList_ptr sbmc_state_vars_get_formula_input_vars(const state_vars_struct_ptr s) { return s->formula_input_vars; }
NodeList_ptr sbmc_state_vars_get_simple_path_system_vars(const state_vars_struct_ptr s)
{
  return s->simple_path_system_vars;
}
// The list passed in becomes the record's to destroy. A caller replacing a list has to fetch the
// old one first if it is still to be released; the same holds for the other list setters.
void sbmc_state_vars_set_trans_state_vars(state_vars_struct_ptr s, NodeList_ptr f) { s->trans_state_vars = f; }
void sbmc_state_vars_set_l_var(state_vars_struct_ptr s, node_ptr f) { s->l_var = f; }
void sbmc_state_vars_set_LoopExists_var(state_vars_struct_ptr s, node_ptr f) { s->LoopExists_var = f; }
void sbmc_state_vars_set_LastState_var(state_vars_struct_ptr s, node_ptr f) { s->LastState_var = f; }
void sbmc_state_vars_set_translation_vars_pd0(state_vars_struct_ptr s, NodeList_ptr f) { s->translation_vars_pd0 = f; }
void sbmc_state_vars_set_translation_vars_pdx(state_vars_struct_ptr s, NodeList_ptr f) { s->translation_vars_pdx = f; }
void sbmc_state_vars_set_translation_vars_aux(state_vars_struct_ptr s, NodeList_ptr f) { s->translation_vars_aux = f; }
void sbmc_state_vars_set_formula_state_vars(state_vars_struct_ptr s, NodeList_ptr f) { s->formula_state_vars = f; }
void sbmc_state_vars_set_formula_input_vars(state_vars_struct_ptr s, NodeList_ptr f) { s->formula_input_vars = f; }
void sbmc_state_vars_set_simple_path_system_vars(state_vars_struct_ptr s, NodeList_ptr f)
{
  s->simple_path_system_vars = f;
}

// ---- Node information --------------------------------------------------------

sbmc_node_info *sbmc_alloc_node_info(void) { return sbmc_node_info_new<be_ptr>(); }

// Release with sbmc_node_info_assoc_free; deleting the map alone would leave its records behind.
hashPtr sbmc_node_info_assoc_create(void) { return new std::unordered_map<node_ptr, sbmc_node_info *>; }

// Uses find and not the index operator, so a miss returns null and adds no entry.
sbmc_node_info *sbmc_node_info_assoc_find(hashPtr a, node_ptr n)
{
  auto it = a->find(n);
  return it == a->end() ? nullptr : it->second;
}

void sbmc_node_info_assoc_insert(hashPtr a, node_ptr n, sbmc_node_info *info)
{
  auto it = a->find(n);
  // The map owns its records, so a displaced one is freed here, and pointers to it from an earlier
  // find become invalid. Storing the same record again must not free it, or the map would keep a
  // dangling pointer.
  if (it != a->end() && it->second != info) sbmc_node_info_free(it->second);
  (*a)[n] = info;
}

void sbmc_node_info_assoc_free(hashPtr *a)
{
  // A map that is already null is accepted. Because *a is cleared afterwards, a second call
  // through the same a does nothing.
  sbmc_info_map_free(*a);
  *a = nullptr;
}

// ---- Node sets -----------------------------------------------------------------

sbmc_set sbmc_set_create(void) { return new std::unordered_map<node_ptr, int>; }
// Membership is the presence of the key; the stored 1 is not read by sbmc_set_is_in. Inserting a
// node twice changes nothing.
void sbmc_set_insert(sbmc_set set, node_ptr n) { (*set)[n] = 1; }
int sbmc_set_is_in(sbmc_set set, node_ptr n) { return set->count(n) != 0 ? 1 : 0; }
// Frees the set but not the nodes it names.
void sbmc_set_destroy(sbmc_set set) { delete set; }

// ---- Environment values --------------------------------------------------------

node_ptr sbmc_loop_var_name_get(TamrixEnv_ptr env)
{
  // The flag decides whether a loop variable exists. The stored value is read only when it is set,
  // because clearing the variable leaves the old node under its key.
  if (!TamrixEnv_get_flag(env, SBMC_HAS_LOOPVAR)) return nullptr;
  return static_cast<node_ptr>(TamrixEnv_get_value(env, SBMC_LOOPVAR));
}

void sbmc_loop_var_name_set(TamrixEnv_ptr env, node_ptr n)
{
  // Null clears the flag and leaves SBMC_LOOPVAR as it was; sbmc_loop_var_name_get then returns
  // null without looking at it.
  if (n == nullptr) {
    TamrixEnv_set_flag(env, SBMC_HAS_LOOPVAR, false);
    return;
  }
  TamrixEnv_set_flag(env, SBMC_HAS_LOOPVAR, true);
  TamrixEnv_set_value(env, SBMC_LOOPVAR, n);
}

void sbmc_reset_unique_id(TamrixEnv_ptr env)
{
  // The counter is the pointer-sized value itself, not an address, so nothing may dereference or
  // free it.
  TamrixEnv_set_value(env, SBMC_UNIQUE_ID, reinterpret_cast<void *>(static_cast<intptr_t>(1)));
}

// Can be repeated: encodings without the layer are passed over and a missing layer is not removed
// again, so a second call just clears the two flags once more.
void sbmc_remove_loop_variable(BddEnc_ptr bdd_enc, BeFsm_ptr fsm)
{
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(fsm);
  BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc)));
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  TamrixEnv_ptr env = SymbTable_get_environment(st);
  // The three encodings let go of the layer before the symbol table drops it, so that none is left
  // holding a layer the table no longer has.
  for (BaseEnc_ptr enc : {BASE_ENC(bdd_enc), BASE_ENC(be_enc), bool_enc})
    if (BaseEnc_layer_occurs(enc, SBMC_LOOPVAR_LAYER_NAME)) BaseEnc_remove_layer(enc, SBMC_LOOPVAR_LAYER_NAME);
  SymbLayer_ptr layer = SymbTable_get_layer(st, SBMC_LOOPVAR_LAYER_NAME);
  if (layer != nullptr) SymbTable_remove_layer(st, layer);
  sbmc_loop_var_name_set(env, nullptr);
  TamrixEnv_set_flag(env, SBMC_LOOPVAR_LAYER_ADDED, false);
}

// ---- Bmc_Hash --------------------------------------------------------------------

namespace {

Bmc_Hash::Bmc_HashSlot *new_slots(uint32_t dim)
{
  // The zeroed memory gives every slot a null key, which is the mark of an empty slot. Null is
  // returned on failure and the callers check for it. Memory from calloc has to be released with
  // free, not delete.
  auto *slots = static_cast<Bmc_Hash::Bmc_HashSlot *>(std::calloc(dim, sizeof(Bmc_Hash::Bmc_HashSlot)));
  return slots;
}

uint32_t home_slot(const Bmc_Hash *h, const void *key)
{
  // The slot depends on dim, so growth moves entries: a key at address 5000 goes to slot 47 of
  // 127, but to slot 174 of 254.
  return static_cast<uint32_t>(reinterpret_cast<uint64_t>(key) % h->dim);
}

// The slot holding the key, or the empty slot where it would go.
uint32_t probe(const Bmc_Hash *h, const void *key)
{
  // Steps on from the home slot, wrapping from the last slot to 0. The walk ends because at least
  // half of the slots stay empty. A key must not be null, as null would match an empty slot.
  uint32_t i = home_slot(h, key);
  while (h->table[i].key != nullptr && h->table[i].key != key) i = (i + 1) % h->dim;
  return i;
}

}  // namespace

hash_ptr_bmc Bmc_Hash_new_htable(TamrixEnv_ptr env)
{
  auto *h = new Bmc_Hash;
  h->dim = 127;
  h->size = 0;
  h->table = new_slots(h->dim);
  // The record is freed before the error is raised, so the failure does not leak it.
  if (h->table == nullptr) {
    delete h;
    ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                            "Bmc_Hash_new_htable: Out of Memory\n");
  }
  return h;
}

int Bmc_Hash_find(hash_ptr_bmc hash, node_ptr key)
{
  const uint32_t i = probe(hash, key);
  // Since -1 means absent, a caller that stores -1 could not tell it from a miss.
  return hash->table[i].key == nullptr ? -1 : hash->table[i].value;
}

void Bmc_Hash_insert(hash_ptr_bmc hash, node_ptr key, int data)
{
  for (;;) {
    const uint32_t i = probe(hash, key);
    // Tested before the load, so inserting a key that is already present neither grows the table
    // nor changes the size.
    if (hash->table[i].key != nullptr) return;
    // With 127 slots the 63rd key gives 63/127, just under a half, and is stored; the 64th gives
    // 64/127 and doubles the table to 254 first.
    if (static_cast<double>(hash->size + 1) / static_cast<double>(hash->dim) > 0.5) {
      Bmc_Hash::Bmc_HashSlot *old = hash->table;
      const uint32_t old_dim = hash->dim;
      Bmc_Hash::Bmc_HashSlot *grown = new_slots(old_dim * 2);
      // Thrown before any field changes, so the old table stays whole and usable.
      if (grown == nullptr) throw std::bad_alloc();
      // The dimension and the table change together before the entries move, because probe reads
      // both.
      hash->dim = old_dim * 2;
      hash->table = grown;
      for (uint32_t j = old_dim; j-- > 0;) {
        if (old[j].key == nullptr) continue;
        // The old keys are distinct, so each probe ends at an empty slot. The size stays the same,
        // as entries are moved and not added.
        const uint32_t s = probe(hash, old[j].key);
        hash->table[s] = old[j];
      }
      std::free(old);
      // Index i was computed for the old table, so the new key is probed again; the second pass
      // finds room and stores it.
      continue;
    }
    hash->table[i].key = key;
    hash->table[i].value = data;
    hash->size += 1;
    return;
  }
}

int Bmc_Hash_size(hash_ptr_bmc hash) { return static_cast<int>(hash->size); }

void Bmc_Hash_delete_table(hash_ptr_bmc hash)
{
  // The keys are borrowed nodes and are left alone.
  std::free(hash->table);
  delete hash;
}

// ---- Bmc_Stack ---------------------------------------------------------------------

Bmc_Stack_ptr Bmc_Stack_new_stack(TamrixEnv_ptr env)
{
  auto *s = new Bmc_Stack;
  s->dim = 127;
  // Both the number of elements and the index of the next free place.
  s->first_free = 0;
  s->table = static_cast<node_ptr *>(std::calloc(s->dim, sizeof(node_ptr)));
  if (s->table == nullptr) {
    delete s;
    ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                            "Bmc_Stack_new_stack: Out of Memory");
  }
  return s;
}

void Bmc_Stack_push(Bmc_Stack_ptr stack, node_ptr elem)
{
  // The table is full when first_free reaches dim: the 128th push copies 127 elements into a table
  // of 254. The old table is released only after the copy, and a failed allocation throws with the
  // stack unchanged.
  if (stack->first_free >= stack->dim) {
    auto *grown = static_cast<node_ptr *>(std::calloc(static_cast<size_t>(stack->dim) * 2, sizeof(node_ptr)));
    if (grown == nullptr) throw std::bad_alloc();
    for (uint32_t i = 0; i < stack->first_free; ++i) grown[i] = stack->table[i];
    std::free(stack->table);
    stack->table = grown;
    stack->dim *= 2;
  }
  stack->table[stack->first_free++] = elem;
}

int Bmc_Stack_size(Bmc_Stack_ptr stack) { return static_cast<int>(stack->first_free); }

// The stack must not be empty: first_free is unsigned, and decrementing it from 0 would wrap round
// to a huge index. Callers test Bmc_Stack_size first, as the tableau does.
node_ptr Bmc_Stack_pop(Bmc_Stack_ptr stack) { return stack->table[--stack->first_free]; }

// Needs a non-empty stack for the same reason as Bmc_Stack_pop, but leaves the element in place.
node_ptr Bmc_Stack_top(Bmc_Stack_ptr stack) { return stack->table[stack->first_free - 1]; }

void Bmc_Stack_delete(Bmc_Stack_ptr stack)
{
  // Frees the array of pointers, not the nodes they point to.
  std::free(stack->table);
  delete stack;
}

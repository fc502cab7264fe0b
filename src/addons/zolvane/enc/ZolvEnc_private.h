// The record of the SMT encoder, shared by its translation files.
#ifndef QORVY_ADDONS_ZOLVANE_ENC_ZOLVENC_PRIVATE_H
#define QORVY_ADDONS_ZOLVANE_ENC_ZOLVENC_PRIVATE_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "addons/zolvane/enc/ZolvEnc.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/enc/BoolEncClient_private.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/assoc.h"
#include "core/utils/utils.h"

typedef struct SymbLayer_TAG *SymbLayer_ptr;

struct ZolvEnc_TAG {
  INHERITS_FROM(BoolEncClient);
  zolv_env env;
  zolv_config config;
  BddEnc_ptr bdd_enc;  // not owned
  BoolEnc_ptr bool_enc;  // not owned
  // Key ATTIME(variable, NUMBER frame) -> position + 1, and term id ->
  // position + 1, over the parallel arrays of terms and keys.
  std::unordered_map<node_ptr, size_t> timed_index;
  std::unordered_map<size_t, size_t> id_index;
  std::vector<zolv_term> terms;
  std::vector<node_ptr> keys;
  int max_time;
  int depth;
  NodeList_ptr encodable;
  std::unordered_map<node_ptr, bool> encodable_set;
  bool native_words;
  SymbLayer_ptr pending_det;
  std::vector<SymbLayer_ptr> det_layers;  // most recent last
  // Translations by (expression, time, numeric context), keyed without
  // making nodes: a lookup is the hot step of every frame's translation.
  struct MemoKey {
    node_ptr e;
    int time;
    bool num;
    bool operator==(const MemoKey &o) const { return e == o.e && time == o.time && num == o.num; }
  };
  // The translation memo: open addressing, no allocation per entry (one
  // entry per translated node and time).
  class MemoTable {
   public:
    const zolv_term *find(const MemoKey &k) const
    {
      if (d_slots.empty()) return nullptr;
      for (size_t i = slot(k);; i = (i + 1) & (d_slots.size() - 1)) {
        const Slot &s = d_slots[i];
        if (!s.used) return nullptr;
        if (s.key == k) return &s.value;
      }
    }
    void put(const MemoKey &k, zolv_term v)
    {
      if (2 * (d_size + 1) > d_slots.size()) grow();
      for (size_t i = slot(k);; i = (i + 1) & (d_slots.size() - 1)) {
        Slot &s = d_slots[i];
        if (!s.used) {
          s = {k, v, true};
          ++d_size;
          return;
        }
        if (s.key == k) {
          s.value = v;
          return;
        }
      }
    }

   private:
    struct Slot {
      MemoKey key;
      zolv_term value;
      bool used;
    };
    size_t slot(const MemoKey &k) const
    {
      uint64_t x = (reinterpret_cast<uintptr_t>(k.e) ^ ((uint64_t)(uint32_t)k.time << 40) ^ (uint64_t)k.num << 63) *
                   0x9E3779B97F4A7C15ull;
      return static_cast<size_t>(x ^ (x >> 29)) & (d_slots.size() - 1);
    }
    void grow()
    {
      std::vector<Slot> old(d_slots.empty() ? 256 : 2 * d_slots.size(), Slot{{nullptr, 0, false}, {nullptr}, false});
      old.swap(d_slots);
      d_size = 0;
      for (const Slot &s : old)
        if (s.used) put(s.key, s.value);
    }
    std::vector<Slot> d_slots;
    size_t d_size = 0;
  };
  MemoTable memo;
  // Back translation: (term id, signed flag, timed mode) -> expression.
  std::unordered_map<uint64_t, node_ptr> back_memo;
  std::unordered_map<node_ptr, zolv_decl> functions;  // name node -> declaration
  std::unordered_map<size_t, node_ptr> function_names;  // declaration id -> name node
  bool frozen_opt;
  PredicateNormaliser_ptr normaliser;
  hash_ptr booleanizable_memo;
  std::unordered_map<node_ptr, node_ptr> function_norm_memo;
  // Whether the table held enumerative variables when its stamp was
  // enum_vars_stamp (asked for every predicate; the answer is a walk over
  // all variables).
  SymbTable_ptr enum_vars_table = nullptr;
  uint64_t enum_vars_stamp = 0;
  bool enum_vars = false;
  // Lemmas the BMC generators proved of machine expressions, valid while
  // the table's stamp is proved_lemmas_stamp.
  std::unordered_map<node_ptr, node_ptr> proved_lemmas;
  uint64_t proved_lemmas_stamp = 0;
};

// Declares var at frame t (frame 0 for frozen variables under the
// optimisation) unless declared.
void zolv_enc_declare_var_at_time(ZolvEnc_ptr self, node_ptr var, int t);
// The pending determinisation layer, created on first need.
SymbLayer_ptr zolv_enc_get_det_layer(ZolvEnc_ptr self);
// Commits a pending determinisation layer that holds variables.
void zolv_enc_flush_det_layer(ZolvEnc_ptr self);
// Appends to the encodable list when absent.
void zolv_enc_add_encodable(ZolvEnc_ptr self, node_ptr var);
zolv_type zolv_enc_type_to_zolv(ZolvEnc_ptr self, SymbType_ptr type);
zolv_type zolv_enc_type_node_to_zolv(ZolvEnc_ptr self, node_ptr type);
// Raises the internal error after a refused maker.
// Lifts case distinctions out of function arguments (memoised).
node_ptr zolv_enc_normalize_uninterpreted_functions(ZolvEnc_ptr self, node_ptr expr);
[[noreturn]] void zolv_enc_maker_failed(ZolvEnc_ptr self, node_ptr expr, const char *where);

TamrixEnv_ptr zolv_enc_tenv(ZolvEnc_ptr self);
ErrorMgr_ptr zolv_enc_errmgr(ZolvEnc_ptr self);
SymbTable_ptr zolv_enc_st(ZolvEnc_ptr self);
std::string zolv_enc_print(ZolvEnc_ptr self, node_ptr n);
bool zolv_enc_verbose(ZolvEnc_ptr self, int level);

#endif

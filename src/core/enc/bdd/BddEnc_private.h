// The record of BddEnc and the operations its parts share: variable
// creation, block reservation, gaps, the suspension of automatic
// reordering, and the order lists of layers.
#ifndef QORVY_CORE_ENC_BDD_BDDENC_PRIVATE_H
#define QORVY_CORE_ENC_BDD_BDDENC_PRIVATE_H

#include <unordered_map>
#include <unordered_set>

#include "core/enc/BoolEncClient_private.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/utils/assoc.h"

typedef struct TypeChecker_TAG *TypeChecker_ptr;
typedef struct BddEncCache_TAG *BddEncCache_ptr;
typedef struct BddEncPrintInfo_TAG *BddEncPrintInfo_ptr;

// An array of BDD variables in order of creation. Entries of variables
// being removed are freed and compacted away at the end of the removal.
typedef struct BddEncVarArray_TAG {
  bdd_ptr *vars;
  int count;
  int capacity;
} BddEncVarArray;

// A run of freed BDD indices.
typedef struct BddEncGap_TAG {
  int first;
  int size;
} BddEncGap;

// The freed indices, sorted by first index.
typedef struct BddEncGaps_TAG {
  BddEncGap *gaps;
  int count;
  int capacity;
} BddEncGaps;

typedef struct BddEnc_TAG {
  INHERITS_FROM(BoolEncClient);

  TypeChecker_ptr type_checker;  // of the symbol table, not owned
  VarsHandler_ptr dd_vars_hndr;  // shared by the encodings of the manager
  DDMgr_ptr dd;  // the handler's
  BddEncCache_ptr cache;  // owned
  OrdGroups_ptr ord_groups;  // owned: the user's or the heuristic's order
  hash_ptr layer2groups;  // SymbLayer -> array_t of VarsReservation_ptr

  // Level -> index, the order imposed by a shuffle.
  int *level2index;
  int level2index_size;

  // Read when the outermost suspension of automatic reordering begins.
  int saved_reordering_method;
  int saved_reordering_status;  // 1: automatic reordering was enabled
  int reord_locked_num;  // open suspensions
  unsigned int curr_reorderings;  // the manager's count at the last reset

  int input_vars_num;
  int state_vars_num;  // current and next variables
  int frozen_vars_num;

  // Per BDD index (index_size entries each): the name (NEXT(name) for a
  // next-state variable) or null, and the renaming maps.
  node_ptr *index2name;
  hash_ptr name2index;  // name -> index
  int *current2next;
  int *next2current;
  int index_size;

  // BDD variables in order of creation.
  BddEncVarArray minterm_input_vars;
  BddEncVarArray minterm_state_vars;
  BddEncVarArray minterm_next_state_vars;
  BddEncVarArray minterm_frozen_vars;
  BddEncVarArray minterm_state_frozen_vars;
  BddEncVarArray minterm_state_frozen_input_vars;

  BddEncGaps index_gaps;
  int used_levels;  // levels taken from fresh variables so far

  // Cubes of each kind of variable, built when asked (null until then, and
  // again after a variable of the kind was added or removed).
  add_ptr input_vars_add;
  bdd_ptr input_vars_bdd;
  add_ptr state_vars_add;
  bdd_ptr state_vars_bdd;
  add_ptr next_state_vars_add;
  bdd_ptr next_state_vars_bdd;
  add_ptr frozen_vars_add;
  bdd_ptr frozen_vars_bdd;
  bdd_ptr state_frozen_vars_bdd;

  BddEncPrintInfo_ptr print_stack;  // innermost print context first

  bool enforce_constant;  // evaluation must give a constant

  // Masks of the valid encodings, built when asked.
  add_ptr input_vars_mask_add;
  add_ptr state_frozen_vars_mask_add;
  add_ptr state_frozen_input_vars_mask_add;
  bdd_ptr input_vars_mask_bdd;
  bdd_ptr state_frozen_vars_mask_bdd;
  bdd_ptr state_frozen_input_vars_mask_bdd;

  hash_ptr failure_checked;  // ADDs whose leaves were checked, referenced
  struct BddEncLeafIndex *leaf_index;  // owned
} BddEnc;

// The splits by leaf value of ADDs compared with constants: an ADD seen
// once is remembered by its pointer alone (a reused pointer only brings a
// split forward); a split ADD is held referenced with the ADD of each of
// its values (no values: the split was refused).
struct BddEncLeafIndex {
  std::unordered_set<add_ptr> seen;
  std::unordered_map<add_ptr, std::unordered_map<node_ptr, add_ptr>> parts;
};
// Releases the splits (the encoding's variables come and go, and the
// evaluations they served with them).
void bdd_enc_clear_leaf_index(BddEnc_ptr self);

// ---- Shared helpers ---------------------------------------------------------

TamrixEnv_ptr bdd_enc_env(const BddEnc_ptr self);
SymbTable_ptr bdd_enc_symb_table(const BddEnc_ptr self);
BoolEnc_ptr bdd_enc_bool_enc(const BddEnc_ptr self);
bool bdd_enc_verbose_above(const BddEnc_ptr self, int level);
// Compile_is_expr_booleanizable with memo tables kept by the symbol table
// (emptied when symbols come or go).
bool bdd_enc_is_booleanizable(const BddEnc_ptr self, node_ptr expr, bool words_refused);

// Automatic reordering suspended; suspensions nest, and the outermost end
// re-enables it when it was enabled at the outermost begin.
void bdd_enc_lock_reordering(BddEnc_ptr self);
void bdd_enc_unlock_reordering(BddEnc_ptr self);

// A suspension for the guard's lifetime (also ended while an error
// unwinds).
class BddEncReorderingLock {
 public:
  explicit BddEncReorderingLock(BddEnc_ptr enc) : d_enc(enc) { bdd_enc_lock_reordering(enc); }
  ~BddEncReorderingLock() { bdd_enc_unlock_reordering(d_enc); }
  BddEncReorderingLock(const BddEncReorderingLock &) = delete;
  BddEncReorderingLock &operator=(const BddEncReorderingLock &) = delete;

 private:
  BddEnc_ptr d_enc;
};

// The variables of one bit, at indices taken from a reserved block.
void bdd_enc_add_state_var(BddEnc_ptr self, node_ptr name, int curr_index, int next_index);
void bdd_enc_add_input_var(BddEnc_ptr self, node_ptr name, int index);
void bdd_enc_add_frozen_var(BddEnc_ptr self, node_ptr name, int index);

// A block of n consecutive levels in chunks of chunk (2 for state bits)
// for the layer, from freed indices when they fit, else from fresh ones;
// its first level.
int bdd_enc_reserve_consecutive_vars(BddEnc_ptr self, SymbLayer_ptr layer, size_t n, int chunk);
// Reserves n levels from the level asked through the handler and records
// the reservation under the layer; the low level obtained.
int bdd_enc_create_block(BddEnc_ptr self, SymbLayer_ptr layer, int level, size_t n, int chunk, bool shared);
// Dissolves the blocks of every committed layer.
void bdd_enc_dissolve_committed_groups(BddEnc_ptr self);

// One freed index into the gaps / one reused index out of them.
void bdd_enc_insert_gap(BddEnc_ptr self, int index);
void bdd_enc_remove_gap(BddEnc_ptr self, int index);

// The order list of the Boolean variables of the layers (SymbLayer_ptr
// elements); *interleaved is set when the order type interleaves bits and
// the list spans at least two layers.
NodeList_ptr bdd_enc_append_bool_vars_from_layers(BddEnc_ptr self, NodeList_ptr layers, bool *interleaved);
// Imposes the order of the names on the manager.
void bdd_enc_shuffle_variables_order(BddEnc_ptr self, NodeList_ptr vars);

// The parts' own operations installed by the record.
void bdd_enc_commit_layer(BaseEnc_ptr enc, const char *layer_name);
void bdd_enc_remove_layer(BaseEnc_ptr enc, const char *layer_name);

// The direct conversion of an ADD to an expression (see
// BddEnc_add_to_expr; scalar leaves choices unsimplified). On an index
// without a variable: null, and the index in *unnamed when not null.
node_ptr bdd_enc_add2expr(BddEnc_ptr self, add_ptr add, SymbLayer_ptr layer, bool scalar, int *unnamed);
// The located error of a BDD index that has no variable of the encoding.
[[noreturn]] void bdd_enc_report_unnamed_index(BddEnc_ptr self, int index);

// Releases the print contexts (the record's destruction).
void bdd_enc_free_print_stack(BddEnc_ptr self);

// Drops the cached cubes and masks that contain the kinds of variables.
void bdd_enc_drop_input_cache(BddEnc_ptr self);
void bdd_enc_drop_state_cache(BddEnc_ptr self);
void bdd_enc_drop_frozen_cache(BddEnc_ptr self);

#endif

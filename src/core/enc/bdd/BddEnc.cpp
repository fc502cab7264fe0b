// The BDD encoding record: creation and destruction, the variables of each
// bit, the maps between indices and names, renaming between current and
// next state, blocks of levels reserved through the variable handler (with
// freed indices kept as gaps for reuse) and the removal of layers.
#include "core/enc/bdd/BddEnc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/dd/VarsHandler.h"
#include "core/enc/OrdGroups.h"
#include "core/enc/bdd/BddEncCache.h"
#include "core/enc/bdd/BddEnc_private.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/array.h"
#include "core/utils/assoc_short_chains.h"
#include "core/utils/utils.h"
#include "kdd/kdd.h"

namespace {

// Also the starting size of the index maps, which ensure_index grows by doubling, so it has to
// stay above zero or that loop would not end.
const int kInitialSize = 4096;

Logger_ptr logger_of(const BddEnc_ptr self) { return LOGGER(TamrixEnv_get_value(bdd_enc_env(self), ENV_LOGGER)); }

MasterPrinter_ptr printer_of(const BddEnc_ptr self)
{
  return MASTER_PRINTER(TamrixEnv_get_value(bdd_enc_env(self), ENV_WFF_PRINTER));
}

ErrorMgr_ptr errors_of(const BddEnc_ptr self)
{
  return ERROR_MGR(TamrixEnv_get_value(bdd_enc_env(self), ENV_ERROR_MANAGER));
}

NodeMgr_ptr nodes_of(const BddEnc_ptr self)
{
  return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(bdd_enc_env(self), ENV_NODE_MGR));
}

// The memory is raw and filled by plain assignment, with no constructor run, so T must be a simple
// type such as an int or a pointer. The caller frees it with MMfree.
template <class T>
T *alloc_filled(int n, T value)
{
  T *a = static_cast<T *>(MMalloc(sizeof(T) * static_cast<size_t>(n)));
  for (int i = 0; i < n; ++i) a[i] = value;
  return a;
}

// Takes the address of the array pointer because reallocation may move the block. Just the new
// tail is filled; the old entries keep their values, and the caller has to update its own record
// of the size.
template <class T>
void grow_filled(T **a, int old_size, int new_size, T value)
{
  *a = static_cast<T *>(MMrealloc(*a, sizeof(T) * static_cast<size_t>(new_size)));
  for (int i = old_size; i < new_size; ++i) (*a)[i] = value;
}

// The index maps hold at least index + 1 entries.
void ensure_index(BddEnc_ptr self, int index)
{
  if (index < self->index_size) return;
  // Doubles until the index fits: with 4096 entries, index 5000 gives 8192 and index 9000 gives
  // 16384.
  int size = self->index_size;
  while (size <= index) size *= 2;
  grow_filled(&self->index2name, self->index_size, size, static_cast<node_ptr>(nullptr));
  grow_filled(&self->current2next, self->index_size, size, 0);
  grow_filled(&self->next2current, self->index_size, size, 0);
  // The three maps share this one size, so it changes after the last of them has grown; setting it
  // earlier would spoil the old_size passed to grow_filled.
  self->index_size = size;
}

void var_array_init(BddEncVarArray *a)
{
  a->capacity = kInitialSize;
  a->count = 0;
  a->vars = alloc_filled(a->capacity, static_cast<bdd_ptr>(nullptr));
}

// The array takes over the caller's reference to var without duplicating it. A variable that goes
// into several arrays therefore needs a bdd_dup for each further one, since var_array_deinit frees
// the entries of each array on its own.
void var_array_append(BddEncVarArray *a, bdd_ptr var)
{
  if (a->count == a->capacity) {
    grow_filled(&a->vars, a->capacity, a->capacity * 2, static_cast<bdd_ptr>(nullptr));
    a->capacity *= 2;
  }
  a->vars[a->count++] = var;
}

// Frees the entries of the removed indices (the first one of each index)
// and closes the holes, keeping the order.
void var_array_remove(DDMgr_ptr dd, BddEncVarArray *a, std::vector<char> &removed)
{
  int kept = 0;
  for (int i = 0; i < a->count; ++i) {
    bdd_ptr v = a->vars[i];
    const int index = bdd_index(dd, v);
    // The marks reach just as far as the highest removed index, so an index past their end counts
    // as kept. With empty marks the array comes out unchanged.
    if (index < static_cast<int>(removed.size()) && removed[static_cast<size_t>(index)] != 0) {
      // Clearing the mark limits the removal to one entry per index: with 5 marked, the indices 3,
      // 5, 7, 5 become 3, 7, 5. It also uses up the caller's marks, so a second array needs a
      // fresh copy.
      removed[static_cast<size_t>(index)] = 0;
      bdd_free(dd, v);
      continue;
    }
    a->vars[kept++] = v;
  }
  // Clears the slots left behind by the shift, which would otherwise repeat pointers that now live
  // further down or point to freed BDDs.
  for (int i = kept; i < a->count; ++i) a->vars[i] = nullptr;
  a->count = kept;
}

void var_array_deinit(DDMgr_ptr dd, BddEncVarArray *a)
{
  for (int i = 0; i < a->count; ++i) bdd_free(dd, a->vars[i]);
  MMfree(a->vars);
  a->vars = nullptr;
  a->count = 0;
}

// Works on the address of the field and leaves it null, so the drop functions can free the same
// field one after another without releasing a reference twice.
void free_add(DDMgr_ptr dd, add_ptr *a)
{
  if (*a != nullptr) add_free(dd, *a);
  *a = nullptr;
}

void free_bdd(DDMgr_ptr dd, bdd_ptr *b)
{
  if (*b != nullptr) bdd_free(dd, *b);
  *b = nullptr;
}

// The list of reservations recorded under the layer, or null when it has none. The list stays
// owned by the map until its entry is taken out.
array_t *layer_blocks(BddEnc_ptr self, SymbLayer_ptr layer)
{
  return static_cast<array_t *>(find_assoc(self->layer2groups, layer));
}

// The last made go first: their groups sit at the end of the handler's
// lists, where taking one out moves nothing.
void release_blocks(BddEnc_ptr self, array_t *blocks)
{
  for (int i = array_size(blocks); i-- > 0;) {
    (void)VarsHandler_release_group(self->dd_vars_hndr, array_fetch(VarsReservation_ptr, blocks, i));
  }
  // Frees the list itself, so the caller must make sure that layer2groups no longer hands it out.
  array_free(blocks);
}

// Gives back the reservations recorded for the layer.
void remove_layer_blocks(BddEnc_ptr self, SymbLayer_ptr layer)
{
  array_t *blocks = layer_blocks(self, layer);
  if (blocks == nullptr) return;
  if (bdd_enc_verbose_above(self, 5)) {
    Logger_log(logger_of(self), "BddEnc: removing dd groups associated with layer '%s'\n", SymbLayer_get_name(layer));
  }
  (void)remove_assoc(self->layer2groups, layer);
  // The map entry is already gone here, so no lookup can reach the list while it is being
  // released. Reordering stays locked until the function returns, over the release of the whole
  // list.
  BddEncReorderingLock lock(self);
  release_blocks(self, blocks);
}

// The name's variable in the cache, released, with its index.
int cached_index(BddEnc_ptr self, node_ptr name)
{
  // The lookup hands out a reference, which is given back once the index is read; the index is a
  // plain number and stays usable afterwards. The result is -1 when the name has no variable.
  add_ptr var = BddEncCache_lookup_boolean_var(self->cache, name);
  if (var == nullptr) return -1;
  const int index = add_index(self->dd, var);
  add_free(self->dd, var);
  return index;
}

// Undoes what make_var recorded for one index and turns the index into a gap. The minterm arrays
// are not touched here: the index is marked in removed, and bdd_enc_remove_layer sweeps the arrays
// once after the symbols of the layer are done.
void clear_index(BddEnc_ptr self, int index, node_ptr name, std::vector<char> &removed)
{
  // The marks grow on demand: index 12 on an empty vector gives 13 entries, the new ones unmarked.
  if (static_cast<size_t>(index) >= removed.size()) removed.resize(static_cast<size_t>(index) + 1, 0);
  removed[static_cast<size_t>(index)] = 1;
  // The variable itself stays in the DD manager. Its index becomes available again through the gap
  // list, where bdd_enc_reserve_consecutive_vars looks before it asks for new levels.
  bdd_enc_insert_gap(self, index);
  BddEncCache_remove_boolean_var(self->cache, name);
  self->index2name[index] = nullptr;
  self->current2next[index] = 0;
  self->next2current[index] = 0;
  (void)remove_assoc(self->name2index, name);
}

// Reverses bdd_enc_add_state_var, bdd_enc_add_input_var or bdd_enc_add_frozen_var, chosen by the
// kind of the symbol; what is neither state nor input is taken as frozen. The symbol must still be
// in the symbol table, as its kind is asked there.
void remove_var(BddEnc_ptr self, node_ptr name, std::vector<char> &removed)
{
  SymbTable_ptr st = bdd_enc_symb_table(self);
  const int index = cached_index(self, name);
  if (index < 0) return;  // declared after the layer was committed
  if (bdd_enc_verbose_above(self, 4)) {
    Logger_nlog(logger_of(self), printer_of(self), "BddEnc: removing variable %N (index = %d)\n", name, index);
  }
  if (SymbTable_is_symbol_state_var(st, name)) {
    // The same lookup as in bdd_enc_add_state_var, so it yields the node under which the next
    // state variable was registered.
    node_ptr next = NodeMgr_find_node(nodes_of(self), NEXT, name, nullptr);
    const int next_index = cached_index(self, next);
    clear_index(self, index, name, removed);
    if (next_index >= 0) clear_index(self, next_index, next, removed);
    // Two, because adding a state variable counts the current and the next variable separately.
    self->state_vars_num -= 2;
    bdd_enc_drop_state_cache(self);
  } else if (SymbTable_is_symbol_input_var(st, name)) {
    clear_index(self, index, name, removed);
    self->input_vars_num -= 1;
    bdd_enc_drop_input_cache(self);
  } else {
    clear_index(self, index, name, removed);
    self->frozen_vars_num -= 1;
    bdd_enc_drop_frozen_cache(self);
  }
}

// Drops the constants and the Boolean variables of one layer from the encoding. The symbols are
// first copied to a list, so the removal does not work on a live iterator, and the lists are
// destroyed here.
void remove_layer_symbols(BddEnc_ptr self, SymbLayer_ptr layer, std::vector<char> &removed)
{
  SymbLayerIterator iter;
  SymbLayer_gen_iter(layer, &iter, STT_CONSTANT);
  NodeList_ptr constants = SymbLayer_iter_to_list(layer, iter);
  for (ListIter_ptr it = NodeList_get_first_iter(constants); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr c = NodeList_get_elem_at(constants, it);
    // A constant that was not encoded has nothing in the cache to remove.
    if (!BddEncCache_is_constant_encoded(self->cache, c)) continue;
    if (bdd_enc_verbose_above(self, 4)) Logger_nlog(logger_of(self), printer_of(self), "BddEnc: removing constant %N\n", c);
    BddEncCache_remove_constant(self->cache, c);
  }
  NodeList_destroy(constants);

  SymbLayer_gen_iter(layer, &iter, STT_VAR);
  // Keeps just the Boolean variables. For a scalar variable the bits sit in the matching Boolean
  // layer, for which bdd_enc_remove_layer calls this function a second time.
  SymbLayer_iter_set_filter(layer, &iter, SymbLayer_iter_filter_bool_vars, nullptr);
  NodeList_ptr vars = SymbLayer_iter_to_list(layer, iter);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    remove_var(self, NodeList_get_elem_at(vars, it), removed);
  }
  NodeList_destroy(vars);
}

// Throws out cached evaluations that concern a symbol of the layer. It reads the symbols from the
// layer, so it has to run before the layer is taken from the encoding.
void clean_evaluations_of(BddEnc_ptr self, SymbLayer_ptr layer)
{
  SymbLayerIterator iter;
  SymbLayer_gen_iter(layer, &iter, STT_ALL);
  NodeList_ptr symbols = SymbLayer_iter_to_list(layer, iter);
  BddEncCache_clean_evaluation_about(self->cache, symbols);
  NodeList_destroy(symbols);
}

// Callback for emptying layer2groups on destruction: key is the layer, value its list of
// reservations, arg the encoding. ST_DELETE makes the walk drop the entry, whose list has just
// been freed.
enum st_retval release_layer_blocks(void *key, void *value, void *arg)
{
  BddEnc_ptr self = static_cast<BddEnc_ptr>(arg);
  array_t *blocks = static_cast<array_t *>(value);
  if (blocks != nullptr) {
    if (bdd_enc_verbose_above(self, 5)) {
      Logger_log(logger_of(self), "BddEnc: releasing dd groups associated with layer '%s'\n",
                 SymbLayer_get_name(SYMB_LAYER(key)));
    }
    release_blocks(self, blocks);
  }
  return ST_DELETE;
}

// The keys of failure_checked are ADDs holding a reference, which is given back together with the
// entry.
enum st_retval release_checked(void *key, void *, void *arg)
{
  add_free(static_cast<DDMgr_ptr>(arg), static_cast<add_ptr>(key));
  return ST_DELETE;
}

// Releases what the record owns and finally the record. The variables handler and the DD manager
// are not destroyed here; they must still be alive, since the BDDs, ADDs and blocks are handed
// back to them.
void bdd_enc_finalize(Object_ptr object, void *)
{
  BddEnc_ptr self = BDD_ENC(object);
  DDMgr_ptr dd = self->dd;
  BddEncCache_destroy(self->cache);
  // The groups belong to the encoding even when the caller passed them to BddEnc_create, so the
  // caller must not destroy them as well.
  OrdGroups_destroy(self->ord_groups);
  var_array_deinit(dd, &self->minterm_input_vars);
  var_array_deinit(dd, &self->minterm_state_vars);
  var_array_deinit(dd, &self->minterm_next_state_vars);
  var_array_deinit(dd, &self->minterm_frozen_vars);
  var_array_deinit(dd, &self->minterm_state_frozen_vars);
  var_array_deinit(dd, &self->minterm_state_frozen_input_vars);
  MMfree(self->index_gaps.gaps);
  bdd_enc_drop_input_cache(self);
  bdd_enc_drop_state_cache(self);
  bdd_enc_drop_frozen_cache(self);
  bdd_enc_free_print_stack(self);
  {
    // The inner braces end the lock before the record is freed: unlocking still reads the manager
    // and the counters in self.
    BddEncReorderingLock lock(self);
    clear_assoc_and_free_entries_arg(self->layer2groups, release_layer_blocks, self);
  }
  free_assoc(self->layer2groups);
  free_assoc(self->name2index);
  clear_assoc_and_free_entries_arg(self->failure_checked, release_checked, dd);
  free_assoc(self->failure_checked);
  bdd_enc_clear_leaf_index(self);
  delete self->leaf_index;
  MMfree(self->level2index);
  MMfree(self->index2name);
  MMfree(self->current2next);
  MMfree(self->next2current);
  // Kept near the end because the steps above still use the base part, for instance to find the
  // logger through the environment.
  bool_enc_client_deinit(BOOL_ENC_CLIENT(self));
  MMfree(self);
}

// BddEnc_create passes raw memory, so the fields have to be set here: the drop functions and the
// destruction decide by a null test whether there is something to free, and an unset pointer would
// be taken for a live one.
void bdd_enc_init(BddEnc_ptr self, SymbTable_ptr symb_table, BoolEnc_ptr bool_enc, VarsHandler_ptr dd_vars_hndr,
                  OrdGroups_ptr ord_groups)
{
  // Comes first, as the base part gives access to the symbol table and the environment that the
  // helpers of this encoding rely on.
  bool_enc_client_init(BOOL_ENC_CLIENT(self), symb_table, bool_enc);
  self->type_checker = SymbTable_get_type_checker(symb_table);
  self->dd_vars_hndr = dd_vars_hndr;
  self->dd = VarsHandler_get_dd_manager(dd_vars_hndr);
  self->cache = BddEncCache_create(symb_table, self->dd);
  // Given groups are taken over, not copied; without any, an empty set is made, so ord_groups is
  // set in both cases.
  self->ord_groups = ord_groups != nullptr ? ord_groups : OrdGroups_create();
  self->layer2groups = new_assoc();
  self->level2index_size = kInitialSize;
  self->level2index = alloc_filled(kInitialSize, 0);
  self->saved_reordering_method = 0;
  self->saved_reordering_status = 0;
  self->reord_locked_num = 0;
  self->curr_reorderings = 0;
  self->input_vars_num = 0;
  self->state_vars_num = 0;
  self->frozen_vars_num = 0;
  self->index_size = kInitialSize;
  self->index2name = alloc_filled(kInitialSize, static_cast<node_ptr>(nullptr));
  self->name2index = new_assoc_short_chains(ASSOC_HASH_SIZE);
  self->current2next = alloc_filled(kInitialSize, 0);
  self->next2current = alloc_filled(kInitialSize, 0);
  var_array_init(&self->minterm_input_vars);
  var_array_init(&self->minterm_state_vars);
  var_array_init(&self->minterm_next_state_vars);
  var_array_init(&self->minterm_frozen_vars);
  var_array_init(&self->minterm_state_frozen_vars);
  var_array_init(&self->minterm_state_frozen_input_vars);
  // An empty list with no room: the first bdd_enc_insert_gap allocates 16 entries.
  self->index_gaps.gaps = nullptr;
  self->index_gaps.count = 0;
  self->index_gaps.capacity = 0;
  self->used_levels = 0;
  // Null stands for a set of variables or a mask that is not held at the moment. The drop
  // functions bring the fields back to this state whenever the variables behind them change.
  self->input_vars_add = nullptr;
  self->input_vars_bdd = nullptr;
  self->state_vars_add = nullptr;
  self->state_vars_bdd = nullptr;
  self->next_state_vars_add = nullptr;
  self->next_state_vars_bdd = nullptr;
  self->frozen_vars_add = nullptr;
  self->frozen_vars_bdd = nullptr;
  self->state_frozen_vars_bdd = nullptr;
  self->print_stack = nullptr;
  self->enforce_constant = false;
  self->input_vars_mask_add = nullptr;
  self->state_frozen_vars_mask_add = nullptr;
  self->state_frozen_input_vars_mask_add = nullptr;
  self->input_vars_mask_bdd = nullptr;
  self->state_frozen_vars_mask_bdd = nullptr;
  self->state_frozen_input_vars_mask_bdd = nullptr;
  self->failure_checked = new_assoc();
  self->leaf_index = new BddEncLeafIndex;
  // Needs self->dd, set above. Reorderings the manager did before this encoding existed are
  // thereby left out of its count.
  BddEnc_reset_reordering_count(self);
  // Assigned after bool_enc_client_init, so that these functions are the ones left in the record.
  OBJECT(self)->finalize = bdd_enc_finalize;
  BASE_ENC(self)->commit_layer = bdd_enc_commit_layer;
  BASE_ENC(self)->remove_layer = bdd_enc_remove_layer;
}

// The log line of a new variable, its index and level.
void log_new_var(BddEnc_ptr self, const char *format, node_ptr name, int index)
{
  if (!bdd_enc_verbose_above(self, 4)) return;
  Logger_nlog(logger_of(self), printer_of(self), format, name, index, dd_get_level_at_index(self->dd, index));
}

// The ADD and BDD variables of an index; the ADD registered for the name.
bdd_ptr make_var(BddEnc_ptr self, node_ptr name, int index)
{
  // The reference made here is given back after the cache has registered the ADD. The BDD returned
  // at the end belongs to the caller, which puts it into a minterm array.
  add_ptr add = add_new_var_with_index(self->dd, index);
  BddEncCache_new_boolean_var(self->cache, name, add);
  add_free(self->dd, add);
  // Must come before the write to index2name, and also covers the writes to current2next and
  // next2current that the callers make for this index.
  ensure_index(self, index);
  self->index2name[index] = name;
  insert_assoc(self->name2index, name, NODE_FROM_INT(index));
  return bdd_new_var_with_index(self->dd, index);
}

}  // namespace

// ---- Shared helpers -----------------------------------------------------------

TamrixEnv_ptr bdd_enc_env(const BddEnc_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

SymbTable_ptr bdd_enc_symb_table(const BddEnc_ptr self) { return BASE_ENC(self)->symb_table; }

BoolEnc_ptr bdd_enc_bool_enc(const BddEnc_ptr self) { return BOOL_ENC_CLIENT(self)->bool_enc; }

// The comparison is strict: level 4 asks for a verbosity of 5 or more.
bool bdd_enc_verbose_above(const BddEnc_ptr self, int level)
{
  return opt_verbose_level_gt(OPTS_HANDLER(TamrixEnv_get_value(bdd_enc_env(self), ENV_OPTS_HANDLER)), level);
}

namespace {

// A new symbol can change the answer for expressions that mention it, so the whole memo is
// emptied; one without entries is left alone.
void clear_memo_on_add(SymbTable_ptr, node_ptr, SymbTriggerKind, void *arg)
{
  hash_ptr memo = static_cast<hash_ptr>(arg);
  if (memo->num_entries != 0) clear_assoc(memo);
}

}  // namespace

// The answer depends on words_refused as well as on the expression, so there are two memos, one
// for each value of the flag. They are kept by the symbol table under their names, and are shared
// by encodings built on the same table.
bool bdd_enc_is_booleanizable(const BddEnc_ptr self, node_ptr expr, bool words_refused)
{
  SymbTable_ptr st = bdd_enc_symb_table(self);
  hash_ptr memo = SymbTable_get_handled_hash_ptr(
      st, words_refused ? "bdd_enc_booleanizable_no_words" : "bdd_enc_booleanizable", nullptr, nullptr, nullptr,
      clear_memo_on_add, SymbTable_clear_handled_remove_action_hash, nullptr);
  return Compile_is_expr_booleanizable(st, expr, words_refused, memo);
}

// Locks nest. The outermost one saves whether dynamic reordering was on and with which method;
// inner ones just count, since saving again would record the disabled state and reordering would
// stay off. Lock, lock, unlock, unlock takes the counter through 1, 2, 1, 0, and the last step
// restores the method.
void bdd_enc_lock_reordering(BddEnc_ptr self)
{
  if (self->reord_locked_num == 0) {
    int method = 0;
    self->saved_reordering_status = dd_reordering_status(self->dd, &method);
    self->saved_reordering_method = method;
    if (self->saved_reordering_status == 1) dd_autodyn_disable(self->dd);
  }
  self->reord_locked_num += 1;
}

void bdd_enc_unlock_reordering(BddEnc_ptr self)
{
  // An unlock without a matching lock is ignored, so the counter does not go below zero.
  if (self->reord_locked_num <= 0) return;
  self->reord_locked_num -= 1;
  // Straight to the package: this also runs while an error unwinds, and
  // the method was accepted when it was enabled.
  if (self->reord_locked_num == 0 && self->saved_reordering_status == 1) {
    Kdd_AutodynEnable(DDMgr_get_dd_manager(self->dd), self->saved_reordering_method);
  }
}

// Frees what was built from the input variables, including the masks over state, frozen and input
// variables together. To be called when an input variable is added or removed; a set left in place
// would still describe the old variables.
void bdd_enc_drop_input_cache(BddEnc_ptr self)
{
  free_add(self->dd, &self->input_vars_add);
  free_bdd(self->dd, &self->input_vars_bdd);
  free_add(self->dd, &self->input_vars_mask_add);
  free_bdd(self->dd, &self->input_vars_mask_bdd);
  free_add(self->dd, &self->state_frozen_input_vars_mask_add);
  free_bdd(self->dd, &self->state_frozen_input_vars_mask_bdd);
}

// Covers the current and next state sets and also the combined ones, over state and frozen
// variables and over these with the inputs, since they change with the state variables too.
void bdd_enc_drop_state_cache(BddEnc_ptr self)
{
  free_add(self->dd, &self->state_vars_add);
  free_bdd(self->dd, &self->state_vars_bdd);
  free_add(self->dd, &self->next_state_vars_add);
  free_bdd(self->dd, &self->next_state_vars_bdd);
  free_bdd(self->dd, &self->state_frozen_vars_bdd);
  free_add(self->dd, &self->state_frozen_vars_mask_add);
  free_bdd(self->dd, &self->state_frozen_vars_mask_bdd);
  free_add(self->dd, &self->state_frozen_input_vars_mask_add);
  free_bdd(self->dd, &self->state_frozen_input_vars_mask_bdd);
}

// The combined sets freed here overlap with those of the state and input versions; whichever runs
// first leaves them null for the others.
void bdd_enc_drop_frozen_cache(BddEnc_ptr self)
{
  free_add(self->dd, &self->frozen_vars_add);
  free_bdd(self->dd, &self->frozen_vars_bdd);
  free_bdd(self->dd, &self->state_frozen_vars_bdd);
  free_add(self->dd, &self->state_frozen_vars_mask_add);
  free_bdd(self->dd, &self->state_frozen_vars_mask_bdd);
  free_add(self->dd, &self->state_frozen_input_vars_mask_add);
  free_bdd(self->dd, &self->state_frozen_input_vars_mask_bdd);
}

// ---- Variables ----------------------------------------------------------------

void bdd_enc_add_state_var(BddEnc_ptr self, node_ptr name, int curr_index, int next_index)
{
  log_new_var(self, "BddEnc: creating state variable %N\n  BDD variable index %d, level %d\n", name, curr_index);
  bdd_ptr curr = make_var(self, name, curr_index);
  var_array_append(&self->minterm_state_vars, curr);
  // Each array owns its entries, hence the duplicates. The next state variable below goes to its
  // own array alone and stays out of the combined ones.
  var_array_append(&self->minterm_state_frozen_vars, bdd_dup(curr));
  var_array_append(&self->minterm_state_frozen_input_vars, bdd_dup(curr));
  self->state_vars_num += 1;

  if (bdd_enc_verbose_above(self, 4)) {
    Logger_log(logger_of(self), "  BDD next state variable index %d, level %d\n", next_index,
               dd_get_level_at_index(self->dd, next_index));
  }
  node_ptr next_name = NodeMgr_find_node(nodes_of(self), NEXT, name, nullptr);
  bdd_ptr next = make_var(self, next_name, next_index);
  var_array_append(&self->minterm_next_state_vars, next);
  self->state_vars_num += 1;

  bdd_enc_drop_state_cache(self);
  // Set after both calls to make_var, which may enlarge the maps. With current index 10 and next
  // index 11, current2next sends 10 and 11 to 11, and next2current sends both to 10. Neither map
  // is a swap: a variable already on the target side stays where it is.
  self->current2next[curr_index] = next_index;
  self->current2next[next_index] = next_index;
  self->next2current[next_index] = curr_index;
  self->next2current[curr_index] = curr_index;
}

void bdd_enc_add_frozen_var(BddEnc_ptr self, node_ptr name, int index)
{
  log_new_var(self, "BddEnc: creating frozen variable %N\n  BDD variable index %d, level %d\n", name, index);
  bdd_ptr var = make_var(self, name, index);
  bdd_enc_drop_frozen_cache(self);
  var_array_append(&self->minterm_frozen_vars, var);
  var_array_append(&self->minterm_state_frozen_vars, bdd_dup(var));
  var_array_append(&self->minterm_state_frozen_input_vars, bdd_dup(var));
  // A frozen variable has the same value in the current and the next state, so both maps send it
  // to itself and renaming leaves it alone.
  self->current2next[index] = index;
  self->next2current[index] = index;
  self->frozen_vars_num += 1;
}

void bdd_enc_add_input_var(BddEnc_ptr self, node_ptr name, int index)
{
  log_new_var(self, "BddEnc: creating input variable %N\n  BDD input variable index %d, level %d\n", name, index);
  bdd_ptr var = make_var(self, name, index);
  bdd_enc_drop_input_cache(self);
  self->input_vars_num += 1;
  var_array_append(&self->minterm_input_vars, var);
  var_array_append(&self->minterm_state_frozen_input_vars, bdd_dup(var));
  // Inputs have no next version here; the identity entries keep them unchanged when a BDD that
  // mentions them is renamed.
  self->current2next[index] = index;
  self->next2current[index] = index;
}

// ---- Gaps -----------------------------------------------------------------------

void bdd_enc_insert_gap(BddEnc_ptr self, int index)
{
  BddEncGaps &g = self->index_gaps;
  BddEncGap *begin = g.gaps, *end = g.gaps + g.count;
  // Finds the first gap that starts after index; the one before it, if present, is the only one
  // that can end right at index.
  BddEncGap *next = std::upper_bound(begin, end, index, [](int x, const BddEncGap &gap) { return x < gap.first; });
  const int pos = static_cast<int>(next - begin);
  if (pos > 0 && g.gaps[pos - 1].first + g.gaps[pos - 1].size == index) {
    g.gaps[pos - 1].size += 1;
    return;
  }
  if (pos < g.count && pos == 0 && index + 1 == g.gaps[0].first) {
    g.gaps[0].first = index;
    g.gaps[0].size += 1;
    return;
  }
  if (g.count == g.capacity) {
    g.capacity = g.capacity == 0 ? 16 : g.capacity * 2;
    g.gaps = static_cast<BddEncGap *>(MMrealloc(g.gaps, sizeof(BddEncGap) * static_cast<size_t>(g.capacity)));
  }
  // Source and target overlap, which calls for memmove. Shifting the later gaps up by one keeps
  // the order.
  std::memmove(g.gaps + pos + 1, g.gaps + pos, sizeof(BddEncGap) * static_cast<size_t>(g.count - pos));
  g.gaps[pos] = BddEncGap{index, 1};
  g.count += 1;
}

// Takes one index out of the gaps because it is in use again. Depending on its place, the gap
// disappears, shrinks at one end or splits in two.
void bdd_enc_remove_gap(BddEnc_ptr self, int index)
{
  BddEncGaps &g = self->index_gaps;
  BddEncGap *begin = g.gaps, *end = g.gaps + g.count;
  BddEncGap *next = std::upper_bound(begin, end, index, [](int x, const BddEncGap &gap) { return x < gap.first; });
  // The last gap that starts at or before index, or -1 when there is none; no other gap can
  // contain it.
  const int pos = static_cast<int>(next - begin) - 1;
  // An index outside the gaps means the gap list and the handed out indices disagree. The code
  // below relies on control not coming back from the error call, as pos may be -1.
  if (pos < 0 || index >= g.gaps[pos].first + g.gaps[pos].size) {
    ErrorMgr_internal_error(errors_of(self), "bdd_enc_remove_gap: gap index=%d size=%d not found", index, 1);
  }
  BddEncGap &gap = g.gaps[pos];
  if (gap.size == 1) {
    std::memmove(g.gaps + pos, g.gaps + pos + 1, sizeof(BddEncGap) * static_cast<size_t>(g.count - pos - 1));
    g.count -= 1;
  } else if (index == gap.first) {
    gap.first += 1;
    gap.size -= 1;
  } else if (index == gap.first + gap.size - 1) {
    gap.size -= 1;
  } else {
    // Splits the gap: taking 12 out of {10, 5} leaves {10, 2} and the tail {13, 2}. The tail is
    // computed before gap.size changes, and the size is written before the reallocation, which may
    // leave the reference gap pointing to old memory.
    const BddEncGap tail{index + 1, gap.first + gap.size - index - 1};
    gap.size = index - gap.first;
    if (g.count == g.capacity) {
      // Doubling is enough here: a gap was found, so the capacity is already above zero.
      g.capacity *= 2;
      g.gaps = static_cast<BddEncGap *>(MMrealloc(g.gaps, sizeof(BddEncGap) * static_cast<size_t>(g.capacity)));
    }
    std::memmove(g.gaps + pos + 2, g.gaps + pos + 1, sizeof(BddEncGap) * static_cast<size_t>(g.count - pos - 1));
    g.gaps[pos + 1] = tail;
    g.count += 1;
  }
}

// ---- Blocks ---------------------------------------------------------------------

int bdd_enc_create_block(BddEnc_ptr self, SymbLayer_ptr layer, int level, size_t n, int chunk, bool shared)
{
  int low = 0;
  VarsReservation_ptr res =
      VarsHandler_reserve_group(self->dd_vars_hndr, level, static_cast<int>(n), chunk, shared, &low);
  array_t *blocks = layer_blocks(self, layer);
  // The first block of a layer creates its list; later ones are appended, and release_blocks
  // relies on that order when it goes backwards.
  if (blocks == nullptr) {
    blocks = array_do_alloc(sizeof(VarsReservation_ptr), 1);
    insert_assoc(self->layer2groups, layer, blocks);
  }
  array_insert_last(VarsReservation_ptr, blocks, res);
  if (bdd_enc_verbose_above(self, 4)) {
    Logger_log(logger_of(self),
               "BddEnc: created a (%s) block of %lu variables: Asked from level %d, obtained from level %d to level %lu\n",
               shared ? "shared" : "not shared", static_cast<unsigned long>(n), level, low,
               static_cast<unsigned long>(low) + n - 1);
  }
  return low;
}

// Returns the lowest level of a block of n levels. It first looks for freed indices whose levels
// form a long enough run, and otherwise asks for levels past the used ones. The levels are read
// first and used later, with no lock taken here, so the result holds only while no reordering
// happens in between.
int bdd_enc_reserve_consecutive_vars(BddEnc_ptr self, SymbLayer_ptr layer, size_t n, int chunk)
{
  const int need = static_cast<int>(n);
  // Levels of freed indices that a shared block could take: runs of
  // indices of one gap whose levels rise by one.
  std::vector<int> candidates;
  bool stop = false;
  for (int k = 0; k < self->index_gaps.count && !stop; ++k) {
    const BddEncGap gap = self->index_gaps.gaps[k];
    int i = 0;
    while (i < gap.size && !stop) {
      // Gaps list indices, but a block needs consecutive levels, and reordering can scatter them.
      // A gap {10, 4} on levels 20, 21, 30, 31 yields two runs of two levels.
      const int first_level = dd_get_level_at_index(self->dd, gap.first + i);
      int len = 1;
      for (++i; i < gap.size && dd_get_level_at_index(self->dd, gap.first + i) == first_level + len; ++i) ++len;
      // A run shorter than a chunk, or one the handler refuses to group, is left out; its indices
      // remain in the gaps.
      if (len >= chunk && VarsHandler_can_group(self->dd_vars_hndr, first_level, len, chunk)) {
        for (int j = 0; j < len; ++j) candidates.push_back(first_level + j);
        // When the request is a single chunk, this run is already long enough, so the remaining
        // gaps need not be scanned.
        if (need == chunk) stop = true;
      }
    }
  }

  int best = -1, best_len = 0;
  if (!candidates.empty()) {
    // The candidates come in the order of the gaps, thus by index; they must be sorted by level
    // before runs can be recognised.
    std::sort(candidates.begin(), candidates.end());
    size_t i = 0;
    while (i < candidates.size()) {
      size_t j = i + 1;
      while (j < candidates.size() && candidates[j] == candidates[j - 1] + 1) ++j;
      const int len = static_cast<int>(j - i);
      // Picks the shortest run that is long enough, so longer ones stay whole for larger requests:
      // for 4 levels, a run of 5 wins over a run of 8. Between equal lengths the lower one is
      // kept.
      if (len >= need && (best < 0 || len < best_len)) {
        best = candidates[i];
        best_len = len;
      }
      i = j;
    }
  }
  // Runs of different gaps may meet in one run of levels; the block is
  // taken only when the handler places it exactly there.
  if (best >= 0 && !VarsHandler_can_group(self->dd_vars_hndr, best, need, chunk)) best = -1;

  if (best >= 0) {
    if (bdd_enc_verbose_above(self, 4)) {
      Logger_log(logger_of(self), "BddEnc: removing gaps for reusing of %lu variables from level %d, index %d\n",
                 static_cast<unsigned long>(n), best, dd_get_index_at_level(self->dd, best));
    }
    const int low = bdd_enc_create_block(self, layer, best, n, chunk, true);
    // Each index handed out leaves its gap on its own: the indices of a run
    // of levels need not be consecutive.
    for (int l = low; l < low + need; ++l) bdd_enc_remove_gap(self, dd_get_index_at_level(self->dd, l));
    return low;
  }
  // The request starts one above the used levels: on a fresh encoding a block of 4 is asked from
  // level 1, the next one from level 5. Reused gaps do not raise used_levels, as their levels were
  // counted when they were first handed out.
  const int low = bdd_enc_create_block(self, layer, self->used_levels + 1, n, chunk, true);
  self->used_levels += need;
  return low;
}

// Takes away the groups of the committed layers but leaves their variables encoded: names, indices
// and gaps are untouched. Once a layer's entry is gone from layer2groups, removing the layer later
// finds no blocks to release.
void bdd_enc_dissolve_committed_groups(BddEnc_ptr self)
{
  BddEncReorderingLock lock(self);
  NodeList_ptr layers = BaseEnc_get_committed_layers(BASE_ENC(self));
  for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    SymbLayer_ptr layer = SYMB_LAYER(NodeList_get_elem_at(layers, it));
    array_t *blocks = layer_blocks(self, layer);
    if (blocks == nullptr) continue;
    if (bdd_enc_verbose_above(self, 5)) {
      Logger_log(logger_of(self), "BddEnc: dissolving dd groups associated with layer '%s'\n", SymbLayer_get_name(layer));
    }
    (void)remove_assoc(self->layer2groups, layer);
    std::vector<VarsReservation_ptr> reservations;
    // The handler wants one plain array and a count, so the reservations are copied out before the
    // list is freed.
    for (int i = 0; i < array_size(blocks); ++i) reservations.push_back(array_fetch(VarsReservation_ptr, blocks, i));
    array_free(blocks);
    // Reordering is locked: the levels stay put across the whole batch.
    VarsHandler_dissolve_groups(self->dd_vars_hndr, reservations.data(), static_cast<int>(reservations.size()));
  }
}

// ---- Removal of layers ----------------------------------------------------------

void bdd_enc_remove_layer(BaseEnc_ptr enc, const char *layer_name)
{
  BddEnc_ptr self = BDD_ENC(enc);
  SymbTable_ptr st = bdd_enc_symb_table(self);
  SymbLayer_ptr layer = SymbTable_get_layer(st, layer_name);
  const char *bool_name = BoolEnc_scalar_layer_to_bool_layer(bdd_enc_bool_enc(self), layer_name);
  SymbLayer_ptr bool_layer = SymbTable_get_layer(st, bool_name);
  const bool indent = bdd_enc_verbose_above(self, 4);
  if (indent) Logger_inc_indent_size(logger_of(self));

  // The pair blocks of the bits are recorded under the Boolean layer: they
  // go with the layer too.
  if (layer != nullptr) remove_layer_blocks(self, layer);
  // The Boolean layer may exist in the symbol table without having been committed to this
  // encoding, hence the second test.
  if (bool_layer != nullptr && BaseEnc_layer_occurs(enc, bool_name)) remove_layer_blocks(self, bool_layer);

  // One mark per index, filled by clear_index while the symbols of both layers go, then used to
  // sweep the arrays.
  std::vector<char> removed;
  if (layer != nullptr) {
    remove_layer_symbols(self, layer, removed);
    if (bool_layer != nullptr) remove_layer_symbols(self, bool_layer, removed);
    clean_evaluations_of(self, layer);
    if (bool_layer != nullptr) clean_evaluations_of(self, bool_layer);
    bdd_enc_clear_leaf_index(self);
  }
  if (indent) Logger_dec_indent_size(logger_of(self));

  // var_array_remove clears the marks it uses, and the same index sits in several arrays: a state
  // variable is in its own and in both combined ones. So each sweep starts from a fresh copy,
  // except the last, which may use up the original.
  std::vector<char> marks = removed;
  var_array_remove(self->dd, &self->minterm_input_vars, marks);
  marks = removed;
  var_array_remove(self->dd, &self->minterm_state_vars, marks);
  marks = removed;
  var_array_remove(self->dd, &self->minterm_next_state_vars, marks);
  marks = removed;
  var_array_remove(self->dd, &self->minterm_frozen_vars, marks);
  marks = removed;
  var_array_remove(self->dd, &self->minterm_state_frozen_vars, marks);
  var_array_remove(self->dd, &self->minterm_state_frozen_input_vars, removed);

  bool_enc_client_remove_layer(enc, layer_name);
  if (bool_layer != nullptr) bool_enc_client_remove_layer(enc, bool_name);
}

// ---- Interface --------------------------------------------------------------------

BddEnc_ptr BddEnc_create(SymbTable_ptr symb_table, BoolEnc_ptr bool_enc, VarsHandler_ptr dd_vars_hndr,
                         OrdGroups_ptr ord_groups)
{
  BddEnc_ptr self = static_cast<BddEnc_ptr>(MMalloc(sizeof(BddEnc)));
  bdd_enc_init(self, symb_table, bool_enc, dd_vars_hndr, ord_groups);
  return self;
}

// Object_destroy reaches bdd_enc_finalize through the finalize pointer set on initialisation.
void BddEnc_destroy(BddEnc_ptr self) { Object_destroy(OBJECT(self), nullptr); }

VarsHandler_ptr BddEnc_get_dd_vars_handler(const BddEnc_ptr self) { return self->dd_vars_hndr; }
DDMgr_ptr BddEnc_get_dd_manager(const BddEnc_ptr self) { return self->dd; }
OrdGroups_ptr BddEnc_get_ord_groups(const BddEnc_ptr self) { return self->ord_groups; }

// Tests just whether the index lies within the maps. An index without a variable passes too, so it
// takes the name, null in that case, to tell whether the index is in use.
bool BddEnc_has_var_at_index(const BddEnc_ptr self, int index) { return index >= 0 && index < self->index_size; }

node_ptr BddEnc_get_var_name_from_index(const BddEnc_ptr self, int index)
{
  if (!BddEnc_has_var_at_index(self, index)) return nullptr;
  return self->index2name[index];
}

// Unlike cached_index, treats a name without a variable as an internal error. Callers must know
// that the name is encoded.
int BddEnc_get_var_index_from_name(const BddEnc_ptr self, node_ptr name)
{
  const int index = cached_index(self, name);
  if (index < 0) {
    char *text = sprint_node(printer_of(self), name);
    // Copied to a string so that the printed text can be freed before the error call, which may
    // not return.
    std::string shown = text != nullptr ? text : "";
    std::free(text);
    ErrorMgr_internal_error(errors_of(self), "BddEnc: variable %s is not encoded", shown.c_str());
  }
  return index;
}

int BddEnc_get_reordering_count(const BddEnc_ptr self)
{
  // Subtracts as unsigned, which stays well defined if the manager's counter wraps. With 3 stored
  // at the last reset and 5 now, the result is 2.
  return static_cast<int>(static_cast<unsigned>(dd_get_reorderings(self->dd)) - self->curr_reorderings);
}

void BddEnc_reset_reordering_count(BddEnc_ptr self)
{
  self->curr_reorderings = static_cast<unsigned>(dd_get_reorderings(self->dd));
}

namespace {

// The renaming map covers every variable of the manager (the package
// reads one entry per variable).
int *renaming(BddEnc_ptr self, bool to_next)
{
  const int size = dd_get_size(self->dd);
  // The manager can hold more variables than this encoding has named, so the maps may have to grow
  // first. Growing may move them: the returned pointer belongs to the record and should be used at
  // once, not kept.
  if (size > 0) ensure_index(self, size - 1);
  return to_next ? self->current2next : self->next2current;
}

}  // namespace

// Meant for a BDD over current state variables. Because next variables map to themselves, one that
// already mentions both versions of a bit would have them fall together. The const applies to the
// pointer alone, so the maps may still grow during the call.
bdd_ptr BddEnc_state_var_to_next_state_var(const BddEnc_ptr self, bdd_ptr states)
{
  return bdd_permute(self->dd, states, renaming(self, true));
}

bdd_ptr BddEnc_next_state_var_to_state_var(const BddEnc_ptr self, bdd_ptr next_states)
{
  return bdd_permute(self->dd, next_states, renaming(self, false));
}

add_ptr BddEnc_state_var_to_next_state_var_add(const BddEnc_ptr self, add_ptr states)
{
  return add_permute(self->dd, states, renaming(self, true));
}

add_ptr BddEnc_next_state_var_to_state_var_add(const BddEnc_ptr self, add_ptr next_states)
{
  return add_permute(self->dd, next_states, renaming(self, false));
}

// Counts current and next variables together: three state bits give 6.
int BddEnc_get_state_vars_num(const BddEnc_ptr self) { return self->state_vars_num; }
int BddEnc_get_input_vars_num(const BddEnc_ptr self) { return self->input_vars_num; }
int BddEnc_get_frozen_vars_num(const BddEnc_ptr self) { return self->frozen_vars_num; }

// The Boolean-expression encoding: the logical layout of untimed and timed
// variables over the indices of one Boolean-expression manager, grown by
// commits and by new time frames, compacted by removals, and the shifting
// of untimed expressions between frames (memoised until the layout
// changes).
#include "core/enc/be/BeEnc.h"
#include "core/enc/be/BeEnc_private.h"

#include <algorithm>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/rbc/rbc.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/utils.h"

namespace {

// Keeps two opposite maps, position to index and index to position, and derives the meaning of a
// variable from the position alone. Positions run through the current, frozen, input and next
// blocks, then through one frame per time step; the block sizes and the highest frame fix where
// each region starts. Commits and removals rewrite the maps and then clear the shift memo, while
// new frames are appended and leave the memo valid. Shifting an expression to a time first makes
// sure that the frames it needs exist, then substitutes positions. A frozen variable has a single
// index, shared by its untimed position and its copy in each frame.
TamrixEnv_ptr env_of(const BeEnc_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

OptsHandler_ptr opts_of(const BeEnc_ptr self)
{
  return OPTS_HANDLER(TamrixEnv_get_value(env_of(self), ENV_OPTS_HANDLER));
}

Logger_ptr logger_of(const BeEnc_ptr self)
{
  return LOGGER(TamrixEnv_get_value(env_of(self), ENV_LOGGER));
}

bool verbose(const BeEnc_ptr self, int level) { return opt_verbose_level_gt(opts_of(self), level); }

void log_node(const BeEnc_ptr self, const char *format, node_ptr n, int a = 0, int b = 0)
{
  Logger_nlog(logger_of(self), MASTER_PRINTER(TamrixEnv_get_value(env_of(self), ENV_WFF_PRINTER)),
              format, n, a, b);
}

[[noreturn]] void internal_error(const BeEnc_ptr self, const char *message)
{
  ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env_of(self), ENV_ERROR_MANAGER)), "%s",
                          message);
}

// ---- Layout arithmetic -----------------------------------------------------------

int vars_num(const BeEnc_ptr self)
{
  // This is also the length of one time frame, since a frame holds the current, frozen and input
  // blocks but no next block: the next value at time t is the current value in frame t + 1.
  return self->state_vars_num + self->frozen_vars_num + self->input_vars_num;
}
int untimed_num(const BeEnc_ptr self) { return vars_num(self) + self->state_vars_num; }
int positions_num(const BeEnc_ptr self)
{
  // With no frame allocated the highest time is -1, so the product is zero and just the untimed
  // part counts. With 2 state, 1 frozen and 1 input variable a frame has 4 positions and the
  // untimed part 6; with highest time 1 the total is 6 + 2 * 4 = 14.
  return untimed_num(self) + (self->max_allocated_time + 1) * vars_num(self);
}
// Does not check that frame t exists, which lets extend_timed_blocks use it for frames it is still
// filling.
int frame_start(const BeEnc_ptr self, int t) { return untimed_num(self) + t * vars_num(self); }

// The position of an index, -1 for none.
int pos_of(const BeEnc_ptr self, int index)
{
  // The manager can be asked about indices beyond this map, and callers pass on -1 from failed
  // lookups; both end here as "no position". For a frozen variable the result is its untimed
  // position, even when the variable was reached through a frame.
  if (index < 0 || index >= self->phy_idx_capacity) return -1;
  return self->phy2log[index];
}

int index_at(const BeEnc_ptr self, int pos)
{
  // The bound is the number of positions in use, not the capacity, so the padding at the end of
  // the map is never read through here.
  if (pos < 0 || pos >= positions_num(self)) return -1;
  return self->log2phy[pos];
}

be_ptr var_at(const BeEnc_ptr self, int pos)
{
  int index = index_at(self, pos);
  return index < 0 ? nullptr : Be_Index2Var(self->be_mgr, index);
}

// Which untimed block a position lies in (a BeVarType), BE_VAR_TYPE_ERROR
// for a timed one.
int block_of(const BeEnc_ptr self, int pos)
{
  int ns = self->state_vars_num, nf = self->frozen_vars_num, n = vars_num(self);
  // A missing position (-1) gets the same answer as a timed one, so the callers' block comparisons
  // are simply false for unknown indices.
  if (pos < 0) return BE_VAR_TYPE_ERROR;
  if (pos < ns) return BE_VAR_TYPE_CURR;
  if (pos < ns + nf) return BE_VAR_TYPE_FROZEN;
  if (pos < n) return BE_VAR_TYPE_INPUT;
  if (pos < n + ns) return BE_VAR_TYPE_NEXT;
  return BE_VAR_TYPE_ERROR;
}

void block_range(const BeEnc_ptr self, int block, int *start, int *end)
{
  int ns = self->state_vars_num, nf = self->frozen_vars_num, n = vars_num(self);
  switch (block) {
    case BE_VAR_TYPE_CURR: *start = 0, *end = ns; break;
    case BE_VAR_TYPE_FROZEN: *start = ns, *end = ns + nf; break;
    case BE_VAR_TYPE_INPUT: *start = ns + nf, *end = n; break;
    case BE_VAR_TYPE_NEXT: *start = n, *end = n + ns; break;
    default: error_unreachable_code();
  }
}

// ---- Space -------------------------------------------------------------------------

int *grow_ints(int *array, int from, int to)
{
  array = REALLOC(int, array, to);
  // The value -1 marks an entry as empty in both maps; compaction and the index lookups rely on
  // it.
  for (int i = from; i < to; ++i) array[i] = -1;
  return array;
}

// Before k more positions are filled: both maps grow in steps padded by a
// slack of half the last slack and the request, and the manager reserves
// as many variables, so unrolling frame by frame rarely reallocates.
void allocate_space_for_new_vars(BeEnc_ptr self, int k)
{
  // Free indices are used before new ones, so just the rest of k can raise the highest index; the
  // extra one is there because indices start at 1. From an empty encoding with k = 10, need is 11,
  // the slack 5 and the capacity 16. Ten more need 21, which gives slack 7 and capacity 28.
  int need = self->max_used_phy_idx + k - (int)self->index_gc->size() + 1;
  if (need > self->phy_idx_capacity) {
    self->grow_excess = (k + self->grow_excess) / 2;
    int capacity = need + self->grow_excess;
    Be_RbcManager_Reserve(self->be_mgr, capacity);
    self->phy2log = grow_ints(self->phy2log, self->phy_idx_capacity, capacity);
    self->phy_idx_capacity = capacity;
  }
  // The block counts must still be the old ones here, because positions_num is read from them and
  // k is added on top. Positions are checked apart from indices: copies of frozen variables use up
  // positions but no index, and recycled indices do not free any room in this map.
  int positions = positions_num(self) + k;
  if (positions > self->log_idx_capacity) {
    int capacity = positions + self->grow_excess;
    self->log2phy = grow_ints(self->log2phy, self->log_idx_capacity, capacity);
    self->log_idx_capacity = capacity;
  }
}

void grow_names(BeEnc_ptr self, int size)
{
  // Names exist for untimed positions alone, so this array is sized by the untimed part and never
  // shrinks.
  if (size <= self->log2name_size) return;
  self->log2name = REALLOC(node_ptr, self->log2name, size);
  for (int i = self->log2name_size; i < size; ++i) self->log2name[i] = nullptr;
  self->log2name_size = size;
}

// A variable at a position: the oldest free index or a new one.
int create_be_var(BeEnc_ptr self, int pos, node_ptr name)
{
  // The caller must have reserved room through allocate_space_for_new_vars, as no bounds are
  // checked here. A null name means a timed variable, which is entered in neither the name table
  // nor the name array.
  int index;
  if (!self->index_gc->empty()) {
    index = self->index_gc->front();
    self->index_gc->pop_front();
  } else {
    // Incrementing first means that the first index handed out is 1; index 0 is never assigned to
    // a variable.
    index = ++self->max_used_phy_idx;
  }
  self->log2phy[pos] = index;
  self->phy2log[index] = pos;
  if (name != nullptr) {
    insert_assoc(self->name2be, name, Be_Index2Var(self->be_mgr, index));
    self->log2name[pos] = name;
    if (verbose(self, 4))
      log_node(self, "BeEnc: creating untimed variable '%N' at log index %d, phy index %d\n", name,
               pos, index);
  } else if (verbose(self, 4)) {
    Logger_log(logger_of(self), "BeEnc: creating timed variable at log index %d, phy index %d\n",
               pos, index);
  }
  return index;
}

void free_be_var(BeEnc_ptr self, int pos, bool untimed)
{
  int index = self->log2phy[pos];
  // An already emptied position is left alone, so an index cannot enter the free list twice this
  // way.
  if (index < 0) return;
  if (untimed) {
    node_ptr name = self->log2name[pos];
    if (verbose(self, 4))
      log_node(self, "BeEnc: removing untimed variable '%N' at log index %d, phy index %d\n", name,
               pos, index);
    if (name != nullptr) remove_assoc(self->name2be, name);
    self->log2name[pos] = nullptr;
  } else if (verbose(self, 4)) {
    Logger_log(logger_of(self), "BeEnc: removing timed variable at log index %d, phy index %d\n",
               pos, index);
  }
  self->log2phy[pos] = -1;
  self->phy2log[index] = -1;
  // The position stays as a hole and the block counts are unchanged, so the other positions remain
  // valid until forget_layer compacts. The index itself can be given to another variable by a
  // later create_be_var.
  self->index_gc->push_back(index);
}

void clean_shift_hash(BeEnc_ptr self)
{
  if (verbose(self, 4))
    Logger_log(logger_of(self), "BeEnc: Cleaning up the shifting memoizing cache.\n");
  // The results are built from indices. Once a removed index is given to another variable, a
  // remembered result would silently mention the wrong one, so the callers clear the memo after
  // changing the layers.
  self->shift_hash->clear();
}

// ---- Committing ------------------------------------------------------------------------

NodeList_ptr bool_vars_of(SymbLayer_ptr layer, unsigned mask)
{
  SymbLayerIterator iter;
  SymbLayer_gen_iter(layer, &iter, mask);
  // Variables that are not Boolean are filtered out and get no position of their own;
  // be_enc_commit_layer encodes the matching Boolean layer as well.
  SymbLayer_iter_set_filter(layer, &iter, SymbLayer_iter_filter_bool_vars, nullptr);
  return SymbLayer_iter_to_list(layer, iter);
}

std::vector<node_ptr> to_vector(NodeList_ptr list)
{
  // Takes over the list and destroys it, so the caller must not use it afterwards. The copy also
  // lets forget_layer change the encoding while it walks the variables.
  std::vector<node_ptr> v;
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it))
    v.push_back(NodeList_get_elem_at(list, it));
  NodeList_destroy(list);
  return v;
}

// Moves len entries from one start to a later one, last first (the regions
// may overlap). Frozen copies in the frames keep their index's untimed
// position.
void move_block(BeEnc_ptr self, int from, int to, int len, bool untimed, bool frozen_copy)
{
  // The name and index maps are not touched when the block stays in place, which happens when
  // nothing was added before it.
  if (len == 0 || from == to) return;
  if (verbose(self, 5))
    Logger_log(logger_of(self), "BeEnc: moving a log block of %d indices from %d to %d\n", len, from,
               to);
  for (int i = len - 1; i >= 0; --i) {
    int index = self->log2phy[from + i];
    self->log2phy[to + i] = index;
    // For a frozen copy the update is skipped because the index is shared: writing here would make
    // the variable look timed and break the block tests and the shifting.
    if (!frozen_copy && index >= 0) self->phy2log[index] = to + i;
    if (untimed) self->log2name[to + i] = self->log2name[from + i];
  }
}

node_ptr next_name(BeEnc_ptr self, node_ptr var)
{
  NodeMgr_ptr nodes = (NodeMgr_ptr)TamrixEnv_get_value(env_of(self), ENV_NODE_MGR);
  // The name of a next variable is the NEXT node over the current name, so both can be looked up
  // in the same table without clashing.
  return NodeMgr_find_node(nodes, NEXT, var, nullptr);
}

void encode_layer(BeEnc_ptr self, SymbLayer_ptr layer)
{
  if (verbose(self, 2))
    Logger_log(logger_of(self), "BeEnc: encoding layer %s\n", SymbLayer_get_name(layer));
  SymbTable_ptr table = BaseEnc_get_symb_table(BASE_ENC(self));
  std::vector<node_ptr> inputs = to_vector(bool_vars_of(layer, STT_INPUT_VAR));
  std::vector<node_ptr> states = to_vector(bool_vars_of(layer, STT_STATE_VAR));
  std::vector<node_ptr> frozens = to_vector(bool_vars_of(layer, STT_FROZEN_VAR));
  const int new_i = (int)inputs.size(), new_s = (int)states.size(), new_f = (int)frozens.size();
  const int T = self->max_allocated_time;
  // A state variable takes a current and a next position plus one in each of the T + 1 frames,
  // hence T + 3; frozen and input variables have no next position, hence T + 2. As T is at least
  // -1, both factors are positive and the sum is zero just when the layer adds no Boolean
  // variable.
  const int wanted = new_s * (T + 3) + (new_f + new_i) * (T + 2);
  if (wanted == 0) return;

  const int ns = self->state_vars_num, nf = self->frozen_vars_num, ni = self->input_vars_num;
  const int N = ns + nf + ni, U = N + ns;
  const int ns2 = ns + new_s, nf2 = nf + new_f, ni2 = ni + new_i;
  const int N2 = ns2 + nf2 + ni2, U2 = N2 + ns2;
  // Both arrays must reach their new size before any block moves, since the moves write beyond the
  // old end.
  allocate_space_for_new_vars(self, wanted);
  grow_names(self, U2);

  // Every block keeps its old entries at its start and gains the new ones
  // at its end: move the blocks from the last one back.
  for (int t = T; t >= 0; --t) {
    // Example with 1 state and 1 input variable, T = 0, and one state variable added: the moves
    // are 4 to 7, 3 to 5, 2 to 3 and 1 to 2. Moving 2 to 3 first would overwrite the frame's state
    // variable. Positions 1, 4 and 6 are then open for the new variable's current, next and timed
    // entries.
    int old_frame = U + t * N, new_frame = U2 + t * N2;
    move_block(self, old_frame + ns + nf, new_frame + ns2 + nf2, ni, false, false);
    move_block(self, old_frame + ns, new_frame + ns2, nf, false, true);
    move_block(self, old_frame, new_frame, ns, false, false);
  }
  move_block(self, N, N2, ns, true, false);
  move_block(self, ns + nf, ns2 + nf2, ni, true, false);
  // The current block starts at 0 in both layouts and needs no move.
  move_block(self, ns, ns2, nf, true, false);

  auto frame = [&](int t) { return U2 + t * N2; };
  if (verbose(self, 3)) Logger_log(logger_of(self), "BeEnc: encoding %d input variables...\n", new_i);
  for (int i = 0; i < new_i; ++i) {
    node_ptr var = inputs[(size_t)i];
    if (!SymbTable_is_symbol_input_var(table, var))
      internal_error(self, "be_enc_instantiate_var: undefined identifier");
    int p = ns2 + nf2 + ni + i;
    // Overwrites whatever the moves left behind at this position. Together the three loops fill
    // exactly the gaps, so no stale entry survives in the new layout.
    create_be_var(self, p, var);
    for (int t = 0; t <= T; ++t) create_be_var(self, frame(t) + p, nullptr);
  }
  if (verbose(self, 3)) Logger_log(logger_of(self), "BeEnc: encoding %d state variables...\n", new_s);
  for (int i = 0; i < new_s; ++i) {
    node_ptr var = states[(size_t)i];
    if (!SymbTable_is_symbol_state_var(table, var))
      internal_error(self, "be_enc_instantiate_var: undefined identifier");
    int p = ns + i;
    create_be_var(self, p, var);
    // The next variable sits exactly one frame length above its current one; the conversions
    // between the two add or subtract that length.
    create_be_var(self, N2 + p, next_name(self, var));
    for (int t = 0; t <= T; ++t) create_be_var(self, frame(t) + p, nullptr);
  }
  if (verbose(self, 3)) Logger_log(logger_of(self), "BeEnc: encoding %d frozen variables...\n", new_f);
  for (int i = 0; i < new_f; ++i) {
    node_ptr var = frozens[(size_t)i];
    if (!SymbTable_is_symbol_frozen_var(table, var))
      internal_error(self, "be_enc_instantiate_var: undefined identifier");
    int p = ns2 + nf + i;
    int index = create_be_var(self, p, var);
    // No index is created for the frames: a frozen variable cannot change over time, so each copy
    // refers to the untimed index and shifting it yields the same variable.
    for (int t = 0; t <= T; ++t) self->log2phy[frame(t) + p] = index;
  }
  // The counts change last, because the space computation above still reads the old layout from
  // them.
  self->state_vars_num = ns2;
  self->frozen_vars_num = nf2;
  self->input_vars_num = ni2;
}

void be_enc_commit_layer(BaseEnc_ptr base, const char *layer_name)
{
  BeEnc_ptr self = BE_ENC(base);
  SymbTable_ptr table = BaseEnc_get_symb_table(base);
  // The base class records the layer first; the Boolean layer, where there is one, is committed to
  // it in the same way before either is encoded.
  bool_enc_client_commit_layer(base, layer_name);
  const char *bool_name =
      BoolEnc_scalar_layer_to_bool_layer(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self)), layer_name);
  SymbLayer_ptr bool_layer = SymbTable_get_layer(table, bool_name);
  if (bool_layer != nullptr) bool_enc_client_commit_layer(base, bool_name);
  encode_layer(self, SymbTable_get_layer(table, layer_name));
  if (bool_layer != nullptr) encode_layer(self, bool_layer);
  clean_shift_hash(self);
}

// ---- Removing ------------------------------------------------------------------------

void forget_layer(BeEnc_ptr self, SymbLayer_ptr layer)
{
  if (verbose(self, 3))
    Logger_log(logger_of(self), "BeEnc: removing layer %s\n", SymbLayer_get_name(layer));
  const int T = self->max_allocated_time;
  const int ns = self->state_vars_num, nf = self->frozen_vars_num;
  const int N = vars_num(self), U = N + ns;
  // All these sizes are taken before anything is freed and stay in force until the compaction is
  // done, since the holes keep their positions.
  const int old_positions = positions_num(self);
  for (unsigned mask : {(unsigned)STT_STATE_VAR, (unsigned)STT_INPUT_VAR, (unsigned)STT_FROZEN_VAR}) {
    for (node_ptr var : to_vector(bool_vars_of(layer, mask))) {
      if (verbose(self, 4)) log_node(self, "Preparing to remove var '%N' ... \n", var);
      be_ptr be = BeEnc_name_to_untimed(self, var);
      // A variable that was never encoded, or was already removed, has no entry under its name and
      // is skipped.
      if (be == nullptr) continue;
      int p = pos_of(self, Be_Var2Index(self->be_mgr, be));
      if (p < 0) continue;
      free_be_var(self, p, true);
      if (mask == STT_STATE_VAR) free_be_var(self, N + p, true);
      for (int t = 0; t <= T; ++t) {
        int q = U + t * N + p;
        // The shared index was put on the free list with the untimed position. Freeing it again
        // here would hand the same index to two variables, so the copy is just blanked.
        if (mask == STT_FROZEN_VAR) self->log2phy[q] = -1;
        else free_be_var(self, q, false);
      }
    }
  }

  // Compact: every entry moves down to the next free position; the same
  // variables left every block, so the layout stays consistent.
  int w = 0, freed_curr = 0, freed_frozen = 0, freed_input = 0, freed = 0;
  // Example with 2 state and 1 input variable and frame 0: removing the first state variable
  // empties positions 0, 3 and 5. Entries 1, 2, 4, 6 and 7 move to 0, 1, 2, 3 and 4, which matches
  // the new layout with a frame length of 2 and frame 0 starting at 3. As w never passes r, no
  // entry is overwritten before it is read.
  for (int r = 0; r < old_positions; ++r) {
    int index = self->log2phy[r];
    if (index < 0) {
      freed += 1;
      if (r < ns) freed_curr += 1;
      else if (r < ns + nf) freed_frozen += 1;
      else if (r < N) freed_input += 1;
      continue;
    }
    self->log2phy[w] = index;
    if (self->phy2log[index] == r) self->phy2log[index] = w;  // not for frozen copies
    if (r < U) self->log2name[w] = self->log2name[r];
    w += 1;
  }
  for (int r = w; r < old_positions; ++r) self->log2phy[r] = -1;
  // Holes are counted in the current block but not in the next one, as each state variable leaves
  // one in both; the total of untimed holes therefore counts them twice.
  self->state_vars_num -= freed_curr;
  self->frozen_vars_num -= freed_frozen;
  self->input_vars_num -= freed_input;
  // Runs after the counts are lowered, so it clears exactly the names that lie beyond the new
  // untimed part.
  for (int r = untimed_num(self); r < self->log2name_size; ++r) self->log2name[r] = nullptr;
  int freed_untimed = 2 * freed_curr + freed_frozen + freed_input;
  if (freed_untimed > 0 && verbose(self, 5))
    Logger_log(logger_of(self),
               "BeEnc: compacted the log block of %d untimed indices, %d total indices\n",
               freed_untimed, freed);
}

void be_enc_remove_layer(BaseEnc_ptr base, const char *layer_name)
{
  BeEnc_ptr self = BE_ENC(base);
  SymbTable_ptr table = BaseEnc_get_symb_table(base);
  const char *bool_name =
      BoolEnc_scalar_layer_to_bool_layer(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self)), layer_name);
  SymbLayer_ptr layer = SymbTable_get_layer(table, layer_name);
  SymbLayer_ptr bool_layer = SymbTable_get_layer(table, bool_name);
  // Must be asked before the base class removes anything. A Boolean layer may exist in the symbol
  // table without being committed here, and then it must not be removed.
  bool bool_committed = bool_layer != nullptr && BaseEnc_layer_occurs(base, bool_name);
  // The layer's variables are read from the symbol table and their positions from the maps, so
  // this comes before the layer is dropped from the base class.
  if (layer != nullptr) forget_layer(self, layer);
  if (bool_committed) forget_layer(self, bool_layer);
  bool_enc_client_remove_layer(base, layer_name);
  if (bool_committed) bool_enc_client_remove_layer(base, bool_name);
  clean_shift_hash(self);
}

// ---- Frames and shifting ----------------------------------------------------------------

void extend_timed_blocks(BeEnc_ptr self, int T)
{
  if (T <= self->max_allocated_time) return;
  const int N = vars_num(self), ns = self->state_vars_num, nf = self->frozen_vars_num;
  // Counts the frozen copies too; that is exact for positions and merely generous for indices.
  allocate_space_for_new_vars(self, (T - self->max_allocated_time) * N);
  for (int t = self->max_allocated_time + 1; t <= T; ++t) {
    int start = frame_start(self, t);
    for (int p = 0; p < N; ++p) {
      // Appending frames changes no existing position or index, which is why the shift memo need
      // not be cleared.
      if (p >= ns && p < ns + nf) self->log2phy[start + p] = self->log2phy[p];
      else create_be_var(self, start + p, nullptr);
    }
  }
  self->max_allocated_time = T;
}

be_ptr memo_find(BeEnc_ptr self, const BeEncShiftKey &key)
{
  auto it = self->shift_hash->find(key);
  return it == self->shift_hash->end() ? nullptr : it->second;
}

int shifted_position(const BeEnc_ptr self, int block, int p, int time)
{
  const int N = vars_num(self), U = untimed_num(self);
  // Tested before the blocks, so any kind of variable can be ruled out. The invalid mark concerns
  // just those positions; an expression without such variables is unaffected.
  if (time == BE_CANNOT_SHIFT_TIME) return RBC_INVALID_SUBST;
  switch (block) {
    case BE_VAR_TYPE_CURR:
      // The tests for a non-negative time come before the special values, so those must be
      // negative to be recognised.
      if (time >= 0) return U + time * N + p;
      if (time == BE_NEXT_UNTIMED) return N + p;
      if (time == BE_CURRENT_UNTIMED || time == BE_DONT_SHIFT_TIME) return p;
      break;
    case BE_VAR_TYPE_FROZEN:
    case BE_VAR_TYPE_INPUT:
      if (time >= 0) return U + time * N + p;
      if (time == BE_DONT_SHIFT_TIME) return p;
      break;
    case BE_VAR_TYPE_NEXT:
      // The time given for next variables is the frame they land in, not the one before it: with
      // frame length 4 and untimed part 6, next position 4 at time 2 goes to 6 + 8 + 0 = 14.
      if (time >= 0) return U + time * N + (p - N);
      if (time == BE_CURRENT_UNTIMED) return p - N;
      if (time == BE_NEXT_UNTIMED || time == BE_DONT_SHIFT_TIME) return p;
      break;
    default: break;
  }
  // Reached for combinations with no meaning, such as moving an input variable to the next block.
  // The table is filled for all untimed positions, so a bad time fails even if the expression has
  // no variable of that kind.
  error_unreachable_code();
}

be_ptr shift_exp_at_times(BeEnc_ptr self, be_ptr expr, int ct, int ft, int it, int nt)
{
  BeEncShiftKey key{expr, ct, ft, it, nt};
  be_ptr memo = memo_find(self, key);
  if (memo != nullptr) return memo;
  const int total = positions_num(self);
  if (total > self->subst_array_size) {
    // The array is scratch space that is refilled on each uncached call, so its old contents do
    // not matter.
    self->subst_array = REALLOC(int, self->subst_array, total);
    self->subst_array_size = total;
  }
  const int U = untimed_num(self);
  for (int p = 0; p < U; ++p) {
    int b = block_of(self, p);
    int time = b == BE_VAR_TYPE_CURR ? ct : b == BE_VAR_TYPE_FROZEN ? ft : b == BE_VAR_TYPE_INPUT ? it : nt;
    self->subst_array[p] = shifted_position(self, b, p, time);
  }
  // A timed variable in the expression cannot be shifted.
  for (int p = U; p < total; ++p) self->subst_array[p] = RBC_INVALID_SUBST;
  // The table maps positions to positions, while the expression holds indices; the two maps
  // translate on the way in and out.
  be_ptr res = Be_LogicalVarSubst(self->be_mgr, expr, self->subst_array, self->log2phy, self->phy2log);
  self->shift_hash->emplace(key, res);
  return res;
}

void be_enc_finalize(Object_ptr object, void *)
{
  BeEnc_ptr self = BE_ENC(object);
  be_enc_deinit(self);
  FREE(self);
}

}  // namespace

// ---- Life cycle ----------------------------------------------------------------------

void be_enc_init(BeEnc_ptr self, SymbTable_ptr symb_table, BoolEnc_ptr bool_enc)
{
  bool_enc_client_init(BOOL_ENC_CLIENT(self), symb_table, bool_enc);
  // The hooks are set after the base initialiser has run, so it cannot replace them.
  OBJECT(self)->finalize = be_enc_finalize;
  BASE_ENC(self)->commit_layer = be_enc_commit_layer;
  BASE_ENC(self)->remove_layer = be_enc_remove_layer;
  self->be_mgr = Be_RbcManager_Create(env_of(self), 0);
  self->phy_idx_capacity = 0;
  self->max_used_phy_idx = 0;
  self->log_idx_capacity = 0;
  self->grow_excess = 0;
  // Time -1 means no frame yet; the first extension then starts at frame 0.
  self->max_allocated_time = -1;
  self->state_vars_num = 0;
  self->frozen_vars_num = 0;
  self->input_vars_num = 0;
  self->index_gc = new std::deque<int>();
  self->name2be = new_assoc();
  self->log2name = nullptr;
  self->log2name_size = 0;
  self->log2phy = nullptr;
  self->phy2log = nullptr;
  self->subst_array = nullptr;
  self->subst_array_size = 0;
  self->shift_hash = new std::unordered_map<BeEncShiftKey, be_ptr, BeEncShiftKeyHash>();
}

void be_enc_deinit(BeEnc_ptr self)
{
  // Logs through the environment, so it has to run before the base part is torn down.
  clean_shift_hash(self);
  delete self->shift_hash;
  FREE(self->subst_array);
  FREE(self->log2phy);
  FREE(self->phy2log);
  FREE(self->log2name);
  free_assoc(self->name2be);
  delete self->index_gc;
  Be_RbcManager_Delete(self->be_mgr);
  bool_enc_client_deinit(BOOL_ENC_CLIENT(self));
}

BeEnc_ptr BeEnc_create(SymbTable_ptr symb_table, BoolEnc_ptr bool_enc)
{
  BeEnc_ptr self = ALLOC(BeEnc, 1);
  be_enc_init(self, symb_table, bool_enc);
  return self;
}

void BeEnc_destroy(BeEnc_ptr self) { Object_destroy(OBJECT(self), nullptr); }

Be_Manager_ptr BeEnc_get_be_manager(const BeEnc_ptr self) { return self->be_mgr; }
int BeEnc_get_state_vars_num(const BeEnc_ptr self) { return self->state_vars_num; }
int BeEnc_get_frozen_vars_num(const BeEnc_ptr self) { return self->frozen_vars_num; }
int BeEnc_get_input_vars_num(const BeEnc_ptr self) { return self->input_vars_num; }
int BeEnc_get_vars_num(const BeEnc_ptr self) { return vars_num(self); }
int BeEnc_get_max_time(const BeEnc_ptr self) { return self->max_allocated_time; }

// ---- Conversions -------------------------------------------------------------------

int BeEnc_var_to_index(const BeEnc_ptr self, be_ptr var) { return Be_Var2Index(self->be_mgr, var); }
be_ptr BeEnc_index_to_var(const BeEnc_ptr self, int index) { return Be_Index2Var(self->be_mgr, index); }

be_ptr BeEnc_name_to_untimed(const BeEnc_ptr self, node_ptr name)
{
  return (be_ptr)find_assoc(self->name2be, name);
}

int BeEnc_name_to_index(const BeEnc_ptr self, node_ptr name)
{
  be_ptr v = BeEnc_name_to_untimed(self, name);
  return v == nullptr ? -1 : Be_Var2Index(self->be_mgr, v);
}

node_ptr BeEnc_index_to_name(const BeEnc_ptr self, int index)
{
  int p = pos_of(self, index);
  // A timed variable gives null instead of the name of its untimed counterpart; use
  // BeEnc_var_to_untimed first to get that.
  return p >= 0 && p < self->log2name_size && p < untimed_num(self) ? self->log2name[p] : nullptr;
}

node_ptr BeEnc_var_to_name(const BeEnc_ptr self, be_ptr var)
{
  return BeEnc_index_to_name(self, BeEnc_var_to_index(self, var));
}

be_ptr BeEnc_index_to_timed(const BeEnc_ptr self, int index, int time)
{
  int p = pos_of(self, index);
  int b = block_of(self, p);
  // An unknown name or index arrives here as position -1 and is reported as well, so callers need
  // not test the lookup first.
  if (b == BE_VAR_TYPE_ERROR || time < 0) internal_error(self, "BeEnc_index_to_timed: not an untimed variable");
  // May grow the layout in spite of the const, which covers the pointer and not the encoding. It
  // must precede var_at, which returns null for a frame that does not exist.
  extend_timed_blocks(self, (b == BE_VAR_TYPE_INPUT || b == BE_VAR_TYPE_NEXT) ? time + 1 : time);
  if (b == BE_VAR_TYPE_NEXT) return var_at(self, frame_start(self, time + 1) + (p - vars_num(self)));
  return var_at(self, frame_start(self, time) + p);
}

be_ptr BeEnc_var_to_timed(const BeEnc_ptr self, be_ptr var, int time)
{
  return BeEnc_index_to_timed(self, BeEnc_var_to_index(self, var), time);
}

be_ptr BeEnc_name_to_timed(const BeEnc_ptr self, node_ptr name, int time)
{
  return BeEnc_index_to_timed(self, BeEnc_name_to_index(self, name), time);
}

int BeEnc_index_to_untimed_index(const BeEnc_ptr self, int index)
{
  int p = pos_of(self, index);
  if (p < 0) return -1;
  int N = vars_num(self), U = untimed_num(self);
  // The remainder is the position inside the frame, which equals the untimed one: with frame
  // length 4 and untimed part 6, position 15 gives 9 % 4 = 1. A next variable is taken to its
  // current one.
  if (p >= U) return index_at(self, (p - U) % N);
  if (p >= N) return index_at(self, p - N);
  return index;
}

be_ptr BeEnc_var_to_untimed(const BeEnc_ptr self, be_ptr var)
{
  int index = BeEnc_index_to_untimed_index(self, BeEnc_var_to_index(self, var));
  return index < 0 ? nullptr : Be_Index2Var(self->be_mgr, index);
}

be_ptr BeEnc_var_curr_to_next(const BeEnc_ptr self, be_ptr curr)
{
  int p = pos_of(self, BeEnc_var_to_index(self, curr));
  if (block_of(self, p) != BE_VAR_TYPE_CURR) return nullptr;
  return var_at(self, p + vars_num(self));
}

be_ptr BeEnc_var_next_to_curr(const BeEnc_ptr self, be_ptr next)
{
  int p = pos_of(self, BeEnc_var_to_index(self, next));
  if (block_of(self, p) != BE_VAR_TYPE_NEXT) return nullptr;
  return var_at(self, p - vars_num(self));
}

int BeEnc_index_to_time(const BeEnc_ptr self, int index)
{
  int p = pos_of(self, index);
  int U = untimed_num(self);
  // Unknown indices also give -1, and so do frozen variables, whose position is untimed whatever
  // the frame. Otherwise position 15 in the example above is at time 9 / 4 = 2. The test also
  // avoids dividing by zero in an empty encoding.
  if (p < U) return -1;
  return (p - U) / vars_num(self);
}

// ---- Classification --------------------------------------------------------------------

bool BeEnc_is_index_untimed(const BeEnc_ptr self, int index)
{
  int p = pos_of(self, index);
  return p >= 0 && p < untimed_num(self);
}

bool BeEnc_is_index_untimed_curr(const BeEnc_ptr self, int index)
{
  return block_of(self, pos_of(self, index)) == BE_VAR_TYPE_CURR;
}

bool BeEnc_is_index_untimed_frozen(const BeEnc_ptr self, int index)
{
  return block_of(self, pos_of(self, index)) == BE_VAR_TYPE_FROZEN;
}

bool BeEnc_is_index_untimed_input(const BeEnc_ptr self, int index)
{
  return block_of(self, pos_of(self, index)) == BE_VAR_TYPE_INPUT;
}

bool BeEnc_is_index_untimed_curr_frozen_input(const BeEnc_ptr self, int index)
{
  int p = pos_of(self, index);
  return p >= 0 && p < vars_num(self);
}

bool BeEnc_is_index_untimed_next(const BeEnc_ptr self, int index)
{
  return block_of(self, pos_of(self, index)) == BE_VAR_TYPE_NEXT;
}

bool BeEnc_is_index_state_var(const BeEnc_ptr self, int index)
{
  return BeEnc_is_index_untimed_curr(self, BeEnc_index_to_untimed_index(self, index));
}

bool BeEnc_is_index_frozen_var(const BeEnc_ptr self, int index)
{
  // No conversion to untimed is needed, unlike for state and input variables, because a frozen
  // variable has the same index in each frame.
  return BeEnc_is_index_untimed_frozen(self, index);
}

bool BeEnc_is_index_input_var(const BeEnc_ptr self, int index)
{
  return BeEnc_is_index_untimed_input(self, BeEnc_index_to_untimed_index(self, index));
}

// Tests just for the -1 that ends an iteration, not whether the index has a position in the
// layout.
bool BeEnc_is_var_index_valid(const BeEnc_ptr, int index) { return index != -1; }

// ---- Iteration -------------------------------------------------------------------------

namespace {

const int kBlockOrder[] = {BE_VAR_TYPE_CURR, BE_VAR_TYPE_FROZEN, BE_VAR_TYPE_INPUT, BE_VAR_TYPE_NEXT};

// The first variable of the requested kinds in the blocks after `after`
// (all blocks for 0), in the order current, frozen, input, next.
int first_after(const BeEnc_ptr self, int after, int kinds)
{
  bool seen = after == 0;
  for (int b : kBlockOrder) {
    if (!seen) {
      seen = b == after;
      continue;
    }
    if ((kinds & b) == 0) continue;
    int start, end;
    block_range(self, b, &start, &end);
    // Empty blocks are passed over, so the search goes on to the next requested kind, and -1 means
    // that none is left.
    if (start < end) return index_at(self, start);
  }
  return -1;
}

}  // namespace

int BeEnc_get_first_untimed_var_index(const BeEnc_ptr self, int kinds)
{
  return first_after(self, 0, kinds);
}

int BeEnc_get_var_index_with_offset(const BeEnc_ptr self, int index, int offset, int kinds)
{
  if (!BeEnc_is_var_index_valid(self, index)) return -1;
  int p = pos_of(self, index);
  int b = block_of(self, p);
  // Iteration works on untimed variables; an index that is timed or has no position must not be
  // passed in.
  if (b == BE_VAR_TYPE_ERROR) error_unreachable_code();
  int start, end;
  block_range(self, b, &start, &end);
  // A step that leaves the block does not carry its remainder over: from position 0 of a block of
  // 2, offset 5 gives the first variable of the next requested block that is not empty. The same
  // happens when the starting block is not among the requested kinds.
  if ((kinds & b) != 0 && p + offset >= start && p + offset < end) return index_at(self, p + offset);
  return first_after(self, b, kinds);
}

int BeEnc_get_next_var_index(const BeEnc_ptr self, int index, int kinds)
{
  return BeEnc_get_var_index_with_offset(self, index, 1, kinds);
}

// ---- Shifting ----------------------------------------------------------------------------

be_ptr BeEnc_untimed_expr_to_timed(BeEnc_ptr self, be_ptr expr, int time)
{
  if (Be_IsConstant(self->be_mgr, expr)) return expr;
  // One frame more than the given time is needed, as next variables land in frame time + 1.
  extend_timed_blocks(self, time + 1);
  // The same key arises in BeEnc_untimed_expr_to_times for these four times, so the two functions
  // share their results.
  BeEncShiftKey key{expr, time, time, time, time + 1};
  be_ptr memo = memo_find(self, key);
  if (memo != nullptr) return memo;
  // A single offset serves all blocks because the next block lies one frame length above the
  // current one. With frame length 4, untimed part 6 and time 1 the offset is 10: current position
  // 0 goes to 10 and next position 4 to 14, the start of frame 2.
  be_ptr res = Be_LogicalShiftVar(self->be_mgr, expr, untimed_num(self) + time * vars_num(self),
                                  self->log2phy, self->phy2log);
  self->shift_hash->emplace(key, res);
  return res;
}

be_ptr BeEnc_untimed_expr_to_times(BeEnc_ptr self, be_ptr expr, int ctime, int ftime, int itime,
                                   int ntime)
{
  if (Be_IsConstant(self->be_mgr, expr)) return expr;
  int top = std::max(std::max(ctime, ftime), std::max(itime, ntime));
  // When all four times are special values the result stays untimed and no frame is created.
  if (top >= 0) extend_timed_blocks(self, top);
  return shift_exp_at_times(self, expr, ctime, ftime, itime, ntime);
}

be_ptr BeEnc_shift_curr_to_next(BeEnc_ptr self, be_ptr expr)
{
  if (Be_IsConstant(self->be_mgr, expr)) return expr;
  // Frozen variables stay as they are, while input and next variables have no counterpart one step
  // later among the untimed blocks and are marked invalid.
  return shift_exp_at_times(self, expr, BE_NEXT_UNTIMED, BE_DONT_SHIFT_TIME, BE_CANNOT_SHIFT_TIME,
                            BE_CANNOT_SHIFT_TIME);
}

be_ptr BeEnc_untimed_to_timed_or_interval(BeEnc_ptr self, be_ptr expr, int from, int to)
{
  be_ptr acc = Be_Falsity(self->be_mgr);
  // Going down from the last time allocates all frames in the first pass and leaves the earliest
  // time outermost in the disjunction. An empty interval yields false.
  for (int t = to; t >= from; --t) acc = Be_Or(self->be_mgr, BeEnc_untimed_expr_to_timed(self, expr, t), acc);
  return acc;
}

be_ptr BeEnc_untimed_to_timed_and_interval(BeEnc_ptr self, be_ptr expr, int from, int to)
{
  be_ptr acc = Be_Truth(self->be_mgr);
  // Goes upwards, so frames may be added one at a time. An empty interval yields true, the neutral
  // value of the conjunction.
  for (int t = from; t <= to; ++t) acc = Be_And(self->be_mgr, acc, BeEnc_untimed_expr_to_timed(self, expr, t));
  return acc;
}

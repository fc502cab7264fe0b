// Committing layers to the BDD encoding and the variable order: new
// variables are placed by the ordering groups first and then by the order
// type, each next-state variable right after its current one; when new
// variables must sit between old ones the manager is reshuffled to the
// placed order. Orders are also forced from groups, listed and written as
// ordering files.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/utils/upward_hooks.h"
#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/dd/VarsHandler.h"
#include "core/enc/OrdGroups.h"
#include "core/enc/bdd/BddEncCache.h"
#include "core/enc/bdd/BddEnc_private.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/enc/enc.h"
#include "core/enc/encUtils.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/parser/ord/ParserOrd.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

// Environment key of a variable that BddEnc_write_var_ordering puts at the front of the written
// order when the order does not list it already. Without a value under this key the order is
// written as the manager has it.
const char kProcSelectorKey[] = "proc_selector_vname";

Logger_ptr logger_of(const BddEnc_ptr self) { return LOGGER(TamrixEnv_get_value(bdd_enc_env(self), ENV_LOGGER)); }

OptsHandler_ptr opts_of(const BddEnc_ptr self)
{
  return OPTS_HANDLER(TamrixEnv_get_value(bdd_enc_env(self), ENV_OPTS_HANDLER));
}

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

// Owns what it holds until the end of the scope, errors included.
struct ListHolder {
  NodeList_ptr list;
  explicit ListHolder(NodeList_ptr l) : list(l) {}
  ~ListHolder()
  {
    // Null is a legal content: bdd_enc_commit_layer holds null when the list over the layers would
    // equal the list of new variables, which another holder already destroys.
    if (list != nullptr) NodeList_destroy(list);
  }
  // A copy would destroy the same list a second time, so a holder can be neither copied nor
  // assigned.
  ListHolder(const ListHolder &) = delete;
  ListHolder &operator=(const ListHolder &) = delete;
};

struct GroupsHolder {
  OrdGroups_ptr groups;
  explicit GroupsHolder(OrdGroups_ptr g) : groups(g) {}
  ~GroupsHolder()
  {
    if (groups != nullptr) OrdGroups_destroy(groups);
  }
  GroupsHolder(const GroupsHolder &) = delete;
  GroupsHolder &operator=(const GroupsHolder &) = delete;
};

// The marks used while bits are inserted at their sorted place. One set serves all layers of a
// bdd_enc_append_bool_vars_from_layers call, because the bits of the layers go into one common
// list.
struct MarksHolder {
  EncSortMarks_ptr marks = EncSortMarks_create();
  MarksHolder() = default;
  ~MarksHolder() { EncSortMarks_destroy(marks); }
  MarksHolder(const MarksHolder &) = delete;
  MarksHolder &operator=(const MarksHolder &) = delete;
};

// The symbol kinds of the passes of an order type.
std::vector<unsigned> passes_of(int order_type)
{
  // The passes run per layer, not over the whole model. With inputs before, a first layer with
  // state s1 and input i1 and a second with s2 and i2 give i1 s1 i2 s2. The topological types take
  // one pass, so the kinds stay mixed as the layer's iterator yields them.
  switch (order_type) {
    case VARS_ORD_INPUTS_BEFORE:
    case VARS_ORD_INPUTS_BEFORE_BI: return {STT_INPUT_VAR, STT_STATE_VAR | STT_FROZEN_VAR};
    case VARS_ORD_INPUTS_AFTER:
    case VARS_ORD_INPUTS_AFTER_BI: return {STT_STATE_VAR | STT_FROZEN_VAR, STT_INPUT_VAR};
    case VARS_ORD_TOPOLOGICAL:
    case VARS_ORD_TOPOLOGICAL_BI: return {STT_VAR};
    default: error_unreachable_code();
  }
}

// A range test: it relies on the interleaved order types having consecutive values from
// VARS_ORD_INPUTS_BEFORE_BI to VARS_ORD_TOPOLOGICAL_BI. A type whose value falls between them
// would count as interleaved too.
bool is_bit_interleaved(int order_type) { return order_type >= VARS_ORD_INPUTS_BEFORE_BI && order_type <= VARS_ORD_TOPOLOGICAL_BI; }

// The committed layers whose variables the order lists walk: every layer
// but the Boolean layers of committed layers (their bits come with their
// scalar layer).
NodeList_ptr ordered_layers(BddEnc_ptr self)
{
  SymbTable_ptr st = bdd_enc_symb_table(self);
  NodeList_ptr committed = BaseEnc_get_committed_layers(BASE_ENC(self));
  // The new list belongs to the caller; the list of committed layers is only read.
  NodeList_ptr layers = NodeList_create();
  for (ListIter_ptr it = NodeList_get_first_iter(committed); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    SymbLayer_ptr layer = SYMB_LAYER(NodeList_get_elem_at(committed, it));
    bool is_bool_of_committed = false;
    const std::string name = SymbLayer_get_name(layer);
    const std::string suffix = BOOL_ENC_DEFAULT_LAYER_SUFFIX;
    if (BoolEnc_is_bool_layer(name.c_str())) {
      // The scalar layer's name is the Boolean layer's name with the suffix cut off. If that layer
      // is absent or not committed, the Boolean layer stays in the result, since nothing else
      // would bring its bits into the order.
      SymbLayer_ptr scalar = SymbTable_get_layer(st, name.substr(0, name.size() - suffix.size()).c_str());
      is_bool_of_committed = scalar != nullptr && NodeList_belongs_to(committed, reinterpret_cast<node_ptr>(scalar));
    }
    if (!is_bool_of_committed) NodeList_append(layers, reinterpret_cast<node_ptr>(layer));
  }
  return layers;
}

// Runs once for the scalar layer and once more for its Boolean layer when there is one. A constant
// known from an earlier commit is filed again on purpose: the cache counts commits, and removing a
// layer takes one off.
void encode_constants(BddEnc_ptr self, SymbLayer_ptr layer)
{
  SymbLayerIterator iter;
  SymbLayer_gen_iter(layer, &iter, STT_CONSTANT);
  NodeList_ptr constants = SymbLayer_iter_to_list(layer, iter);
  ListHolder hold(constants);
  for (ListIter_ptr it = NodeList_get_first_iter(constants); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr c = NodeList_get_elem_at(constants, it);
    if (bdd_enc_verbose_above(self, 4)) Logger_nlog(logger_of(self), printer_of(self), "BddEnc: encoding constant %N\n", c);
    add_ptr leaf = add_leaf(self->dd, c);
    BddEncCache_new_constant(self->cache, c, leaf);
    // The cache has taken its own reference, so the one from add_leaf is given back here.
    add_free(self->dd, leaf);
  }
}

// Levels a variable takes: two for a state bit (current and next).
int levels_of(SymbTable_ptr st, node_ptr var) { return SymbTable_is_symbol_state_var(st, var) ? 2 : 1; }

// Chunk and number of levels of a group.
void group_shape(SymbTable_ptr st, NodeList_ptr vars, int *chunk, size_t *n)
{
  // The list must not be empty, as its first variable is read to choose the chunk. The callers
  // skip empty groups for this reason.
  ListIter_ptr first = NodeList_get_first_iter(vars);
  *chunk = SymbTable_is_symbol_state_var(st, NodeList_get_elem_at(vars, first)) ? 2 : 1;
  size_t levels = 0;
  bool mixed = false;
  for (ListIter_ptr it = first; !ListIter_is_end(it); it = ListIter_get_next(it)) {
    const int l = levels_of(st, NodeList_get_elem_at(vars, it));
    // Two state bits give chunk 2 and 4 levels. A state bit followed by an input gives l = 1
    // against chunk 2, so the group is mixed and ends as chunk 1 with 3 levels.
    if (l != *chunk) mixed = true;
    levels += static_cast<size_t>(l);
  }
  // A group mixing state bits with others holds as many levels as its
  // variables take, in single levels.
  if (mixed) *chunk = 1;
  *n = levels;
}

// The new variables of one group on the block's levels, in group order.
void place_group(BddEnc_ptr self, SymbLayer_ptr layer, NodeList_ptr vars)
{
  SymbTable_ptr st = bdd_enc_symb_table(self);
  int chunk = 1;
  size_t n = 0;
  group_shape(st, vars, &chunk, &n);
  // The reserved levels are turned into indices one variable at a time. A reordering in between
  // would put another variable at the level counted here, so the lock spans the reservation and
  // the whole loop.
  BddEncReorderingLock lock(self);
  int level = bdd_enc_reserve_consecutive_vars(self, layer, n, chunk);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    if (SymbTable_is_symbol_state_var(st, v)) {
      // The current variable takes the upper level and its next-state copy the one below. If the
      // block starts at level 5, a state bit gets 5 and 6 and an input after it gets 7.
      bdd_enc_add_state_var(self, v, dd_get_index_at_level(self->dd, level), dd_get_index_at_level(self->dd, level + 1));
      level += 2;
    } else if (SymbTable_is_symbol_input_var(st, v)) {
      bdd_enc_add_input_var(self, v, dd_get_index_at_level(self->dd, level));
      level += 1;
    } else {
      // Whatever is neither a state nor an input variable is taken as frozen, with one level and
      // no next-state copy.
      bdd_enc_add_frozen_var(self, v, dd_get_index_at_level(self->dd, level));
      level += 1;
    }
  }
}

// A block of two levels for each state variable of the list, so that each
// current/next pair stays together in reordering.
void make_pair_blocks(BddEnc_ptr self, NodeList_ptr placed)
{
  SymbTable_ptr st = bdd_enc_symb_table(self);
  BddEncReorderingLock lock(self);
  for (ListIter_ptr it = NodeList_get_first_iter(placed); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(placed, it);
    // NEXT names are covered by the block of their current variable, and inputs and frozen
    // variables have no pair to keep together.
    if (node_get_type(v) == NEXT || !SymbTable_is_symbol_state_var(st, v)) continue;
    // The level is looked up from the index, which stays the same when the order changes. The
    // block is charged to the variable's own layer, because the list spans several committed
    // layers.
    const int level = dd_get_level_at_index(self->dd, BddEnc_get_var_index_from_name(self, v));
    bdd_enc_create_block(self, SymbTable_variable_get_layer(st, v), level, 2, 2, false);
  }
}

// The new group made for group j of the encoding's groups, made at its
// first new name.
int group_for(std::vector<int> &made, int j, OrdGroups_ptr new_groups)
{
  // The vector maps old group numbers to new ones, with -1 for not made yet. If group 4 is met
  // first, the vector grows to five entries and only the last one gets a new group, so groups
  // without new variables leave no empty group behind.
  if (static_cast<size_t>(j) >= made.size()) made.resize(static_cast<size_t>(j) + 1, -1);
  if (made[static_cast<size_t>(j)] < 0) made[static_cast<size_t>(j)] = OrdGroups_create_group(new_groups);
  return made[static_cast<size_t>(j)];
}

void print_row(BddEnc_ptr self, const char *title, const std::vector<int> &values, int width)
{
  std::string line = title;
  // A field is at most 11 characters and a blank: the width passed in is the digit count of the
  // manager's size, and a 32-bit integer with its sign needs no more than 11.
  char buf[32];
  for (int v : values) {
    std::snprintf(buf, sizeof(buf), "%*d ", width, v);
    line += buf;
  }
  Logger_log(logger_of(self), "%s\n", line.c_str());
}

}  // namespace

// Lists the current Boolean variables and bits of the layers in the order asked for by the
// options. Next-state names are not listed; the code that places or shuffles variables adds them.
// The caller owns the result.
NodeList_ptr bdd_enc_append_bool_vars_from_layers(BddEnc_ptr self, NodeList_ptr layers, bool *interleaved)
{
  SymbTable_ptr st = bdd_enc_symb_table(self);
  BoolEnc_ptr bool_enc = bdd_enc_bool_enc(self);
  OptsHandler_ptr opts = opts_of(self);
  const bool words_refused = !OptsHandler_get_bool_option_value(opts, "bdd_encode_word_bits");
  NodeList_ptr result = NodeList_create();
  MarksHolder marks;
  // Set once an interleaved order type is met. The caller is told of interleaving only if two or
  // more layers were given, so a single layer reports false even under such a type.
  bool bi = false;
  for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    SymbLayer_ptr layer = SYMB_LAYER(NodeList_get_elem_at(layers, it));
    const int order_type = get_vars_order_type(opts);
    const std::vector<unsigned> passes = passes_of(order_type);
    if (is_bit_interleaved(order_type)) bi = true;
    auto take = [&](node_ptr v) {
      if (bi) Enc_append_bit_to_sorted_list(st, result, v, marks.marks);
      else NodeList_append(result, v);
    };
    // The layer is walked in place: nothing below declares or removes a
    // symbol, and a list of every symbol per pass costs a table per list.
    for (unsigned mask : passes) {
      SymbLayerIterator iter;
      for (SymbLayer_gen_iter(layer, &iter, mask); !SymbLayer_iter_is_end(layer, &iter);
           SymbLayer_iter_next(layer, &iter)) {
        node_ptr var = SymbLayer_iter_get_symbol(layer, &iter);
        if (SymbTable_is_symbol_bool_var(st, var)) {
          take(var);
        } else if (bdd_enc_is_booleanizable(self, var, words_refused)) {
          // A variable that is neither Boolean nor booleanizable under the word option adds
          // nothing to the list. The list of bits is a new one and is destroyed after its names
          // have been taken.
          ListHolder bits(BoolEnc_get_var_bits(bool_enc, var));
          for (ListIter_ptr t = NodeList_get_first_iter(bits.list); !ListIter_is_end(t); t = ListIter_get_next(t))
            take(NodeList_get_elem_at(bits.list, t));
        }
      }
    }
  }
  *interleaved = bi && NodeList_get_length(layers) >= 2;
  return result;
}

// Files the constants, computes the full target order of old and new variables, creates the new
// ones in groups at fresh levels, and reshuffles the manager only if the target order needs a new
// variable above an old one.
void bdd_enc_commit_layer(BaseEnc_ptr enc, const char *layer_name)
{
  BddEnc_ptr self = BDD_ENC(enc);
  SymbTable_ptr st = bdd_enc_symb_table(self);
  if (bdd_enc_verbose_above(self, 3)) Logger_log(logger_of(self), "BddEnc committing layer '%s'\n", layer_name);
  // The layer has to be registered first: ordered_layers below reads the committed layers and must
  // find this one among them.
  bool_enc_client_commit_layer(enc, layer_name);
  const char *bool_name = BoolEnc_scalar_layer_to_bool_layer(bdd_enc_bool_enc(self), layer_name);
  SymbLayer_ptr bool_layer = SymbTable_get_layer(st, bool_name);
  if (bool_layer != nullptr) bool_enc_client_commit_layer(enc, bool_name);
  SymbLayer_ptr layer = SymbTable_get_layer(st, layer_name);

  encode_constants(self, layer);
  if (bool_layer != nullptr) encode_constants(self, bool_layer);

  bool interleaved = false;
  NodeList_ptr new_vars;
  {
    ListHolder one(NodeList_create_from_element(reinterpret_cast<node_ptr>(layer)));
    bool unused = false;
    // Only the scalar layer is walked here. The bits of its Boolean layer come in through the
    // scalar variables they encode, so walking both would list them twice.
    new_vars = bdd_enc_append_bool_vars_from_layers(self, one.list, &unused);
  }
  ListHolder hold_new(new_vars);
  // Twice the number, because a state variable is filed under its own name and under its NEXT
  // name. Three variables ask for room for 6 names, which is an upper bound when some are inputs
  // or frozen.
  BddEncCache_reserve_boolean_vars(self->cache, 2 * static_cast<size_t>(NodeList_get_length(new_vars)));
  ListHolder layers(ordered_layers(self));
  // When this layer is the only one to order (the first commit), the walk
  // over the layers gives the very list just made: it is not made twice.
  const bool only_this = NodeList_get_length(layers.list) == 1 &&
                         NodeList_get_elem_at(layers.list, NodeList_get_first_iter(layers.list)) ==
                             reinterpret_cast<node_ptr>(layer);
  ListHolder all_vars(only_this ? nullptr : bdd_enc_append_bool_vars_from_layers(self, layers.list, &interleaved));
  NodeList_ptr all_list = only_this ? new_vars : all_vars.list;

  ListHolder placed(NodeList_create());
  GroupsHolder new_groups(OrdGroups_create());
  std::vector<int> made;
  int current_group = -1;
  node_ptr prev_scalar = nullptr;
  // 0 means no new variable placed yet, 2 that nothing old follows the new ones so far, 1 that an
  // old one does. The order old, new, new ends at 2 and needs no reshuffle; old, new, old goes 0,
  // 2, 1. Once 1, it stays 1.
  int status = 0;
  // The first group of the encoding whose members have not been placed yet.
  int cursor = 0;
  auto place = [&](node_ptr w, int j) {
    NodeList_append(placed.list, w);
    // Old variables take part in the target order but enter no new group, as they already have
    // their levels.
    if (NodeList_belongs_to(new_vars, w)) {
      OrdGroups_add_variable(new_groups.groups, w, group_for(made, j, new_groups.groups));
      if (status == 0) status = 2;
    } else if (status == 2) {
      status = 1;
    }
  };
  for (ListIter_ptr it = NodeList_get_first_iter(all_list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(all_list, it);
    const int g = OrdGroups_get_var_group(self->ord_groups, v);
    if (g < 0) {
      if (NodeList_belongs_to(placed.list, v)) continue;
      NodeList_append(placed.list, v);
      if (NodeList_belongs_to(new_vars, v)) {
        const bool is_bit = node_get_type(v) == BIT;
        // Neighbouring bits of one scalar share a group. For x0 x1 b y0, where x0 and x1 are bits
        // of x and b is Boolean, the groups are {x0 x1}, {b}, {y0}. Interleaved as x0 y0 x1 y1,
        // the four bits get a group apiece.
        if (is_bit && prev_scalar != nullptr && car(v) == prev_scalar) {
          OrdGroups_add_variable(new_groups.groups, v, current_group);
        } else {
          current_group = OrdGroups_create_group(new_groups.groups);
          prev_scalar = is_bit ? car(v) : nullptr;
          OrdGroups_add_variable(new_groups.groups, v, current_group);
        }
        if (status == 0) status = 2;
      } else if (status == 2) {
        status = 1;
      }
      continue;
    }
    // Reaching a variable of group g places the members of the groups up to g first, so the group
    // order wins over the order type. With groups {a}, {b}, {c} and the list c a b, meeting c
    // places a b c and moves the cursor to 3; a and b then find nothing left to do.
    for (int j = cursor; j <= g; ++j) {
      NodeList_ptr members = OrdGroups_get_vars_in_group(self->ord_groups, j);
      for (ListIter_ptr w = NodeList_get_first_iter(members); !ListIter_is_end(w); w = ListIter_get_next(w)) {
        node_ptr name = NodeList_get_elem_at(members, w);
        // A group may name variables that are not committed; they are left out.
        if (NodeList_belongs_to(all_list, name) && !NodeList_belongs_to(placed.list, name)) place(name, j);
      }
    }
    // Groups before the cursor have placed every name they can.
    if (g + 1 > cursor) cursor = g + 1;
  }

  for (int k = 0; k < OrdGroups_get_size(new_groups.groups); ++k) {
    NodeList_ptr vars = OrdGroups_get_vars_in_group(new_groups.groups, k);
    // place_group needs at least one variable to work out the shape of the block.
    if (NodeList_is_empty(vars)) continue;
    place_group(self, layer, vars);
  }

  if (status == 1) {
    VarsHandler_update_levels(self->dd_vars_hndr);
    // Interleaving puts bits of different layers between each other, which the blocks of earlier
    // commits would not allow. They are dissolved before the shuffle, and the current/next pairs
    // get their own blocks after it.
    if (interleaved) bdd_enc_dissolve_committed_groups(self);
    // Once dynamic reordering has run, the order it found is kept. The new variables then stay at
    // the levels where they were created.
    if (BddEnc_get_reordering_count(self) == 0) {
      if (bdd_enc_verbose_above(self, 4)) Logger_log(logger_of(self), "BddEnc: Reshuffling layer '%s'...\n", layer_name);
      bdd_enc_shuffle_variables_order(self, placed.list);
    } else if (bdd_enc_verbose_above(self, 0)) {
      Logger_log(logger_of(self), "BddEnc: Warning:\nSkipping reshuffle as dynamic reordering occurred.\n");
    }
    VarsHandler_update_levels(self->dd_vars_hndr);
    if (interleaved) make_pair_blocks(self, placed.list);
  }
}

// Asks the manager for the order of the given list. Index 0 comes first, a next-state variable
// follows its current one unless the list names it itself, and indices not mentioned are appended,
// so the request is a full permutation.
void bdd_enc_shuffle_variables_order(BddEnc_ptr self, NodeList_ptr vars)
{
  DDMgr_ptr dd = self->dd;
  const int m = dd_get_size(dd);
  if (m <= 0) return;
  // The number of decimal digits of m, used as column width: for 250 the logarithm is about 2.4,
  // and adding 1 and rounding down gives 3.
  const int width = static_cast<int>(std::floor(std::log10(static_cast<double>(m)) + 1));
  const bool tables = bdd_enc_verbose_above(self, 5);
  std::vector<int> levels_before;
  if (tables) {
    std::vector<int> indices;
    for (int i = 0; i < m; ++i) {
      indices.push_back(i);
      levels_before.push_back(dd_get_level_at_index(dd, i));
    }
    print_row(self, "BddEnc:        Index: \t", indices, width);
    print_row(self, "BddEnc: Before Level: \t", levels_before, width);
  }
  // The buffer belongs to the encoding and is reused by later calls; it grows and is not shrunk.
  if (self->level2index_size < m) {
    self->level2index = static_cast<int *>(MMrealloc(self->level2index, sizeof(int) * static_cast<size_t>(m)));
    self->level2index_size = m;
  }
  std::vector<char> taken(static_cast<size_t>(m), 0);
  std::vector<int> requested(static_cast<size_t>(m), -1);
  bool changed = false;
  int level = 0;
  auto put = [&](int index) {
    // A name met twice (or a foreign index) would make no order: the
    // package refuses it, but the buffer must not overflow.
    if (level >= m || index < 0 || index >= m || taken[static_cast<size_t>(index)] != 0) return;
    self->level2index[level] = index;
    taken[static_cast<size_t>(index)] = 1;
    requested[static_cast<size_t>(index)] = level;
    // One variable away from its wanted level is enough to make the reordering worthwhile; if none
    // is, the manager is not asked.
    if (dd_get_level_at_index(dd, index) != level) changed = true;
    ++level;
  };
  // Index 0 keeps level 0. It carries no variable of the model, and BddEnc_get_var_ordering starts
  // reading at level 1 for the same reason.
  put(0);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    const int x = BddEnc_get_var_index_from_name(self, v);
    put(x);
    // An entry of 0, or one pointing to itself, means there is no separate next-state variable.
    if (node_get_type(v) != NEXT && self->current2next[x] != x && self->current2next[x] != 0) {
      node_ptr next = NodeMgr_find_node(nodes_of(self), NEXT, v, nullptr);
      if (!NodeList_belongs_to(vars, next)) put(self->current2next[x]);
    }
  }
  // With six indices, a at 3 with next 4, and an input b at 1, the list a b gives 0 3 4 1, and
  // this loop adds 2 and 5.
  for (int j = 1; j < m && level < m; ++j) {
    if (taken[static_cast<size_t>(j)] == 0) put(j);
  }
  if (changed && level == m) (void)dd_set_order(dd, self->level2index);
  if (tables) {
    if (changed) {
      std::vector<int> lev2index(self->level2index, self->level2index + level);
      print_row(self, "BddEnc:   Lev2Index:  \t", lev2index, width);
      print_row(self, "BddEnc:    Req Level: \t", requested, width);
      std::vector<int> after;
      for (int i = 0; i < m; ++i) after.push_back(dd_get_level_at_index(dd, i));
      print_row(self, "BddEnc:  After Level: \t", after, width);
    } else {
      Logger_log(logger_of(self), "(No reordering was needed)\n");
    }
  }
}

// Merges groups and order type like bdd_enc_commit_layer, but over the variables of the ordered
// layers and with the caller's groups, which are only read. Variables outside the groups keep the
// place the order type gives them.
void BddEnc_force_order(BddEnc_ptr self, OrdGroups_ptr new_po_grps)
{
  SymbTable_ptr st = bdd_enc_symb_table(self);
  bool interleaved = false;
  ListHolder layers(ordered_layers(self));
  ListHolder all_vars(bdd_enc_append_bool_vars_from_layers(self, layers.list, &interleaved));
  ListHolder result(NodeList_create());
  GroupsHolder new_groups(OrdGroups_create());
  std::vector<int> made;
  int cursor = 0;
  for (ListIter_ptr it = NodeList_get_first_iter(all_vars.list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(all_vars.list, it);
    const int g = OrdGroups_get_var_group(new_po_grps, v);
    if (g < 0) {
      if (!NodeList_belongs_to(result.list, v)) NodeList_append(result.list, v);
      continue;
    }
    for (int j = cursor; j <= g; ++j) {
      NodeList_ptr members = OrdGroups_get_vars_in_group(new_po_grps, j);
      for (ListIter_ptr w = NodeList_get_first_iter(members); !ListIter_is_end(w); w = ListIter_get_next(w)) {
        node_ptr name = NodeList_get_elem_at(members, w);
        if (!NodeList_belongs_to(all_vars.list, name) || NodeList_belongs_to(result.list, name)) continue;
        NodeList_append(result.list, name);
        OrdGroups_add_variable(new_groups.groups, name, group_for(made, j, new_groups.groups));
      }
    }
    if (g + 1 > cursor) cursor = g + 1;
  }
  if (interleaved) bdd_enc_dissolve_committed_groups(self);

  // What is needed to build a group's block after the shuffle. The first variable is kept by index
  // because its level is about to change.
  struct Note {
    SymbLayer_ptr layer;
    int index;
    size_t n;
    int chunk;
  };
  std::vector<Note> notes;
  for (int k = 0; k < OrdGroups_get_size(new_groups.groups); ++k) {
    NodeList_ptr vars = OrdGroups_get_vars_in_group(new_groups.groups, k);
    if (NodeList_is_empty(vars)) continue;
    node_ptr first = NodeList_get_elem_at(vars, NodeList_get_first_iter(vars));
    Note note{SymbTable_variable_get_layer(st, first), BddEnc_get_var_index_from_name(self, first), 0, 1};
    group_shape(st, vars, &note.chunk, &note.n);
    notes.push_back(note);
  }

  if (bdd_enc_verbose_above(self, 4)) Logger_log(logger_of(self), "BddEnc: Reshuffling all layers....");
  bdd_enc_shuffle_variables_order(self, result.list);
  if (bdd_enc_verbose_above(self, 4)) Logger_log(logger_of(self), "done\n");
  // The blocks below are made at levels of the new order, so the handler has to learn of that
  // order first.
  VarsHandler_update_levels(self->dd_vars_hndr);

  BddEncReorderingLock lock(self);
  for (const Note &note : notes) {
    bdd_enc_create_block(self, note.layer, dd_get_level_at_index(self->dd, note.index), note.n, note.chunk, true);
  }
}

void BddEnc_force_order_from_file(BddEnc_ptr self, FILE *orderfile)
{
  ParserOrd_ptr parser = ParserOrd_create(bdd_enc_env(self));
  // Destroys the parser even if reading the file or building the groups ends in an error.
  struct ParserHolder {
    ParserOrd_ptr p;
    ~ParserHolder() { ParserOrd_destroy(p); }
  } hold_parser{parser};
  ParserOrd_parse_from_file(parser, orderfile);
  GroupsHolder groups(enc_utils_create_vars_ord_groups(bdd_enc_bool_enc(self), ParserOrd_get_vars_list(parser)));
  BddEnc_force_order(self, groups.groups);
}

NodeList_ptr BddEnc_get_var_ordering(const BddEnc_ptr self, bool with_bits)
{
  NodeList_ptr result = NodeList_create();
  const int m = dd_get_size(self->dd);
  // Index 0 alone means no variable has been created, and the result is an empty list.
  if (m <= 1) return result;
  BoolEnc_ptr bool_enc = bdd_enc_bool_enc(self);
  for (int level = 1; level < m; ++level) {
    node_ptr name = BddEnc_get_var_name_from_index(self, dd_get_index_at_level(self->dd, level));
    if (name == nullptr || node_get_type(name) == NEXT) continue;
    // Without bits, a scalar is listed where its topmost bit stands. The levels x1, b, x0 give x
    // b, and the second bit of x is dropped by the membership test.
    if (!with_bits && BoolEnc_is_var_bit(bool_enc, name)) name = BoolEnc_get_scalar_var_from_bit(bool_enc, name);
    if (!NodeList_belongs_to(result, name)) NodeList_append(result, name);
  }
  return result;
}

int BddEnc_write_var_ordering(const BddEnc_ptr self, const char *output_order_file_name, bool with_bits)
{
  TamrixEnv_ptr env = bdd_enc_env(self);
  OptsHandler_ptr opts = opts_of(self);
  if (output_order_file_name != nullptr) {
    const char *current = get_output_order_file(opts);
    if (current == nullptr || std::strcmp(current, output_order_file_name) != 0) {
      set_output_order_file(opts, output_order_file_name);
    }
  }
  ListHolder order(BddEnc_get_var_ordering(self, with_bits));
  if (TamrixEnv_has_value(env, kProcSelectorKey)) {
    node_ptr selector = static_cast<node_ptr>(TamrixEnv_get_value(env, kProcSelectorKey));
    NodeList_ptr front = with_bits ? BoolEnc_get_var_bits(bdd_enc_bool_enc(self), selector)
                                   : NodeList_create_from_element(selector);
    ListHolder hold(front);
    // Names already in the order keep their place. The others are prepended one after another, so
    // missing bits p, q end up in front as q, p.
    for (ListIter_ptr it = NodeList_get_first_iter(front); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      node_ptr name = NodeList_get_elem_at(front, it);
      if (!NodeList_belongs_to(order.list, name)) NodeList_prepend(order.list, name);
    }
  }

  // A null name and an empty one both mean the output stream of the environment.
  const bool to_stream = output_order_file_name == nullptr || output_order_file_name[0] == '\0';
  FILE *out = nullptr;
  if (to_stream) {
    out = StreamMgr_get_output_stream(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)));
  } else {
    out = std::fopen(output_order_file_name, "w");
    if (out == nullptr) ErrorMgr_rpterr(errors_of(self), "output_order: unable to open file %s", output_order_file_name);
  }
  {
    // The file is closed if printing is abandoned.
    struct FileHolder {
      FILE *f;
      ~FileHolder()
      {
        if (f != nullptr) std::fclose(f);
      }
    } hold_file{to_stream ? nullptr : out};
    MasterPrinter_ptr printer = printer_of(self);
    for (ListIter_ptr it = NodeList_get_first_iter(order.list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      print_node(printer, out, NodeList_get_elem_at(order.list, it));
      std::fputc('\n', out);
    }
    if (!to_stream) {
      // The holder lets go before the file is closed, or an error raised on the next line would
      // close it a second time. The result is checked because buffered output may fail to be
      // written only at this point.
      hold_file.f = nullptr;
      if (std::fclose(out) != 0) ErrorMgr_rpterr(errors_of(self), "cannot close %s", output_order_file_name);
    } else {
      // The stream belongs to the stream manager, so it is flushed and left open.
      std::fflush(out);
    }
  }
  if (bdd_enc_verbose_above(self, 0) && output_order_file_name != nullptr) {
    Logger_log(logger_of(self), "%s: variable order output to file %s\n", Utils_tool_name(),
               output_order_file_name);
  }
  return 0;
}

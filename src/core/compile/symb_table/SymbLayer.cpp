// Symbol layers: declarations checked and recorded in the table's cache,
// the layer's own declaration-order array and per-kind counters.
#include "core/compile/symb_table/SymbLayer.h"

#include <cstring>

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/assoc.h"
#include "core/utils/utils.h"

namespace {
// Keeps the symbols of one layer in declaration order, while their types, bodies and contexts live
// in the symbol cache shared by the whole table. A declaration hands the symbol's data to the
// cache, appends its name to an array, stores the position in a hash and raises a counter for its
// kind; a removal takes back each of those parts. Removed names leave null holes in the array,
// which is packed now and then. Iterators walk the array by index and ask the cache for each
// symbol's kind, so array, hash, counters and cache must always change together.
constexpr uint32_t kInitialCapacity = 8;
}

// Slots 0 to next - 1 of symbols have been written, and next minus holes of them hold a live name.
// Slots from next to capacity are uninitialised, so no loop may read past next. The layer owns
// name, symbols and positions; the cache is borrowed and must still be alive when
// SymbLayer_destroy runs.
struct SymbLayer_TAG {
  OptsHandler_ptr options;
  StreamMgr_ptr streams;
  MasterPrinter_ptr printer;
  ErrorMgr_ptr errors;
  Logger_ptr logger;
  char *name;
  // Kept as passed in, so it may be SYMB_LAYER_POS_DEFAULT; read it through
  // SymbLayer_get_insert_policy.
  int policy;
  int committed;
  node_ptr *symbols;
  uint32_t capacity;
  // The slot for the next declaration. A removal does not lower it; only the packing in forget
  // does.
  uint32_t next;
  // Null slots below next.
  uint32_t holes;
  // Maps a name to its slot number plus one, because a failed lookup reads as 0.
  hash_ptr positions;
  SymbCache_ptr cache;
  // One counter for each kind. They are the true sizes, since next also counts holes.
  uint32_t constants, state_vars, input_vars, frozen_vars, defines, functions,
      array_defines, variable_arrays, parameters;
  // Subsets of the three variable counters above, not extra symbols.
  uint32_t bool_state_vars, bool_input_vars, bool_frozen_vars;
};

namespace {

// The format must take the layer name as %s first and the symbol as %N second.
void log_symbol(SymbLayer_ptr self, const char *format, node_ptr name)
{
  if (opt_verbose_level_gt(self->options, 3))
    Logger_nlog(self->logger, self->printer, format, self->name, name);
}

// A refused declaration leaves layer and cache as they were.
void refuse(SymbLayer_ptr self, const char *message, const char *internal, node_ptr name)
{
  // The message naming the symbol goes out first, because the internal error ends the declaration:
  // callers have no return after refuse and would go on to the cache.
  StreamMgr_nprint_error(self->streams, self->printer, message, name);
  ErrorMgr_internal_error(self->errors, "%s", internal);
}

// Appends a name and notes where it went: with next at 4 the name lands in slot 4 and the hash
// holds 5.
void record(SymbLayer_ptr self, node_ptr name)
{
  insert_assoc(self->positions, name, NODE_FROM_INT((int)self->next + 1));
  // Full array: with next and capacity both 8 it grows to 16 before the write.
  if (self->next == self->capacity) {
    self->capacity *= 2;
    self->symbols = REALLOC(node_ptr, self->symbols, self->capacity);
  }
  self->symbols[self->next++] = name;
}

// Gives the one-based position, or 0 for a name this layer does not hold; subtract one to index
// symbols.
uint32_t position_of(SymbLayer_ptr self, node_ptr name)
{
  return (uint32_t)NODE_TO_INT(static_cast<node_ptr>(find_assoc(self->positions, name)));
}

// Leaves a hole instead of shifting later names down, so their stored positions stay right. Only
// when holes dominate is the array packed, which renumbers the survivors and makes the index held
// by a running iterator stale.
void forget(SymbLayer_ptr self, node_ptr name)
{
  uint32_t pos = position_of(self, name);
  // Stops here for a name of another layer; otherwise pos - 1 would wrap around and write outside
  // the array.
  if (pos == 0) error_unreachable_code_msg("symbol not in layer\n");
  remove_assoc(self->positions, name);
  self->symbols[pos - 1] = nullptr;
  ++self->holes;
  // An array of the initial size is never packed, so capacity never drops below 8.
  if (self->capacity <= kInitialCapacity) return;
  // With capacity 16, 12 holes are exactly 0.75 and change nothing. The 13th hole triggers
  // packing, when at most 3 names are left for the new array of 8.
  if ((double)self->holes / (double)self->capacity <= 0.75) return;
  // More than three quarters are holes, so fewer than a quarter of the slots are live and half the
  // size is always enough.
  uint32_t new_capacity = self->capacity / 2;
  node_ptr *array = ALLOC(node_ptr, new_capacity);
  uint32_t j = 0;
  for (uint32_t i = 0; i < self->next; ++i) {
    node_ptr s = self->symbols[i];
    if (s == nullptr) continue;
    array[j++] = s;
    // j has already moved on, so it is the one-based position of s. The entry replaces the old
    // one, and the order of declaration is kept.
    insert_assoc(self->positions, s, NODE_FROM_INT((int)j));
  }
  FREE(self->symbols);
  self->symbols = array;
  self->capacity = new_capacity;
  self->next = j;
  self->holes = 0;
}

// Shared path of the three variable kinds. The name is checked against the whole table before
// anything changes, so a refusal has nothing to undo.
void declare_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type, uint32_t kind)
{
  static const char *const refused[] = {"Error: Cannot declare state variable '%N'\n",
                                        "Error: Cannot declare input variable '%N'\n",
                                        "Error: Cannot declare frozen variable '%N'\n"};
  static const char *const logged[] = {"SymbLayer '%s': declared new state variable '%N'\n",
                                       "SymbLayer '%s': declared new input variable '%N'\n",
                                       "SymbLayer '%s': declared new frozen variable '%N'\n"};
  // Picks the matching entry in both message arrays. Anything that is neither state nor input
  // counts as frozen, as in the default branch below.
  int i = kind == STT_STATE_VAR ? 0 : kind == STT_INPUT_VAR ? 1 : 2;
  if (!SymbLayer_can_declare_var(self, name)) refuse(self, refused[i], "Symbol already declared", name);
  // Read before the type is handed over, since the table owns it from then on.
  bool is_bool = SymbType_is_boolean(type);
  switch (kind) {
    case STT_STATE_VAR:
      SymbCache_new_state_var(self->cache, name, type);
      ++self->state_vars;
      // is_bool adds 1 or 0, so the boolean counter never exceeds its variable counter.
      self->bool_state_vars += is_bool;
      break;
    case STT_INPUT_VAR:
      SymbCache_new_input_var(self->cache, name, type);
      ++self->input_vars;
      self->bool_input_vars += is_bool;
      break;
    default:
      SymbCache_new_frozen_var(self->cache, name, type);
      ++self->frozen_vars;
      self->bool_frozen_vars += is_bool;
      break;
  }
  record(self, name);
  log_symbol(self, logged[i], name);
}

// The hole test comes first, so neither filter nor cache is asked about a null name. The filter
// runs before the mask, which means it also sees symbols of kinds the mask excludes and must cope
// with them.
bool iter_accepts(const SymbLayer_ptr self, const SymbLayerIterator *iter)
{
  node_ptr s = self->symbols[iter->index];
  if (s == nullptr) return false;
  if (iter->filter != nullptr && !iter->filter(self, s, iter->arg)) return false;
  // Kinds are bits, so a mask of STT_STATE_VAR | STT_INPUT_VAR accepts either one.
  return (SymbCache_get_symbol_type(self->cache, s) & iter->mask) != 0;
}

// Does not move if the current slot is already acceptable. Starting and advancing an iterator both
// finish here, so it rests on an accepted symbol or at the end.
void iter_skip(const SymbLayer_ptr self, SymbLayerIterator *iter)
{
  while (iter->index < self->next && !iter_accepts(self, iter)) ++iter->index;
}

}  // namespace

// Makes an empty layer that no table knows yet; SymbTable_create_layer puts it in the list and the
// name hash.
SymbLayer_ptr SymbLayer_create(const char *name, SymbLayerInsertPolicy policy, SymbCache_ptr cache)
{
  SymbLayer_ptr self = ALLOC(struct SymbLayer_TAG, 1);
  // Starts the counters, next, holes and committed at zero.
  std::memset(self, 0, sizeof(*self));
  TamrixEnv_ptr env = SymbCache_get_environment(cache);
  self->options = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  self->streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  self->printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  self->errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  self->logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  self->name = util_strsav(name);
  self->policy = policy;
  self->capacity = kInitialCapacity;
  self->symbols = ALLOC(node_ptr, self->capacity);
  self->positions = new_assoc();
  self->cache = cache;
  return self;
}

// For a layer that leaves a table which lives on: its symbols are taken out of the cache as well.
void SymbLayer_destroy(SymbLayer_ptr self)
{
  FREE(self->name);
  // Must run before the array is freed. The range ends at next and so includes the slots that
  // forget has set to null.
  SymbCache_remove_symbols(self->cache, self->symbols, self->next);
  free_assoc(self->positions);
  FREE(self->symbols);
  FREE(self);
}

// Frees the layer's own memory and leaves the cache alone. It fits a layer with no symbols yet, or
// one whose cache is about to be destroyed as a whole.
void SymbLayer_destroy_raw(SymbLayer_ptr self)
{
  FREE(self->name);
  free_assoc(self->positions);
  FREE(self->symbols);
  FREE(self);
}

const char *SymbLayer_get_name(const SymbLayer_ptr self) { return self->name; }

// Changes the layer's text only; the table's name hash and classes are brought along by
// SymbTable_rename_layer. Pointers obtained earlier from SymbLayer_get_name dangle afterwards.
void SymbLayer_set_name(SymbLayer_ptr self, const char *new_name)
{
  FREE(self->name);
  self->name = util_strsav(new_name);
}

TamrixEnv_ptr SymbLayer_get_environment(const SymbLayer_ptr self)
{
  return SymbCache_get_environment(self->cache);
}

// Turns the default into SYMB_LAYER_POS_BOTTOM, so the comparison below never meets it.
SymbLayerInsertPolicy SymbLayer_get_insert_policy(const SymbLayer_ptr self)
{
  return self->policy == SYMB_LAYER_POS_DEFAULT ? SYMB_LAYER_POS_BOTTOM
                                                : static_cast<SymbLayerInsertPolicy>(self->policy);
}

// self is the newcomer and other a layer already listed. The table asks this from the front of its
// list and inserts at the first yes.
bool SymbLayer_must_insert_before(const SymbLayer_ptr self, const SymbLayer_ptr other)
{
  int p = SymbLayer_get_insert_policy(self);
  int q = SymbLayer_get_insert_policy(other);
  switch (p) {
    case SYMB_LAYER_POS_FORCE_TOP: return true;
    // A newcomer goes ahead of earlier top layers too, so the latest one comes first among them.
    case SYMB_LAYER_POS_TOP: return q != SYMB_LAYER_POS_FORCE_TOP;
    // Another bottom layer gives false, so bottom layers keep their order of creation.
    case SYMB_LAYER_POS_BOTTOM: return q == SYMB_LAYER_POS_FORCE_BOTTOM;
    default: ErrorMgr_internal_error(self->errors, "Unexpected layer insertion policy");
  }
}

// Looks in this layer only, while the other checks ask the whole cache. The same constant, such as
// a value shared by two enumerations, may therefore sit in several layers.
bool SymbLayer_can_declare_constant(const SymbLayer_ptr self, node_ptr name)
{
  return position_of(self, name) == 0;
}

// False if any layer of the table has declared the name, whatever its kind.
bool SymbLayer_can_declare_var(const SymbLayer_ptr self, node_ptr name)
{
  return !SymbCache_is_symbol_declared(self->cache, name);
}

bool SymbLayer_can_declare_define(const SymbLayer_ptr self, node_ptr name) { return SymbLayer_can_declare_var(self, name); }
bool SymbLayer_can_declare_array_define(const SymbLayer_ptr self, node_ptr name) { return SymbLayer_can_declare_var(self, name); }
bool SymbLayer_can_declare_parameter(const SymbLayer_ptr self, node_ptr name) { return SymbLayer_can_declare_var(self, name); }
bool SymbLayer_can_declare_variable_array(const SymbLayer_ptr self, node_ptr name) { return SymbLayer_can_declare_var(self, name); }
bool SymbLayer_can_declare_function(const SymbLayer_ptr self, node_ptr name) { return SymbLayer_can_declare_var(self, name); }

void SymbLayer_declare_state_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type)
{
  declare_var(self, name, type, STT_STATE_VAR);
}

void SymbLayer_declare_input_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type)
{
  declare_var(self, name, type, STT_INPUT_VAR);
}

void SymbLayer_declare_frozen_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type)
{
  declare_var(self, name, type, STT_FROZEN_VAR);
}

void SymbLayer_declare_variable_array(SymbLayer_ptr self, node_ptr name, SymbType_ptr type)
{
  if (!SymbLayer_can_declare_variable_array(self, name))
    refuse(self, "Error: Cannot declare variable array '%N'\n", "Symbol already declared", name);
  SymbCache_new_variable_array(self->cache, name, type);
  record(self, name);
  ++self->variable_arrays;
  log_symbol(self, "SymbLayer '%s': declared new variable_array '%N'\n", name);
}

// Context and body go to the cache; the layer itself keeps just the name.
void SymbLayer_declare_define(SymbLayer_ptr self, node_ptr name, node_ptr ctx, node_ptr body)
{
  if (!SymbLayer_can_declare_define(self, name))
    refuse(self, "Error: Cannot declare DEFINE '%N'\n",
           "SymbLayer_declare_define: name already declared\n", name);
  SymbCache_new_define(self->cache, name, ctx, body);
  record(self, name);
  ++self->defines;
  log_symbol(self, "SymbLayer '%s': declared new DEFINE '%N'\n", name);
}

void SymbLayer_declare_array_define(SymbLayer_ptr self, node_ptr name, node_ptr ctx, node_ptr body)
{
  if (!SymbLayer_can_declare_array_define(self, name))
    refuse(self, "Error: Cannot declare define array '%N'\n",
           "SymbLayer_declare_define: name already declared\n", name);
  SymbCache_new_array_define(self->cache, name, ctx, body);
  record(self, name);
  ++self->array_defines;
  log_symbol(self, "SymbLayer '%s': declared new define array '%N'\n", name);
}

void SymbLayer_declare_parameter(SymbLayer_ptr self, node_ptr name, node_ptr ctx, node_ptr actual)
{
  if (!SymbLayer_can_declare_parameter(self, name))
    refuse(self, "Error: Cannot declare parameter '%N'\n",
           "SymbLayer_declare_parameter: formal param already declared\n", name);
  SymbCache_new_parameter(self->cache, name, ctx, actual);
  record(self, name);
  ++self->parameters;
  log_symbol(self, "SymbLayer '%s': declared new parameter '%N'\n", name);
}

void SymbLayer_declare_function(SymbLayer_ptr self, node_ptr name, node_ptr ctx, SymbType_ptr type)
{
  SymbCache_new_function(self->cache, name, ctx, type);
  record(self, name);
  ++self->functions;
  log_symbol(self, "SymbLayer '%s': declared new function '%N'\n", name);
}

// Recorded and counted here even if another layer holds the same constant, so adding up layers can
// count one constant more than once.
void SymbLayer_declare_constant(SymbLayer_ptr self, node_ptr name)
{
  SymbCache_new_constant(self->cache, name);
  record(self, name);
  ++self->constants;
  log_symbol(self, "SymbLayer '%s': declared new constant '%N'\n", name);
}

// Asks the cache for the kind to find the right counter, then removes the variable from the cache
// and last from the layer.
void SymbLayer_remove_var(SymbLayer_ptr self, node_ptr name)
{
  // Type and kind must be read while the cache still knows the variable.
  SymbType_ptr type = SymbCache_get_var_type(self->cache, name);
  bool is_bool = SymbType_is_boolean(type);
  if (SymbCache_is_symbol_state_var(self->cache, name)) {
    --self->state_vars;
    self->bool_state_vars -= is_bool;
  }
  else if (SymbCache_is_symbol_frozen_var(self->cache, name)) {
    --self->frozen_vars;
    self->bool_frozen_vars -= is_bool;
  }
  else if (SymbCache_is_symbol_input_var(self->cache, name)) {
    --self->input_vars;
    self->bool_input_vars -= is_bool;
  }
  else {
    error_unreachable_code();
  }
  SymbCache_remove_var(self->cache, name);
  forget(self, name);
  log_symbol(self, "SymbLayer '%s': removed variable '%N'\n", name);
}

void SymbLayer_remove_define(SymbLayer_ptr self, node_ptr name)
{
  SymbCache_remove_define(self->cache, name);
  forget(self, name);
  --self->defines;
  log_symbol(self, "SymbLayer '%s': removed define '%N'\n", name);
}

void SymbLayer_remove_function(SymbLayer_ptr self, node_ptr name)
{
  SymbCache_remove_function(self->cache, name);
  forget(self, name);
  --self->functions;
  log_symbol(self, "SymbLayer '%s': removed function '%N'\n", name);
}

void SymbLayer_remove_variable_array(SymbLayer_ptr self, node_ptr name)
{
  SymbCache_remove_variable_array(self->cache, name);
  forget(self, name);
  --self->variable_arrays;
  log_symbol(self, "SymbLayer '%s': removed array '%N'\n", name);
}

// Dispatches on the kind so that the matching counter goes down with the symbol.
void SymbLayer_remove_symbol(SymbLayer_ptr self, node_ptr name)
{
  switch (SymbCache_get_symbol_type(self->cache, name)) {
    case STT_STATE_VAR:
    case STT_INPUT_VAR:
    case STT_FROZEN_VAR: SymbLayer_remove_var(self, name); break;
    case STT_DEFINE: SymbLayer_remove_define(self, name); break;
    case STT_FUNCTION: SymbLayer_remove_function(self, name); break;
    case STT_VARIABLE_ARRAY: SymbLayer_remove_variable_array(self, name); break;
    default: break;  // constants, parameters, array defines leave with the layer
  }
}

// Only the cache and the counters change. The name keeps its slot, so declaration order and stored
// positions hold, and the total number of variables stays the same.
void SymbLayer_redeclare_state_as_frozen_var(SymbLayer_ptr self, node_ptr name)
{
  bool is_bool = SymbType_is_boolean(SymbCache_get_var_type(self->cache, name));
  SymbCache_redeclare_state_as_frozen_var(self->cache, name);
  ++self->frozen_vars;
  --self->state_vars;
  self->bool_frozen_vars += is_bool;
  self->bool_state_vars -= is_bool;
}

// Counts the encodings that use the layer; each call is balanced by one to
// SymbLayer_removed_from_enc.
void SymbLayer_committed_to_enc(SymbLayer_ptr self)
{
  ++self->committed;
  if (opt_verbose_level_gt(self->options, 4))
    Logger_log(self->logger, "SymbLayer '%s': committed to %d encodings\n", self->name, self->committed);
}

void SymbLayer_removed_from_enc(SymbLayer_ptr self)
{
  --self->committed;
  if (opt_verbose_level_gt(self->options, 4))
    Logger_log(self->logger, "SymbLayer '%s': removed from encoding (%d remaining)\n", self->name,
               self->committed);
}

int SymbLayer_get_committed_encodings_num(const SymbLayer_ptr self) { return self->committed; }

bool SymbLayer_is_symbol_in_layer(SymbLayer_ptr self, node_ptr name) { return position_of(self, name) != 0; }

// The layer test is needed because the cache would also say yes for a variable of another layer.
bool SymbLayer_is_variable_in_layer(SymbLayer_ptr self, node_ptr name)
{
  return SymbLayer_is_symbol_in_layer(self, name) && SymbCache_is_symbol_var(self->cache, name);
}

uint32_t SymbLayer_get_constants_num(const SymbLayer_ptr self) { return self->constants; }
uint32_t SymbLayer_get_state_vars_num(const SymbLayer_ptr self) { return self->state_vars; }
uint32_t SymbLayer_get_input_vars_num(const SymbLayer_ptr self) { return self->input_vars; }
uint32_t SymbLayer_get_frozen_vars_num(const SymbLayer_ptr self) { return self->frozen_vars; }
uint32_t SymbLayer_get_bool_state_vars_num(const SymbLayer_ptr self) { return self->bool_state_vars; }
uint32_t SymbLayer_get_bool_input_vars_num(const SymbLayer_ptr self) { return self->bool_input_vars; }
uint32_t SymbLayer_get_bool_frozen_vars_num(const SymbLayer_ptr self) { return self->bool_frozen_vars; }
uint32_t SymbLayer_get_defines_num(const SymbLayer_ptr self) { return self->defines; }
uint32_t SymbLayer_get_functions_num(const SymbLayer_ptr self) { return self->functions; }
uint32_t SymbLayer_get_parameters_num(const SymbLayer_ptr self) { return self->parameters; }
uint32_t SymbLayer_get_array_defines_num(const SymbLayer_ptr self) { return self->array_defines; }
uint32_t SymbLayer_get_variable_arrays_num(const SymbLayer_ptr self) { return self->variable_arrays; }

// Variable arrays have their own counter and are not included.
uint32_t SymbLayer_get_vars_num(const SymbLayer_ptr self)
{
  return self->state_vars + self->input_vars + self->frozen_vars;
}

// Summed from the counters because next includes holes: after five declarations and two removals
// in a new layer, next is 5 and the sum is 3.
uint32_t SymbLayer_get_symbols_num(const SymbLayer_ptr self)
{
  return self->constants + self->state_vars + self->input_vars + self->frozen_vars +
         self->defines + self->functions + self->array_defines + self->variable_arrays +
         self->parameters;
}

uint32_t SymbLayer_get_capacity(const SymbLayer_ptr self) { return self->capacity; }

// Sets every field and already moves to the first symbol that fits the mask, so test for the end
// before the first read.
void SymbLayer_gen_iter(const SymbLayer_ptr self, SymbLayerIterator *iter, unsigned int mask)
{
  iter->index = 0;
  iter->mask = mask;
  iter->filter = nullptr;
  iter->arg = nullptr;
  iter_skip(self, iter);
}

// Searches on from the current position and never goes back. Set the filter right after
// SymbLayer_gen_iter, or symbols already passed are not tested again.
void SymbLayer_iter_set_filter(const SymbLayer_ptr self, SymbLayerIterator *iter,
                               SymbIterFilter filter, void *arg)
{
  iter->filter = filter;
  iter->arg = arg;
  iter_skip(self, iter);
}

void SymbLayer_iter_next(const SymbLayer_ptr self, SymbLayerIterator *iter)
{
  // At the end the index stays put, so further calls do nothing.
  if (iter->index < self->next) ++iter->index;
  iter_skip(self, iter);
}

bool SymbLayer_iter_is_end(const SymbLayer_ptr self, const SymbLayerIterator *iter)
{
  return iter->index >= self->next;
}

node_ptr SymbLayer_iter_get_symbol(const SymbLayer_ptr self, const SymbLayerIterator *iter)
{
  if (iter->index >= self->next) error_unreachable_code_msg("iterator at its end\n");
  return self->symbols[iter->index];
}

// Counts from the current position, so an iterator that has already advanced gives only what is
// left.
uint32_t SymbLayer_iter_count(const SymbLayer_ptr self, const SymbLayerIterator *iter)
{
  SymbLayerIterator copy = *iter;
  uint32_t n = 0;
  for (; !SymbLayer_iter_is_end(self, &copy); SymbLayer_iter_next(self, &copy)) ++n;
  return n;
}

// Takes the iterator by value and returns a new list with the remaining names in declaration
// order.
NodeList_ptr SymbLayer_iter_to_list(const SymbLayer_ptr self, SymbLayerIterator iter)
{
  NodeList_ptr list = NodeList_create();
  for (; !SymbLayer_iter_is_end(self, &iter); SymbLayer_iter_next(self, &iter))
    NodeList_append(list, SymbLayer_iter_get_symbol(self, &iter));
  return list;
}

Set_t SymbLayer_iter_to_set(const SymbLayer_ptr self, SymbLayerIterator iter)
{
  Set_t set = Set_MakeEmpty();
  for (; !SymbLayer_iter_is_end(self, &iter); SymbLayer_iter_next(self, &iter))
    set = Set_AddMember(set, SymbLayer_iter_get_symbol(self, &iter));
  return set;
}

// Ready-made filter for SymbLayer_iter_set_filter. The variable test comes first so that a type is
// requested only for variables, since a filter may be shown symbols of any kind.
bool SymbLayer_iter_filter_bool_vars(void *layer, node_ptr sym, void *arg)
{
  (void)arg;
  SymbLayer_ptr self = SYMB_LAYER(layer);
  return SymbCache_is_symbol_var(self->cache, sym) &&
         SymbType_is_boolean(SymbCache_get_var_type(self->cache, sym));
}

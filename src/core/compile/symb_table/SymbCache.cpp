// The symbol cache: a map from symbol to entry, the declaration-order
// array with holes compacted by the three-quarters rule, per-kind counters
// and the add, remove and redeclare triggers.
#include "core/compile/symb_table/SymbCache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbTable_private.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/Stack.h"
#include "core/utils/assoc.h"
#include "core/utils/assoc_short_chains.h"
#include "core/utils/utils.h"

namespace {

// Starting size of the symbols array and also its floor: the array grows by doubling and shrinks
// by halving only above this size, so a capacity is 128, 256, 512 and so on.
constexpr uint32_t kInitialCapacity = 128;
// Entries are carved from blocks of this many. Removed entries go back to the free list, and the
// blocks themselves are released only when the cache is destroyed.
constexpr int kBlockEntries = 1024;
// A removed symbol keeps this value in the map.
const node_ptr kRemoved = reinterpret_cast<node_ptr>(1);

// What field1 and field2 hold depends on kind. Variables and variable arrays keep their type in
// field1. Functions keep the context in field1 and the type in field2. Defines, array defines and
// parameters keep the context in field1 and the body or actual parameter in field2. A constant
// keeps a reference count in field1, stored as an integer in the pointer.
struct SymbCacheEntry {
  uint32_t kind;
  void *field1;
  void *field2;
  // Filled on first request by the flatten getters; null means not computed yet.
  node_ptr flatten;
  // Used only while the entry is on the free list; null in an entry that is in use.
  SymbCacheEntry *next_free;
  // Index of the symbol in the symbols array, so that a removal finds its slot without a search.
  // Compaction must rewrite it.
  uint32_t position;
};

// One registered callback. When owns_arg is set, arg is released with std::free, so it must come
// from malloc or a compatible allocator.
struct Trigger {
  SymbTriggerCallback callback;
  void *arg;
  bool owns_arg;
};

}  // namespace

// The map and the symbols array describe the same set: a non-null symbols[i] has an entry in the
// map whose position is i. Slots from 0 to next - 1 are in use or holes, so next minus holes is
// the number of declared symbols.
struct SymbCache_TAG {
  TamrixEnv_ptr environment;
  OptsHandler_ptr options;
  NodeMgr_ptr nodes;
  MasterPrinter_ptr printer;
  Logger_ptr logger;
  SymbTable_ptr table;
  // A name never declared finds null here, a declared one its entry, and a removed one the
  // kRemoved marker.
  hash_ptr map;
  SymbCacheEntry *free_list;
  Stack_ptr blocks;
  node_ptr *symbols;
  uint32_t capacity;
  uint32_t next;
  uint32_t holes;
  uint32_t constants, state_vars, input_vars, frozen_vars, defines, functions,
      array_defines, variable_arrays, parameters;
  // Indexed by SymbTriggerKind; a list is null while no trigger of that kind is registered.
  NodeList_ptr triggers[3];
  // Held by pointer because the struct is allocated raw and cleared with memset, which runs no
  // constructor.
  std::unordered_set<uint64_t> *live;  // serials of the live iterators
  uint64_t next_serial;
  uint32_t epoch;  // number of compactions so far
};

namespace {

// Gives null both for a name never declared and for a removed one. Code that must tell the two
// apart has to read the map directly, as declare does.
SymbCacheEntry *lookup(const SymbCache_ptr self, node_ptr name)
{
  node_ptr v = static_cast<node_ptr>(find_assoc(self->map, name));
  return v == kRemoved ? nullptr : reinterpret_cast<SymbCacheEntry *>(v);
}

bool has_kind(const SymbCache_ptr self, node_ptr name, uint32_t mask)
{
  SymbCacheEntry *e = lookup(self, name);
  return e != nullptr && (e->kind & mask) != 0;
}

// Expects exactly one kind bit; a combined mask such as STT_VAR matches no case and ends in the
// error.
uint32_t *counter_of(SymbCache_ptr self, uint32_t kind)
{
  switch (kind) {
    case STT_CONSTANT: return &self->constants;
    case STT_STATE_VAR: return &self->state_vars;
    case STT_INPUT_VAR: return &self->input_vars;
    case STT_FROZEN_VAR: return &self->frozen_vars;
    case STT_DEFINE: return &self->defines;
    case STT_ARRAY_DEFINE: return &self->array_defines;
    case STT_PARAMETER: return &self->parameters;
    case STT_FUNCTION: return &self->functions;
    case STT_VARIABLE_ARRAY: return &self->variable_arrays;
    default: error_unreachable_code();
  }
}

SymbCacheEntry *take_entry(SymbCache_ptr self)
{
  if (self->free_list == nullptr) {
    auto *block = static_cast<SymbCacheEntry *>(std::calloc(kBlockEntries, sizeof(SymbCacheEntry)));
    if (block == nullptr) error_out_of_memory(kBlockEntries * sizeof(SymbCacheEntry));
    Stack_push(self->blocks, block);
    // Linking from the last entry down leaves block[0] at the head, so entries of a new block are
    // handed out in address order.
    for (int i = kBlockEntries - 1; i >= 0; --i) {
      block[i].next_free = self->free_list;
      self->free_list = &block[i];
    }
  }
  SymbCacheEntry *e = self->free_list;
  self->free_list = e->next_free;
  e->next_free = nullptr;
  return e;
}

// Callbacks run in the order they were registered, each with the argument stored alongside it.
void run_triggers(SymbCache_ptr self, node_ptr name, SymbTriggerKind action, const char *what)
{
  NodeList_ptr list = self->triggers[action];
  if (list == nullptr) return;
  if (opt_verbose_level_gt(self->options, 4))
    Logger_nlog(self->logger, self->printer, "SymbCache: Calling %s symbol triggers for symbol '%N'\n",
                what, name);
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    Trigger *t = reinterpret_cast<Trigger *>(NodeList_get_elem_at(list, it));
    t->callback(self->table, name, action, t->arg);
  }
}

// Common path of all declarations. It does not check whether the name is already declared; the
// caller must have done so.
void declare(SymbCache_ptr self, node_ptr name, uint32_t kind, void *f1, void *f2)
{
  SymbCacheEntry *e = take_entry(self);
  e->kind = kind;
  e->field1 = f1;
  e->field2 = f2;
  e->flatten = nullptr;
  // Must be read before the insertion below, which overwrites the removal marker.
  bool was_removed = find_assoc(self->map, name) == kRemoved;
  insert_assoc(self->map, name, e);
  // Holes count as used slots here. With capacity 128, the declaration that finds next at 128
  // doubles the array to 256 even if some slots are empty.
  if (self->next == self->capacity) {
    self->capacity *= 2;
    self->symbols = REALLOC(node_ptr, self->symbols, self->capacity);
  }
  e->position = self->next;
  self->symbols[self->next++] = name;
  ++*counter_of(self, kind);
  SymbTable_touch(self->table);
  // Triggers run last, so a callback already finds the symbol in the map, in the array and in the
  // counters. A name that was removed earlier gets the redeclare triggers in addition to the add
  // triggers, after them.
  run_triggers(self, name, ST_TRIGGER_SYMBOL_ADD, "add");
  if (was_removed) run_triggers(self, name, ST_TRIGGER_SYMBOL_REDECLARE, "redeclare");
}

// Steps of a removal before compaction.
void remove_one(SymbCache_ptr self, node_ptr name)
{
  SymbCacheEntry *e = lookup(self, name);
  if (e == nullptr) error_unreachable_code_msg("symbol not declared\n");
  SymbTable_touch(self->table);
  // Runs while the entry is still intact, so callbacks can query the kind and attributes of the
  // symbol being removed. For a constant this happens on each removal, even if only its count
  // drops.
  run_triggers(self, name, ST_TRIGGER_SYMBOL_REMOVE, "remove");
  switch (e->kind) {
    case STT_CONSTANT:
      // A constant declared twice has count 2: the first removal leaves 1 and returns with the
      // symbol still declared, the second reaches 0 and goes on to the real removal.
      e->field1 = reinterpret_cast<void *>(reinterpret_cast<intptr_t>(e->field1) - 1);
      if (reinterpret_cast<intptr_t>(e->field1) > 0) return;
      --self->constants;
      break;
    case STT_STATE_VAR:
    case STT_INPUT_VAR:
    case STT_FROZEN_VAR:
    case STT_VARIABLE_ARRAY:
      --*counter_of(self, e->kind);
      SymbType_destroy(SYMB_TYPE(e->field1));
      break;
    // The type of a function is in field2; its field1 is a context node, which the cache does not
    // free.
    case STT_FUNCTION:
      --self->functions;
      SymbType_destroy(SYMB_TYPE(e->field2));
      break;
    default: --*counter_of(self, e->kind); break;
  }
  // The marker stays in the map instead of the key being dropped, so that a later declaration of
  // the same name is recognised as a redeclaration.
  insert_assoc(self->map, name, kRemoved);
  // Leaving a hole keeps the position of the other symbols, and so their declaration order,
  // unchanged. This must come before the memset, which clears e->position.
  self->symbols[e->position] = nullptr;
  ++self->holes;
  std::memset(e, 0, sizeof(*e));
  e->next_free = self->free_list;
  self->free_list = e;
}

// Compaction waits while an iterator is live: it would move the symbols
// under the iterator's position.
void maybe_compact(SymbCache_ptr self)
{
  if (!self->live->empty()) return;
  if (self->capacity <= kInitialCapacity) return;
  // At capacity 256, 192 holes are exactly 0.75 and do not compact, while 193 do. At most 63
  // symbols then survive, well within the new 128 slots.
  if ((double)self->holes / (double)self->capacity <= 0.75) return;
  // Halving once may still leave too many holes after a deferred batch;
  // the survivors always fit in half the array here.
  uint32_t new_capacity = self->capacity / 2;
  node_ptr *array = ALLOC(node_ptr, new_capacity);
  uint32_t j = 0;
  for (uint32_t i = 0; i < self->next; ++i) {
    node_ptr s = self->symbols[i];
    if (s == nullptr) continue;
    array[j] = s;
    // The lookup cannot give null here, since a removal clears the slot and marks the map
    // together. Without the new position, a later removal would clear another symbol's slot.
    lookup(self, s)->position = j;
    ++j;
  }
  FREE(self->symbols);
  self->symbols = array;
  self->capacity = new_capacity;
  self->next = j;
  self->holes = 0;
  // Iterators record the epoch they were made in, so this change marks positions taken before the
  // move as stale.
  ++self->epoch;
}

// Tells whether the iterator may stop at its current slot: it must not be a hole, must pass the
// filter if one is set, and must have a kind in the mask. The index must be below next.
bool accepts(const SymbCache_ptr self, const SymbTableIterator *iter)
{
  node_ptr s = self->symbols[iter->index];
  if (s == nullptr) return false;
  if (iter->filter != nullptr && !iter->filter(iter->st, s, iter->arg)) return false;
  return (lookup(self, s)->kind & iter->mask) != 0;
}

// A position is only meaningful in the epoch the iterator was made in, or
// while the iterator is live (compaction then waits for it).
void check_current(const SymbCache_ptr self, const SymbTableIterator *iter)
{
  if (iter->epoch != self->epoch && self->live->count(iter->serial) == 0)
    error_unreachable_code_msg("symbol table iterator used after the table was compacted\n");
}

// Ends the iterator's live state once it has reached the end of the array; before that it changes
// nothing.
void note_end(const SymbCache_ptr self, SymbTableIterator *iter)
{
  if (iter->index < self->next) return;
  iter->ended = true;
  // Copies share one serial, so the first copy to reach the end removes it for all of them. A
  // later one finds nothing to erase and must not trigger compaction again.
  if (self->live->erase(iter->serial) == 0) return;
  // This may have been the last live iterator, in which case a compaction put off during the
  // iteration happens now.
  maybe_compact(self);
  // An ended iterator stays at the end of the (possibly compacted) array.
  iter->epoch = self->epoch;
  iter->index = self->next;
}

// Moves forward to the first acceptable symbol, staying put if the current one is acceptable, or
// to the end. Every operation that positions an iterator finishes here, so an iterator not at its
// end rests on a symbol that was acceptable at that moment.
void skip(const SymbCache_ptr self, SymbTableIterator *iter)
{
  check_current(self, iter);
  while (iter->index < self->next && !accepts(self, iter)) ++iter->index;
  note_end(self, iter);
}

void free_trigger(Trigger *t)
{
  if (t->owns_arg) std::free(t->arg);
  FREE(t);
}

// Keeps the action within 0 to 2, the valid indexes of the triggers array.
void check_action(SymbTriggerKind action)
{
  if (action < ST_TRIGGER_SYMBOL_ADD || action > ST_TRIGGER_SYMBOL_REDECLARE) {
    std::printf("Invalid trigger action");
    error_unreachable_code();
  }
}

// Callback for the walk over the map at destruction. It frees only the types the cache owns; the
// entries belong to the blocks.
enum st_retval destroy_entry_types(void *key, void *value, void *arg)
{
  (void)key;
  (void)arg;
  // The marker is not a real address and must not be dereferenced as an entry.
  if (value == kRemoved) return ST_CONTINUE;
  auto *e = static_cast<SymbCacheEntry *>(value);
  switch (e->kind) {
    case STT_STATE_VAR:
    case STT_INPUT_VAR:
    case STT_FROZEN_VAR:
    case STT_VARIABLE_ARRAY: SymbType_destroy(SYMB_TYPE(e->field1)); break;
    case STT_FUNCTION: SymbType_destroy(SYMB_TYPE(e->field2)); break;
    default: break;
  }
  return ST_CONTINUE;
}

}  // namespace

SymbCache_ptr SymbCache_create(SymbTable_ptr table, TamrixEnv_ptr env)
{
  SymbCache_ptr self = ALLOC(struct SymbCache_TAG, 1);
  // Gives the empty state: counters, next, holes and epoch at zero, and no free entries or
  // triggers.
  std::memset(self, 0, sizeof(*self));
  self->environment = env;
  // The services are read from the environment once, so they must be registered there before the
  // cache is created.
  self->options = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  self->nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  self->printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  self->logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  self->table = table;
  self->map = new_assoc_short_chains(ASSOC_HASH_SIZE);
  self->blocks = Stack_create();
  self->capacity = kInitialCapacity;
  self->symbols = ALLOC(node_ptr, self->capacity);
  self->live = new std::unordered_set<uint64_t>();
  return self;
}

void SymbCache_destroy(SymbCache_ptr self)
{
  // The types must go first, because the entries that point to them live in the blocks freed
  // below. No remove triggers run on destruction.
  assoc_foreach(self->map, destroy_entry_types, nullptr);
  free_assoc(self->map);
  while (!Stack_is_empty(self->blocks)) std::free(Stack_pop(self->blocks));
  Stack_destroy(self->blocks);
  FREE(self->symbols);
  delete self->live;
  for (NodeList_ptr list : self->triggers) {
    if (list == nullptr) continue;
    for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      free_trigger(reinterpret_cast<Trigger *>(NodeList_get_elem_at(list, it)));
    NodeList_destroy(list);
  }
  FREE(self);
}

TamrixEnv_ptr SymbCache_get_environment(const SymbCache_ptr self) { return self->environment; }

void SymbCache_new_state_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type)
{
  declare(self, name, STT_STATE_VAR, type, nullptr);
}

void SymbCache_new_input_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type)
{
  declare(self, name, STT_INPUT_VAR, type, nullptr);
}

void SymbCache_new_frozen_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type)
{
  declare(self, name, STT_FROZEN_VAR, type, nullptr);
}

void SymbCache_new_variable_array(SymbCache_ptr self, node_ptr name, SymbType_ptr type)
{
  declare(self, name, STT_VARIABLE_ARRAY, type, nullptr);
}

void SymbCache_new_define(SymbCache_ptr self, node_ptr name, node_ptr ctx, node_ptr body)
{
  declare(self, name, STT_DEFINE, ctx, body);
}

void SymbCache_new_array_define(SymbCache_ptr self, node_ptr name, node_ptr ctx, node_ptr body)
{
  declare(self, name, STT_ARRAY_DEFINE, ctx, body);
}

void SymbCache_new_parameter(SymbCache_ptr self, node_ptr name, node_ptr ctx, node_ptr actual)
{
  declare(self, name, STT_PARAMETER, ctx, actual);
}

// Unlike the variable kinds, a function has its type in the second field, which is why removal and
// destruction handle it in a separate case.
void SymbCache_new_function(SymbCache_ptr self, node_ptr name, node_ptr ctx, SymbType_ptr type)
{
  declare(self, name, STT_FUNCTION, ctx, type);
}

// The name must be undeclared or already a constant. Declaring a constant again only raises its
// count: no trigger runs, no counter changes and no slot is added, but one more removal is then
// needed to make it disappear.
void SymbCache_new_constant(SymbCache_ptr self, node_ptr name)
{
  SymbCacheEntry *e = lookup(self, name);
  if (e != nullptr) {
    e->field1 = reinterpret_cast<void *>(reinterpret_cast<intptr_t>(e->field1) + 1);
    return;
  }
  declare(self, name, STT_CONSTANT, reinterpret_cast<void *>(intptr_t{1}), nullptr);
}

void SymbCache_remove_var(SymbCache_ptr self, node_ptr name)
{
  remove_one(self, name);
  maybe_compact(self);
}

// These can all share one body because remove_one decides by the kind recorded in the entry, not
// by the function called.
void SymbCache_remove_define(SymbCache_ptr self, node_ptr name) { SymbCache_remove_var(self, name); }
void SymbCache_remove_function(SymbCache_ptr self, node_ptr name) { SymbCache_remove_var(self, name); }
void SymbCache_remove_variable_array(SymbCache_ptr self, node_ptr name) { SymbCache_remove_var(self, name); }
void SymbCache_remove_constant(SymbCache_ptr self, node_ptr name) { SymbCache_remove_var(self, name); }
void SymbCache_remove_parameter(SymbCache_ptr self, node_ptr name) { SymbCache_remove_var(self, name); }

// Null elements are skipped. Compaction is tried once after the whole batch, so the array is
// copied at most once however many symbols go.
void SymbCache_remove_symbols(SymbCache_ptr self, const node_ptr *symbols, uint32_t size)
{
  for (uint32_t i = 0; i < size; ++i)
    if (symbols[i] != nullptr) remove_one(self, symbols[i]);
  maybe_compact(self);
}

// Changes the kind in place: the symbol keeps its type and its position in the declaration order.
// The two counters are adjusted by hand and no triggers run, not even the redeclare ones.
void SymbCache_redeclare_state_as_frozen_var(SymbCache_ptr self, node_ptr name)
{
  SymbCacheEntry *e = lookup(self, name);
  if (e == nullptr || e->kind != STT_STATE_VAR) error_unreachable_code_msg("not a state variable\n");
  e->kind = STT_FROZEN_VAR;
  SymbTable_touch(self->table);
  ++self->frozen_vars;
  --self->state_vars;
}

// The same callback may be registered more than once, for instance with different arguments; each
// registration is then called.
void SymbCache_add_trigger(SymbCache_ptr self, SymbTriggerCallback trigger,
                           SymbTriggerKind action, void *arg, bool must_free_arg)
{
  check_action(action);
  Trigger *t = ALLOC(Trigger, 1);
  t->callback = trigger;
  t->arg = arg;
  t->owns_arg = must_free_arg;
  if (self->triggers[action] == nullptr) self->triggers[action] = NodeList_create();
  NodeList_append(self->triggers[action], reinterpret_cast<node_ptr>(t));
}

// Removes only the earliest registration of the callback for this action; the argument is not
// compared. If the callback is not registered, nothing changes.
void SymbCache_remove_trigger(SymbCache_ptr self, SymbTriggerCallback trigger,
                              SymbTriggerKind action)
{
  check_action(action);
  NodeList_ptr list = self->triggers[action];
  if (list == nullptr) return;
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    Trigger *t = reinterpret_cast<Trigger *>(NodeList_get_elem_at(list, it));
    if (t->callback != trigger) continue;
    NodeList_remove_elem_at(list, it);
    free_trigger(t);
    // The iterator's element has just been removed, so the loop must not advance from it.
    break;
  }
  // Restores the null that run_triggers takes as having nothing to call.
  if (NodeList_get_length(list) == 0) {
    NodeList_destroy(list);
    self->triggers[action] = nullptr;
  }
}

bool SymbCache_is_symbol_declared(const SymbCache_ptr self, node_ptr name) { return lookup(self, name) != nullptr; }
// STT_VAR is 14, that is 2 + 4 + 8, so a state, input or frozen variable matches, but a variable
// array (256) does not.
bool SymbCache_is_symbol_var(const SymbCache_ptr self, node_ptr name) { return has_kind(self, name, STT_VAR); }
bool SymbCache_is_symbol_state_frozen_var(const SymbCache_ptr self, node_ptr name) { return has_kind(self, name, STT_STATE_FROZEN_VAR); }
bool SymbCache_is_symbol_state_var(const SymbCache_ptr self, node_ptr name) { return has_kind(self, name, STT_STATE_VAR); }
bool SymbCache_is_symbol_input_var(const SymbCache_ptr self, node_ptr name) { return has_kind(self, name, STT_INPUT_VAR); }
bool SymbCache_is_symbol_frozen_var(const SymbCache_ptr self, node_ptr name) { return has_kind(self, name, STT_FROZEN_VAR); }
bool SymbCache_is_symbol_constant(const SymbCache_ptr self, node_ptr name) { return has_kind(self, name, STT_CONSTANT); }
bool SymbCache_is_symbol_define(const SymbCache_ptr self, node_ptr name) { return has_kind(self, name, STT_DEFINE); }
bool SymbCache_is_symbol_array_define(const SymbCache_ptr self, node_ptr name) { return has_kind(self, name, STT_ARRAY_DEFINE); }
bool SymbCache_is_symbol_parameter(const SymbCache_ptr self, node_ptr name) { return has_kind(self, name, STT_PARAMETER); }
bool SymbCache_is_symbol_function(const SymbCache_ptr self, node_ptr name) { return has_kind(self, name, STT_FUNCTION); }
bool SymbCache_is_symbol_variable_array(const SymbCache_ptr self, node_ptr name) { return has_kind(self, name, STT_VARIABLE_ARRAY); }

namespace {

// Stops at the first element that satisfies pred; an empty list gives false.
template <class Pred>
bool list_any(NodeList_ptr list, Pred pred)
{
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    if (pred(NodeList_get_elem_at(list, it))) return true;
  return false;
}

// Lookup for the getters, where an undeclared name is an internal error. The kind is not checked:
// a getter used on a symbol of another kind would read a field with a different meaning.
SymbCacheEntry *must(const SymbCache_ptr self, node_ptr name)
{
  SymbCacheEntry *e = lookup(self, name);
  if (e == nullptr) error_unreachable_code_msg("symbol not declared\n");
  return e;
}

}  // namespace

// A name counts as undefined only if it is not declared under any kind, so a define or a constant
// in the list does not make this true.
bool SymbCache_list_contains_undef_var(const SymbCache_ptr self, NodeList_ptr list)
{
  return list_any(list, [self](node_ptr n) { return !SymbCache_is_symbol_declared(self, n); });
}

bool SymbCache_list_contains_input_var(const SymbCache_ptr self, NodeList_ptr list)
{
  return list_any(list, [self](node_ptr n) { return SymbCache_is_symbol_input_var(self, n); });
}

bool SymbCache_list_contains_state_frozen_var(const SymbCache_ptr self, NodeList_ptr list)
{
  return list_any(list, [self](node_ptr n) { return SymbCache_is_symbol_state_frozen_var(self, n); });
}

SymbKind SymbCache_get_symbol_type(const SymbCache_ptr self, node_ptr name)
{
  return static_cast<SymbKind>(must(self, name)->kind);
}

SymbType_ptr SymbCache_get_var_type(const SymbCache_ptr self, node_ptr name) { return SYMB_TYPE(must(self, name)->field1); }
SymbType_ptr SymbCache_get_variable_array_type(const SymbCache_ptr self, node_ptr name) { return SYMB_TYPE(must(self, name)->field1); }
node_ptr SymbCache_get_define_context(const SymbCache_ptr self, node_ptr name) { return static_cast<node_ptr>(must(self, name)->field1); }
node_ptr SymbCache_get_array_define_context(const SymbCache_ptr self, node_ptr name) { return static_cast<node_ptr>(must(self, name)->field1); }
node_ptr SymbCache_get_actual_parameter_context(const SymbCache_ptr self, node_ptr name) { return static_cast<node_ptr>(must(self, name)->field1); }
node_ptr SymbCache_get_function_context(const SymbCache_ptr self, node_ptr name) { return static_cast<node_ptr>(must(self, name)->field1); }
node_ptr SymbCache_get_define_body(const SymbCache_ptr self, node_ptr name) { return static_cast<node_ptr>(must(self, name)->field2); }
node_ptr SymbCache_get_array_define_body(const SymbCache_ptr self, node_ptr name) { return static_cast<node_ptr>(must(self, name)->field2); }
node_ptr SymbCache_get_actual_parameter(const SymbCache_ptr self, node_ptr name) { return static_cast<node_ptr>(must(self, name)->field2); }
SymbType_ptr SymbCache_get_function_type(const SymbCache_ptr self, node_ptr name) { return SYMB_TYPE(must(self, name)->field2); }

// The flattened body is computed on the first call and kept in the entry until the symbol is
// removed. Entries do not move when the array grows or is compacted, so e stays at the same
// address across the call.
node_ptr SymbCache_get_define_flatten_body(const SymbCache_ptr self, node_ptr name)
{
  SymbCacheEntry *e = must(self, name);
  if (e->flatten == nullptr) e->flatten = Flatten_GetDefinition(self->table, name, true);
  return e->flatten;
}

// Pairs the stored context and actual parameter in a CONTEXT node, built on first use and kept in
// the same field that defines use for their flattened body.
node_ptr SymbCache_get_flatten_actual_parameter(const SymbCache_ptr self, node_ptr name)
{
  SymbCacheEntry *e = must(self, name);
  if (e->flatten == nullptr)
    e->flatten = NodeMgr_find_node(self->nodes, CONTEXT, static_cast<node_ptr>(e->field1),
                                   static_cast<node_ptr>(e->field2));
  return e->flatten;
}

uint32_t SymbCache_get_constants_num(const SymbCache_ptr self) { return self->constants; }
uint32_t SymbCache_get_state_vars_num(const SymbCache_ptr self) { return self->state_vars; }
uint32_t SymbCache_get_input_vars_num(const SymbCache_ptr self) { return self->input_vars; }
uint32_t SymbCache_get_frozen_vars_num(const SymbCache_ptr self) { return self->frozen_vars; }
uint32_t SymbCache_get_defines_num(const SymbCache_ptr self) { return self->defines; }
uint32_t SymbCache_get_functions_num(const SymbCache_ptr self) { return self->functions; }
uint32_t SymbCache_get_array_defines_num(const SymbCache_ptr self) { return self->array_defines; }
uint32_t SymbCache_get_variable_arrays_num(const SymbCache_ptr self) { return self->variable_arrays; }
uint32_t SymbCache_get_parameters_num(const SymbCache_ptr self) { return self->parameters; }

// A constant counts once here, whatever its reference count.
uint32_t SymbCache_get_symbols_num(const SymbCache_ptr self)
{
  return self->constants + self->state_vars + self->input_vars + self->frozen_vars +
         self->defines + self->functions + self->array_defines + self->variable_arrays +
         self->parameters;
}

uint32_t SymbCache_get_capacity(const SymbCache_ptr self) { return self->capacity; }

// The const applies to the pointer, not to the cache: starting an iteration changes the serial
// counter and the live set, and may even compact the array if nothing matches.
void SymbCache_gen_iter(const SymbCache_ptr self, SymbTableIterator *iter, unsigned int mask)
{
  iter->index = 0;
  iter->mask = mask;
  iter->filter = nullptr;
  iter->st = nullptr;
  iter->arg = nullptr;
  iter->serial = ++self->next_serial;
  iter->epoch = self->epoch;
  iter->ended = false;
  // Must come before skip. If no symbol matches, skip reaches the end and erases the serial at
  // once; inserted afterwards, it would stay live and hold back compaction.
  self->live->insert(iter->serial);
  skip(self, iter);
}

// Filters only from the current position onwards, so it belongs right after SymbCache_gen_iter.
// The filter runs during this call and receives iter->st as its owner, so st must be set
// beforehand if the filter uses it.
void SymbCache_iter_set_filter(const SymbCache_ptr self, SymbTableIterator *iter,
                               SymbIterFilter filter, void *arg)
{
  iter->filter = filter;
  iter->arg = arg;
  skip(self, iter);
}

void SymbCache_next_iter(const SymbCache_ptr self, SymbTableIterator *iter)
{
  // The test keeps an iterator at the end from moving past next.
  if (iter->index < self->next) ++iter->index;
  skip(self, iter);
}

bool SymbCache_is_iter_end(const SymbCache_ptr self, const SymbTableIterator *iter)
{
  // An iterator that ended before a later compaction has an outdated index but is still known to
  // be at its end, so it is answered here before check_current would stop the program.
  if (iter->ended && iter->epoch != self->epoch) return true;
  check_current(self, iter);
  return iter->index >= self->next;
}

node_ptr SymbCache_iter_get_symbol(const SymbCache_ptr self, const SymbTableIterator *iter)
{
  check_current(self, iter);
  if (iter->index >= self->next) error_unreachable_code_msg("iterator at its end\n");
  // Gives null if the symbol under the iterator was removed after the iterator was placed there,
  // since removal leaves a hole in the slot.
  return self->symbols[iter->index];
}

// Releases the shared serial, so all copies of the iterator stop being live. For an iterator
// already ended or released it does nothing; otherwise a compaction that was waiting may run now.
void SymbCache_iter_release(const SymbCache_ptr self, SymbTableIterator *iter)
{
  if (self->live->erase(iter->serial) > 0) maybe_compact(self);
}

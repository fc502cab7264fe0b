// Iteration over a symbol table in declaration order (the cache's
// iterators, with the table as the filters' first argument), the ready
// filters and the lists of symbols restricted to named layers.
#include "core/compile/symb_table/SymbTable.h"

#include <initializer_list>
#include <memory>
#include <vector>

#include "core/compile/symb_table/SymbTable_private.h"
#include "core/utils/NodeList.h"
#include "core/utils/Set.h"

// Walks the symbols of a table by handing the steps to its cache, and builds counts, lists and
// sets from such walks. An iterator is set up with a mask of symbol kinds, may then get a filter,
// and is stepped to its end or released before it. The ready filters judge variables by kind and
// defines by the category computed from their bodies. The layer queries join such a walk with a
// membership test on the named layers.
void SymbTable_gen_iter(const SymbTable_ptr self, SymbTableIterator *iter, unsigned int mask)
{
  SymbCache_gen_iter(self->cache, iter, mask);
}

void SymbTable_iter_next(const SymbTable_ptr self, SymbTableIterator *iter)
{
  SymbCache_next_iter(self->cache, iter);
}

bool SymbTable_iter_is_end(const SymbTable_ptr self, const SymbTableIterator *iter)
{
  return SymbCache_is_iter_end(self->cache, iter);
}

node_ptr SymbTable_iter_get_symbol(const SymbTable_ptr self, const SymbTableIterator *iter)
{
  return SymbCache_iter_get_symbol(self->cache, iter);
}

void SymbTable_iter_release(const SymbTable_ptr self, SymbTableIterator *iter)
{
  SymbCache_iter_release(self->cache, iter);
}

void SymbTable_iter_set_filter(const SymbTable_ptr self, SymbTableIterator *iter,
                               SymbIterFilter filter, void *arg)
{
  // The cache asks the filter at once, so its first argument comes first.
  iter->st = self;
  SymbCache_iter_set_filter(self->cache, iter, filter, arg);
}

uint32_t SymbTable_iter_count(const SymbTable_ptr self, const SymbTableIterator *iter)
{
  // Counting runs on a copy and from the current position, so symbols already passed are not
  // counted and the caller can go on iterating afterwards.
  SymbTableIterator copy = *iter;
  uint32_t count = 0;
  for (; !SymbCache_is_iter_end(self->cache, &copy); SymbCache_next_iter(self->cache, &copy)) ++count;
  return count;
}

namespace {

// A filter may raise an error while a result is being built.
struct ListDeleter {
  void operator()(NodeList_TAG *list) const { NodeList_destroy(list); }
};
using OwnedList = std::unique_ptr<NodeList_TAG, ListDeleter>;

}  // namespace

NodeList_ptr SymbTable_iter_to_list(const SymbTable_ptr self, SymbTableIterator iter)
{
  // The iterator came by value, so the caller's own one does not move. The finished list passes to
  // the caller, who must destroy it.
  OwnedList list(NodeList_create());
  for (; !SymbCache_is_iter_end(self->cache, &iter); SymbCache_next_iter(self->cache, &iter))
    NodeList_append(list.get(), SymbCache_iter_get_symbol(self->cache, &iter));
  return list.release();
}

Set_t SymbTable_iter_to_set(const SymbTable_ptr self, SymbTableIterator iter)
{
  // Set_AddMember returns the set to go on with, so the guard has to hold the latest one; if a
  // filter raises an error midway, the destructor releases what was gathered so far.
  struct Building {
    Set_t set = Set_MakeEmpty();
    ~Building() { Set_ReleaseSet(set); }
  } building;
  for (; !SymbCache_is_iter_end(self->cache, &iter); SymbCache_next_iter(self->cache, &iter))
    building.set = Set_AddMember(building.set, SymbCache_iter_get_symbol(self->cache, &iter));
  // The result is taken out and an empty set put in its place, because the destructor still runs
  // on return and would otherwise release the set the caller receives.
  Set_t set = building.set;
  building.set = Set_MakeEmpty();
  return set;
}

namespace {

// An iterator made and run here: a filter or callback that raises an error
// must not leave it live, or the cache would never compact again.
struct OwnIter {
  SymbTable_ptr table;
  SymbTableIterator iter;
  OwnIter(SymbTable_ptr t, unsigned int mask) : table(t) { SymbCache_gen_iter(t->cache, &iter, mask); }
  // Runs after a complete walk as well as on an early exit. Copying is deleted because two owners
  // would release the same iterator twice.
  ~OwnIter() { SymbCache_iter_release(table->cache, &iter); }
  OwnIter(const OwnIter &) = delete;
  OwnIter &operator=(const OwnIter &) = delete;
};

}  // namespace

void SymbTable_foreach(const SymbTable_ptr self, unsigned int mask, SymbTableForeachFun fun, void *arg)
{
  OwnIter own(self, mask);
  for (; !SymbCache_is_iter_end(self->cache, &own.iter); SymbCache_next_iter(self->cache, &own.iter))
    fun(self, SymbCache_iter_get_symbol(self->cache, &own.iter), arg);
}

// ---- ready filters ----------------------------------------------------------

namespace {

bool category_in(SymbTable_ptr table, node_ptr sym, std::initializer_list<SymbolCategory> wanted)
{
  // For a define this may flatten the body and so raise an error, which is why the walks above
  // guard what they build.
  const SymbolCategory c = SymbTable_get_symbol_category(table, sym);
  for (SymbolCategory w : wanted)
    if (c == w) return true;
  return false;
}

}  // namespace

bool SymbTable_iter_filter_i_symbols(void *table, node_ptr sym, void *arg)
{
  (void)arg;
  SymbTable_ptr self = SYMB_TABLE(table);
  // Defines go by what the body depends on. One that reads an input and a state variable is
  // SYMBOL_STATE_INPUT_DEFINE and fails here, and so does one with a constant body.
  if (SymbCache_is_symbol_define(self->cache, sym))
    return category_in(self, sym, {SYMBOL_INPUT_DEFINE, SYMBOL_INPUT_NEXT_DEFINE});
  return SymbCache_is_symbol_input_var(self->cache, sym);
}

bool SymbTable_iter_filter_sf_symbols(void *table, node_ptr sym, void *arg)
{
  (void)arg;
  SymbTable_ptr self = SYMB_TABLE(table);
  // A define with a constant body is accepted on this side, so it appears among the state symbols
  // and not among the input ones.
  if (SymbCache_is_symbol_define(self->cache, sym))
    return category_in(self, sym, {SYMBOL_STATE_DEFINE, SYMBOL_STATE_NEXT_DEFINE, SYMBOL_CONSTANT});
  return SymbCache_is_symbol_state_frozen_var(self->cache, sym);
}

bool SymbTable_iter_filter_sf_i_symbols(void *table, node_ptr sym, void *arg)
{
  (void)arg;
  SymbTable_ptr self = SYMB_TABLE(table);
  // Defines pass just when the body mixes state or frozen with input dependencies, while variables
  // pass whatever their kind.
  if (SymbCache_is_symbol_define(self->cache, sym))
    return category_in(self, sym, {SYMBOL_STATE_INPUT_DEFINE, SYMBOL_STATE_INPUT_NEXT_DEFINE});
  return SymbCache_is_symbol_var(self->cache, sym);
}

bool SymbTable_iter_filter_out_var_array_elems(void *table, node_ptr sym, void *arg)
{
  (void)arg;
  // Elements with a literal index inside the bounds of their array are dropped; other symbols
  // pass.
  return !SymbTable_is_symbol_array_var_element(SYMB_TABLE(table), sym);
}

// ---- symbols of named layers ----------------------------------------------

namespace {

// One walk of the table in declaration order; a symbol is taken when one
// of the named layers holds it. The walk meets each symbol once, so the
// result holds each once without searching it.
NodeList_ptr layers_symbols(SymbTable_ptr self, array_t *layer_names, unsigned int mask,
                            SymbIterFilter filter)
{
  std::vector<SymbLayer_ptr> layers;
  for (int i = 0; i < array_size(layer_names); ++i) {
    // A name that leads to no layer is skipped without an error.
    SymbLayer_ptr layer = SymbTable_get_layer(self, array_fetch(char *, layer_names, i));
    if (layer != nullptr) layers.push_back(layer);
  }
  OwnedList result(NodeList_create());
  // The caller owns this empty list just like a filled one.
  if (layers.empty()) return result.release();

  OwnIter own(self, mask);
  SymbTableIterator &iter = own.iter;
  if (filter != nullptr) SymbTable_iter_set_filter(self, &iter, filter, nullptr);
  for (; !SymbTable_iter_is_end(self, &iter); SymbTable_iter_next(self, &iter)) {
    node_ptr sym = SymbTable_iter_get_symbol(self, &iter);
    for (SymbLayer_ptr layer : layers) {
      if (SymbLayer_is_symbol_in_layer(layer, sym)) {
        NodeList_append(result.get(), sym);
        // Two named layers may hold the symbol, or one layer may be named twice; stopping here
        // keeps it from being appended again.
        break;
      }
    }
  }
  return result.release();
}

}  // namespace

NodeList_ptr SymbTable_get_layers_sf_vars(SymbTable_ptr self, array_t *layer_names)
{
  return layers_symbols(self, layer_names, STT_STATE_FROZEN_VAR, nullptr);
}

NodeList_ptr SymbTable_get_layers_i_vars(SymbTable_ptr self, array_t *layer_names)
{
  return layers_symbols(self, layer_names, STT_INPUT_VAR, nullptr);
}

NodeList_ptr SymbTable_get_layers_sf_i_vars(SymbTable_ptr self, array_t *layer_names)
{
  return layers_symbols(self, layer_names, STT_VAR, nullptr);
}

NodeList_ptr SymbTable_get_layers_sf_symbols(SymbTable_ptr self, array_t *layer_names)
{
  // The broad mask is needed to reach defines as well as variables; the filter then drops what is
  // neither a fitting define nor a state or frozen variable.
  return layers_symbols(self, layer_names, STT_ALL, SymbTable_iter_filter_sf_symbols);
}

NodeList_ptr SymbTable_get_layers_i_symbols(SymbTable_ptr self, array_t *layer_names)
{
  return layers_symbols(self, layer_names, STT_ALL, SymbTable_iter_filter_i_symbols);
}

NodeList_ptr SymbTable_get_layers_sf_i_symbols(SymbTable_ptr self, array_t *layer_names)
{
  return layers_symbols(self, layer_names, STT_ALL, SymbTable_iter_filter_sf_i_symbols);
}

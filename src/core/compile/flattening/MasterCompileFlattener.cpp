// The master flattener: dispatch to the registered walkers, the definition
// step over the per-table cache of flattened define bodies, and the element
// blocks of array values.
#include "core/compile/flattening/MasterCompileFlattener.h"

#include <cstring>

#include "core/utils/TamrixEnv.h"
#include "core/compile/flattening/FlattenerBase.h"
#include "core/compile/flattening/MasterCompileFlattener_private.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/NodeWalker_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/utils.h"
#include "core/node/node.h"

// Flattens expressions by handing them to the first registered walker that accepts them, and turns
// define names into flat bodies through a cache kept with the symbol table. A query for an
// uncached define marks its entry, flattens the body in expand mode and replaces the mark with the
// result, so a definition that reaches itself meets the mark and is reported as circular. Array
// values are nodes whose right side points at a raw element block. The master records these blocks
// and frees them when it is destroyed, so array values must not be read after that.
struct FlatArrayBlock {
  int lower;
  int count;
  node_ptr elements[1];  // count entries
};

namespace {

const char *const kDefHash = "compile_flatten_def_hash";

// Stored in the define cache while the define's body is being flattened.
node_TAG in_progress_mark;
// Recognised by address alone: the node's contents are never read, and no node made by a node
// manager can share the address of this static object.
node_ptr in_progress() { return &in_progress_mark; }

ErrorMgr_ptr errors_of(SymbTable_ptr st)
{
  return ERROR_MGR(TamrixEnv_get_value(SymbTable_get_environment(st), ENV_ERROR_MANAGER));
}

void master_compile_flattener_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  MasterCompileFlattener_ptr self = MASTER_COMPILE_FLATTENER(object);
  for (size_t i = 0; i < self->blocks_num; ++i) FREE(self->blocks[i]);
  FREE(self->blocks);
  master_node_walker_deinit(MASTER_NODE_WALKER(self));
  FREE(self);
}

}  // namespace

MasterCompileFlattener_ptr MasterCompileFlattener_create(TamrixEnv_ptr env)
{
  MasterCompileFlattener_ptr self = ALLOC(MasterCompileFlattener, 1);
  master_node_walker_init(MASTER_NODE_WALKER(self), env);
  self->blocks = nullptr;
  self->blocks_num = 0;
  self->blocks_cap = 0;
  // Set after the base initialisation so that this finalizer is the one in place; Object_destroy
  // then reaches the code that frees the element blocks.
  OBJECT(self)->finalize = master_compile_flattener_finalize;
  return self;
}

void MasterCompileFlattener_destroy(MasterCompileFlattener_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

hash_ptr master_compile_flattener_get_def_hash(SymbTable_ptr st)
{
  return SymbTable_get_handled_hash_ptr(st, kDefHash, nullptr, nullptr, nullptr, nullptr,
                                        SymbTable_clear_handled_remove_action_hash, nullptr);
}

node_ptr MasterCompileFlattener_flatten(MasterCompileFlattener_ptr self, SymbTable_ptr st,
                                        node_ptr expr, node_ptr context)
{
  return master_compile_flattener_flatten(self, st, master_compile_flattener_get_def_hash(st), expr,
                                          context, Flattener_Get_Def_Mode);
}

node_ptr MasterCompileFlattener_flatten_expand_define(MasterCompileFlattener_ptr self,
                                                      SymbTable_ptr st, node_ptr expr,
                                                      node_ptr context)
{
  return master_compile_flattener_flatten(self, st, master_compile_flattener_get_def_hash(st), expr,
                                          context, Flattener_Expand_Def_Mode);
}

node_ptr MasterCompileFlattener_get_definition(MasterCompileFlattener_ptr self, SymbTable_ptr st,
                                               node_ptr name, MasterCompileFlattener_def_mode mode)
{
  return master_compile_flattener_get_definition(self, st, master_compile_flattener_get_def_hash(st),
                                                 name, mode);
}

void MasterCompileFlattener_remove_define_info(MasterCompileFlattener_ptr self, SymbTable_ptr st,
                                               node_ptr name)
{
  (void)self;
  hash_ptr cache = master_compile_flattener_get_def_hash(st);
  if (find_assoc(cache, name) != nullptr) remove_assoc(cache, name);
}

node_ptr master_compile_flattener_in_progress(void) { return in_progress(); }

DefinitionInProgress::DefinitionInProgress(hash_ptr cache, ErrorMgr_ptr errors, node_ptr name)
    : d_cache(cache), d_errors(errors), d_name(name)
{
  insert_assoc(d_cache, d_name, in_progress());
  ErrorMgr_io_atom_push(d_errors, d_name);
}

DefinitionInProgress::~DefinitionInProgress()
{
  if (d_done) return;
  // Only the mark is taken away; an entry that has meanwhile been replaced or emptied is left
  // alone.
  if (find_assoc(d_cache, d_name) == in_progress()) remove_assoc(d_cache, d_name);
  // A located report empties the whole stack on its way out.
  if (!ErrorMgr_io_atom_is_empty(d_errors)) ErrorMgr_io_atom_pop(d_errors);
}

void DefinitionInProgress::finish(node_ptr body)
{
  ErrorMgr_io_atom_pop(d_errors);
  if (body != nullptr) insert_assoc(d_cache, d_name, body);
  else remove_assoc(d_cache, d_name);
  // Turns the destructor into a no-op, since the name is already popped and the entry settled.
  // Without it a second pop would take the name of the enclosing define.
  d_done = true;
}

node_ptr master_compile_flattener_flatten(MasterCompileFlattener_ptr self, SymbTable_ptr st,
                                          hash_ptr def_hash, node_ptr expr, node_ptr context,
                                          MasterCompileFlattener_def_mode mode)
{
  NodeList_ptr walkers = MASTER_NODE_WALKER(self)->walkers;
  for (ListIter_ptr it = NodeList_get_first_iter(walkers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    NodeWalker_ptr w = NODE_WALKER(NodeList_get_elem_at(walkers, it));
    // The cast below relies on registered walkers being flatteners, as nothing here checks it.
    if (NodeWalker_can_handle(w, expr))
      return FlattenerBase_flatten(FLATTENER_BASE(w), st, def_hash, expr, context, mode);
  }
  return nullptr;
}

node_ptr master_compile_flattener_get_definition(MasterCompileFlattener_ptr self,
                                                 SymbTable_ptr st, hash_ptr def_hash,
                                                 node_ptr name,
                                                 MasterCompileFlattener_def_mode mode)
{
  // Variables and constants are their own definition, so they return before the cache is
  // consulted.
  if (SymbTable_is_symbol_var(st, name) || SymbTable_is_symbol_constant(st, name)) return name;

  if (SymbTable_is_symbol_define(st, name)) {
    ErrorMgr_ptr errors = errors_of(st);
    node_ptr body = static_cast<node_ptr>(find_assoc(def_hash, name));
    // Reached when flattening a body leads back to its own name: with a := b + 1 and b := a, a
    // query for a marks a, then b, and finds the mark on a again. The report must not return, or
    // the mark would be handed on as a body.
    if (body == in_progress()) ErrorMgr_error_circular(errors, name);
    if (body == nullptr) {
      DefinitionInProgress mark(def_hash, errors, name);
      // The body is flattened in its own context and in expand mode whatever the caller asked for,
      // so one cache entry serves both modes. If this call throws, the destructor of mark restores
      // the cache and the definition stack.
      body = master_compile_flattener_flatten(self, st, def_hash, SymbTable_get_define_body(st, name),
                                              SymbTable_get_define_context(st, name),
                                              Flattener_Expand_Def_Mode);
      // A Nil body leaves no entry, so the next query flattens the define again.
      mark.finish(body);
    }
    // Even when just the name is wanted, the work above has run, so circular or undefined names
    // inside the body are reported in either mode.
    return mode == Flattener_Expand_Def_Mode ? body : name;
  }

  if (SymbTable_is_symbol_array_define(st, name) || SymbTable_is_symbol_variable_array(st, name) ||
      SymbTable_is_symbol_function(st, name))
    return name;

  // The function has no value to return here and depends on the report leaving by an error.
  ErrorMgr_error_undefined(errors_of(st), name);
}

/* Array values ------------------------------------------------------------ */

node_ptr master_compile_flattener_new_array_value(MasterCompileFlattener_ptr self, int lower,
                                                  int count)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  if (count < 1) count = 0;
  // The struct already contains one element, so only count - 1 more are added: 3 elements take the
  // struct plus 2 pointers. An empty array keeps that one slot unused.
  const size_t bytes = sizeof(FlatArrayBlock) + sizeof(node_ptr) * (count > 0 ? count - 1 : 0);
  FlatArrayBlock *block = static_cast<FlatArrayBlock *>(MMalloc(bytes));
  // Elements read as Nil until flat_array_set fills them.
  std::memset(static_cast<void *>(block), 0, bytes);
  block->lower = lower;
  block->count = count;
  if (self->blocks_num == self->blocks_cap) {
    // Capacity goes 16, 32, 64 and so on, which keeps the cost of recording many blocks low. Only
    // the table of pointers moves; the blocks stay where they are, so the nodes pointing at them
    // remain valid.
    self->blocks_cap = self->blocks_cap == 0 ? 16 : 2 * self->blocks_cap;
    self->blocks = static_cast<FlatArrayBlock **>(
        MMrealloc(self->blocks, self->blocks_cap * sizeof(FlatArrayBlock *)));
  }
  self->blocks[self->blocks_num++] = block;
  // A new node is made instead of a shared one because each array value has its own block that can
  // still be filled. The right side is not a node, so generic code must not descend into it.
  return NodeMgr_new_node(nodes, FLAT_ARRAY, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(count), nullptr),
                          reinterpret_cast<node_ptr>(block));
}

bool flat_array_is(node_ptr n) { return n != nullptr && node_get_type(n) == FLAT_ARRAY; }

static FlatArrayBlock *block_of(node_ptr array) { return reinterpret_cast<FlatArrayBlock *>(cdr(array)); }

int flat_array_lower(node_ptr array) { return block_of(array)->lower; }
int flat_array_count(node_ptr array) { return block_of(array)->count; }

node_ptr flat_array_get(node_ptr array, int k)
{
  FlatArrayBlock *b = block_of(array);
  // With lower = -1, index 1 is at position 2.
  return b->elements[k - b->lower];
}

void flat_array_set(node_ptr array, int k, node_ptr element)
{
  FlatArrayBlock *b = block_of(array);
  b->elements[k - b->lower] = element;
}

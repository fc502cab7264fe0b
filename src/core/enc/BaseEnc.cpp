// The base encoding: committed layers in the order of their insertion
// policies, the name cache, and the protocol's base steps.
#include "core/enc/BaseEnc.h"

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/array.h"
#include "core/utils/utils.h"

namespace {

// Keeps the list of layers committed to an encoding and tells each layer when it enters or leaves.
// Public commit and removal calls go through function pointers in the record, which base_enc_init
// fills and a subclass may replace; the batch calls use the same route. The list is the real
// state, while the array of names is derived from it on request and dropped by the base commit and
// removal. base_enc_init must run before the other operations, and base_enc_deinit ends the use of
// the record.
SymbLayer_ptr layer_of(const BaseEnc_ptr self, const char *name)
{
  SymbLayer_ptr layer = SymbTable_get_layer(self->symb_table, name);
  if (layer == nullptr) {
    TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
    ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                            "BaseEnc: no layer named '%s' in the symbol table", name);
  }
  return layer;
}

void drop_names(BaseEnc_ptr self)
{
  // Only the array goes, since the strings in it belong to the layers. A null cache means "rebuild
  // on the next request", so calling this twice in a row does no harm.
  if (self->layer_names != nullptr) array_free(self->layer_names);
  self->layer_names = nullptr;
}

}  // namespace

void base_enc_init(BaseEnc_ptr self, SymbTable_ptr symb_table)
{
  env_object_init(ENV_OBJECT(self), SymbTable_get_environment(symb_table));
  self->symb_table = symb_table;
  self->committed_layers = NodeList_create();
  self->layer_names = nullptr;
  // Subclasses call this function first and then overwrite these pointers; in the opposite order
  // their own operations would be replaced by the base ones.
  OBJECT(self)->finalize = base_enc_finalize;
  OBJECT(self)->copy = nullptr;
  self->commit_layer = base_enc_commit_layer;
  self->remove_layer = base_enc_remove_layer;
}

void base_enc_deinit(BaseEnc_ptr self)
{
  // The layers are told while the list still exists, as it is the only record of which ones were
  // committed. A layer listed twice is told twice, matching its two commits.
  for (ListIter_ptr it = NodeList_get_first_iter(self->committed_layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    SymbLayer_removed_from_enc(SYMB_LAYER(NodeList_get_elem_at(self->committed_layers, it)));
  }
  NodeList_destroy(self->committed_layers);
  self->committed_layers = nullptr;
  drop_names(self);
  env_object_deinit(ENV_OBJECT(self));
}

void base_enc_finalize(Object_ptr object, void *)
{
  BaseEnc_ptr self = BASE_ENC(object);
  base_enc_deinit(self);
  MMfree(self);
}

void base_enc_commit_layer(BaseEnc_ptr self, const char *layer_name)
{
  SymbLayer_ptr layer = layer_of(self, layer_name);
  SymbLayer_committed_to_enc(layer);
  ListIter_ptr it = NodeList_get_first_iter(self->committed_layers);
  for (; !ListIter_is_end(it); it = ListIter_get_next(it)) {
    // Stops at the first listed layer that the new one must precede. With A, B, C listed and a
    // layer that must precede B but not A, the result is A, new, B, C. If no listed layer
    // qualifies, including when the list is empty, the iterator reaches the end and the layer is
    // appended.
    if (SymbLayer_must_insert_before(layer, SYMB_LAYER(NodeList_get_elem_at(self->committed_layers, it))))
      break;
  }
  if (ListIter_is_end(it)) NodeList_append(self->committed_layers, reinterpret_cast<node_ptr>(layer));
  else NodeList_insert_before(self->committed_layers, it, reinterpret_cast<node_ptr>(layer));
  drop_names(self);
}

void base_enc_remove_layer(BaseEnc_ptr self, const char *layer_name)
{
  SymbLayer_ptr layer = SymbTable_get_layer(self->symb_table, layer_name);
  // Unlike a commit, an unknown name is tolerated here, and so is a layer that isn't in the list;
  // neither changes the list.
  if (layer != nullptr) {
    for (ListIter_ptr it = NodeList_get_first_iter(self->committed_layers); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      if (SYMB_LAYER(NodeList_get_elem_at(self->committed_layers, it)) == layer) {
        NodeList_remove_elem_at(self->committed_layers, it);
        SymbLayer_removed_from_enc(layer);
        // Leaving the loop at once matters because the iterator's element has just been taken out.
        // It also means that one call undoes one commit: a layer listed twice stays listed once.
        break;
      }
    }
  }
  drop_names(self);
}

void BaseEnc_destroy(BaseEnc_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void BaseEnc_commit_layer(BaseEnc_ptr self, const char *layer_name)
{
  self->commit_layer(self, layer_name);
}

void BaseEnc_remove_layer(BaseEnc_ptr self, const char *layer_name)
{
  self->remove_layer(self, layer_name);
}

int BaseEnc_commit_layers(BaseEnc_ptr self, array_t *layer_names)
{
  int count = 0;
  for (int i = 0; i < array_size(layer_names); ++i) {
    const char *name = array_fetch(const char *, layer_names, i);
    // Checked anew for each name, so a name repeated in the array is skipped once its first
    // occurrence is in the list. With b already committed, the names a, b, a give a count of 1.
    if (BaseEnc_layer_occurs(self, name)) continue;
    BaseEnc_commit_layer(self, name);
    ++count;
  }
  return count;
}

int BaseEnc_remove_layers(BaseEnc_ptr self, array_t *layer_names)
{
  // The array passed in must not be the one from BaseEnc_get_committed_layer_names, because the
  // first base removal frees that cache while this loop is still reading it.
  int count = 0;
  for (int i = 0; i < array_size(layer_names); ++i) {
    const char *name = array_fetch(const char *, layer_names, i);
    if (!BaseEnc_layer_occurs(self, name)) continue;
    BaseEnc_remove_layer(self, name);
    ++count;
  }
  return count;
}

bool BaseEnc_layer_occurs(const BaseEnc_ptr self, const char *layer_name)
{
  SymbLayer_ptr layer = SymbTable_get_layer(self->symb_table, layer_name);
  return layer != nullptr && NodeList_belongs_to(self->committed_layers, reinterpret_cast<node_ptr>(layer));
}

NodeList_ptr BaseEnc_get_committed_layers(const BaseEnc_ptr self) { return self->committed_layers; }

array_t *BaseEnc_get_committed_layer_names(BaseEnc_ptr self)
{
  // Built on the first request after a change. A caller must not hold the array across a commit or
  // removal, which frees it.
  if (self->layer_names == nullptr) {
    self->layer_names = array_do_alloc(sizeof(const char *), 0);
    for (ListIter_ptr it = NodeList_get_first_iter(self->committed_layers); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      SymbLayer_ptr layer = SYMB_LAYER(NodeList_get_elem_at(self->committed_layers, it));
      array_insert_last(const char *, self->layer_names, SymbLayer_get_name(layer));
    }
  }
  return self->layer_names;
}

SymbTable_ptr BaseEnc_get_symb_table(const BaseEnc_ptr self) { return self->symb_table; }

TypeChecker_ptr BaseEnc_get_type_checker(const BaseEnc_ptr self)
{
  return SymbTable_get_type_checker(self->symb_table);
}

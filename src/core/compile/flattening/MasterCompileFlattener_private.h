// The master flattener record, its dispatch and the array values that the
// core walker builds, for flattener walkers.
#ifndef QORVY_CORE_COMPILE_FLATTENING_MASTERCOMPILEFLATTENER_PRIVATE_H
#define QORVY_CORE_COMPILE_FLATTENING_MASTERCOMPILEFLATTENER_PRIVATE_H

#include "core/compile/flattening/MasterCompileFlattener.h"
#include "core/node/MasterNodeWalker_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/assoc.h"

struct FlatArrayBlock;

typedef struct MasterCompileFlattener_TAG {
  MasterNodeWalker __parent__;
  // Element blocks of the array values made so far; freed with the master.
  struct FlatArrayBlock **blocks;
  size_t blocks_num;
  size_t blocks_cap;
} MasterCompileFlattener;

// The define cache of the table ("compile_flatten_def_hash"), emptied when
// a symbol is removed.
hash_ptr master_compile_flattener_get_def_hash(SymbTable_ptr st);

// The first registered walker that handles expr flattens it; Nil when none.
node_ptr master_compile_flattener_flatten(MasterCompileFlattener_ptr self, SymbTable_ptr st,
                                          hash_ptr def_hash, node_ptr expr, node_ptr context,
                                          MasterCompileFlattener_def_mode mode);

// The definition step over the given define cache.
node_ptr master_compile_flattener_get_definition(MasterCompileFlattener_ptr self,
                                                 SymbTable_ptr st, hash_ptr def_hash,
                                                 node_ptr name,
                                                 MasterCompileFlattener_def_mode mode);

// The entry of the define cache while the define's body is being flattened.
node_ptr master_compile_flattener_in_progress(void);

// While a define's body is being flattened its cache entry holds the mark
// and its name is on the error manager's definition stack. An error that
// unwinds through here must take both away, or the next query would call a
// sound define circular. finish stores the flat body (Nil: no entry).
class DefinitionInProgress {
 public:
  DefinitionInProgress(hash_ptr cache, ErrorMgr_ptr errors, node_ptr name);
  ~DefinitionInProgress();
  void finish(node_ptr body);
  node_ptr name() const { return d_name; }
  DefinitionInProgress(const DefinitionInProgress &) = delete;
  DefinitionInProgress &operator=(const DefinitionInProgress &) = delete;

 private:
  hash_ptr d_cache;
  ErrorMgr_ptr d_errors;
  node_ptr d_name;
  bool d_done = false;
};

// Array values (node type FLAT_ARRAY): car the shared NUMBER count, cdr a
// block owned by the master holding the elements of the indices lower to
// lower + count - 1 (element k at position k - lower).
node_ptr master_compile_flattener_new_array_value(MasterCompileFlattener_ptr self, int lower,
                                                  int count);
bool flat_array_is(node_ptr n);
int flat_array_lower(node_ptr array);
int flat_array_count(node_ptr array);
// Index k must lie in lower .. lower + count - 1.
node_ptr flat_array_get(node_ptr array, int k);
void flat_array_set(node_ptr array, int k, node_ptr element);

#endif /* QORVY_CORE_COMPILE_FLATTENING_MASTERCOMPILEFLATTENER_PRIVATE_H */

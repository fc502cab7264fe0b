// The record of SexpFsm and the operations its Boolean subclass builds on.
#ifndef QORVY_CORE_FSM_SEXP_SEXPFSM_PRIVATE_H
#define QORVY_CORE_FSM_SEXP_SEXPFSM_PRIVATE_H

#include "core/fsm/sexp/SexpFsm.h"
#include "core/utils/assoc.h"
#include "core/utils/object_private.h"

// The three parts of one variable's machine (or of the variable-free
// constraints).
struct SexpFsmTriple {
  node_ptr init;
  node_ptr invar;
  node_ptr trans;
};

typedef struct SexpFsm_TAG {
  INHERITS_FROM(Object);
  SymbTable_ptr st;             // not owned
  FlatHierarchy_ptr hierarchy;  // owned copy
  Set_t vars_set;               // owned copy
  NodeList_ptr symbols;         // built on request, owned
  hash_ptr hash_var_fsm;        // variable -> SexpFsmTriple*, shared triples
  SexpFsmTriple *const_var_fsm; // owned
  int *family_counter;          // shared with the copies
  bool inlining;
  bool is_boolean;
} SexpFsm;

// Fills self (already allocated) as SexpFsm_create describes.
void sexp_fsm_init(SexpFsm_ptr self, const FlatHierarchy_ptr hierarchy, const Set_t vars_set);
void sexp_fsm_deinit(SexpFsm_ptr self);
void sexp_fsm_copy_aux(const SexpFsm_ptr self, SexpFsm_ptr copy);

#endif /* QORVY_CORE_FSM_SEXP_SEXPFSM_PRIVATE_H */

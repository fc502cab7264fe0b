// The records of the BDD machine and of its cache, shared by the files of
// the machine (images and reachable states, fair states, reports).
#ifndef QORVY_CORE_FSM_BDD_BDDFSM_PRIVATE_H
#define QORVY_CORE_FSM_BDD_BDDFSM_PRIVATE_H

#include <vector>

#include "core/fsm/bdd/BddFsm.h"

typedef struct SymbTable_TAG *SymbTable_ptr;

// The derived sets of a family of machines; every BDD member is null until
// computed and then holds its own reference.
typedef struct BddFsmCache_TAG {
  int *family_counter;
  DDMgr_ptr dd;

  bdd_ptr fair_states;
  bdd_ptr fair_states_inputs;
  bdd_ptr revfair_states;
  bdd_ptr revfair_states_inputs;

  struct {
    bool computed;
    // Layer k: the states reachable in at most k steps.
    std::vector<bdd_ptr> layers;
    // Number of layers; -1 before anything was computed.
    int diameter;
    bdd_ptr reachable_states;  // the explicitly given set
  } reachable;

  bdd_ptr not_successor_states;
  bdd_ptr deadlock_states;
  bdd_ptr legal_state_input;
  bdd_ptr monolithic_trans;
} BddFsmCache;

typedef struct BddFsm_TAG {
  DDMgr_ptr dd;
  SymbTable_ptr symb_table;
  BddEnc_ptr enc;
  bdd_ptr init;
  bdd_ptr invar_states;
  bdd_ptr invar_inputs;
  BddTrans_ptr trans;
  JusticeList_ptr justice;
  CompassionList_ptr compassion;
  BddFsmCache_ptr cache;
} BddFsm;

BddFsmCache_ptr BddFsmCache_create(DDMgr_ptr dd);
// One more sharer.
BddFsmCache_ptr BddFsmCache_share(BddFsmCache_ptr self);
// A new cache (counter 1) with references to every derived set.
BddFsmCache_ptr BddFsmCache_hard_copy(const BddFsmCache_ptr self);
// One sharer less; the last one frees everything.
void BddFsmCache_release(BddFsmCache_ptr self);
// Releases the target's layers and explicit set, then takes the source's.
void BddFsmCache_copy_reachables(BddFsmCache_ptr self, const BddFsmCache_ptr other);
// Empties the fair sets, not-successor and deadlock states, legal
// states-inputs and the monolithic relation.
void BddFsmCache_forget_derived(BddFsmCache_ptr self);
// Replaces the layers (the cache takes the references) and the flag.
void BddFsmCache_set_layers(BddFsmCache_ptr self, std::vector<bdd_ptr> layers, bool computed);

#endif /* QORVY_CORE_FSM_BDD_BDDFSM_PRIVATE_H */

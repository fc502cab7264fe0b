// Fair states and fair lassos of a BDD machine under justice and
// compassion: the feasible set (non-empty exactly when a computation meets
// every constraint), a lasso through it, and the closures and shortest
// paths they are built from. Sets are BDDs over current-state (and frozen)
// variables; relations are over current, input and next-state variables.
// Every function returns new references; arguments are not consumed.
#ifndef QORVY_CORE_MC_MCFAIR_H
#define QORVY_CORE_MC_MCFAIR_H

#include "core/dd/dd.h"

typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct BddFsm_TAG *BddFsm_ptr;

// The states that lie in the final strongly connected parts of some
// computation meeting every justice set and every compassion pair (empty
// when no such computation starts in an initial state).
// Whether the set reads input variables: a fairness set over states and
// inputs (JUSTICE i, say) is met by a transition taken under such an input,
// not by a state.
bool reads_inputs(BddEnc_ptr enc, bdd_ptr set);
bdd_ptr feasible(BddFsm_ptr fsm, BddEnc_ptr enc);
// A lasso through the feasible set: the cons list s0, i1, s1, ..., in, sn
// in time order, starting in an initial state, whose last state equals the
// state where the loop starts. The list and its BDDs go to the caller.
// An empty feasible set gives null.
node_ptr witness(BddFsm_ptr fsm, BddEnc_ptr enc, bdd_ptr feasible_states);
// Forward and backward closure (zero or more steps) under the relation.
bdd_ptr successors(BddEnc_ptr enc, bdd_ptr states, bdd_ptr trans);
bdd_ptr predecessors(BddEnc_ptr enc, bdd_ptr trans, bdd_ptr states);
// A shortest path of at least one step from a state of from to a state of
// to, as a cons list of states, the last state first. An unreachable
// target is an internal error (the walk stops at its fixpoint).
node_ptr path(BddEnc_ptr enc, bdd_ptr from, bdd_ptr to, bdd_ptr trans);

#endif /* QORVY_CORE_MC_MCFAIR_H */

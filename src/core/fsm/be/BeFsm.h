// The state machine of bounded model checking: the initial states, the
// invariant and the transition relation as untimed BEs of a BE encoding,
// and the justice constraints as a list of BEs. A machine owns none of
// them: copies share the expressions and the list.
#ifndef QORVY_CORE_FSM_BE_BEFSM_H
#define QORVY_CORE_FSM_BE_BEFSM_H

#include "core/be/be.h"

typedef struct node_TAG *node_ptr;
typedef struct BeEnc_TAG *BeEnc_ptr;
typedef struct BeFsm_TAG *BeFsm_ptr;

#define BE_FSM(x) ((BeFsm_ptr)(x))

// Environment key of the master machine.
#define ENV_BE_FSM "+8_be_fsm"

// Stores the five values as they are; released with BeFsm_destroy (which
// frees only the record).
BeFsm_ptr BeFsm_create(BeEnc_ptr be_enc, const be_ptr init, const be_ptr invar, const be_ptr trans,
                       const node_ptr list_of_be_fairness);
typedef struct BoolSexpFsm_TAG *BoolSexpFsm_ptr;
// The machine of a Boolean machine: its propositional justice constraints
// (the others are dropped after a warning), TRANS, INVAR and INIT as BEs.
BeFsm_ptr BeFsm_create_from_sexp_fsm(BeEnc_ptr be_enc, const BoolSexpFsm_ptr bfsm);
BeFsm_ptr BeFsm_copy(BeFsm_ptr self);
void BeFsm_destroy(BeFsm_ptr self);

BeEnc_ptr BeFsm_get_be_encoding(const BeFsm_ptr self);
be_ptr BeFsm_get_init(const BeFsm_ptr self);
be_ptr BeFsm_get_invar(const BeFsm_ptr self);
be_ptr BeFsm_get_trans(const BeFsm_ptr self);
node_ptr BeFsm_get_fairness_list(const BeFsm_ptr self);

// The fairness of other goes in front of self's (in reverse order); init,
// invar and trans become the conjunctions with other's.
void BeFsm_apply_synchronous_product(BeFsm_ptr self, const BeFsm_ptr other);

#endif /* QORVY_CORE_FSM_BE_BEFSM_H */

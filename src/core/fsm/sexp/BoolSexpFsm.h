// The Boolean form of the scalar machine: INIT, INVAR, TRANS, JUSTICE and
// COMPASSION booleanised over the Boolean encoding (INVAR conjoined with
// the state variables' masks, TRANS with the input variables' masks);
// INPUT and the per-variable parts stay scalar.
#ifndef QORVY_CORE_FSM_SEXP_BOOLSEXPFSM_H
#define QORVY_CORE_FSM_SEXP_BOOLSEXPFSM_H

#include "core/fsm/sexp/SexpFsm.h"

typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct BoolEnc_TAG *BoolEnc_ptr;
typedef struct SymbLayer_TAG *SymbLayer_ptr;

// Infinite-precision variables and uninterpreted functions are refused
// (located errors). The determinisation variables of non-deterministic
// expressions go to det_layer. verbose_level is 0 while booleanising and
// given back on every way out.
BoolSexpFsm_ptr BoolSexpFsm_create(const FlatHierarchy_ptr hierarchy, const Set_t vars_set, BddEnc_ptr benc,
                                   SymbLayer_ptr det_layer);
// A copy when the machine is already Boolean, else the Boolean machine of
// its hierarchy and variables.
BoolSexpFsm_ptr BoolSexpFsm_create_from_scalar_fsm(const SexpFsm_ptr scalar_fsm, BddEnc_ptr benc,
                                                   SymbLayer_ptr det_layer);
BoolSexpFsm_ptr BoolSexpFsm_copy(BoolSexpFsm_ptr self);
BoolEnc_ptr BoolSexpFsm_get_bool_enc(const BoolSexpFsm_ptr self);

#endif /* QORVY_CORE_FSM_SEXP_BOOLSEXPFSM_H */

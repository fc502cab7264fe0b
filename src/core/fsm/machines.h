// The machines of the model as their owners hold them: the scalar
// ("+5_sexp_fsm"), Boolean ("+6_bool_fsm") and BDD ("+7_bdd_fsm") machines
// and their release functions (each destroys a machine the caller owns).
#ifndef QORVY_CORE_FSM_MACHINES_H
#define QORVY_CORE_FSM_MACHINES_H

typedef struct SexpFsm_TAG *SexpFsm_ptr;
typedef struct BoolSexpFsm_TAG *BoolSexpFsm_ptr;
typedef struct BddFsm_TAG *BddFsm_ptr;

#define SEXP_FSM(x) ((SexpFsm_ptr)(x))
#define BOOL_SEXP_FSM(x) ((BoolSexpFsm_ptr)(x))
#define BDD_FSM(x) ((BddFsm_ptr)(x))

#define ENV_SEXP_FSM "+5_sexp_fsm"
#define ENV_BOOL_FSM "+6_bool_fsm"
#define ENV_BDD_FSM "+7_bdd_fsm"

void SexpFsm_destroy(SexpFsm_ptr self);
void BoolSexpFsm_destroy(BoolSexpFsm_ptr self);
void BddFsm_destroy(BddFsm_ptr self);

#endif /* QORVY_CORE_FSM_MACHINES_H */

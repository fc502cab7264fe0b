// The machine builder: the one entry through which the machines of the
// model are made; stored under "+1_fsm_builder".
#ifndef QORVY_CORE_FSM_FSMBUILDER_H
#define QORVY_CORE_FSM_FSMBUILDER_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct FsmBuilder_TAG *FsmBuilder_ptr;

#define FSM_BUILDER(x) ((FsmBuilder_ptr)(x))

#define ENV_FSM_BUILDER "+1_fsm_builder"

// A builder with an empty working table; released with FsmBuilder_destroy.
FsmBuilder_ptr FsmBuilder_create(TamrixEnv_ptr env);
void FsmBuilder_destroy(FsmBuilder_ptr self);

#endif /* QORVY_CORE_FSM_FSMBUILDER_H */

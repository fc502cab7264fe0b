// FSM package entry points and the names of the emptiness algorithms.
#ifndef QORVY_CORE_FSM_FSM_H
#define QORVY_CORE_FSM_FSM_H

typedef enum {
  BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD = 0,
  BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD = 1
} BddOregJusticeEmptinessBddAlgorithmType;

void Fsm_init(void);
void Fsm_quit(void);
// Hands the compiler what it makes and destroys of the machines at its own
// init and quit (the builder, the machines); called before Compile_init.
void Fsm_register_compile_hooks(void);

// "EL_bwd" for 0, "EL_fwd" for 1, "Unknown" otherwise.
const char *Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(int alg);

#endif

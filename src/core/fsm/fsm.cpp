// FSM package entry points and the names of the language-emptiness
// algorithms (option oreg_justice_emptiness_bdd_algorithm).
#include "core/fsm/fsm.h"

void Fsm_init(void) {}

void Fsm_quit(void) {}

const char *Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(int alg)
{
  switch (alg) {
    case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD: return "EL_bwd";
    case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD: return "EL_fwd";
    default: return "Unknown";
  }
}

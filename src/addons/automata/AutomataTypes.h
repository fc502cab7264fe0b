// Handles and enumerations of the automata add-on: finite automata whose
// transition labels are BDDs over the model's Boolean variables.
#ifndef QORVY_ADDONS_AUTOMATA_AUTOMATATYPES_H
#define QORVY_ADDONS_AUTOMATA_AUTOMATATYPES_H

#include <cstdint>
#include <cstdio>

#include "core/node/node.h"
#include "core/utils/Set.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct ErrorMgr_TAG *ErrorMgr_ptr;
typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct BoolEnc_TAG *BoolEnc_ptr;

typedef enum AutomataAlgoType_TAG : int32_t {
  AUTOMATA_ALGO_ALPHABET = 0,
  AUTOMATA_ALGO_TRANSITIONS = 1,
  AUTOMATA_ALGO_HEURISTIC = 2
} AutomataAlgoType;

typedef enum AutomataLabelType_TAG : int32_t { AUTOMATA_LABEL_BDD = 0, AUTOMATA_LABEL_HYBRID = 1 } AutomataLabelType;

typedef enum AutomataReductionAlgoType_TAG : int32_t {
  AUTOMATA_REDUCTION_BISIMULATION = 0,
  AUTOMATA_REDUCTION_BRZOZOWSKI = 1
} AutomataReductionAlgoType;

// 0 deterministic, 1 nondeterministic, 2 not tracked.
typedef enum AutomataType_TAG : int32_t {
  AUTOMATA_DETERMINISTIC = 0,
  AUTOMATA_NONDETERMINISTIC = 1,
  AUTOMATA_UNKNOWN = 2
} AutomataType;

typedef struct AutomataManager_TAG *AutomataManager_ptr;
typedef struct AutomataAlgoChooser_TAG *AutomataAlgoChooser_ptr;
typedef struct AutomataLabel_TAG *AutomataLabel_ptr;
typedef struct AutomataBddLabel_TAG *AutomataBddLabel_ptr;
typedef struct AutomataLabelCombinator_TAG *AutomataLabelCombinator_ptr;
typedef struct AutomataLoc_TAG *AutomataLoc_ptr;
typedef struct AutomataNamedLoc_TAG *AutomataNamedLoc_ptr;
typedef struct AutomataTransition_TAG *AutomataTransition_ptr;
typedef struct AutomataLocHash_TAG *AutomataLocHash_ptr;
typedef struct AutomataLocCoupleHash_TAG *AutomataLocCoupleHash_ptr;
typedef struct AutomataLocTriple_TAG *AutomataLocTriple_ptr;
typedef struct AutomataLocSet_TAG *AutomataLocSet_ptr;
typedef struct AutomataLocSetHash_TAG *AutomataLocSetHash_ptr;
typedef struct AutomataPredecessorsList_TAG *AutomataPredecessorsList_ptr;
typedef struct AutomataSimRel_TAG *AutomataSimRel_ptr;
typedef struct AbstractAutomaton_TAG *AbstractAutomaton_ptr;
typedef struct Automaton_TAG *Automaton_ptr;

#define AUTOMATA_LABEL(x) ((AutomataLabel_ptr)(x))
#define AUTOMATA_LOC(x) ((AutomataLoc_ptr)(x))
#define ABSTRACT_AUTOMATON(x) ((AbstractAutomaton_ptr)(x))
#define AUTOMATON(x) ((Automaton_ptr)(x))

#endif

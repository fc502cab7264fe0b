// Rewriting of properties over inputs and next: sub-formulas that mention
// input variables or next() are replaced by fresh Boolean state variables
// (monitors) tied to them by constraints added to a flat hierarchy, so that
// state-based algorithms can check them; and LTL properties shaped like
// invariants are turned into invariants.
#ifndef QORVY_CORE_WFF_WFFREWRITE_H
#define QORVY_CORE_WFF_WFFREWRITE_H

#include "core/utils/Pair.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct SymbLayer_TAG *SymbLayer_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;

// How a monitor m stands for a sub-formula e.
typedef enum WffRewriteMethod_TAG {
  WFF_REWRITE_METHOD_SAME_STEP = 0,  // TRANS m <-> e; m where e was
  WFF_REWRITE_METHOD_NEXT_STEP = 1   // INIT m, TRANS next(m) <-> e; X m where e was
} WffRewriteMethod;

typedef enum WffRewriteKind_TAG {
  WFF_REWRITE_KIND_INPUTS_AND_NEXT = 0,  // monitors for inputs and next()
  WFF_REWRITE_KIND_LTL_TO_INVAR = 1      // G p, p -> G q, G p -> G q as invariants
} WffRewriteKind;

// The shape of a flattened LTL formula.
typedef enum WffInvariantKind_TAG {
  WFF_INVARIANT_PROPOSITIONAL = 0,
  WFF_INVARIANT_G = 1,
  WFF_INVARIANT_PROP_IMPLIES_G = 2,
  WFF_INVARIANT_G_IMPLIES_G = 3,
  WFF_INVARIANT_OTHER = 4
} WffInvariantKind;

// Whether the formula, flattened in the context with its defines
// expanded, depends on an input variable or on a state variable in next().
bool Wff_Rewrite_is_rewriting_needed(SymbTable_ptr st, node_ptr formula, node_ptr context);

// The rewritten formula and its property type (first: node_ptr, second:
// the type as an integer; Pair_destroy by the caller), null for a null
// formula. Monitors are declared in the layer and their constraints added
// to the hierarchy. spec_type is one of SPEC, LTLSPEC, PSLSPEC, INVARSPEC,
// COMPUTE; init_value chooses INIT m or INIT !m of next-step monitors;
// negate negates the invariant body of the LTL-to-invariant conversion.
Pair_ptr Wff_Rewrite_rewrite_formula_generic(TamrixEnv_ptr env, WffRewriteMethod method, WffRewriteKind kind,
                                             SymbLayer_ptr layer, FlatHierarchy_ptr outfh, node_ptr formula,
                                             short int spec_type, bool init_value, bool negate);
// The same with init_value true and negate false.
Pair_ptr Wff_Rewrite_rewrite_formula(TamrixEnv_ptr env, WffRewriteMethod method, WffRewriteKind kind,
                                     SymbLayer_ptr layer, FlatHierarchy_ptr outfh, node_ptr formula,
                                     short int spec_type);

#endif

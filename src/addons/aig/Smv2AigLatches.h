// Latch extraction of the new AIGER encoding (option smv2aig_new_encoding).
#ifndef QORVY_ADDONS_AIG_SMV2AIGLATCHES_H
#define QORVY_ADDONS_AIG_SMV2AIGLATCHES_H

#include <vector>

typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

struct Smv2AigLatch {
  node_ptr var;    // an identifier or a BIT node
  node_ptr init;   // TRUE or FALSE
  node_ptr value;  // over current values, inputs and next values of variables not extracted
};

// The variables of init (a conjunction) with a constant initial value whose
// next value trans defines functionally; rewrites init (those variables
// replaced by their constants) and trans (their equations taken out).
std::vector<Smv2AigLatch> smv2aig_extract_latches(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr *init, node_ptr *trans);

#endif

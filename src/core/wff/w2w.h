// Negation normal form of propositional and LTL formulas (future and past
// operators), memoised per environment.
#ifndef QORVY_CORE_WFF_W2W_H
#define QORVY_CORE_WFF_W2W_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;

// The environment's handled hash that holds the conversion memo.
#define ENV_W2W_NNF_HASH "ewnh"

// The negation normal form of f (null for null). CTL operators, MOD and
// bare leaves are internal errors; a failure node (the default of a case
// that may not be exhaustive) is TRUE after its warning.
node_ptr Wff2Nnf(TamrixEnv_ptr env, node_ptr f);

#endif /* QORVY_CORE_WFF_W2W_H */

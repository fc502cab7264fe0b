// Fair states of PSL formulas for the Boolean-abstraction checker: by the
// framework's BDD LTL check over a tableau compiled from the formula, or by
// incremental SAT-based bounded model checking of the same tableau, each
// in a construction and a search phase that CPU time-outs may limit.
#ifndef QORVY_ADDONS_BAPSL_BAPSLFAIR_H
#define QORVY_ADDONS_BAPSL_BAPSLFAIR_H

#include <cstdint>
#include <vector>

#include "core/dd/dd.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct SymbLayer_TAG *SymbLayer_ptr;

// An atom of the abstraction and its value (1 or 0) in an implicant.
struct BaPslPair {
  node_ptr atom;
  int value;
};

struct BaPslFlags {
  bool tacas07, not_monolithic, ltl2smv4psl, automata_library;
};

enum BaPslFairStatus {
  BAPSL_FAIR_DECIDED = 0,
  BAPSL_FAIR_UNDECIDED = 1,  // no answer within the bound
  BAPSL_FAIR_FAILED = 2,     // the SAT search failed
  BAPSL_FAIR_TIMEOUT = 3,    // a CPU limit was reached ("-- time-out" printed)
  BAPSL_FAIR_REFUSED = 4,    // the compilation refused the formula (message printed)
  BAPSL_FAIR_STOPPED = 5     // no time limit and no answer up to kBaPslSatStopBound (message printed)
};

// Without a search time-out the SAT method stops at this bound: past it the
// completeness check (all states of the path distinct) grows so hard to
// refute that a search for a larger bound does not end in practice.
constexpr int kBaPslSatStopBound = 30;
// Without a time-out the completeness checks of one SAT search spend at
// most this many conflicts together: on products with many free tableau
// variables one check near the stop can run for minutes.
constexpr long kBaPslCompletenessBudget = 200000;

// fair is a referenced BDD when decided (the caller frees it), else null.
// By BDDs: the initial fair states over the model's variables; by SAT: TRUE
// or FALSE, or under assumptions the negated conflict over the atoms. With
// a time-out the computation runs in a child process whose CPU limit ends
// only that process; the fair states then come back projected onto the
// atoms of ba_layer (enough for every use the checker makes of them).
struct BaPslFairResult {
  BaPslFairStatus status;
  bdd_ptr fair;
};

BaPslFairResult bapsl_ba_fair_states(TamrixEnv_ptr env, uint32_t construction_timeout, uint32_t search_timeout,
                                     node_ptr form, bool use_bdd, const std::vector<BaPslPair> *pairs,
                                     bdd_ptr cube, bool assumptions, BaPslFlags flags, int bound,
                                     BddEnc_ptr bdd_enc, SymbLayer_ptr ba_layer);

// Process-wide number of the SAT method's modules ("ltl_spec_<n>").
unsigned bapsl_psl_spec_counter(void);

#endif

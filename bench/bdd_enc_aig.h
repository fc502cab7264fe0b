// An AIGER circuit as bench_bdd_enc reads it: the next-state literals of
// the latches and the AND gates, marked when a next-state function uses
// them.
#ifndef QORVY_BENCH_BDD_ENC_AIG_H
#define QORVY_BENCH_BDD_ENC_AIG_H

#include <vector>

struct AigAnd {
  unsigned lhs, rhs0, rhs1;
  bool in_cone;
};

struct Aig {
  int maxvar = 0, inputs = 0, latches = 0;
  std::vector<unsigned> latch_next;
  std::vector<AigAnd> ands;
};

// The peer's next-state functions of the latches: the seconds spent
// building them; counts gets the minterms of each over the inputs and the
// latches' current variables.
double buddy_next_functions(const Aig &aig, std::vector<double> &counts);
const char *buddy_version();

#endif

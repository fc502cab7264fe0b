// Cardinality constraints as AIGs: "at most k of these literals are
// true", either by a binary counter compared with a bound that stays
// symbolic (so one formula serves every bound fixed later), or, for a fixed
// k, by a cardinality network of odd-even merges (Asin, Nieuwenhuis,
// Oliveras and Rodriguez-Carbonell, "Cardinality networks", 2011).
#pragma once

#include <cstdint>

#include "pelkor/aig.h"
#include "pelkor/model.h"

namespace pelkor {

// The width of a counter of the inputs: the binary digits of their number,
// at least 1.
unsigned get_atmost_num_bits(const AigList &inputs);
// bits[i] = bit i of value, as constants; the vector keeps its size.
void make_number(AigManager &mgr, uint64_t value, AigList &bits);
// True when the number of true inputs, counted in |bound| bits (least
// significant first, wrapping), is at most bound. bound must not be empty.
AigLit make_atmost(Model &model, const AigList &inputs, const AigList &bound);
// True when at most k of the inputs are true.
AigLit make_atmost(Model &model, const AigList &inputs, uint64_t k);

}  // namespace pelkor

// Parameter synthesis for LTL properties by bounded enumeration: each
// counterexample found by SMT bounded model checking gives a cube of bad
// parameter values, which is blocked and the search repeated.
#ifndef QORVY_ADDONS_PARAM_PARAMBMC_H
#define QORVY_ADDONS_PARAM_PARAMBMC_H

#include "addons/param/param.h"

// The valuations for which no counterexample up to bound k was found (the
// negation of the union of the bad cubes), or null after a message. With
// completion the enumeration is completed by IC3 k-liveness.
node_ptr param_compute_region_bmc_ltl(TamrixEnv_ptr env, Prop_ptr prop, NodeList_ptr params, ParamMethod method,
                                      int32_t bound, int k, bool completion);

#endif

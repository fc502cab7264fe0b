// BDD model checking: the entry points, and the traces from BDD paths
// (core/trace/mcTrace.h).
#ifndef QORVY_CORE_MC_MC_H
#define QORVY_CORE_MC_MC_H

#include "core/mc/mcCtl.h"
#include "core/trace/mcTrace.h"

// Registers the CTL, AG-only, invariant and COMPUTE checkers as the ones
// Prop_verify dispatches to; start-up calls it.
void Mc_register_checkers(void);

#endif /* QORVY_CORE_MC_MC_H */

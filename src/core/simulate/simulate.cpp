// Simulation package entry points.
#include "core/simulate/simulate.h"

void Simulate_Pkg_init(void) {}

// The simulation state lives in the environment once a simulation runs;
// no simulation exists before the simulator is linked.
void Simulate_Pkg_quit(TamrixEnv_ptr env) { (void)env; }

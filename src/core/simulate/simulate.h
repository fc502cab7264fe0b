// Simulation package entry points.
#ifndef QORVY_CORE_SIMULATE_SIMULATE_H
#define QORVY_CORE_SIMULATE_SIMULATE_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void Simulate_Pkg_init(void);
void Simulate_Pkg_quit(TamrixEnv_ptr env);

#endif

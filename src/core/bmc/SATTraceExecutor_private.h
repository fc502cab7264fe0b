// What the SAT executors share.
#ifndef QORVY_CORE_BMC_SATTRACEEXECUTOR_PRIVATE_H
#define QORVY_CORE_BMC_SATTRACEEXECUTOR_PRIVATE_H

#include "core/be/be.h"
#include "core/sat/SatIncSolver.h"
#include "core/trace/Trace.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct BeEnc_TAG *BeEnc_ptr;

// Every frozen, state and input variable has a value at every step.
bool sat_trace_executor_trace_is_complete(const Trace_ptr trace);
// A solver of the kind the sat_solver option names; an error when there is
// none.
SatIncSolver_ptr sat_trace_executor_create_solver(TamrixEnv_ptr env);
// Whether f is satisfiable together with the permanent group; f goes in a
// group of its own, removed afterwards.
bool sat_trace_executor_check_in_group(SatIncSolver_ptr solver, be_ptr f, BeEnc_ptr enc);

#endif

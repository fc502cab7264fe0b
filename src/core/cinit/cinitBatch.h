// The batch drivers: read the model, build it and check its properties by
// running the shell's commands, then return; any failure ends the process.
#ifndef QORVY_CORE_CINIT_CINITBATCH_H
#define QORVY_CORE_CINIT_CINITBATCH_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Environment flag a command raises to end a batch run after its own
// success (encode_variables once it has written the order file): the
// driver stops there and the run ends with status 0.
#define CINIT_BATCH_END_FLAG "batch_end_of_run"

// The framework's default batch function. Returns when the run succeeded;
// a failing step prints "\nTOOL terminated by a signal\n" and ends the
// process with status 1.
void cinitBatchMain(TamrixEnv_ptr env);

// The tool's batch function and driver (same contract); the tool's driver
// also refuses models with infinite-domain variables.
void qorvy_main_batch_fun(TamrixEnv_ptr env);
void qorvy_batch_main(TamrixEnv_ptr env);

#endif

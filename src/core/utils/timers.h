// Named stopwatches for instrumentation, kept in the environment and found
// by the text of their name.
#ifndef QORVY_CORE_UTILS_TIMERS_H
#define QORVY_CORE_UTILS_TIMERS_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void Utils_pkg_init(TamrixEnv_ptr env);
void Utils_pkg_quit(TamrixEnv_ptr env);
// Creates the stopwatch when absent, then starts it.
void Utils_start_timer(TamrixEnv_ptr env, const char *name);
// A name never started is reported on the error stream and ignored.
void Utils_stop_timer(TamrixEnv_ptr env, const char *name);
void Utils_reset_timer(TamrixEnv_ptr env, const char *name);
void Utils_print_timer(TamrixEnv_ptr env, const char *name, const char *msg);

#endif

// A named stopwatch of user processor time with a lap count and a
// one-line report; the named timers of the utilities keep these.
#ifndef QORVY_CORE_UTILS_TIMERBENCH_H
#define QORVY_CORE_UTILS_TIMERBENCH_H

#include <cstdio>

typedef struct TimerBench_TAG* TimerBench_ptr;

// A stopped timer with its own copy of the name; release with
// TimerBench_destroy.
TimerBench_ptr TimerBench_create(const char* name);
void TimerBench_destroy(TimerBench_ptr self);

// Starts (or restarts from now) and counts a lap.
void TimerBench_start(TimerBench_ptr self);
// Adds the running time to the total; a stopped timer is left as it is.
void TimerBench_stop(TimerBench_ptr self);
// Zeroes time and laps; a running timer keeps running from now.
void TimerBench_reset(TimerBench_ptr self);

bool TimerBench_is_running(TimerBench_ptr self);
long TimerBench_get_laps(TimerBench_ptr self);
// Milliseconds accumulated, plus the current run while running.
long TimerBench_get_time(TimerBench_ptr self);
// "TIMER name # msg # time # laps laps # Running|Stopped\n"; msg may be null.
void TimerBench_print(TimerBench_ptr self, FILE* file, const char* msg);

#endif

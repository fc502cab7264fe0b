// Named stopwatch of user processor time (util_cpu_time milliseconds).
#include "core/utils/TimerBench.h"

#include <cstdint>

#include "core/utils/utils.h"

struct TimerBench_TAG {
  int64_t start;  // -1 while stopped
  int64_t time;   // accumulated milliseconds
  int64_t laps;   // number of starts
  char* name;
};

TimerBench_ptr TimerBench_create(const char* name) {
  TimerBench_ptr self = ALLOC(struct TimerBench_TAG, 1);
  self->start = -1;
  self->time = 0;
  self->laps = 0;
  self->name = util_strsav(name);
  return self;
}

void TimerBench_destroy(TimerBench_ptr self) {
  MMfree(self->name);
  MMfree(self);
}

void TimerBench_start(TimerBench_ptr self) {
  self->start = util_cpu_time();
  self->laps += 1;
}

void TimerBench_stop(TimerBench_ptr self) {
  // Stopping a stopped timer would add now - (-1) to the total.
  if (self->start == -1) return;
  self->time += util_cpu_time() - self->start;
  self->start = -1;
}

void TimerBench_reset(TimerBench_ptr self) {
  self->time = 0;
  self->laps = 0;
  if (self->start != -1) self->start = util_cpu_time();
}

bool TimerBench_is_running(TimerBench_ptr self) { return self->start != -1; }

long TimerBench_get_laps(TimerBench_ptr self) { return (long)self->laps; }

long TimerBench_get_time(TimerBench_ptr self) {
  int64_t t = self->time;
  if (self->start != -1) t += util_cpu_time() - self->start;
  return (long)t;
}

void TimerBench_print(TimerBench_ptr self, FILE* file, const char* msg) {
  const char* name = self->name != NULL ? self->name : "";
  if (msg != NULL)
    fprintf(file, "TIMER %s # %s # %ld # ", name, msg,
            TimerBench_get_time(self));
  else
    fprintf(file, "TIMER %s # # %ld # ", name, TimerBench_get_time(self));
  fprintf(file, "%ld laps # ", (long)self->laps);
  fputs(TimerBench_is_running(self) ? "Running\n" : "Stopped\n", file);
}

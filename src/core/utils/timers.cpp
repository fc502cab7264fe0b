// Named stopwatches kept in the environment. They are found by the text of
// their name, so two callers naming the same timer share it whatever buffer
// their name lives in.
#include "core/utils/timers.h"

#include "core/utils/TamrixEnv.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TimerBench.h"
#include "core/utils/assoc.h"
#include "core/utils/utils.h"

#define ENV_TIMERS "hash_timers"

static hash_ptr timers_table(TamrixEnv_ptr env)
{
  return (hash_ptr)TamrixEnv_get_value(env, ENV_TIMERS);
}

void Utils_pkg_init(TamrixEnv_ptr env)
{
  if (timers_table(env) == nullptr) {
    TamrixEnv_set_value(env, ENV_TIMERS, new_assoc_string_key());
  }
}

static enum st_retval timer_free(void *key, void *value, void *arg)
{
  (void)arg;
  TimerBench_destroy((TimerBench_ptr)value);
  FREE(key);
  return ST_DELETE;
}

void Utils_pkg_quit(TamrixEnv_ptr env)
{
  hash_ptr timers = (hash_ptr)TamrixEnv_remove_value(env, ENV_TIMERS);
  if (timers == nullptr) return;
  clear_assoc_and_free_entries(timers, timer_free);
  free_assoc(timers);
}

// The timer of that name; an unknown name is reported and gives null.
static TimerBench_ptr timers_find(TamrixEnv_ptr env, const char *name)
{
  hash_ptr timers = timers_table(env);
  TimerBench_ptr timer =
      (timers == nullptr || name == nullptr)
          ? nullptr
          : (TimerBench_ptr)find_assoc(timers, name);
  if (timer == nullptr) {
    StreamMgr_ptr streams =
        STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
    const char *shown = name != nullptr ? name : "(null)";
    if (streams != nullptr) {
      StreamMgr_print_error(streams, "Timer \"%s\" was never started\n", shown);
    }
    else {
      fprintf(stderr, "Timer \"%s\" was never started\n", shown);
    }
  }
  return timer;
}

void Utils_start_timer(TamrixEnv_ptr env, const char *name)
{
  Utils_pkg_init(env);
  hash_ptr timers = timers_table(env);
  TimerBench_ptr timer = (TimerBench_ptr)find_assoc(timers, name);
  if (timer == nullptr) {
    timer = TimerBench_create(name);
    insert_assoc(timers, util_strsav(name), timer);
  }
  TimerBench_start(timer);
}

void Utils_stop_timer(TamrixEnv_ptr env, const char *name)
{
  TimerBench_ptr timer = timers_find(env, name);
  if (timer != nullptr) TimerBench_stop(timer);
}

void Utils_reset_timer(TamrixEnv_ptr env, const char *name)
{
  TimerBench_ptr timer = timers_find(env, name);
  if (timer != nullptr) TimerBench_reset(timer);
}

void Utils_print_timer(TamrixEnv_ptr env, const char *name, const char *msg)
{
  TimerBench_ptr timer = timers_find(env, name);
  if (timer == nullptr) return;
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  FILE *err = streams != nullptr ? StreamMgr_get_error_stream(streams) : stderr;
  TimerBench_print(timer, err, msg);
}

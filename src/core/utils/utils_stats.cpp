// Process CPU time, the run-time statistics report and the soft limit of
// the data segment.
#include "core/utils/utils.h"

#include <climits>
#include <cstring>

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

/* Link-time end addresses of the program text, initialised data and
   uninitialised data. */
extern "C" char etext, edata, end;

// Counts user time only, and gives 0 when the query fails. Microseconds are cut, not rounded: 2 s
// and 345678 us give 2345.
long util_cpu_time(void)
{
  struct rusage ru;
  if (getrusage(RUSAGE_SELF, &ru) != 0) return 0;
  return (long)ru.ru_utime.tv_sec * 1000 + (long)ru.ru_utime.tv_usec / 1000;
}

long getSoftDataLimit(void)
{
  const long fallback = 67108864L;
  struct rlimit rl;
  if (getrlimit(RLIMIT_DATA, &rl) != 0) return fallback;
  // A limit above LONG_MAX would not fit the signed result, so it is treated like an unlimited
  // one.
  if (rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur > (rlim_t)LONG_MAX)
    return fallback;
  return (long)rl.rlim_cur;
}

/* A data-segment limit in KiB with its unit, or "unlimited". */
static void format_limit(char *buf, size_t size, rlim_t limit)
{
  if (limit == RLIM_INFINITY) {
    std::snprintf(buf, size, "unlimited");
    return;
  }
  // Adding 0.5 before the cut rounds to the nearest KiB: 1536 bytes are 1.5 KiB and print as "2K".
  std::snprintf(buf, size, "%ldK", (long)((double)limit / 1024.0 + 0.5));
}

void util_print_cpu_stats(FILE *fp)
{
  char hostname[257];
  if (gethostname(hostname, sizeof(hostname) - 1) != 0)
    std::strcpy(hostname, "unknown");
  // gethostname need not terminate a name it had to cut, so the last byte, which it was not
  // offered, is always set.
  hostname[sizeof(hostname) - 1] = '\0';

  struct rusage ru;
  // The result of getrusage is ignored below; clearing the struct first makes a failed query print
  // zeros instead of stack contents.
  std::memset(&ru, 0, sizeof(ru));
  (void)getrusage(RUSAGE_SELF, &ru);
  const double user = (double)ru.ru_utime.tv_sec +
                      (double)ru.ru_utime.tv_usec / 1.0e6;
  const double sys = (double)ru.ru_stime.tv_sec +
                     (double)ru.ru_stime.tv_usec / 1.0e6;

  // Total CPU time in hundredths of a second, the divisor for the accumulated memory figures. With
  // 1.5 s user and 0.5 s system the scale is 200, so a sum of 40000 averages to 200K. The small
  // substitute for zero prevents a division by zero.
  double scale = (user + sys) * 100.0;
  if (scale == 0.0) scale = 0.001;

  const int avg_text = (int)((double)ru.ru_ixrss / scale + 0.5);
  const int avg_data =
      (int)((double)(ru.ru_idrss + ru.ru_isrss) / scale + 0.5);

  // Only the addresses of these symbols carry meaning; their contents are never read.
  const uintptr_t text_end = (uintptr_t)&etext;
  const uintptr_t data_end = (uintptr_t)&edata;
  const uintptr_t bss_end = (uintptr_t)&end;
  const uintptr_t brk_now = (uintptr_t)sbrk(0);
  const long vm_text = (long)((double)text_end / 1024.0 + 0.5);
  const long vm_init = (long)((double)(data_end - text_end) / 1024.0 + 0.5);
  const long vm_uninit = (long)((double)(bss_end - data_end) / 1024.0 + 0.5);
  // The addresses are unsigned, so a break at or below the end of the program must give 0 here;
  // the subtraction would otherwise wrap to a huge size.
  const long vm_sbrk = brk_now > bss_end
      ? (long)((double)(brk_now - bss_end) / 1024.0 + 0.5) : 0L;

  struct rlimit rl;
  char soft[32], hard[32];
  // When the query fails rl holds nothing usable, so both texts become "unknown" and the report
  // still prints in full.
  if (getrlimit(RLIMIT_DATA, &rl) == 0) {
    format_limit(soft, sizeof(soft), rl.rlim_cur);
    format_limit(hard, sizeof(hard), rl.rlim_max);
  }
  else {
    std::strcpy(soft, "unknown");
    std::strcpy(hard, "unknown");
  }

  std::fprintf(fp, "Runtime Statistics\n");
  std::fprintf(fp, "------------------\n");
  std::fprintf(fp, "Machine name: %s\n", hostname);
  std::fprintf(fp, "User time   %6.3f seconds\n", user);
  std::fprintf(fp, "System time %6.3f seconds\n\n", sys);
  std::fprintf(fp, "Average resident text size       = %5dK\n", avg_text);
  std::fprintf(fp, "Average resident data+stack size = %5dK\n", avg_data);
  /* the system reports the maximum resident set size in KiB */
  std::fprintf(fp, "Maximum resident size            = %5ldK\n\n",
               (long)ru.ru_maxrss);
  std::fprintf(fp, "Virtual text size                = %5ldK\n", vm_text);
  // This total is the sum of the three lines that follow it.
  std::fprintf(fp, "Virtual data size                = %5ldK\n",
               vm_init + vm_uninit + vm_sbrk);
  std::fprintf(fp, "    data size initialized        = %5ldK\n", vm_init);
  std::fprintf(fp, "    data size uninitialized      = %5ldK\n", vm_uninit);
  std::fprintf(fp, "    data size sbrk               = %5ldK\n", vm_sbrk);
  std::fprintf(fp, "Virtual memory limit             = %6s (%s)\n\n", soft,
               hard);
  std::fprintf(fp, "Major page faults = %ld\n", (long)ru.ru_majflt);
  std::fprintf(fp, "Minor page faults = %ld\n", (long)ru.ru_minflt);
  std::fprintf(fp, "Swaps = %ld\n", (long)ru.ru_nswap);
  std::fprintf(fp, "Input blocks = %ld\n", (long)ru.ru_inblock);
  std::fprintf(fp, "Output blocks = %ld\n", (long)ru.ru_oublock);
  std::fprintf(fp, "Context switch (voluntary) = %ld\n", (long)ru.ru_nvcsw);
  std::fprintf(fp, "Context switch (involuntary) = %ld\n", (long)ru.ru_nivcsw);
}

// Process utilities of the SAT solver, read from /proc and rusage.
#include "rimsat/system.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace Rimsat {

// Reports CPU time and memory use and sets soft resource limits, through POSIX calls and the Linux
// /proc files. memUsedPeak falls back on memUsed when it finds no peak. Both limit functions read
// the current limits first, so setrlimit gets the hard limit back unchanged.
double cpuTime() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1000000.0;
}

double memUsed() {
  char name[256];
  snprintf(name, sizeof name, "/proc/%d/statm", static_cast<int>(getpid()));
  FILE* in = fopen(name, "rb");
  if (in == nullptr) return 0;
  long pages = 0;
  int read = fscanf(in, "%ld", &pages);
  fclose(in);
  if (read != 1) return -1;
  // statm counts pages: 25600 pages of 4096 bytes give 100 MB.
  return static_cast<double>(pages) * static_cast<double>(getpagesize()) / 1048576.0;
}

double memUsedPeak(bool strictly_peak) {
  char name[256];
  snprintf(name, sizeof name, "/proc/%d/status", static_cast<int>(getpid()));
  double peak = 0;
  if (FILE* in = fopen(name, "rb")) {
    char line[512];
    while (fgets(line, sizeof line, in) != nullptr) {
      long kb;
      if (strncmp(line, "VmPeak:", 7) == 0 && sscanf(line + 7, "%ld kB", &kb) == 1) {
        peak = static_cast<double>(kb) / 1024.0;
        break;
      }
    }
    fclose(in);
  }
  if (peak == 0 && !strictly_peak) peak = memUsed();
  return peak;
}

bool limitTime(uint32_t max_cpu_time) {
  if (max_cpu_time == 0) return true;
  struct rlimit rl;
  if (getrlimit(RLIMIT_CPU, &rl) != 0) return false;
  // A request at or above a finite hard limit changes nothing and still returns true.
  if (rl.rlim_max == RLIM_INFINITY || static_cast<rlim_t>(max_cpu_time) < rl.rlim_max) {
    rl.rlim_cur = max_cpu_time;
    return setrlimit(RLIMIT_CPU, &rl) == 0;
  }
  return true;
}

bool limitMemory(uint64_t max_mem_mb) {
  if (max_mem_mb == 0) return true;
  // Beyond this bound the conversion to bytes would wrap around in 64 bits and yield a far smaller
  // limit.
  if (max_mem_mb > UINT64_MAX / 1048576) return false;
  rlim_t new_limit = static_cast<rlim_t>(max_mem_mb) * 1048576;
  struct rlimit rl;
  if (getrlimit(RLIMIT_AS, &rl) != 0) return false;
  if (rl.rlim_max == RLIM_INFINITY || new_limit < rl.rlim_max) {
    rl.rlim_cur = new_limit;
    return setrlimit(RLIMIT_AS, &rl) == 0;
  }
  return true;
}

}  // namespace Rimsat

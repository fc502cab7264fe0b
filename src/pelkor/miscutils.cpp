// Resource queries from getrusage and /proc, and literal-list text.
#include "pelkor/miscutils.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <mutex>
#include <sstream>

namespace pelkor {

namespace {

// Second field of /proc/<pid>/statm (resident pages), or the number at the
// start when the bytes read hold no blank; 0 when nothing can be read.
uint32_t read_mem_stat()
{
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(getpid()));
  int fd = open(path, O_RDONLY | O_NOATIME | O_CLOEXEC);
  if (fd < 0) fd = open(path, O_RDONLY | O_CLOEXEC);  // O_NOATIME needs ownership
  if (fd < 0) return 0;
  char buf[1025];
  ssize_t n = read(fd, buf, 1024);
  close(fd);
  if (n <= 0) return 0;
  buf[n] = '\0';
  const char *blank = std::strchr(buf, ' ');
  const char *p = blank != nullptr ? blank + 1 : buf;
  return static_cast<uint32_t>(std::strtol(p, nullptr, 10));
}

}  // namespace

double get_cpu_time_sec()
{
  struct rusage ru;
  if (getrusage(RUSAGE_SELF, &ru) != 0) return 0;
  return static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1000000.0 +
         static_cast<double>(ru.ru_stime.tv_sec) + static_cast<double>(ru.ru_stime.tv_usec) / 1000000.0;
}

uint64_t get_mem_used_bytes()
{
  static long pagesz = 0;
  static std::once_flag once;
  std::call_once(once, [] { pagesz = sysconf(_SC_PAGESIZE); });
  return static_cast<uint64_t>(read_mem_stat()) * static_cast<uint64_t>(pagesz > 0 ? pagesz : 0);
}

std::string aiglist2str(const AigList &lits)
{
  std::string s = "[ ";
  for (AigLit a : lits) {
    if (a == 0) {
      s += "<ERR>";
      continue;
    }
    if (aig_sign(a)) s += "~";
    if (aig_is_and(a)) {
      s += '{';
      s += std::to_string(aig_id(a));
      s += "} ";
    } else {
      s += 'v';
      s += std::to_string(aig_var_index(a));
      s += ' ';
    }
  }
  s += "]";
  return s;
}

std::string fixed3(double v)
{
  std::ostringstream s;
  s << std::fixed << std::setprecision(3) << v;
  return s.str();
}

}  // namespace pelkor

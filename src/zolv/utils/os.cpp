// Process services of the solver over the Linux interface.
#include "zolv/utils/os.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "zolv/utils/hashmap.h"
#include "zolv/utils/strutils.h"

namespace zolv {

namespace {

// Runs child programs over pipes and reports terminal state, CPU time, memory and local time.
// subprocess_popen registers its pipes with an OsFdCloser, forks, gives the parent's ends to the
// caller's functor and then waits for the child. The memory figures of the process combine
// read_mem_stat with page_size, and TimeKeeper samples get_cpu_time_sec at both ends of its scope.
struct FdCloseFunc {
  void operator()(int fd) const { ::close(fd); }
};

// Closes every descriptor still registered when it goes out of scope, so
// that every early return leaves nothing open.
template <class Fd, class Close>
class OsFdCloser {
 public:
  ~OsFdCloser()
  {
    for (auto it = d_fds.begin(); it != d_fds.end(); ++it) Close()(*it);
  }
  void add2(Fd fds[2])
  {
    d_fds.insert(fds[0]);
    d_fds.insert(fds[1]);
  }
  // Call this before closing the descriptor elsewhere: numbers are reused, so a second close could
  // hit an unrelated file.
  void remove(Fd fd) { d_fds.erase(fd); }
  void clear() { d_fds.clear(); }

 private:
  hsh::HashSet<Fd> d_fds;
};

int wait_child(pid_t pid)
{
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

namespace os {

int subprocess_popen(const char* path, char* const argv[], SubprocessCommunicateFunc& comm,
                     SubprocessOpts opts)
{
  OsFdCloser<int, FdCloseFunc> closer;
  // Index 0 stdin, 1 stdout, 2 stderr; [k][0] is the read end.
  int pipes[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
  for (int k = 0; k < 3; ++k) {
    if (!(opts.flags & (1 << k))) continue;
    // pipe2 sets close-on-exec in the same step, so a fork in another thread cannot slip in
    // between. On failure the closer closes the pipes made so far.
    if (::pipe2(pipes[k], O_CLOEXEC) != 0) return -1;
    closer.add2(pipes[k]);
  }
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // The child: its ends onto 0, 1 and 2 (dup2 clears close-on-exec); every
    // pipe descriptor it inherited closes at exec.
    for (int k = 0; k < 3; ++k) {
      if (!(opts.flags & (1 << k))) continue;
      int child_end = k == 0 ? pipes[k][0] : pipes[k][1];
      // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
      // cleared by hand.
      if (child_end == k) {
        int fl = ::fcntl(k, F_GETFD);
        ::fcntl(k, F_SETFD, fl & ~FD_CLOEXEC);
      } else if (::dup2(child_end, k) < 0) {
        ::_exit(127);
      }
    }
    if (opts.env)
      ::execve(path, argv, opts.env);
    else
      ::execv(path, argv);
    // No exit handlers and no second flush of the parent's buffers.
    ::_exit(127);
  }
  int ends[3] = {-1, -1, -1};
  for (int k = 0; k < 3; ++k) {
    if (!(opts.flags & (1 << k))) continue;
    int child_end = k == 0 ? pipes[k][0] : pipes[k][1];
    ends[k] = k == 0 ? pipes[k][1] : pipes[k][0];
    // The parent must drop the child's ends: while it held the write end of an output pipe,
    // reading that pipe would never reach end of file.
    closer.remove(child_end);
    ::close(child_end);
  }
  // The parent's ends now belong to comm.
  closer.clear();
  int res;
  try {
    res = comm(ends[0], ends[1], ends[2]);
  } catch (...) {
    // Reaps the child before passing the error on, so no zombie stays. comm must have closed its
    // ends by then, or a child still waiting for input keeps this waiting too.
    wait_child(pid);
    throw;
  }
  int status = wait_child(pid);
  return res != 0 ? res : status;
}

std::FILE* open_fd(int fd, const char* mode)
{
  return ::fdopen(fd, mode);
}

int close_fd(int fd)
{
  return ::close(fd);
}

int get_fd(std::FILE* f)
{
  return ::fileno(f);
}

}  // namespace os

namespace {

bool buf_is_terminal(std::streambuf* b)
{
  // The cast also gives null for a stream without a buffer.
  auto* fb = dynamic_cast<cfile_buf*>(b);
  if (!fb) return false;
  int fd = fb->fd();
  return fd >= 0 && ::isatty(fd);
}

long page_size()
{
  static std::once_flag once;
  static long size;
  std::call_once(once, [] { size = ::sysconf(_SC_PAGESIZE); });
  return size;
}

// Field k (0-based, blank-separated) of the process's statm file, in pages.
long read_mem_stat(int k)
{
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(::getpid()));
  int fd = ::open(path, O_RDONLY | O_NOATIME);
  if (fd < 0) fd = ::open(path, O_RDONLY);  // O_NOATIME needs ownership
  if (fd < 0) return 0;
  char buf[1024];
  ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (n <= 0) return 0;
  ssize_t start = 0;
  if (k > 0) {
    // The field starts after the k-th blank: in "500 120 30 8", k = 2 stops at the second blank
    // and reads 30.
    int blanks = 0;
    for (ssize_t i = 0; i < n; ++i)
      if (buf[i] == ' ' && ++blanks == k) {
        start = i + 1;
        break;
      }
    if (blanks < k) start = 0;
  }
  long v = 0;
  for (ssize_t i = start; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i) v = v * 10 + (buf[i] - '0');
  return v;
}

}  // namespace

bool is_terminal(std::ostream& out)
{
  return buf_is_terminal(out.rdbuf());
}

bool is_terminal(std::istream& in)
{
  return buf_is_terminal(in.rdbuf());
}

double get_cpu_time_sec()
{
  struct rusage ru;
  std::memset(&ru, 0, sizeof ru);
  ::getrusage(RUSAGE_SELF, &ru);
  return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1000000.0 + ru.ru_stime.tv_sec +
         ru.ru_stime.tv_usec / 1000000.0;
}

std::uint64_t get_mem_used_bytes()
{
  return static_cast<std::uint64_t>(read_mem_stat(1)) * static_cast<std::uint64_t>(page_size());
}

std::int64_t get_mem_allocated_bytes()
{
  // With the fields "500 120 30 8" this is 500 - 30 - 8 = 462 pages. Each call reads the file
  // anew.
  return (static_cast<std::int64_t>(read_mem_stat(0)) - read_mem_stat(2) - read_mem_stat(3)) * page_size();
}

std::int64_t get_total_system_memory_bytes()
{
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return 0;
  long long kb = 0;
  int got = std::fscanf(f, "MemTotal: %lld kB", &kb);
  std::fclose(f);
  if (got != 1) return 0;
  return static_cast<std::int64_t>(kb) * 1024;
}

std::tm get_local_time(const std::time_t* t)
{
  std::tm r;
  std::memset(&r, 0, sizeof r);
  ::localtime_r(t, &r);
  return r;
}

TimeKeeper::TimeKeeper(double* acc) : d_acc(acc)
{
  d_start = d_end = get_cpu_time_sec();
}

TimeKeeper::~TimeKeeper()
{
  // The clock covers the whole process, so other threads count as well, and nested keepers on one
  // accumulator add the inner time twice. *d_acc must outlive this object.
  d_end = get_cpu_time_sec();
  *d_acc += d_end - d_start;
}

}  // namespace zolv

// The solver's thin layer over the Linux process interface: child programs
// over pipes, descriptor and C-stream conversions, terminal detection, CPU
// time with an accumulating scope guard, memory figures and local time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <istream>
#include <ostream>

namespace zolv {

namespace os {

struct SubprocessOpts {
  // 1: a pipe for the child's standard input, 2: for its standard output,
  // 4: for its standard error.
  int flags = 0;
  // name=value strings, null-terminated; null: the caller's environment.
  char* const* env = nullptr;
};

// Talks to the child. Receives the parent's ends (-1 for a stream without a
// pipe) and owns them: closing in_fd tells the child its input has ended.
class SubprocessCommunicateFunc {
 public:
  virtual ~SubprocessCommunicateFunc() = default;
  virtual int operator()(int in_fd, int out_fd, int err_fd) = 0;
};

// Runs path (no search of the command path) with argv (argument 0 included,
// null-terminated) and calls comm while it runs. Result: -1 when a pipe or
// the fork fails (nothing left open); comm's result when it is not 0;
// otherwise the child's exit code, 128 + the signal number for a child ended
// by a signal, 127 for a program that could not be started. The parent's
// pipe ends are close-on-exec, so children started side by side do not hold
// each other's pipes open.
int subprocess_popen(const char* path, char* const argv[], SubprocessCommunicateFunc& comm,
                     SubprocessOpts opts);

std::FILE* open_fd(int fd, const char* mode);
int close_fd(int fd);
int get_fd(std::FILE* f);

}  // namespace os

// True iff the stream's buffer is a C-stream file buffer (the buffer of
// file_istream and file_ostream) over a terminal.
bool is_terminal(std::ostream& out);
bool is_terminal(std::istream& in);

// User plus system CPU time of the process, in seconds.
double get_cpu_time_sec();
// Resident set in bytes; 0 when the proc file cannot be read.
std::uint64_t get_mem_used_bytes();
// Program size less shared and text pages, in bytes; 0 when unreadable.
std::int64_t get_mem_allocated_bytes();
// The machine's memory in bytes, or 0.
std::int64_t get_total_system_memory_bytes();
std::tm get_local_time(const std::time_t* t);

// Adds the CPU time spent in its scope to *acc, also when the scope is left
// by an exception.
class TimeKeeper {
 public:
  explicit TimeKeeper(double* acc);
  ~TimeKeeper();
  TimeKeeper(const TimeKeeper&) = delete;
  TimeKeeper& operator=(const TimeKeeper&) = delete;

 private:
  double* d_acc;
  double d_start;
  double d_end;
};

}  // namespace zolv

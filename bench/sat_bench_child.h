// What the SAT benchmarks share: one solver run per child process under a
// wall-clock limit, its answer line read back through a pipe, the CaDiCaL
// binary run as a black box, and generated problems written to temp files.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cnf_support.h"

namespace sat_bench {

using Clock = std::chrono::steady_clock;

struct RunResult {
  std::string answer = "ERROR";  // SAT, UNSAT, TIMEOUT, WRONG, MISSING, ERROR
  double seconds = 0;
  double peak_mb = 0;
  unsigned long long conflicts = 0, propagations = 0;
  double solve_seconds = 0;
};

struct Child {
  pid_t pid = -1;
  int out_fd = -1;
  Clock::time_point start;
  bool done = false, killed = false;
  double kill_after = 0;  // seconds of wall clock
  int status = 0;
  struct rusage usage {};
  double seconds = 0;
};

// Waits for all children, killing those past their limit.
inline void wait_all(std::vector<Child*> children)
{
  for (;;) {
    bool pending = false;
    for (Child* c : children) {
      if (c->done) continue;
      pid_t r = wait4(c->pid, &c->status, WNOHANG, &c->usage);
      double elapsed = std::chrono::duration<double>(Clock::now() - c->start).count();
      if (r == c->pid) {
        c->done = true;
        c->seconds = elapsed;
      } else {
        if (elapsed > c->kill_after && !c->killed) {
          kill(c->pid, SIGKILL);
          c->killed = true;
        }
        pending = true;
      }
    }
    if (!pending) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The answer line of a child that wrote "ANSWER conflicts propagations seconds".
inline RunResult finish_piped(Child& c)
{
  RunResult r;
  r.seconds = c.seconds;
  r.peak_mb = static_cast<double>(c.usage.ru_maxrss) / 1024.0;
  char buf[256] = {0};
  ssize_t n = read(c.out_fd, buf, sizeof buf - 1);
  close(c.out_fd);
  if (c.killed) {
    r.answer = "TIMEOUT";
  } else if (n > 0) {
    char answer[32];
    if (sscanf(buf, "%31s %llu %llu %lf", answer, &r.conflicts, &r.propagations, &r.solve_seconds) == 4)
      r.answer = answer;
  }
  return r;
}

inline Child start_cadical(const std::string& path)
{
  Child c;
  c.start = Clock::now();
  c.pid = fork();
  if (c.pid == 0) {
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    const char* argv[] = {"cadical", "-q", "-n", path.c_str(), nullptr};
    execvp("cadical", const_cast<char* const*>(argv));
    _exit(127);
  }
  return c;
}

// The peer's answer from its exit status (10 SAT, 20 UNSAT, 127 not installed).
inline RunResult finish_cadical(Child& c, double limit)
{
  RunResult r;
  r.seconds = c.seconds;
  r.peak_mb = static_cast<double>(c.usage.ru_maxrss) / 1024.0;
  if (c.killed || c.seconds > limit)
    r.answer = "TIMEOUT";
  else if (WIFEXITED(c.status) && WEXITSTATUS(c.status) == 10)
    r.answer = "SAT";
  else if (WIFEXITED(c.status) && WEXITSTATUS(c.status) == 20)
    r.answer = "UNSAT";
  else if (WIFEXITED(c.status) && WEXITSTATUS(c.status) == 127)
    r.answer = "MISSING";
  return r;
}

// A generated problem as a DIMACS file under TMPDIR; the caller removes it.
inline std::string write_temp(const rimsat_test::Cnf& cnf, const char* prefix)
{
  const char* tmpdir = getenv("TMPDIR");
  std::string templ = std::string(tmpdir != nullptr ? tmpdir : "/tmp") + "/" + prefix + "-XXXXXX";
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) abort();
  FILE* f = fdopen(fd, "w");
  fprintf(f, "p cnf %d %zu\n", cnf.vars, cnf.clauses.size());
  for (const auto& clause : cnf.clauses) {
    for (int x : clause) fprintf(f, "%d ", x);
    fprintf(f, "0\n");
  }
  fclose(f);
  return name.data();
}

}  // namespace sat_bench

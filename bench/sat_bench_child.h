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
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cnf_support.h"
#include "rimsat/simp_solver.h"

namespace sat_bench {

using Clock = std::chrono::steady_clock;

struct RunResult {
  std::string answer = "ERROR";  // SAT, UNSAT, TIMEOUT, WRONG, MISSING, ERROR
  double seconds = 0;
  double peak_mb = 0;
  unsigned long long conflicts = 0, propagations = 0;
  double solve_seconds = 0;
  double cpu_seconds = 0;  // user + system time of the child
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

// A solver in a forked child: read the file, run(cnf, line, size) writes the
// answer line, which goes back through a pipe.
template <class Run>
Child start_piped(const std::string& path, Run run)
{
  int fds[2];
  if (pipe(fds) != 0) abort();
  Child c;
  c.start = Clock::now();
  c.pid = fork();
  if (c.pid == 0) {
    close(fds[0]);
    rimsat_test::Cnf cnf;
    std::string error;
    char line[256];
    if (!rimsat_test::readDimacs(path, cnf, error))
      snprintf(line, sizeof line, "ERROR 0 0 0\n");
    else
      run(cnf, line, sizeof line);
    ssize_t n = write(fds[1], line, strlen(line));
    _exit(n > 0 ? 0 : 1);
  }
  close(fds[1]);
  c.out_fd = fds[0];
  return c;
}

// rimsat with elimination, its model checked clause by clause. A watchdog
// interrupts it at the limit, a little before the parent's kill, so that a
// timeout still reports its conflicts and propagations.
inline void run_rimsat(const rimsat_test::Cnf& cnf, double limit, char* line, std::size_t size)
{
  // Never freed: the watchdog may still touch it until the child exits.
  Rimsat::SimpSolver& s = *new Rimsat::SimpSolver;
  std::thread([&s, limit] {
    std::this_thread::sleep_for(std::chrono::duration<double>(limit));
    s.interrupt();
  }).detach();
  auto t0 = Clock::now();
  bool ok = rimsat_test::load(s, cnf);
  Rimsat::lbool r = ok ? s.solve_(true, true) : Rimsat::l_False;
  double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  const char* answer = "ERROR";
  if (r == Rimsat::l_True)
    answer = rimsat_test::satisfiesAll(cnf, rimsat_test::modelOf(s, cnf.vars)) ? "SAT" : "WRONG";
  else if (r == Rimsat::l_False)
    answer = "UNSAT";
  else if (s.interrupt_requested)
    answer = "TIMEOUT";
  snprintf(line, size, "%s %llu %llu %.6f\n", answer, static_cast<unsigned long long>(s.conflict_count),
           static_cast<unsigned long long>(s.propagation_count), secs);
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

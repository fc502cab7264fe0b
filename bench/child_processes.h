// Child processes of the peer benchmarks: a program run with its standard
// output on a pipe (standard error discarded), polled against a wall-clock
// limit and killed past it, its output read back.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench_child {

using Clock = std::chrono::steady_clock;

struct Child {
  pid_t pid = -1;
  int fd = -1;
  Clock::time_point start;
  bool done = false;
  int status = 0;
  double seconds = 0;
};

inline Child spawn(const std::vector<std::string>& args)
{
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> a = args;
  std::vector<char*> argv;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  Child c;
  c.start = Clock::now();
  if (posix_spawn(&c.pid, a[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  c.fd = fds[0];
  return c;
}

inline void wait_all(std::vector<Child*> cs, double limit)
{
  for (;;) {
    bool pending = false;
    for (Child* c : cs) {
      if (c->done || c->pid < 0) continue;
      double t = std::chrono::duration<double>(Clock::now() - c->start).count();
      if (waitpid(c->pid, &c->status, WNOHANG) == c->pid) {
        c->done = true;
        c->seconds = t;
      } else {
        if (t > limit + 1) kill(c->pid, SIGKILL);
        pending = true;
      }
    }
    if (!pending) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

inline std::string read_all(int fd)
{
  std::string s;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return s;
}

// The answer of a finished child: "MISSING" (never started), "TIMEOUT"
// (past the limit or killed), the first "sat" or "unsat" of its output (peers
// print warnings before it on some inputs), or "ERROR"; what follows the
// answer is left in *rest.
inline std::string answer_of(Child& c, double limit, std::istringstream* rest)
{
  std::string out = read_all(c.fd);
  if (c.pid < 0) return "MISSING";
  if (c.seconds > limit || (WIFSIGNALED(c.status) && WTERMSIG(c.status) == SIGKILL)) return "TIMEOUT";
  rest->str(out);
  std::string first;
  *rest >> first;
  for (std::string w; first != "sat" && first != "unsat" && *rest >> w;) first = w;
  return first == "sat" || first == "unsat" ? first : "ERROR";
}

}  // namespace bench_child

// Shared pieces of the transition-system tests: an environment made the
// way a C caller makes one, handles, and z3 as a black box.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "unit/zolv/terms/peer_run.h"
#include "zolv/api/zolvane.h"
#include "zolv/ic3/zolvic3.h"

namespace ic3_test {

inline int s_child_fd = -1;

// Sends text from the child at once, so that it survives a timeout.
inline void child_say(const std::string& r)
{
  std::size_t off = 0;
  while (s_child_fd >= 0 && off < r.size()) {
    ssize_t n = write(s_child_fd, r.data() + off, r.size() - off);
    if (n <= 0) break;
    off += static_cast<std::size_t>(n);
  }
}

// Runs f in a child process with a time limit; its text, or "timeout", or
// "crash" when the child did not end normally. `partial` gets what the
// child wrote before a timeout.
inline std::string in_child(const std::function<std::string()>& f, int seconds, std::string* partial = nullptr)
{
  int fd[2];
  if (pipe(fd) != 0) return "crash: no pipe";
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    s_child_fd = fd[1];
    child_say(f());
    _exit(0);
  }
  close(fd[1]);
  std::string out;
  bool timed_out = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  char buf[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{fd[0], POLLIN, 0};
    int pr = poll(&p, 1, static_cast<int>(left.count()));
    if (pr < 0 && errno == EINTR) continue;
    if (pr <= 0) continue;
    ssize_t n = read(fd[0], buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  close(fd[0]);
  if (timed_out) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (partial) *partial = out;
  if (timed_out) return "timeout";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "crash";
  return out;
}


struct Env {
  Env()
  {
    cfg = zolv_create_config();
    env = zolv_create_env(cfg);
  }
  ~Env()
  {
    zolv_destroy_env(env);
    zolv_destroy_config(cfg);
  }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  // Declarations as an SMT-LIB 2 script.
  void declare(const std::string& script)
  {
    zolv_term t = zolv_from_smtlib2(env, script.c_str());
    ASSERT_FALSE(ZOLV_ERROR_TERM(t)) << zolv_last_error_message(env);
  }
  zolv_term term(const std::string& text)
  {
    zolv_term t = zolv_from_string(env, text.c_str());
    EXPECT_FALSE(ZOLV_ERROR_TERM(t)) << text << ": " << zolv_last_error_message(env);
    return t;
  }
  std::string text(zolv_term t)
  {
    char* s = zolv_term_repr(t);
    std::string r = s ? s : "(null)";
    zolv_free(s);
    return r;
  }

  zolv_config cfg;
  zolv_env env;
};

struct Handle {
  explicit Handle(Env& e) : h(zolv_create_ic3(e.env)) {}
  ~Handle() { zolv_destroy_ic3(h); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  std::string error() const { return zolv_ic3_last_error_message(h); }
  operator zolv_ic3() const { return h; }
  zolv_ic3 h;
};

inline std::string take(char* s)
{
  std::string r = s ? s : "";
  zolv_free(s);
  return r;
}

// z3's output lines on a script; empty when z3 is absent. Each script is
// asked once per process and limit: several tests check the same system's
// twin (one undecided twin cost its whole limit each time).
inline std::vector<std::string> z3(const std::string& script, int seconds = 60)
{
  static const std::string path = zolv_test::find_program("z3");
  if (path.empty()) return {};
  static std::map<std::pair<std::string, int>, std::vector<std::string>> asked;
  const auto key = std::make_pair(script, seconds);
  auto hit = asked.find(key);
  if (hit != asked.end()) return hit->second;
  std::vector<std::string> lines = zolv_test::run_script(path, {"-smt2", "-T:" + std::to_string(seconds)}, script);
  asked.emplace(key, lines);
  return lines;
}

// z3's Horn engine as a second opinion: it never decides some of the
// fixtures (even_steps needs a parity invariant), so it gets a short limit
// and an undecided answer is not compared.
inline std::vector<std::string> z3_horn(const std::string& script) { return z3(script, 10); }

inline bool have_z3() { return !zolv_test::find_program("z3").empty(); }

}  // namespace ic3_test

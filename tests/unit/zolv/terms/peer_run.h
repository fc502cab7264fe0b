// Runs a peer solver as a black box on a script file; the tests skip when
// the program is not installed.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace zolv_test {

inline std::string find_program(const char* name)
{
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// The standard output lines of program, given its options and then the
// script's file name; standard error is discarded.
inline std::vector<std::string> run_script(const std::string& program, const std::vector<std::string>& options,
                                           const std::string& script)
{
  char in_name[] = "/tmp/qorvy_smt_in_XXXXXX";
  char out_name[] = "/tmp/qorvy_smt_out_XXXXXX";
  int in_fd = mkstemp(in_name);
  int out_fd = mkstemp(out_name);
  std::vector<std::string> lines;
  if (in_fd < 0 || out_fd < 0) return lines;
  bool written = write(in_fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
  close(in_fd);
  if (written) {
    std::vector<std::string> args{program};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(in_name);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) {
      int status;
      waitpid(pid, &status, 0);
      std::ifstream out(out_name);
      for (std::string l; std::getline(out, l);) lines.push_back(l);
    }
  }
  close(out_fd);
  unlink(in_name);
  unlink(out_name);
  return lines;
}

// z3 4.8.12 spells three operators in its own way.
inline std::string z3_spelling(std::string s)
{
  for (std::size_t at; (at = s.find("(_ to_bv ")) != std::string::npos;) s.replace(at, 9, "(_ int2bv ");
  for (std::size_t at; (at = s.find("(ubv_to_int ")) != std::string::npos;) s.replace(at, 12, "(bv2nat ");
  const std::string div = "((_ divisible ";
  for (std::size_t at; (at = s.find(div)) != std::string::npos;) {
    std::size_t n_end = s.find(')', at + div.size());
    std::string n = s.substr(at + div.size(), n_end - at - div.size());
    std::size_t arg = n_end + 2, depth = 0, i = arg;
    for (; i < s.size(); ++i) {
      if (s[i] == '(') ++depth;
      if (s[i] == ')' && --depth == 0) break;
    }
    std::string x = s.substr(arg, i + 1 - arg);
    s.replace(at, i + 2 - at, "(= (mod " + x + " " + n + ") 0)");
  }
  return s;
}

}  // namespace zolv_test

// Peer SAT solvers run as black boxes on DIMACS files (CaDiCaL, picosat),
// for cross-checks; a test skips a peer that is not installed.
#ifndef QORVY_TESTS_UNIT_CORE_SAT_PEER_SOLVERS_H
#define QORVY_TESTS_UNIT_CORE_SAT_PEER_SOLVERS_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char **environ;

namespace qorvy_test {

struct DimacsCnf {
  int vars = 0;
  std::vector<std::vector<int>> clauses;
  void add(std::vector<int> clause)
  {
    for (int l : clause) vars = std::max(vars, std::abs(l));
    clauses.push_back(std::move(clause));
  }
};

// The path of an executable found along PATH, or "".
inline std::string find_program(const char *name)
{
  const char *path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// Writes the CNF to a new temporary file; "" when none could be made.
inline std::string write_dimacs(const DimacsCnf &cnf)
{
  char name[] = "/tmp/qorvy_cnf_XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return "";
  FILE *f = fdopen(fd, "w");
  std::fprintf(f, "p cnf %d %zu\n", cnf.vars, cnf.clauses.size());
  for (const auto &c : cnf.clauses) {
    for (int l : c) std::fprintf(f, "%d ", l);
    std::fprintf(f, "0\n");
  }
  std::fclose(f);
  return name;
}

// 10 satisfiable, 20 unsatisfiable (the solvers' exit codes), -1 when the
// peer could not be run.
inline int run_peer(const std::string &program, const std::vector<std::string> &args,
                    const std::string &file)
{
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back(file);
  std::vector<char *> argv;
  for (auto &a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  int code = WEXITSTATUS(status);
  return code == 10 || code == 20 ? code : -1;
}

struct Peer {
  const char *name;
  std::vector<std::string> args;
};

inline const std::vector<Peer> &peers()
{
  static const std::vector<Peer> list = {{"cadical", {"-q"}}, {"picosat", {}}};
  return list;
}

}  // namespace qorvy_test

#endif

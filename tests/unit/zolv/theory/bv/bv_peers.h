// Peers run as black boxes on many scripts at once: the first line each
// answers, a few children at a time.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "unit/zolv/terms/peer_run.h"

namespace bv_test {

// The first standard output line of program on each script, a few
// children at a time.
inline std::vector<std::string> first_lines(const std::string& program, const std::vector<std::string>& options,
                                     const std::vector<std::string>& scripts)
{
  struct Job {
    pid_t pid = -1;
    std::string in, out;
  };
  // Every slot starts with the placeholder, and results are stored by script index. A script whose
  // child could not start or printed nothing keeps "(no answer)" without shifting the others.
  std::vector<std::string> answers(scripts.size(), "(no answer)");
  std::vector<Job> running;
  // Waiting for the child first means its output file is complete before it is read. The exit
  // status is not looked at, so a child that fails after printing a line still has that line
  // taken.
  auto finish = [&](std::size_t k, Job& j) {
    int status;
    waitpid(j.pid, &status, 0);
    std::ifstream out(j.out);
    std::string l;
    if (std::getline(out, l)) answers[k] = l;
    unlink(j.in.c_str());
    unlink(j.out.c_str());
  };
  std::vector<std::pair<std::size_t, Job>> window;
  for (std::size_t k = 0; k < scripts.size(); ++k) {
    Job j;
    char in_name[] = "/tmp/qorvy_bv_in_XXXXXX";
    char out_name[] = "/tmp/qorvy_bv_out_XXXXXX";
    int in_fd = mkstemp(in_name), out_fd = mkstemp(out_name);
    if (in_fd < 0 || out_fd < 0) break;
    bool written = write(in_fd, scripts[k].data(), scripts[k].size()) == static_cast<ssize_t>(scripts[k].size());
    close(in_fd);
    j.in = in_name;
    j.out = out_name;
    std::vector<std::string> args{program};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(in_name);
    // These pointers refer to the strings held in args, so args must not be changed or destroyed
    // before the spawn below. The closing null ends the array.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The program is taken as a path, since posix_spawn does not search PATH.
    if (!written || posix_spawn(&j.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) j.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out_fd);
    if (j.pid < 0) {
      unlink(in_name);
      unlink(out_name);
      continue;
    }
    window.emplace_back(k, j);
    // At four children the oldest is awaited, even if a later one has already ended.
    if (window.size() == 4) {
      finish(window.front().first, window.front().second);
      window.erase(window.begin());
    }
  }
  // At most three children are still open here.
  for (auto& w : window) finish(w.first, w.second);
  return answers;
}

}  // namespace bv_test

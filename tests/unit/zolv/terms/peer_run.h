// Runs a peer solver as a black box on a script file; the tests skip when
// the program is not installed.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "unit/zolv/terms/peer_enumeration.h"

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

// A verdict of ours for a peer to judge: the problem's declarations and
// assertions (no set-logic, no check-sat), our answer ("sat" or "unsat")
// and, for a sat answer, the same problem with our model asserted (empty
// when the test has no model to give).
struct PeerQuestion {
  std::string body;
  std::string ours;
  std::string with_model;
};

// The peer's answer to each problem (declarations and assertions), every
// problem with a limit of its own (seconds): all in one process first, then
// alone each one it left undecided, so one slow problem cuts off no other
// answer. An answer other than "sat" or "unsat" says why it has none.
inline std::vector<std::string> peer_answers(const std::string& program, const std::vector<std::string>& texts,
                                             int seconds)
{
  const std::string head = "(set-option :print-success false)\n";
  std::string script = head;
  for (const std::string& t : texts) script += "(push 1)\n" + t + "(check-sat)\n(pop 1)\n";
  const std::string per_check = "-t:" + std::to_string(seconds * 1000);
  const std::string whole = "-T:" + std::to_string(seconds * static_cast<int>(texts.size() + 1));
  std::vector<std::string> answers = run_script(program, {"-smt2", per_check, whole}, script);
  auto decided = [](const std::string& a) { return a == "sat" || a == "unsat"; };
  // Lines that do not line up (an error, a cut-off run) are asked again alone.
  bool aligned = answers.size() <= texts.size();
  for (const std::string& a : answers) aligned = aligned && (decided(a) || a == "unknown" || a == "timeout");
  if (!aligned) answers.clear();
  answers.resize(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (decided(answers[i])) continue;
    std::vector<std::string> alone =
        run_script(program, {"-smt2", "-T:" + std::to_string(seconds)}, head + texts[i] + "(check-sat)\n");
    answers[i].clear();
    for (const std::string& l : alone) answers[i] += (answers[i].empty() ? "" : " ") + l;
    if (answers[i].empty()) answers[i] = "nothing";
  }
  return answers;
}

// Judges each verdict by the peer (peer_answers). Per question, "" when the
// verdict stands, otherwise why not. A model given must be confirmed. A
// problem the peer leaves undecided is decided by explicit enumeration
// where that applies (enumeration_answer); otherwise it stands only on a
// sat verdict whose model the peer confirms, and an unsat one there has no
// witness and fails.
inline std::vector<std::string> peer_disagreements(const std::string& program,
                                                   const std::vector<PeerQuestion>& questions, int seconds)
{
  // Each text asked once, however many questions share it.
  std::vector<std::string> texts;
  std::map<std::string, std::size_t> index;
  auto ask = [&](const std::string& t) {
    if (!t.empty() && index.emplace(t, texts.size()).second) texts.push_back(t);
  };
  for (const PeerQuestion& q : questions) {
    ask(q.body);
    ask(q.with_model);
  }
  const std::vector<std::string> answers = peer_answers(program, texts, seconds);
  auto decided = [](const std::string& a) { return a == "sat" || a == "unsat"; };
  std::vector<std::string> out;
  for (const PeerQuestion& q : questions) {
    const std::string& a = answers[index.at(q.body)];
    const std::string m = q.with_model.empty() ? "" : answers[index.at(q.with_model)];
    if (!q.with_model.empty() && m != "sat")
      out.push_back("the peer does not confirm our model (it answers " + m + ")");
    else if (decided(a))
      out.push_back(a == q.ours ? "" : "the peer answers " + a + ", we answer " + q.ours);
    else if (!q.with_model.empty())
      out.push_back(q.ours == "sat" ? "" : "the peer answers " + a + " and our " + q.ours + " comes with a model");
    else if (const std::string e = enumeration_answer(q.body); !e.empty())
      out.push_back(e == q.ours ? "" : "the peer answers " + a + ", enumeration " + e + ", we answer " + q.ours);
    else
      out.push_back("the peer answers " + a + " and our " + q.ours + " has no witness it confirms");
  }
  return out;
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

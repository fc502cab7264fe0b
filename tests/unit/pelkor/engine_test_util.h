// Shared by the tests of the engines on AIGER records: proofs through the
// exported functions with every witness checked on the record, random
// records, and the explicit-state references (reachability, fair cycles).
#ifndef QORVY_TESTS_UNIT_PELKOR_ENGINE_UTIL_H
#define QORVY_TESTS_UNIT_PELKOR_ENGINE_UTIL_H

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "aiger/aiger.h"
#include "pelkor/opts.h"
#include "pelkor/pelkor.h"
#include "pelkor_test_util.h"
#include "support/aiger_check.h"
#include "support/aiger_invariant.h"
#include "support/aiger_sim.h"
#include "support/hwmcc_files.h"

namespace engine_test {


using namespace pelkor;
typedef std::vector<std::pair<std::string, std::string>> OptList;

// A refused option fails the running test but does not stop the loop, so the remaining options are
// still set and the caller gets an Options object either way.
inline Options options(const OptList &optv)
{
  Options o;
  for (const auto &p : optv) EXPECT_TRUE(o.set(p.first, p.second)) << p.first << " " << p.second;
  return o;
}

// Proof through the exported functions, with the answer checked on the
// record: result, "why" empty when the witness checks.
struct Answer {
  // The codes are those of pelkor_prove: 0 holds, 1 violated, 2 undecided. The engine's own
  // prove() uses 1 for holds and 0 for violated, so the two must not be compared directly.
  int result = -1;
  std::string why;
  std::vector<std::pair<std::string, std::string>> stats;
  std::vector<int32_t> witness;
};

// Options and initial clauses go in before pelkor_init, and the witness and statistics are read
// before pelkor_delete. Everything is copied into the Answer, so nothing in it depends on the
// handle.
inline Answer prove_record(aiger *r, const OptList &optv, size_t prop = 0, const int32_t *initial = nullptr)
{
  Answer a;
  pelkor_handle *h = pelkor_new();
  for (const auto &o : optv)
    if (pelkor_setopt(h, o.first.c_str(), o.second.c_str()) != 0) a.why = "option refused: " + o.first;
  if (initial != nullptr) {
    EXPECT_EQ(pelkor_set_initial_clauses(h, initial), 0);
  }
  EXPECT_EQ(pelkor_init(h, r), 0);
  a.result = pelkor_prove(h, static_cast<uint32_t>(prop));
  int32_t *w = pelkor_witness(h);
  // A missing invariant gets a reason of its own, so that hwmcc_verdicts can tolerate exactly this
  // case under no_invariant while a wrong invariant still fails.
  if (a.result == 0 && w == nullptr) {
    a.why = "no invariant";
  } else if (a.result == 0 || a.result == 1) {
    std::string why;
    const bool ok = a.result == 0 ? qorvy_test::check_invariant_witness(r, prop, w, &why)
                                  : qorvy_test::replay_witness(r, prop, w, &why);
    if (!ok) a.why = (a.result == 0 ? "invariant: " : "trace: ") + why;
  }
  // The witness is a run of zero-terminated groups closed by an empty group, and the copy keeps
  // all the zeros: 3 0 0 is one group holding 3, then the end.
  if (w != nullptr) {
    const bool lasso = a.result == 1 && qorvy_test::aiger_prop_is_justice(r, prop);
    size_t k = 0;
    // The loop index of a lasso has no terminator and may itself be 0, so it is taken before the
    // loop, which would read a leading 0 as the end of the witness.
    if (lasso) a.witness.push_back(w[k++]);
    for (;;) {
      a.witness.push_back(w[k]);
      // A zero where a group should start is the closing empty group; it has already been copied.
      if (w[k] == 0) break;
      while (w[k] != 0) a.witness.push_back(w[++k]);
      k++;
    }
  }
  pelkor_free(w);
  // The statistics come as one array of alternating names and values ended by a null pointer. Each
  // string is freed on its own and the array last, since the loop still reads it.
  if (char **s = pelkor_stats(h)) {
    for (size_t i = 0; s[i] != nullptr; i += 2) {
      a.stats.emplace_back(s[i], s[i + 1]);
      pelkor_free(s[i]);
      pelkor_free(s[i + 1]);
    }
    pelkor_free(s);
  }
  pelkor_delete(h);
  return a;
}

inline std::string run_captured(const std::function<void()> &f)
{
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

// Counts the lines that begin with the prefix, not its occurrences: "ab\nac\nb" with prefix "a"
// gives 2. A last line without a newline counts too, and empty output gives 0.
inline size_t count_lines(const std::string &out, const std::string &prefix)
{
  size_t n = 0, pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    if (end == std::string::npos) end = out.size();
    if (out.compare(pos, prefix.size(), prefix) == 0) n++;
    pos = end + 1;
  }
  return n;
}

// A latch from 0 that keeps its value; bad when it is 1 (never).
inline const char *const kStuck = "aag 1 0 1 0 0 1\n2 2\n2\n";
// A latch from 1 that keeps its value; bad when it is 1 (at once).
inline const char *const kStuckOne = "aag 1 0 1 0 0 1\n2 2 1\n2\n";
// Three-bit counter from 0 (latches 2, 4, 6 = bits 0..2); bad at 7, so
// the shortest counterexample has 7 steps.
inline const char *const kCounter =
    "aag 11 0 3 0 8 1\n2 3\n4 13\n6 21\n22\n"
    "8 4 3\n10 5 2\n12 9 11\n14 2 4\n16 6 15\n18 7 14\n20 17 19\n22 14 6\n";

// The text is kept beside the parsed record so that a failing test can print the circuit and it
// can be replayed.
struct RandomRecord {
  std::string text;
  pelkor_test::Record rec;
};

// Writes an ASCII AIGER record and parses it. Variables run inputs, latches, gates: I = 2, L = 3,
// A = 9 with no constraint or justice gives the header "aag 14 2 3 0 9 1 0 0 0". The result
// depends on the order of the draws from rng, so adding or moving one changes the record a seed
// produces.
inline RandomRecord random_record(std::mt19937 &rng, unsigned I, unsigned L, unsigned A, bool constraint, unsigned justice,
                           unsigned fairness)
{
  RandomRecord out;
  const unsigned M = I + L + A;
  // A record has either one bad literal or one justice property, so property 0 is the one under
  // test in both cases.
  const unsigned B = justice == 0 ? 1 : 0;
  out.text = "aag " + std::to_string(M) + " " + std::to_string(I) + " " + std::to_string(L) + " 0 " +
             std::to_string(A) + " " + std::to_string(B) + " " + std::to_string(constraint ? 1 : 0) + " " +
             std::to_string(justice ? 1 : 0) + " " + std::to_string(fairness) + "\n";
  // With the 2 added by the callers this picks a literal of variables 1 to below, in either sign,
  // and never a constant: below = 14 gives 2 to 29. below must not be 0, because of the modulo.
  auto any_lit = [&](unsigned below) { return static_cast<unsigned>(rng() % (2 * below)); };
  for (unsigned i = 0; i < I; i++) out.text += std::to_string(2 * (i + 1)) + "\n";
  for (unsigned l = 0; l < L; l++) {
    const unsigned v = 2 * (I + l + 1);
    // Draws 0 and 3 both reset to 0, 1 resets to 1, and 2 writes the latch's own literal, which is
    // AIGER's form for an uninitialised latch. Half the latches thus start at 0 on average.
    const unsigned reset = rng() % 4;
    const unsigned next = 2 + any_lit(M);
    out.text += std::to_string(v) + " " + std::to_string(next) + " " +
                (reset == 2 ? std::to_string(v) : std::to_string(reset == 3 ? 0 : reset)) + "\n";
  }
  // Gates are drawn here but appended last, because the format puts them after the bad,
  // constraint, justice and fairness sections.
  std::vector<std::string> gates;
  for (unsigned g = 0; g < A; g++) {
    const unsigned v = I + L + g + 1;
    // Inputs come only from variables below the gate's own, which keeps the circuit free of
    // combinational cycles.
    const unsigned in0 = 2 + any_lit(v - 1);
    const unsigned in1 = 2 + any_lit(v - 1);
    gates.push_back(std::to_string(2 * v) + " " + std::to_string(in0) + " " + std::to_string(in1) + "\n");
  }
  // Takes the property from the highest variables, which are the last gates, so that it tends to
  // depend on much logic. The sign is random.
  auto top = [&](unsigned back) { return std::to_string(2 * (M - back) + (rng() & 1)) + "\n"; };
  if (B) out.text += top(0);
  // The literal is odd three times in four, so the constraint mostly asks for a latch or gate to
  // be 0.
  if (constraint) out.text += std::to_string(2 * (I + 1 + rng() % (L + A)) + 1 - (rng() % 4 == 0 ? 1 : 0)) + "\n";
  if (justice) {
    out.text += std::to_string(justice) + "\n";
    for (unsigned j = 0; j < justice; j++) out.text += top(j);
  }
  for (unsigned f = 0; f < fairness; f++) out.text += std::to_string(2 + any_lit(M)) + "\n";
  for (const std::string &g : gates) out.text += g;
  out.rec = pelkor_test::read_text(out.text);
  return out;
}

// The explicit graph of a record: every state (latch values as bits) and
// every input; an edge when the constraints hold at that state and input.
struct Explicit {
  explicit Explicit(const aiger *r) : r_(r), sim_(r) {}

  std::vector<unsigned> initial()
  {
    std::vector<unsigned> out;
    const unsigned L = r_->num_latches;
    std::vector<bool> seen(1u << L, false);
    // Tries every pattern for the uninitialised latches. Latches with a fixed reset ignore their
    // bit, so states repeat and seen drops the copies: with latch 0 reset to 0 and latch 1 free,
    // patterns 0 to 3 give 0, 0, 2, 2 and the answer is {0, 2}.
    for (unsigned u = 0; u < (1u << L); u++) {
      std::vector<bool> uninit(L);
      for (unsigned l = 0; l < L; l++) uninit[l] = (u >> l) & 1;
      sim_.reset(uninit);
      unsigned s = 0;
      for (unsigned l = 0; l < L; l++) s |= static_cast<unsigned>(sim_.latch(l)) << l;
      if (!seen[s]) out.push_back(s);
      seen[s] = true;
    }
    return out;
  }
  // False when the constraints fail; else the successor, and the value of
  // each literal asked.
  bool step(unsigned s, unsigned in, const std::vector<unsigned> &lits, unsigned *next, std::vector<bool> *vals)
  {
    const unsigned L = r_->num_latches, I = r_->num_inputs;
    std::vector<bool> iv(I);
    for (unsigned i = 0; i < I; i++) iv[i] = (in >> i) & 1;
    sim_.reset(std::vector<bool>(L, false));
    // Overwrites every latch after the reset, so the result depends only on s and in and not on
    // the previous call.
    for (unsigned l = 0; l < L; l++) sim_.set_latch(l, (s >> l) & 1);
    sim_.eval(iv);
    if (!sim_.constraints_hold()) return false;
    vals->clear();
    // The literals must be read before advance(), as they belong to state s under this input and
    // not to the successor.
    for (unsigned l : lits) vals->push_back(sim_.lit(l));
    sim_.advance();
    *next = 0;
    for (unsigned l = 0; l < L; l++) *next |= static_cast<unsigned>(sim_.latch(l)) << l;
    return true;
  }

  // Whether a bad state is reachable.
  bool bad_reachable()
  {
    const unsigned L = r_->num_latches, I = r_->num_inputs;
    std::vector<bool> seen(1u << L, false);
    std::vector<unsigned> stack = initial();
    for (unsigned s : stack) seen[s] = true;
    std::vector<bool> vals;
    // Records without a bad section use their first output as the bad literal, the older AIGER
    // convention.
    const unsigned bad = r_->num_bad ? r_->bad[0].literal : r_->outputs[0].literal;
    while (!stack.empty()) {
      const unsigned s = stack.back();
      stack.pop_back();
      for (unsigned in = 0; in < (1u << I); in++) {
        unsigned t;
        if (!step(s, in, {bad}, &t, &vals)) continue;
        if (vals[0]) return true;
        if (!seen[t]) {
          seen[t] = true;
          stack.push_back(t);
        }
      }
    }
    return false;
  }

  // Whether a reachable cycle meets every justice and fairness literal:
  // strongly connected components of the reachable states (Tarjan,
  // iterative), each checked for inner edges with every condition.
  bool fair_cycle()
  {
    const unsigned L = r_->num_latches, I = r_->num_inputs, N = 1u << L;
    std::vector<unsigned> conds;
    for (unsigned i = 0; i < r_->justice[0].num_lits; i++) conds.push_back(r_->justice[0].lits[i]);
    for (unsigned i = 0; i < r_->num_fairness; i++) conds.push_back(r_->fairness[i].literal);
    struct Edge {
      unsigned to;
      std::vector<bool> vals;
    };
    std::vector<std::vector<Edge>> edges(N);
    std::vector<bool> reach(N, false);
    std::vector<unsigned> stack = initial();
    for (unsigned s : stack) reach[s] = true;
    std::vector<bool> vals;
    while (!stack.empty()) {
      const unsigned s = stack.back();
      stack.pop_back();
      for (unsigned in = 0; in < (1u << I); in++) {
        unsigned t;
        if (!step(s, in, conds, &t, &vals)) continue;
        edges[s].push_back({t, vals});
        if (!reach[t]) {
          reach[t] = true;
          stack.push_back(t);
        }
      }
    }
    // index is the visiting order and low the smallest index known to be reachable on the stack.
    // For 0 -> 1 -> 0, low[1] drops to 0, so state 1 closes nothing and state 0 then closes both
    // as one component.
    std::vector<int> index(N, -1), low(N, 0), comp(N, -1);
    std::vector<bool> on(N, false);
    std::vector<unsigned> st;
    int counter = 0, ncomp = 0;
    for (unsigned root = 0; root < N; root++) {
      if (!reach[root] || index[root] >= 0) continue;
      std::vector<std::pair<unsigned, size_t>> work{{root, 0}};
      index[root] = low[root] = counter++;
      st.push_back(root);
      on[root] = true;
      while (!work.empty()) {
        // v and k refer into work, so the push of a successor may invalidate them; the continue
        // after it keeps them from being used again.
        auto &[v, k] = work.back();
        if (k < edges[v].size()) {
          const unsigned w = edges[v][k++].to;
          if (index[w] < 0) {
            index[w] = low[w] = counter++;
            st.push_back(w);
            on[w] = true;
            work.push_back({w, 0});
          } else if (on[w]) {
            low[v] = std::min(low[v], index[w]);
          }
          continue;
        }
        if (low[v] == index[v]) {
          for (;;) {
            const unsigned w = st.back();
            st.pop_back();
            on[w] = false;
            comp[w] = ncomp;
            if (w == v) break;
          }
          ncomp++;
        }
        // Copied because v refers to the entry that pop_back removes, while the parent still needs
        // its low value.
        const unsigned done = v;
        work.pop_back();
        if (!work.empty()) low[work.back().first] = std::min(low[work.back().first], low[done]);
      }
    }
    for (int c = 0; c < ncomp; c++) {
      // The conditions may be met on different edges: inside a strongly connected component one
      // cycle can pass through all of them.
      std::vector<bool> met(conds.size(), false);
      bool inner = false;
      for (unsigned s = 0; s < N; s++) {
        if (comp[s] != c) continue;
        for (const Edge &e : edges[s]) {
          if (comp[e.to] != c) continue;
          inner = true;
          for (size_t i = 0; i < conds.size(); i++)
            if (e.vals[i]) met[i] = true;
        }
      }
      // A single state without a self-loop is a component but has no cycle, hence the test for an
      // inner edge.
      if (inner && std::all_of(met.begin(), met.end(), [](bool b) { return b; })) return true;
    }
    return false;
  }

  const aiger *r_;
  qorvy_test::AigerSim sim_;
};

// The competition files that ABC's pdr decides quickly, each proved in a
// child with a time budget: a wrong verdict or a witness that does not
// check fails, a file not decided in time is reported. Answers the number
// of files decided.
inline int hwmcc_verdicts(const OptList &opts, bool no_invariant = false)
{
  std::vector<qorvy_test::HwmccFile> files = qorvy_test::hwmcc_files();
  // Lets the caller tell missing files from a run that decided none.
  if (files.empty()) return -1;
  const bool sweep = std::getenv("QORVY_SWEEP") != nullptr;
  const double limit = sweep ? 3.0 : kSanitized ? 0.05 : 0.1;
  const int budget_ms = sweep ? 60000 : 2000;
  int checked = 0, taken = 0;
  std::vector<std::string> undecided;
  for (const qorvy_test::HwmccFile &f : files) {
    std::string expected = f.verdict;
    if (f.set == "hwmcc20") {
      std::ifstream csv(qorvy_test::shared_data_dir() + "/hwmcc-aiger/hwmcc20/expected.csv");
      std::string line;
      while (std::getline(csv, line))
        if (line.compare(0, f.name.size() + 1, f.name + ",") == 0) {
          std::vector<std::string> cols;
          std::stringstream ss(line);
          std::string c;
          while (std::getline(ss, c, ',')) cols.push_back(c);
          if (cols.size() > 5) expected = cols[5];
        }
    }
    // "unsafe" is matched as a prefix, so an entry with more text after it still counts; "safe"
    // must match exactly.
    const bool safe = expected == "safe", unsafe = expected.compare(0, 6, "unsafe") == 0;
    if (!(safe || unsafe) || f.abc_seconds < 0 || f.abc_seconds > limit || f.verdict == "undecided") continue;
    // The sanitized run takes a few files only.
    if (kSanitized && ++taken > 4) break;
    SCOPED_TRACE(f.name);
    pelkor_test::Record r(aiger_init());
    EXPECT_EQ(aiger_open_and_read_from_file(r.get(), f.path.c_str()), nullptr);
    if (!r) continue;
    // Text still buffered would be copied into the child and could be printed twice.
    std::fflush(stdout);
    const pid_t pid = fork();
    EXPECT_GE(pid, 0);
    if (pid < 0) break;
    if (pid == 0) {
      Answer a = prove_record(r.get(), opts);
      const bool bad = !a.why.empty() && !(no_invariant && a.result == 0 && a.why == "no invariant");
      if (bad) std::fprintf(stderr, "%s: %s\n", f.name.c_str(), a.why.c_str());
      // Leaves without running the exit handlers and static destructors inherited from the test
      // process. The verdict travels in the exit code: 20 bad answer, 10 holds, 11 violated, 12
      // undecided, 3 anything else.
      std::_Exit(bad ? 20 : a.result == 0 ? 10 : a.result == 1 ? 11 : a.result == 2 ? 12 : 3);
    }
    int status = 0;
    bool done = false;
    for (int waited = 0; waited < budget_ms; waited += 20) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        done = true;
        break;
      }
      usleep(20000);
    }
    if (!done) {
      // The second waitpid blocks until the killed child is reaped, so no zombie stays behind.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      undecided.push_back(f.name);
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    EXPECT_NE(code, 20) << "witness check failed";
    // Answering "undecided" is no error, so it is listed with the files that ran out of time.
    if (code == 12) {
      undecided.push_back(f.name);
      continue;
    }
    // An engine failure, code 3, matches neither verdict and fails here as well.
    EXPECT_EQ(code, safe ? 10 : 11);
    checked++;
  }
  for (const std::string &n : undecided) std::printf("not decided within %d ms: %s\n", budget_ms, n.c_str());
  return checked;
}

}  // namespace engine_test

#endif

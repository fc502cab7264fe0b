// A small valid record may declare a largest variable index far above the
// variables it defines. The engines and the checkers must cost what it
// defines: each case runs in a child process under a memory limit (the
// child's resident set is watched and the child killed past the limit; an
// address-space limit is set as well where no sanitizer reserves address
// space), and its answers are checked on the record.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_test_util.h"

using namespace engine_test;

namespace {

// Resident pages of a process in bytes; 0 when it cannot be read.
uint64_t resident_bytes(pid_t pid)
{
  std::ifstream in("/proc/" + std::to_string(pid) + "/statm");
  uint64_t size = 0, resident = 0;
  if (!(in >> size >> resident)) return 0;
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// The most address space this process has had mapped, touched or not,
// in bytes (VmPeak); 0 when it cannot be read.
uint64_t peak_mapped_bytes()
{
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmPeak:") {
      uint64_t kib = 0;
      in >> kib;
      return kib << 10;
    }
    in.ignore(1 << 16, '\n');
  }
  return 0;
}

// Runs body in a child; the child may grow its resident set by at most
// limit bytes over what it had at the fork. "" when the child ended with
// status 0, else what went wrong (the child writes its own reason to
// standard error).
std::string run_limited(uint64_t limit, const std::function<int()> &body)
{
  std::fflush(nullptr);
  const uint64_t base = resident_bytes(getpid());
  const pid_t pid = fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    if (!kSanitized) {
      // The address space too: a table sized by the header fails to
      // allocate at once instead of growing.
      struct rlimit rl;
      if (getrlimit(RLIMIT_AS, &rl) == 0) {
        std::ifstream in("/proc/self/statm");
        uint64_t size = 0;
        in >> size;
        const rlim_t cap = static_cast<rlim_t>(size * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + 6 * limit);
        if (rl.rlim_max == RLIM_INFINITY || cap < rl.rlim_max) rl.rlim_cur = cap;
        setrlimit(RLIMIT_AS, &rl);
      }
    }
    // Address space mapped but never touched (a table by the header's M
    // behind MAP_NORESERVE) escapes the resident watch, and the sanitizers
    // rule out the address-space limit: compare the peak mapped size.
    const uint64_t mapped_before = peak_mapped_bytes();
    int rc = 1;
    try {
      rc = body();
    } catch (...) {
      std::fprintf(stderr, "exception in the limited run\n");
    }
    const uint64_t mapped_after = peak_mapped_bytes();
    if (rc == 0 && mapped_after > mapped_before + 6 * limit) {
      std::fprintf(stderr, "mapped %llu MiB more than at the start\n",
                   static_cast<unsigned long long>((mapped_after - mapped_before) >> 20));
      rc = 1;
    }
    std::fflush(nullptr);
    _exit(rc);
  }
  uint64_t peak = 0;
  bool killed = false;
  int status = 0;
  for (;;) {
    const pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    const uint64_t now = resident_bytes(pid);
    if (now > peak) peak = now;
    if (now > base + limit) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      killed = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (killed)
    return "killed past the memory limit: " + std::to_string(peak >> 20) + " MiB resident, " +
           std::to_string(base >> 20) + " MiB at the start";
  if (WIFSIGNALED(status)) return "child ended by signal " + std::to_string(WTERMSIG(status));
  if (WEXITSTATUS(status) != 0) return "child exit status " + std::to_string(WEXITSTATUS(status));
  return "";
}

// These records declare a largest index of 2 * 10^9 (or the 2 *
// 10^8) and define three or four variables. Witness literals are 32-bit,
// so the variables a witness may name stay below 2^30.
// Input x = 1, latch l = 10^9 from 0 with l' = x & !l (a gate at the top
// index), bad = l: violated after one step.
const char *kSparseViolated =
    "aag 2000000000 1 1 0 1 1\n2\n2000000000 4000000000\n2000000000\n4000000000 2 2000000001\n";
// The record: output constant false (x & !x), so it holds.
const char *kSparseHolds = "aag 200000000 1 0 1 1\n2\n4\n4 2 3\n";
// A latch near the top that keeps 0, a gate far below it; bad = l & x
// never holds.
const char *kSparseLatch =
    "aag 2000000000 1 1 0 1 1\n2\n2000000000 2000000000\n3000000000\n3000000000 2000000000 2\n";

TEST(SparseRecords, MemoryFollowsTheDefinedVariables)
{
  struct Row {
    const char *text;
    int expect;  // pelkor_prove: 0 holds, 1 violated, 2 undecided
    OptList opts;
  };
  const std::vector<Row> rows = {
      {kSparseHolds, 2, {{"-a", "bmc"}, {"-maxdepth", "3"}}},
      {kSparseHolds, 0, {{"-a", "ic3"}}},
      {kSparseHolds, 0, {{"-a", "aic3"}}},
      {kSparseHolds, 0, {{"-a", "ind"}, {"-maxdepth", "3"}}},
      {kSparseViolated, 1, {{"-a", "bmc"}, {"-maxdepth", "3"}}},
      {kSparseViolated, 1, {{"-a", "ic3"}}},
      {kSparseViolated, 1, {{"-a", "aic3"}}},
      {kSparseViolated, 1, {{"-a", "ind"}}},
      {kSparseViolated, 1, {{"-a", "bmc"}, {"-bmc-incr-unroll", "0"}, {"-maxdepth", "3"}}},
      {kSparseLatch, 0, {{"-a", "ic3"}}},
      {kSparseViolated, 1, {{"-a", "ic3"}, {"-simpl", "1"}}},
      {kSparseLatch, 2, {{"-a", "bmc"}, {"-maxdepth", "4"}}},
  };
  for (const Row &row : rows) {
    std::string name;
    for (const auto &o : row.opts) name += o.first + " " + o.second + " ";
    SCOPED_TRACE(name + "\n" + row.text);
    const std::string why = run_limited(uint64_t(256) << 20, [&]() {
      pelkor_test::Record r = pelkor_test::read_text(row.text);
      if (!r) {
        std::fprintf(stderr, "record refused\n");
        return 1;
      }
      Answer a = prove_record(r.get(), row.opts);
      // A holds answer of an engine without invariant has nothing to check.
      const bool no_invariant = a.result == 0 && a.why == "no invariant" &&
                                (row.opts[0].second == "ind" || row.opts[0].second == "bmc");
      if (a.result != row.expect || (!a.why.empty() && !no_invariant)) {
        std::fprintf(stderr, "result %d, expected %d; %s\n", a.result, row.expect, a.why.c_str());
        return 1;
      }
      return 0;
    });
    EXPECT_EQ(why, "");
  }
}

TEST(SparseRecords, CheckersFollowTheDefinedVariables)
{
  // The checkers on their own: a trace that replays and one that does not,
  // an invariant that holds and one that names an undefined variable.
  const std::string why = run_limited(uint64_t(256) << 20, [&]() {
    pelkor_test::Record v = pelkor_test::read_text(kSparseViolated);
    pelkor_test::Record l = pelkor_test::read_text(kSparseLatch);
    if (!v || !l) return 1;
    std::string why;
    // Step 0: x = 1 (l from 0); step 1: l = 1, the bad state.
    const int32_t good[] = {2, 0, 1, 0, 0};
    const int32_t bad[] = {3, 0, 1, 0, 0};
    if (!qorvy_test::replay_witness(v.get(), 0, good, &why)) {
      std::fprintf(stderr, "good trace refused: %s\n", why.c_str());
      return 1;
    }
    if (qorvy_test::replay_witness(v.get(), 0, bad, &why)) {
      std::fprintf(stderr, "bad trace accepted\n");
      return 1;
    }
    const int32_t inv[] = {2000000001, 0, 0};
    if (!qorvy_test::check_invariant_witness(l.get(), 0, inv, &why)) {
      std::fprintf(stderr, "invariant !l refused: %s\n", why.c_str());
      return 1;
    }
    const int32_t undefined[] = {2000000001, 0, 5, 0, 0};
    if (qorvy_test::check_invariant_witness(l.get(), 0, undefined, &why) ||
        why.find("does not define") == std::string::npos) {
      std::fprintf(stderr, "undefined variable accepted: %s\n", why.c_str());
      return 1;
    }
    return 0;
  });
  EXPECT_EQ(why, "");
}

}  // namespace

// One CNF file through the DPLL engine, with or without proof logging, under
// a wall-clock limit: the answer (checked against the clauses for a model,
// replayed by the engine's proof checker for a proof), the seconds spent and
// the search counters. For profiling single instances (callgrind, sampling)
// outside the table of bench_dpll:
//   bench_dpll_file FILE [proof] [limit_seconds] [mode]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "unit/rimsat/cnf_support.h"
#include "zolv/dpll/dpllsolver.h"

namespace {

typedef std::chrono::steady_clock Clock;

struct Deadline : zolv::TerminationTest {
  Clock::time_point end;
  void operator()() const override
  {
    if (Clock::now() > end) throw terminated("time limit");
  }
};

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [proof] [limit_seconds] [mode]\n", argv[0]);
    return 2;
  }
  bool proof = argc > 2 && std::strcmp(argv[2], "proof") == 0;
  double limit = argc > 3 ? std::atof(argv[3]) : 300;
  int mode = argc > 4 ? std::atoi(argv[4]) : 0;
  rimsat_test::Cnf cnf;
  std::string error;
  if (!rimsat_test::readDimacs(argv[1], cnf, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 2;
  }
  zolv::Configuration cfg;
  cfg.proof_generation = proof;
  cfg.dpll.preprocessor.mode = mode;
  Clock::time_point start = Clock::now();
  zolv::DpllSolver s(&cfg.dpll, nullptr);
  while (s.num_vars() < cnf.vars) s.new_var();
  std::vector<zolv::dpll::Lit> lits;
  bool ok = true;
  for (const auto& clause : cnf.clauses) {
    lits.clear();
    for (int x : clause) lits.push_back(zolv::dpll::make_lit(std::abs(x) - 1, x < 0));
    s.add_clause_inplace(lits, false, true);
    ok = s.unsat_depth() < 0;
    if (!ok) break;
  }
  double load = std::chrono::duration<double>(Clock::now() - start).count();
  Deadline deadline;
  deadline.end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
  s.set_termination_test(&deadline);
  const char* answer = "UNSAT";
  try {
    if (ok && s.solve()) answer = "SAT";
  } catch (const zolv::TerminationTest::terminated&) {
    answer = "TIMEOUT";
  }
  double total = std::chrono::duration<double>(Clock::now() - start).count();
  bool checked = true;
  if (std::strcmp(answer, "SAT") == 0) {
    for (const auto& clause : cnf.clauses) {
      bool sat = false;
      for (int x : clause) sat |= s.get_model_value(std::abs(x) - 1) == (x > 0 ? zolv::l_True : zolv::l_False);
      checked &= sat;
    }
  } else if (proof && std::strcmp(answer, "UNSAT") == 0) {
    checked = s.check_unsat_proof(s.get_unsat_proof(), nullptr);
  }
  double after = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%s %s proof=%d mode=%d load_s=%.2f total_s=%.2f check_s=%.2f conflicts=%llu decisions=%llu %s\n",
              argv[1], answer, proof, mode, load, total, after - total,
              static_cast<unsigned long long>(s.get_stats().conflicts),
              static_cast<unsigned long long>(s.get_stats().decisions), checked ? "checked" : "WRONG");
  return checked ? 0 : 1;
}

// Linear real arithmetic decided through the solver environment beside z3
// on generated families: random dense systems of n variables (every row over
// every variable, small coefficients, boxed variables) and random sparse
// clause sets over three-variable rows. Each problem is printed as SMT-LIB 2,
// decided by us in this process and by z3 (a black box, -T limit) on the
// text; answers are compared and every model of ours is checked by z3 on the
// file. Prints per problem answers and times, then per tool solved count and
// PAR-2 and the ratio to z3. A disagreement fails the run. Times are CPU
// times (ours: this process, z3: its child processes, limited in CPU time
// through prlimit where it is installed), which the machine's other load
// changes least. --dense and --clauses give other sizes (lists of
// n, two seeds each); --scaled takes the sizes at which z3 needs about 1 to
// 30 s; --seed S draws the problems of seeds S and S+1 instead of 1 and 2.
// LRA_DUMP=1 writes each problem to standard error, LRA_STATS=1 our search's
// statistics per problem (conflicts, decisions, pivots).
//   bench_lra [--limit SECONDS] [--quick | --scaled] [--dense N,..] [--clauses N,..] [--seed S]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <sstream>
#include <string>
#include <vector>

#include "unit/zolv/terms/peer_run.h"
#include "zolv/env/environment.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"

namespace {

using zolv::QNumber;
using zolv::Term;
using zolv::TermManager;

// User plus system time of this process or of its waited-for children.
double cpu_seconds(int who)
{
  rusage ru{};
  getrusage(who, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
}

std::vector<int> sizes(const char* text)
{
  std::vector<int> r;
  for (const char* p = text; *p;) {
    r.push_back(std::atoi(p));
    if (r.back() < 1) {
      std::fprintf(stderr, "bench_lra: sizes must be positive numbers: %s\n", text);
      std::exit(2);
    }
    while (*p && *p != ',') ++p;
    if (*p) ++p;
  }
  return r;
}

std::string smt2(TermManager& tm, const Term* f)
{
  std::ostringstream out;
  zolv::SmtLib2TermPrinterNoDefines(&tm, nullptr, "QF_LRA", "").print_formula(out, f);
  // The printer writes integer numerals under to_real, which z3 accepts
  // only without the logic line.
  std::string s = out.str();
  std::size_t at = s.find("(set-logic QF_LRA)\n");
  if (at != std::string::npos) s.erase(at, 19);
  return s;
}

struct Problem {
  std::string name;
  const Term* f;
  std::vector<const Term*> vars;
};

const Term* linear(TermManager& tm, std::mt19937& rng, const std::vector<const Term*>& xs, int width)
{
  const Term* sum = nullptr;
  std::uniform_int_distribution<int> coeff(-9, 9), pick(0, static_cast<int>(xs.size()) - 1);
  for (int k = 0; k < width; ++k) {
    int c = coeff(rng);
    if (c == 0) continue;
    const Term* x = width == static_cast<int>(xs.size()) ? xs[static_cast<std::size_t>(k)] : xs[static_cast<std::size_t>(pick(rng))];
    const Term* t = tm.make_times(tm.make_number(QNumber(static_cast<long>(c))), x);
    sum = sum ? tm.make_plus(sum, t) : t;
  }
  return sum ? sum : tm.make_times(tm.make_number(QNumber(static_cast<long>(1))), xs[0]);
}

std::vector<const Term*> reals(TermManager& tm, int n, const std::string& stem)
{
  std::vector<const Term*> xs;
  for (int i = 0; i < n; ++i) xs.push_back(tm.make_constant(tm.make_symbol(stem + std::to_string(i), tm.get_real_type())));
  return xs;
}

Problem dense(TermManager& tm, int n, unsigned seed)
{
  std::mt19937 rng(seed);
  std::vector<const Term*> xs = reals(tm, n, "d" + std::to_string(seed) + "_");
  const Term* f = tm.make_leq(tm.make_number(QNumber(static_cast<long>(-100))), xs[0]);
  for (const Term* x : xs) {
    f = tm.make_and(f, tm.make_leq(tm.make_number(QNumber(static_cast<long>(-100))), x));
    f = tm.make_and(f, tm.make_leq(x, tm.make_number(QNumber(static_cast<long>(100)))));
  }
  std::uniform_int_distribution<int> bound(-50, 400);
  for (int i = 0; i < n; ++i) f = tm.make_and(f, tm.make_leq(linear(tm, rng, xs, n), tm.make_number(QNumber(static_cast<long>(bound(rng))))));
  return {"dense-" + std::to_string(n) + "-" + std::to_string(seed), f, xs};
}

Problem clauses(TermManager& tm, int n, unsigned seed)
{
  std::mt19937 rng(seed);
  std::vector<const Term*> xs = reals(tm, n, "c" + std::to_string(seed) + "_");
  const Term* f = tm.make_leq(tm.make_number(QNumber(static_cast<long>(-1000))), xs[0]);
  std::uniform_int_distribution<int> bound(-20, 20);
  for (int i = 0; i < 4 * n; ++i) {
    const Term* a = tm.make_leq(linear(tm, rng, xs, 3), tm.make_number(QNumber(static_cast<long>(bound(rng)))));
    const Term* b = tm.make_not(tm.make_leq(linear(tm, rng, xs, 3), tm.make_number(QNumber(static_cast<long>(bound(rng))))));
    const Term* c = tm.make_equal(linear(tm, rng, xs, 2), tm.make_number(QNumber(static_cast<long>(bound(rng)))));
    f = tm.make_and(f, tm.make_or(a, tm.make_or(b, c)));
  }
  return {"clauses-" + std::to_string(n) + "-" + std::to_string(seed), f, xs};
}

}  // namespace

int main(int argc, char** argv)
{
  double limit = 60;
  unsigned seed = 1;
  std::vector<int> dense_n{10, 20, 30, 40}, clause_n{10, 15, 20};
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--limit") && i + 1 < argc) {
      limit = std::atof(argv[++i]);
    } else if (!std::strcmp(argv[i], "--quick")) {
      dense_n = {10};
      clause_n = {10};
    } else if (!std::strcmp(argv[i], "--scaled")) {
      dense_n = {45, 50};
      clause_n = {25, 30};
    } else if (!std::strcmp(argv[i], "--dense") && i + 1 < argc) {
      dense_n = sizes(argv[++i]);
    } else if (!std::strcmp(argv[i], "--clauses") && i + 1 < argc) {
      clause_n = sizes(argv[++i]);
    } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
      char* end = nullptr;
      unsigned long v = std::strtoul(argv[++i], &end, 10);
      if (!*argv[i] || *end || v < 1 || v > 1000000000UL) {
        std::fprintf(stderr, "bench_lra: --seed takes a number from 1 to 1000000000: %s\n", argv[i]);
        return 2;
      }
      seed = static_cast<unsigned>(v);
    } else {
      std::fprintf(stderr, "usage: %s [--limit SECONDS] [--quick | --scaled] [--dense N,..] [--clauses N,..] [--seed S]\n",
                   argv[0]);
      return 2;
    }
  }
  std::string z3 = zolv_test::find_program("z3");
  TermManager tm;
  std::vector<Problem> ps;
  for (int n : dense_n)
    for (unsigned s = seed; s <= seed + 1; ++s) ps.push_back(dense(tm, n, s));
  for (int n : clause_n)
    for (unsigned s = seed; s <= seed + 1; ++s) ps.push_back(clauses(tm, n, s));
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("linear real arithmetic benchmark, limit %.0f s, seeds %u and %u; z3: %s\n", limit, seed, seed + 1,
              z3.empty() ? "absent" : z3.c_str());
  std::printf("%-18s %8s %9s %8s %9s\n", "problem", "ours", "time", "z3", "time");
  double par_ours = 0, par_z3 = 0;
  int solved_ours = 0, solved_z3 = 0, wrong = 0;
  const std::string tl = "-T:" + std::to_string(static_cast<int>(limit + 0.999));
  // z3's own limit is wall-clock time; under prlimit its CPU time is bounded
  // like ours, with four times the wall-clock allowance of a loaded machine.
  const std::string prlimit = zolv_test::find_program("prlimit");
  auto run_z3 = [&](const std::string& script) {
    if (prlimit.empty()) return zolv_test::run_script(z3, {"-smt2", tl}, script);
    return zolv_test::run_script(prlimit,
                                 {"--cpu=" + std::to_string(static_cast<int>(limit + 0.999)), z3, "-smt2",
                                  "-T:" + std::to_string(4 * static_cast<int>(limit + 0.999))},
                                 script);
  };
  for (const Problem& p : ps) {
    std::string text = smt2(tm, p.f);
    if (getenv("LRA_DUMP")) std::fputs(text.c_str(), stderr);
    zolv::Configuration cfg;
    cfg.model_generation = true;
    // The shared term manager builds without simplification.
    cfg.preprocessor.simplification = 0;
    double t0 = cpu_seconds(RUSAGE_SELF);
    std::string ours;
    std::string model_check;
    {
      zolv::Environment env(&cfg, &tm);
      env.assert_formula(p.f);
      int r = env.check();
      if (getenv("LRA_STATS")) {
        std::ostringstream st;
        env.print_stats(st, "  ");
        std::fprintf(stderr, "%s\n%s", p.name.c_str(), st.str().c_str());
      }
      ours = r == 1 ? "sat" : r == 0 ? "unsat" : "error";
      if (r == 1) {
        const Term* m = p.f;
        for (const Term* v : p.vars) {
          const Term* val = env.get_model_value(v);
          m = tm.make_and(m, tm.make_equal(v, val ? val : tm.make_number(QNumber(static_cast<long>(0)))));
        }
        model_check = smt2(tm, m) + "(check-sat)\n";
      }
    }
    double ours_s = cpu_seconds(RUSAGE_SELF) - t0;
    std::string theirs = "-";
    double z3_s = 0;
    if (!z3.empty()) {
      double t1 = cpu_seconds(RUSAGE_CHILDREN);
      std::vector<std::string> lines = run_z3(text + "(check-sat)\n");
      z3_s = cpu_seconds(RUSAGE_CHILDREN) - t1;
      theirs = lines.empty() ? "unknown" : lines[0];
      if ((theirs == "sat" || theirs == "unsat") && (ours == "sat" || ours == "unsat") && theirs != ours) ++wrong;
      if (!model_check.empty()) {
        std::vector<std::string> ok = zolv_test::run_script(z3, {"-smt2", tl}, model_check);
        if (ok.empty() || ok[0] != "sat") {
          std::printf("  z3 refutes our model of %s\n", p.name.c_str());
          ++wrong;
        }
      }
    }
    bool ours_ok = ours == "sat" || ours == "unsat";
    bool z3_ok = theirs == "sat" || theirs == "unsat";
    solved_ours += ours_ok && ours_s <= limit;
    solved_z3 += z3_ok;
    par_ours += ours_ok && ours_s <= limit ? ours_s : 2 * limit;
    par_z3 += z3_ok ? z3_s : 2 * limit;
    std::printf("%-18s %8s %8.3fs %8s %8.3fs\n", p.name.c_str(), ours.c_str(), ours_s, theirs.c_str(), z3_s);
  }
  std::printf("solved: ours %d, z3 %d of %zu; PAR-2: ours %.3f s, z3 %.3f s", solved_ours, solved_z3, ps.size(),
              par_ours, par_z3);
  if (par_z3 > 0) std::printf(", ratio %.2f", par_ours / par_z3);
  std::printf("\n");
  if (wrong) std::printf("%d disagreements\n", wrong);
  return wrong ? 1 : 0;
}

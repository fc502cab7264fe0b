// Deep push/pop through the C interface beside z3: N levels of push and
// one assertion each, one check at the deepest level, then N - 1 times pop
// and check. Every check is sat; the run fails on another answer (z3's
// too). Shapes:
//   lra-bounds  level i asserts x >= -i over one real x;
//   fp-bounds   level i asserts fp.leq -i x over one binary32 x;
//   lra-chain   level i asserts x(i-1) + 1 <= x(i) (each check solves a
//               chain as long as the depth: z3 grows too).
// The bounds shapes keep each check small, so their time per level is the
// cost of a push and a pop, which must not grow with the depth. The same
// script goes to z3 as SMT-LIB 2 (a black box in a child process). Prints
// per shape and N the CPU time of each and the time per level in
// microseconds.
//   bench_push_depth [--levels N,..] [--shapes lra-bounds,fp-bounds,lra-chain]
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "unit/zolv/terms/peer_run.h"
#include "zolv/api/zolvane.h"

namespace {

double cpu_seconds(int who)
{
  rusage ru{};
  getrusage(who, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
}

std::vector<long> list_of(const char* text)
{
  std::vector<long> r;
  for (const char* p = text; *p;) {
    r.push_back(std::atol(p));
    if (r.back() < 2 || r.back() > 10000000) {
      std::fprintf(stderr, "bench_push_depth: levels must be 2 to 10^7: %s\n", text);
      std::exit(2);
    }
    while (*p && *p != ',') ++p;
    if (*p) ++p;
  }
  return r;
}

enum Shape { LRA_BOUNDS, FP_BOUNDS, LRA_CHAIN };
const char* const shape_names[] = {"lra-bounds", "fp-bounds", "lra-chain"};

// Ours: the number of answers that were not sat (-1 on an error).
long run_ours(Shape shape, long n)
{
  zolv_config cfg = zolv_create_config();
  zolv_env env = zolv_create_env(cfg);
  const bool fp = shape == FP_BOUNDS;
  zolv_type t = fp ? zolv_get_fp_type(env, 8, 23) : zolv_get_rational_type(env);
  std::vector<zolv_term> x;
  const long vars = shape == LRA_CHAIN ? n + 1 : 1;
  for (long i = 0; i < vars; ++i) {
    const std::string name = "x" + std::to_string(i);
    x.push_back(zolv_make_constant(env, zolv_declare_function(env, name.c_str(), t)));
  }
  zolv_term one = zolv_make_number(env, "1");
  zolv_term rne = zolv_make_fp_roundingmode_nearest_even(env);
  long bad = 0;
  for (long i = 1; i <= n; ++i) {
    if (zolv_push_backtrack_point(env) != 0) return -1;
    const std::string k = "-" + std::to_string(i);
    zolv_term a = shape == LRA_CHAIN ? zolv_make_leq(env, zolv_make_plus(env, x[i - 1], one), x[i])
                  : fp ? zolv_make_fp_leq(env, zolv_make_fp_rat_number(env, k.c_str(), 8, 23, rne), x[0])
                       : zolv_make_leq(env, zolv_make_number(env, k.c_str()), x[0]);
    if (zolv_assert_formula(env, a) != 0) return -1;
  }
  if (zolv_solve(env) != ZOLV_SAT) ++bad;
  for (long i = 1; i < n; ++i) {
    if (zolv_pop_backtrack_point(env) != 0) return -1;
    if (zolv_solve(env) != ZOLV_SAT) ++bad;
  }
  zolv_destroy_env(env);
  zolv_destroy_config(cfg);
  return bad;
}

std::string z3_script(Shape shape, long n)
{
  std::string s = shape == FP_BOUNDS ? "(set-logic QF_FP)\n" : "(set-logic QF_LRA)\n";
  const std::string sort = shape == FP_BOUNDS ? "(_ FloatingPoint 8 24)" : "Real";
  const long vars = shape == LRA_CHAIN ? n + 1 : 1;
  for (long i = 0; i < vars; ++i) s += "(declare-fun x" + std::to_string(i) + " () " + sort + ")\n";
  for (long i = 1; i <= n; ++i) {
    const std::string k = std::to_string(i);
    if (shape == LRA_CHAIN)
      s += "(push 1)\n(assert (<= (+ x" + std::to_string(i - 1) + " 1) x" + k + "))\n";
    else if (shape == FP_BOUNDS)
      s += "(push 1)\n(assert (fp.leq ((_ to_fp 8 24) RNE (- " + k + ".0)) x0))\n";
    else
      s += "(push 1)\n(assert (<= (- " + k + ") x0))\n";
  }
  s += "(check-sat)\n";
  for (long i = 1; i < n; ++i) s += "(pop 1)\n(check-sat)\n";
  return s;
}

}  // namespace

int main(int argc, char** argv)
{
  std::vector<long> levels{1000, 10000, 100000}, chain_levels{1000, 2000, 4000};
  bool given_levels = false;
  std::vector<Shape> shapes{LRA_BOUNDS, FP_BOUNDS, LRA_CHAIN};
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--levels") && i + 1 < argc) {
      levels = list_of(argv[++i]);
      given_levels = true;
    } else if (!std::strcmp(argv[i], "--shapes") && i + 1 < argc) {
      const std::string l = argv[++i];
      shapes.clear();
      for (int k = 0; k < 3; ++k)
        if (l.find(shape_names[k]) != std::string::npos) shapes.push_back(static_cast<Shape>(k));
    } else {
      std::fprintf(stderr, "usage: %s [--levels N,..] [--shapes lra-bounds,fp-bounds,lra-chain]\n", argv[0]);
      return 2;
    }
  }
  const std::string z3 = zolv_test::find_program("z3");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("push depth: N push+assert, check, N-1 pop+check; z3: %s\n", z3.empty() ? "absent" : z3.c_str());
  std::printf("%-10s %8s %10s %10s %10s %10s %7s\n", "shape", "levels", "ours s", "us/level", "z3 s", "us/level",
              "ratio");
  int wrong = 0;
  for (Shape shape : shapes) {
    for (long n : shape == LRA_CHAIN && !given_levels ? chain_levels : levels) {
      const double t0 = cpu_seconds(RUSAGE_SELF);
      const long bad = run_ours(shape, n);
      const double ours = cpu_seconds(RUSAGE_SELF) - t0;
      if (bad != 0) {
        std::printf("  ours: %ld answers not sat at %ld levels\n", bad, n);
        ++wrong;
      }
      double theirs = 0;
      if (!z3.empty()) {
        const double t1 = cpu_seconds(RUSAGE_CHILDREN);
        const std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, z3_script(shape, n));
        theirs = cpu_seconds(RUSAGE_CHILDREN) - t1;
        long sat = 0;
        for (const std::string& l : lines) sat += l == "sat";
        if (sat != n) {
          std::printf("  z3: %ld of %ld answers sat at %ld levels\n", sat, n, n);
          ++wrong;
        }
      }
      std::printf("%-10s %8ld %10.3f %10.2f %10.3f %10.2f %7.2f\n", shape_names[shape], n, ours, 1e6 * ours / n,
                  theirs, 1e6 * theirs / n, theirs > 0 ? ours / theirs : 0.0);
    }
  }
  return wrong ? 1 : 0;
}

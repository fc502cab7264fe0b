// Bit-blasting against boolector and z3 in one run under one time limit:
// structured families that stress bit-blasting (commutativity and
// distributivity of multiplication, division identities, factoring, adder
// chains, shifter equivalences) and random formulas, each written as SMT-LIB
// 2 by the printer (define-fun mode off). Our side is the test driver: the
// formula read into a term manager with the standard simplifier on (as the
// solver's front would read it; --raw skips that), bit-blasted by the direct
// clausifier into a DPLL engine with the default "dpll." options, in a
// forked child. Every answer is compared, every model of ours is checked by
// z3 on the file; a disagreement fails the run. Per file: answers, times,
// variables and clauses made, the split of our time between bit-blasting
// and search; per tool: solved count, PAR-2 and the ratios. Then the clause
// count of our multiplier against a plain array multiplier.
//   bench_bitblast [--raw] [--limit SECONDS] [--keep DIR]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_processes.h"
#include "unit/zolv/terms/peer_run.h"
#include "unit/zolv/theory/bv/bv_random.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/smtlibprinter.h"

extern char** environ;

namespace {

using bv_test::Driver;
using bv_test::qnum;
using zolv::Term;
using zolv::TermManager;
using Clock = std::chrono::steady_clock;

struct Instance {
  std::string family, name;
  const Term* f;
  std::string expected;  // "sat", "unsat" or "" (not known)
};

std::string smt2(TermManager& tm, const Term* f)
{
  std::ostringstream out;
  zolv::SmtLib2TermPrinterNoDefines(&tm, nullptr, "QF_BV", "").print_formula(out, f);
  return out.str() + "(check-sat)\n(exit)\n";
}

// ---------------------------------------------------------------------------
// Families

struct Families {
  TermManager& tm;
  std::vector<Instance> out;
  int counter = 0;

  const Term* var(const std::string& n, unsigned long w)
  {
    return tm.make_constant(tm.make_symbol(n + "_" + std::to_string(counter), tm.get_bv_type(w)));
  }
  const Term* num(std::uint64_t v, unsigned long w) { return tm.make_bv_number(qnum(v), w); }
  const Term* differ(const Term* a, const Term* b) { return tm.make_not(tm.make_equal(a, b)); }
  void add(const std::string& fam, const std::string& name, const Term* f, const std::string& exp)
  {
    out.push_back({fam, name, f, exp});
    ++counter;
  }

  void build()
  {
    for (unsigned long w : {8, 12, 16, 24, 32}) {
      const Term *x = var("x", w), *y = var("y", w);
      add("mul-comm", "mulcomm_" + std::to_string(w), differ(tm.make_bv_mul(x, y), tm.make_bv_mul(y, x)), "unsat");
    }
    for (unsigned long w : {8, 10, 12, 16}) {
      const Term *x = var("x", w), *y = var("y", w), *z = var("z", w);
      add("mul-dist", "muldist_" + std::to_string(w),
          differ(tm.make_bv_mul(x, tm.make_bv_add(y, z)), tm.make_bv_add(tm.make_bv_mul(x, y), tm.make_bv_mul(x, z))),
          "unsat");
    }
    for (unsigned long w : {8, 12, 16, 24, 32}) {
      const Term *x = var("x", w), *y = var("y", w);
      const Term* nz = tm.make_not(tm.make_equal(y, num(0, w)));
      const Term* back = tm.make_bv_add(tm.make_bv_mul(tm.make_bv_udiv(x, y), y), tm.make_bv_urem(x, y));
      add("udiv", "udivrem_" + std::to_string(w), tm.make_and(nz, differ(back, x)), "unsat");
      // a udiv b <= a for b != 0 (by zero the quotient is all ones).
      const Term *a = var("a", w), *b = var("b", w);
      add("udiv", "udivle_" + std::to_string(w),
          tm.make_and(tm.make_not(tm.make_equal(b, num(0, w))), tm.make_bv_ult(a, tm.make_bv_udiv(a, b))), "unsat");
    }
    // Semiprimes of two primes of about half the width.
    const std::uint64_t primes[][2] = {{13, 11}, {251, 241}, {4093, 4091}, {65521, 65519}};
    const unsigned long fw[] = {8, 16, 24, 32};
    for (int k = 0; k < 4; ++k) {
      unsigned long w = fw[k];
      const Term *x = var("x", w), *y = var("y", w), *one = num(1, w);
      std::uint64_t p = primes[k][0] * primes[k][1];
      const Term* half = num(std::uint64_t(1) << (w / 2 + 1), w);
      const Term* f = tm.make_and(tm.make_equal(tm.make_bv_mul(x, y), num(p, w)),
                                  tm.make_and(tm.make_and(tm.make_bv_ult(one, x), tm.make_bv_ult(one, y)),
                                              tm.make_and(tm.make_bv_ult(x, half), tm.make_bv_ult(y, half))));
      add("factor", "factor_" + std::to_string(w), f, "sat");
    }
    for (int n : {50, 200, 1000}) {
      std::vector<const Term*> v;
      for (int i = 0; i < n; ++i) v.push_back(var("s" + std::to_string(i), 32));
      const Term* left = v[0];
      for (int i = 1; i < n; ++i) left = tm.make_bv_add(left, v[static_cast<std::size_t>(i)]);
      const Term* right = v[static_cast<std::size_t>(n - 1)];
      for (int i = n - 2; i >= 0; --i) right = tm.make_bv_add(v[static_cast<std::size_t>(i)], right);
      add("adder-chain", "addchain_" + std::to_string(n), differ(left, right), "unsat");
    }
    for (unsigned long w : {8, 16, 32, 64}) {
      const Term *x = var("x", w), *s = var("s", w);
      const Term* by_mul = tm.make_bv_mul(x, tm.make_bv_lshl(num(1, w), s));
      add("shifter", "shlmul_" + std::to_string(w), differ(tm.make_bv_lshl(x, s), by_mul), "unsat");
      const Term *a = var("a", w), *b = var("b", w), *y = var("y", w);
      const Term* small = num(w / 2, w);
      const Term* f = tm.make_and(tm.make_and(tm.make_bv_ult(a, small), tm.make_bv_ult(b, small)),
                                  differ(tm.make_bv_lshr(tm.make_bv_lshr(y, a), b), tm.make_bv_lshr(y, tm.make_bv_add(a, b))));
      add("shifter", "lshr2_" + std::to_string(w), f, "unsat");
    }
    bv_test::BvGen gen(tm, 777);
    for (int k = 0; k < 40; ++k) add("random", "random_" + std::to_string(k), gen.formula(4), "");
  }
};

// ---------------------------------------------------------------------------
// Children

struct Run {
  std::string answer = "ERROR";  // sat, unsat, TIMEOUT, ERROR
  double seconds = 0;
  long vars = -1, clauses = -1;
  double blast = 0, search = 0;
};

using bench_child::Child;
using bench_child::spawn;
using bench_child::wait_all;

// Ours, in a forked child: the answer line "answer vars clauses blast
// search" on the pipe and, for sat, the file with the model's values.
Child start_ours(TermManager& raw, const Instance& inst, bool simplify, const std::string& model_path)
{
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  Child c;
  c.start = Clock::now();
  c.pid = fork();
  if (c.pid == 0) {
    close(fds[0]);
    std::string line;
    {
      TermManager front;
      zolv::StdTermSimplifier simp(&front);
      TermManager* tm = &raw;
      const Term* f = inst.f;
      if (simplify) {
        front.set_simplifier(&simp);
        front.enable_simplifications(true);
        f = front.copy_term(raw, inst.f);
        tm = &front;
      }
      Driver d(*tm);
      auto t0 = Clock::now();
      d.assert_formula(f);
      auto t1 = Clock::now();
      bool sat = d.dpll.solve();
      auto t2 = Clock::now();
      std::ostringstream o;
      o << (sat ? "sat" : "unsat") << ' ' << d.dpll.num_vars() << ' ' << d.sink.clauses << ' '
        << std::chrono::duration<double>(t1 - t0).count() << ' ' << std::chrono::duration<double>(t2 - t1).count()
        << '\n';
      line = o.str();
      if (sat) {
        // The values of the file's variables, asserted with its formula.
        const Term* g = inst.f;
        std::vector<const Term*> stack{inst.f};
        std::vector<bool> seen;
        while (!stack.empty()) {
          const Term* t = stack.back();
          stack.pop_back();
          if (seen.size() <= t->id) seen.resize(t->id + 1);
          if (seen[t->id]) continue;
          seen[t->id] = true;
          for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
          if (t->get_arity() != 0 || raw.is_interpreted(t->get_symbol())) continue;
          const Term* ours = simplify ? front.copy_term(raw, t) : t;
          unsigned long w = 0;
          if (raw.is_bv_type(t->get_symbol()->get_output_type(), &w)) {
            const Term* v = d.eval(ours, false, true);
            std::uint64_t value = v ? bv_test::value_of(*tm, v) : 0;
            g = raw.make_and(g, raw.make_equal(t, raw.make_bv_number(qnum(value), w)));
          } else if (t->get_symbol()->get_output_type() == raw.get_bool_type()) {
            g = raw.make_and(g, d.bool_value(ours) ? t : raw.make_not(t));
          }
        }
        std::ofstream(model_path) << smt2(raw, g);
      }
      front.set_simplifier(nullptr);
    }
    if (write(fds[1], line.data(), line.size()) < 0) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  c.fd = fds[0];
  return c;
}

Run finish(Child& c, double limit)
{
  Run r;
  std::istringstream in;
  r.answer = bench_child::answer_of(c, limit, &in);
  r.seconds = c.seconds;
  in >> r.vars >> r.clauses >> r.blast >> r.search;
  return r;
}

// ---------------------------------------------------------------------------
// The multiplier against a plain array multiplier of the low n bits: the
// n(n+1)/2 partial-product ANDs (one variable, three clauses each) and, per
// row j = 1..n-1, one half adder and n-j-1 full adders (two variables, seven
// and fourteen clauses), the top cell of a row without its carry (one
// variable, four or eight clauses).
void multiplier_table()
{
  std::printf("\nmultiplier clauses (generic x*y, n bits): ours against a plain array multiplier\n");
  std::printf("%6s %10s %10s %10s %10s\n", "n", "ours-vars", "ours-cls", "array-vars", "array-cls");
  for (unsigned long n : {4, 8, 16, 32, 64}) {
    TermManager tm;
    zolv::bv::WordClausifier wc(&tm);
    bv_test::RecordingSink sink;
    sink.keep = false;
    const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(n)));
    const Term* y = tm.make_constant(tm.make_symbol("y", tm.get_bv_type(n)));
    wc.bit_blast(x, &sink);
    wc.bit_blast(y, &sink);
    int v0 = sink.vars;
    wc.bit_blast(tm.make_bv_mul(x, y), &sink);
    long av = 0, ac = 0;
    av += static_cast<long>(n * (n + 1) / 2);
    ac += 3 * static_cast<long>(n * (n + 1) / 2);
    for (unsigned long j = 1; j < n; ++j) {
      unsigned long cells = n - j;
      for (unsigned long c = 0; c < cells; ++c) {
        bool half = c == 0, top = c + 1 == cells;
        av += top ? 1 : 2;
        ac += half ? (top ? 4 : 7) : (top ? 8 : 14);
      }
    }
    std::printf("%6lu %10d %10zu %10ld %10ld\n", n, sink.vars - v0, sink.count, av, ac);
  }
}

double par2(const Run& r, double limit) { return (r.answer == "sat" || r.answer == "unsat") ? r.seconds : 2 * limit; }

}  // namespace

int main(int argc, char** argv)
{
  double limit = 10;
  bool simplify = true;
  std::string keep;
  if (const char* l = std::getenv("BITBLAST_BENCH_LIMIT")) limit = std::atof(l);
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--raw"))
      simplify = false;
    else if (!std::strcmp(argv[i], "--limit") && i + 1 < argc)
      limit = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
      keep = argv[++i];
    else {
      std::fprintf(stderr, "usage: %s [--raw] [--limit SECONDS] [--keep DIR]\n", argv[0]);
      return 2;
    }
  }
  std::string z3 = zolv_test::find_program("z3"), btor = zolv_test::find_program("boolector");
  if (z3.empty() || btor.empty()) {
    std::fprintf(stderr, "z3 and boolector are needed\n");
    return 2;
  }
  char tmpl[] = "/tmp/qorvy_bitblast_XXXXXX";
  std::string dir = keep.empty() ? std::string(mkdtemp(tmpl)) : keep;
  TermManager raw;
  Families fam{raw, {}};
  fam.build();
  std::printf("bit-blasting benchmark, limit %.0f s, ours %s; peers: %s, %s\n", limit,
              simplify ? "with the standard simplifier" : "raw terms", z3.c_str(), btor.c_str());
  std::printf("%-14s %-8s %8s %-8s %8s %-8s %8s %9s %9s %7s\n", "file", "ours", "s", "btor", "s", "z3", "s", "vars",
              "clauses", "blast%");
  const char* names[3] = {"ours", "boolector", "z3"};
  double score[3] = {0, 0, 0};
  int solved[3] = {0, 0, 0};
  double blast_total = 0, search_total = 0;
  int failures = 0;
  std::vector<std::string> files;
  for (const Instance& inst : fam.out) {
    std::string path = dir + "/" + inst.name + ".smt2";
    std::string model = dir + "/" + inst.name + ".model.smt2";
    std::ofstream(path) << smt2(raw, inst.f);
    files.push_back(path);
    std::string tl = std::to_string(static_cast<int>(limit + 0.999));
    Child co = start_ours(raw, inst, simplify, model);
    Child cb = spawn({btor, "--smt2", "-t", tl, path});
    Child cz = spawn({z3, "-smt2", "-T:" + tl, path});
    wait_all({&co, &cb, &cz}, limit);
    Run r[3] = {finish(co, limit), finish(cb, limit), finish(cz, limit)};
    std::string verdict;
    for (int k = 0; k < 3; ++k) {
      bool decided = r[k].answer == "sat" || r[k].answer == "unsat";
      if (!decided) continue;
      ++solved[k];
      if (verdict.empty()) verdict = r[k].answer;
      if (r[k].answer != verdict || (!inst.expected.empty() && r[k].answer != inst.expected)) {
        std::printf("DISAGREEMENT on %s: %s says %s\n", inst.name.c_str(), names[k], r[k].answer.c_str());
        ++failures;
      }
    }
    for (int k = 0; k < 3; ++k) score[k] += par2(r[k], limit);
    if (r[0].answer == "sat") {
      Child cm = spawn({z3, "-smt2", "-T:60", model});
      wait_all({&cm}, 60);
      Run m = finish(cm, 60);
      if (m.answer != "sat") {
        std::printf("MODEL REFUTED on %s: z3 says %s\n", inst.name.c_str(), m.answer.c_str());
        ++failures;
      }
    }
    if (r[0].answer == "sat" || r[0].answer == "unsat") blast_total += r[0].blast, search_total += r[0].search;
    double share = r[0].blast + r[0].search > 0 ? 100 * r[0].blast / (r[0].blast + r[0].search) : 0;
    std::printf("%-14s %-8s %8.2f %-8s %8.2f %-8s %8.2f %9ld %9ld %6.1f%%\n", inst.name.c_str(), r[0].answer.c_str(),
                r[0].seconds, r[1].answer.c_str(), r[1].seconds, r[2].answer.c_str(), r[2].seconds, r[0].vars,
                r[0].clauses, share);
    std::fflush(stdout);
  }
  std::printf("\n%zu files\n", fam.out.size());
  for (int k = 0; k < 3; ++k) std::printf("%-10s solved %3d, PAR-2 %8.1f s\n", names[k], solved[k], score[k]);
  std::printf("PAR-2 ratios: ours/boolector %.2f, ours/z3 %.2f\n", score[0] / std::max(score[1], 1e-9),
              score[0] / std::max(score[2], 1e-9));
  std::printf("our time on solved files: bit-blasting %.2f s, search %.2f s\n", blast_total, search_total);
  multiplier_table();
  if (keep.empty()) {
    for (const std::string& f : files) {
      unlink(f.c_str());
      unlink((f.substr(0, f.size() - 5) + ".model.smt2").c_str());
    }
    rmdir(dir.c_str());
  }
  if (failures) std::printf("\n%d disagreements\n", failures);
  return failures ? 1 : 0;
}

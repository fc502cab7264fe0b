// Bit-vector problems decided through the solver environment (the eager
// bit-vector solver) in the three bit-blast modes, beside z3 and boolector,
// in one run under one time limit: multiplier equivalences, factoring,
// division identities, adder chains and random arithmetic at widths 16 to 64,
// each written as SMT-LIB 2 by the printer. Ours runs in a forked child per
// file and mode with the environment's own term manager (the standard
// simplifier on); every answer is compared and every model of ours is
// checked by z3 on the file; a disagreement fails the run. Per file: answers
// and times; per mode: engine variables and problem clauses after the
// check. Per tool: solved count, PAR-2 and the ratios to z3.
//   bench_bveager [--limit SECONDS] [--keep DIR] [--quick]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_processes.h"
#include "unit/zolv/terms/peer_run.h"
#include "unit/zolv/theory/bv/bv_random.h"
#include "zolv/env/environment.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/theory/bv/bvsolverinterface.h"

extern char** environ;

namespace {

using bv_test::qnum;
using zolv::Term;
using zolv::TermManager;
using Clock = std::chrono::steady_clock;

// One benchmark file. The formula belongs to the manager given to Families, and expected is empty
// where the answer isn't known beforehand.
struct Instance {
  std::string name;
  const Term* f;
  std::string expected;
};

// Makes a complete script for one formula; it serves both for the benchmark files and for the
// model files that z3 checks.
std::string smt2(TermManager& tm, const Term* f)
{
  std::ostringstream out;
  zolv::SmtLib2TermPrinterNoDefines(&tm, nullptr, "QF_BV", "").print_formula(out, f);
  return out.str() + "(check-sat)\n(exit)\n";
}

// Builds the instances in one shared manager. The counter is a suffix of the variable names and
// moves on in add(), so create an instance's variables before adding it: mulcomm_8 uses x_0 and
// y_0, the next instance suffix 1.
struct Families {
  TermManager& tm;
  std::vector<Instance> out;
  int counter = 0;

  const Term* var(const std::string& n, unsigned long w)
  {
    return tm.make_constant(tm.make_symbol(n + "_" + std::to_string(counter), tm.get_bv_type(w)));
  }
  const Term* num(std::uint64_t v, unsigned long w) { return tm.make_bv_number(qnum(v), w); }
  // Unsat exactly when a and b are equal under all assignments, so an identity is posed by asking
  // for a counterexample.
  const Term* differ(const Term* a, const Term* b) { return tm.make_not(tm.make_equal(a, b)); }
  void add(const std::string& name, const Term* f, const std::string& exp)
  {
    out.push_back({name, f, exp});
    ++counter;
  }

  // A full run has 50 instances: 5 mulcomm, 4 muldist, 3 mulshift, 3 udivrem, 3 factor, 2 addchain
  // and 30 random. Quick mode keeps the first size of each family and 5 random ones, 11 in all.
  void build(bool quick)
  {
    for (unsigned long w : {8, 10, 12, 14, 16}) {
      const Term *x = var("x", w), *y = var("y", w);
      add("mulcomm_" + std::to_string(w), differ(tm.make_bv_mul(x, y), tm.make_bv_mul(y, x)), "unsat");
      if (quick) break;
    }
    for (unsigned long w : {6, 8, 10, 12}) {
      const Term *x = var("x", w), *y = var("y", w), *z = var("z", w);
      add("muldist_" + std::to_string(w),
          differ(tm.make_bv_mul(x, tm.make_bv_add(y, z)), tm.make_bv_add(tm.make_bv_mul(x, y), tm.make_bv_mul(x, z))),
          "unsat");
      if (quick) break;
    }
    for (unsigned long w : {16, 24, 32}) {
      // x * 2^k + x against x << k + x: equal words through different circuits.
      const Term *x = var("x", w), *k = num(5, w);
      add("mulshift_" + std::to_string(w),
          differ(tm.make_bv_add(tm.make_bv_mul(x, tm.make_bv_lshl(num(1, w), k)), x),
                 tm.make_bv_add(tm.make_bv_lshl(x, k), x)),
          "unsat");
      const Term *a = var("a", w), *b = var("b", w);
      // Quotient times divisor plus remainder gives back a; the formula below leaves out b = 0.
      const Term* back = tm.make_bv_add(tm.make_bv_mul(tm.make_bv_udiv(a, b), b), tm.make_bv_urem(a, b));
      add("udivrem_" + std::to_string(w), tm.make_and(tm.make_not(tm.make_equal(b, num(0, w))), differ(back, a)),
          "unsat");
      if (quick) break;
    }
    // Each product fits its width, so the primes themselves are a model: 251 * 241 = 60491 is
    // below 2^16.
    const std::uint64_t primes[][2] = {{251, 241}, {4093, 4091}, {65521, 65519}};
    const unsigned long fw[] = {16, 24, 32};
    for (int k = 0; k < (quick ? 1 : 3); ++k) {
      unsigned long w = fw[k];
      const Term *x = var("x", w), *y = var("y", w), *one = num(1, w);
      // Bounds both factors, at width 16 to the range 2 to 511 together with the lower bound of
      // one. This rules out the trivial factor 1 but still admits both primes. Products in this
      // range can wrap around.
      const Term* half = num(std::uint64_t(1) << (w / 2 + 1), w);
      const Term* f = tm.make_and(tm.make_equal(tm.make_bv_mul(x, y), num(primes[k][0] * primes[k][1], w)),
                                  tm.make_and(tm.make_and(tm.make_bv_ult(one, x), tm.make_bv_ult(one, y)),
                                              tm.make_and(tm.make_bv_ult(x, half), tm.make_bv_ult(y, half))));
      add("factor_" + std::to_string(w), f, "sat");
    }
    for (int n : {50, 500}) {
      std::vector<const Term*> v;
      for (int i = 0; i < n; ++i) v.push_back(var("s" + std::to_string(i), 32));
      // The same words in the same order, nested to the left here and to the right below, so the
      // sums are equal by associativity alone.
      const Term* left = v[0];
      for (int i = 1; i < n; ++i) left = tm.make_bv_add(left, v[static_cast<std::size_t>(i)]);
      const Term* right = v[static_cast<std::size_t>(n - 1)];
      for (int i = n - 2; i >= 0; --i) right = tm.make_bv_add(v[static_cast<std::size_t>(i)], right);
      add("addchain_" + std::to_string(n), differ(left, right), "unsat");
      if (quick) break;
    }
    bv_test::BvGen gen(tm, 82);
    // No answer is known for these, so the solvers are only compared with one another.
    for (int k = 0; k < (quick ? 5 : 30); ++k) add("random_" + std::to_string(k), gen.formula(4), "");
  }
};

// Outcome of one tool on one file. Negative counts mean none were reported, and main leaves them
// out of its totals.
struct Run {
  std::string answer = "ERROR";
  double seconds = 0;
  long vars = -1, clauses = -1;
};

using bench_child::Child;
using bench_child::spawn;
using bench_child::wait_all;

// Ours in a forked child: "answer vars clauses" on the pipe and, for sat,
// the file with the values of the file's constants.
Child start_ours(TermManager& raw, const Instance& inst, int mode, const std::string& model_path)
{
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  Child c;
  // The start is taken before the fork, so creating the process is part of the measured time.
  c.start = Clock::now();
  c.pid = fork();
  // The child works on its own copy of the parent's memory: it can read raw without parsing a
  // file, and the terms it adds to raw for the model never reach the parent.
  if (c.pid == 0) {
    close(fds[0]);
    std::string line = "ERROR\n";
    try {
      zolv::Configuration cfg;
      cfg.theory.bv.bit_blast_mode = mode;
      zolv::Environment env(&cfg);
      TermManager& tm = *env.get_term_manager();
      // Terms belong to their manager, so the formula is copied into the environment's own before
      // it is asserted.
      env.assert_formula(tm.copy_term(raw, inst.f));
      int r = env.check();
      std::ostringstream o;
      // finish() reads these fields back in this order: the answer first, then variables, then
      // clauses.
      o << (r == 1 ? "sat" : r == 0 ? "unsat" : "unknown") << ' ' << env.get_dpll_solver()->num_vars() << ' '
        << env.get_dpll_solver()->problem_clauses().size() << '\n';
      line = o.str();
      if (r == 1) {
        auto* bv = dynamic_cast<zolv::BVSolverInterface*>(env.get_theory_manager()->get_solver(2));
        // The model is written as the original formula with one conjunct per constant. If the
        // values are right, the file stays satisfiable, so z3 has to answer sat on it.
        const Term* g = inst.f;
        std::vector<const Term*> stack{inst.f};
        std::set<const Term*> seen;
        while (!stack.empty()) {
          const Term* t = stack.back();
          stack.pop_back();
          if (!seen.insert(t).second) continue;
          for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
          // Only uninterpreted leaves need a value; other nodes are just walked through.
          if (t->get_arity() != 0 || raw.is_interpreted(t->get_symbol())) continue;
          // The solver knows the terms of its own manager only, so values are looked up through
          // the copy while the conjuncts are built in raw.
          const Term* ours = tm.copy_term(raw, t);
          unsigned long w = 0;
          if (raw.is_bv_type(t->get_symbol()->get_output_type(), &w)) {
            const Term* v = bv->get_model_value(ours);
            // A word the solver has no value for is taken as 0, and z3 then judges that choice
            // with the rest of the model.
            std::uint64_t value = v ? bv_test::value_of(tm, v) : 0;
            g = raw.make_and(g, raw.make_equal(t, raw.make_bv_number(qnum(value), w)));
          } else if (t->get_symbol()->get_output_type() == raw.get_bool_type()) {
            int var = env.get_dpll_solver()->proxy_for_term(ours);
            // A Boolean without an engine variable, or whose value isn't true, is written as
            // false.
            bool value = var >= 0 && env.get_dpll_solver()->get_model_value(var) == zolv::l_True;
            g = raw.make_and(g, value ? t : raw.make_not(t));
          }
        }
        // The file is complete before the answer goes down the pipe, so the parent can hand it to
        // z3 once this child is done.
        std::ofstream(model_path) << smt2(raw, g);
      }
    } catch (const std::exception& e) {
      line = std::string("ERROR ") + e.what() + "\n";
    }
    if (write(fds[1], line.data(), line.size()) < 0) _exit(2);
    // _exit skips the normal exit handling. With a plain exit, output buffered by the parent
    // before the fork would be printed a second time by the child.
    _exit(0);
  }
  // The parent has to drop its copy of the write end, or reading the pipe would never reach end of
  // file.
  close(fds[1]);
  c.fd = fds[0];
  return c;
}

// Call it after wait_all() on the same child. The counts are what follows the answer word in our
// own child's output.
Run finish(Child& c, double limit)
{
  Run r;
  std::istringstream in;
  r.answer = bench_child::answer_of(c, limit, &in);
  r.seconds = c.seconds;
  in >> r.vars >> r.clauses;
  return r;
}

// A decided file costs its time, any other outcome twice the limit: with a limit of 120 s, unsat
// after 7.5 s scores 7.5 and a timeout 240.
double par2(const Run& r, double limit) { return (r.answer == "sat" || r.answer == "unsat") ? r.seconds : 2 * limit; }

}  // namespace

int main(int argc, char** argv)
{
  double limit = 120;
  bool quick = false;
  std::string keep;
  for (int i = 1; i < argc; ++i) {
    // An option whose value is missing fails the argc test and ends in the usage message.
    if (!std::strcmp(argv[i], "--limit") && i + 1 < argc)
      limit = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
      keep = argv[++i];
    else if (!std::strcmp(argv[i], "--quick"))
      quick = true;
    else {
      std::fprintf(stderr, "usage: %s [--limit SECONDS] [--keep DIR] [--quick]\n", argv[0]);
      return 2;
    }
  }
  std::string z3 = zolv_test::find_program("z3"), btor = zolv_test::find_program("boolector");
  // z3 can't be left out because it checks our models and is the base of the ratios; boolector is
  // optional.
  if (z3.empty()) {
    std::fprintf(stderr, "z3 is needed\n");
    return 2;
  }
  char tmpl[] = "/tmp/qorvy_bveager_XXXXXX";
  // A directory given with --keep must exist already, since opening the files doesn't create it.
  // The files aren't removed afterwards in either case.
  std::string dir = keep.empty() ? std::string(mkdtemp(tmpl)) : keep;
  TermManager raw;
  Families fam{raw, {}};
  fam.build(quick);
  std::printf("eager bit-vector benchmark, limit %.0f s; peers: %s, %s\n", limit, z3.c_str(),
              btor.empty() ? "(no boolector)" : btor.c_str());
  std::printf("%-13s %-8s %7s %-8s %7s %-8s %7s %-8s %7s %-8s %7s %8s %8s %8s %9s %9s %9s\n", "file", "mode0", "s",
              "mode1", "s", "mode2", "s", "btor", "s", "z3", "s", "vars0", "vars1", "vars2", "cls0", "cls1", "cls2");
  const char* names[5] = {"mode 0", "mode 1", "mode 2", "boolector", "z3"};
  double score[5] = {0, 0, 0, 0, 0};
  int solved[5] = {0, 0, 0, 0, 0};
  long vars[3] = {0, 0, 0}, clauses[3] = {0, 0, 0};
  int failures = 0;
  // The peers get whole seconds, rounded up so that their own limit isn't shorter than ours: 2.5
  // becomes 3, while 120 stays 120.
  const std::string tl = std::to_string(static_cast<int>(limit + 0.999));
  for (const Instance& inst : fam.out) {
    std::string path = dir + "/" + inst.name + ".smt2";
    std::ofstream(path) << smt2(raw, inst.f);
    Run r[5];
    for (int mode = 0; mode < 3; ++mode) {
      std::string model = dir + "/" + inst.name + ".model" + std::to_string(mode) + ".smt2";
      Child co = start_ours(raw, inst, mode, model);
      // Our modes run one after another, each alone, whereas the two peers further down run side
      // by side.
      wait_all({&co}, limit);
      r[mode] = finish(co, limit);
      if (r[mode].answer == "sat") {
        Child cm = spawn({z3, "-smt2", "-T:60", model});
        wait_all({&cm}, 60);
        // Anything but sat counts as a failure, including no answer within the 60 seconds.
        if (finish(cm, 60).answer != "sat") {
          std::printf("MODEL REFUTED on %s in mode %d\n", inst.name.c_str(), mode);
          ++failures;
        }
      }
      if (r[mode].vars >= 0) vars[mode] += r[mode].vars, clauses[mode] += r[mode].clauses;
    }
    Child cz = spawn({z3, "-smt2", "-T:" + tl, path});
    if (!btor.empty()) {
      Child cb = spawn({btor, "--smt2", "-t", tl, path});
      wait_all({&cb, &cz}, limit);
      r[3] = finish(cb, limit);
    } else {
      wait_all({&cz}, limit);
      // This counts as undecided, so an absent boolector scores twice the limit on each file.
      r[3].answer = "-";
    }
    r[4] = finish(cz, limit);
    std::string verdict;
    for (int k = 0; k < 5; ++k) {
      bool decided = r[k].answer == "sat" || r[k].answer == "unsat";
      score[k] += par2(r[k], limit);
      if (!decided) continue;
      ++solved[k];
      // The first decided answer, in the order modes, boolector, z3, becomes the reference for the
      // later ones. If mode 0 says sat on a file expected to be unsat, it is reported through the
      // expectation, and the later unsat answers are reported too because they differ from mode 0.
      if (verdict.empty()) verdict = r[k].answer;
      if (r[k].answer != verdict || (!inst.expected.empty() && r[k].answer != inst.expected)) {
        std::printf("DISAGREEMENT on %s: %s says %s\n", inst.name.c_str(), names[k], r[k].answer.c_str());
        ++failures;
      }
    }
    std::printf("%-13s %-8s %7.2f %-8s %7.2f %-8s %7.2f %-8s %7.2f %-8s %7.2f %8ld %8ld %8ld %9ld %9ld %9ld\n",
                inst.name.c_str(), r[0].answer.c_str(), r[0].seconds, r[1].answer.c_str(), r[1].seconds,
                r[2].answer.c_str(), r[2].seconds, r[3].answer.c_str(), r[3].seconds, r[4].answer.c_str(),
                r[4].seconds, r[0].vars, r[1].vars, r[2].vars, r[0].clauses, r[1].clauses, r[2].clauses);
    std::fflush(stdout);
  }
  std::printf("\n%zu files; the SMT-LIB seed files need the SMT-LIB 2 reader and are not run yet\n", fam.out.size());
  for (int k = 0; k < 5; ++k) std::printf("%-10s solved %3d, PAR-2 %9.1f s\n", names[k], solved[k], score[k]);
  // A ratio below 1 means that the mode did better than z3: 30 s against 20 s gives 1.50. The
  // lower bound on the divisor avoids dividing by zero.
  for (int mode = 0; mode < 3; ++mode)
    std::printf("mode %d: PAR-2 / z3 %.2f, variables %ld, clauses %ld in all\n", mode,
                score[mode] / std::max(score[4], 1e-9), vars[mode], clauses[mode]);
  if (failures) std::printf("%d FAILURES\n", failures);
  // Status 1 stands for disagreements or rejected models; 2 is returned earlier for bad usage or a
  // missing z3.
  return failures ? 1 : 0;
}

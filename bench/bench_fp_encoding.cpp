// Floating-point encodings by eager bit-blasting, for fp-compare.py:
//   bench_fp_encoding sizes
//     per format and operation (addition, multiplication, division under
//     nearest-even and under a rounding-mode variable), the clauses and
//     variables the encoding of (= z (op r x y)) gives the engine, and the
//     time of the check;
//   bench_fp_encoding formulas DIR N [--mixed]
//     writes N random formulas of the unit tests' generator (fixed seed) as
//     DIR/gen-K.smt2 (without a logic), with --mixed those mixing
//     bit-vectors.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "unit/zolv/theory/fp/fp_random.h"
#include "zolv/env/environment.h"
#include "zolv/terms/smtlibprinter.h"

namespace {

using zolv::Term;
using zolv::TermManager;

std::string stat(const std::string& text, const std::string& key)
{
  const std::size_t at = text.find(key + ": ");
  if (at == std::string::npos) return "-";
  const std::size_t from = at + key.size() + 2;
  return text.substr(from, text.find('\n', from) - from);
}

int sizes()
{
  std::printf("%-10s %-5s %-4s %10s %10s %9s\n", "format", "op", "rm", "clauses", "variables", "check s");
  for (const fp_test::Fmt& f : fp_test::formats()) {
    for (int op = 0; op < 3; ++op) {
      for (int symbolic = 0; symbolic < 2; ++symbolic) {
        TermManager tm;
        const zolv::DataType* F = tm.get_fp_type(f.e, f.m);
        const Term* x = tm.make_constant(tm.make_symbol("x", F));
        const Term* y = tm.make_constant(tm.make_symbol("y", F));
        const Term* z = tm.make_constant(tm.make_symbol("z", F));
        const Term* r = symbolic ? tm.make_constant(tm.make_symbol("r", tm.get_fprounding_type()))
                                 : tm.make_fprounding_even();
        const Term* t = op == 0 ? tm.make_fp_add(r, x, y) : op == 1 ? tm.make_fp_mul(r, x, y) : tm.make_fp_div(r, x, y);
        zolv::Configuration cfg;
        cfg.preprocessor.simplification = 0;
        zolv::Environment env(&cfg, &tm);
        env.assert_formula(tm.make_and(tm.make_equal(z, t), tm.make_fp_lt(x, z)));
        const auto start = std::chrono::steady_clock::now();
        env.check();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::ostringstream out;
        env.print_stats(out, "");
        const char* name = op == 0 ? "add" : op == 1 ? "mul" : "div";
        std::printf("(%2lu, %2lu)   %-5s %-4s %10s %10s %9.3f\n", f.e, f.m + 1, name, symbolic ? "var" : "RNE",
                    stat(out.str(), "encoding clauses").c_str(), stat(out.str(), "encoding variables").c_str(), s);
      }
    }
  }
  return 0;
}

int formulas(const std::string& dir, int n, bool mixed)
{
  TermManager tm;
  fp_test::FpGen gen(tm, 84);
  gen.set_mixed(mixed);
  for (int k = 0; k < n; ++k) {
    const Term* f = gen.formula();
    std::ostringstream text;
    zolv::SmtLib2TermPrinterNoDefines(&tm, nullptr, mixed ? "QF_UFBVFP" : "QF_UFFP", "").print_formula(text, f);
    std::ofstream out(dir + "/gen-" + std::to_string(k) + ".smt2");
    if (!out) {
      std::fprintf(stderr, "cannot write into %s\n", dir.c_str());
      return 1;
    }
    // No logic: z3 answers "unsupported" to the combined ones.
    std::istringstream in(text.str());
    for (std::string l; std::getline(in, l);)
      if (l.rfind("(set-logic", 0) != 0) out << l << "\n";
    out << "(check-sat)\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "sizes" && argc == 2) return sizes();
  if (what == "formulas" && (argc == 4 || (argc == 5 && std::string(argv[4]) == "--mixed")))
    return formulas(argv[2], std::atoi(argv[3]), argc == 5);
  std::fprintf(stderr, "usage: bench_fp_encoding sizes | formulas DIR N [--mixed]\n");
  return 2;
}

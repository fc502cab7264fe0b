// Where enumeration cannot reach (unbounded arithmetic, wide bit-vectors,
// floating-point formats the host lacks): the raw and the simplified term
// printed as SMT-LIB 2, and z3 (run as a black box) finds their difference
// unsatisfiable. Skipped when z3 is not installed. The wide bit-vector
// and floating-point tables take half their pairs by default (z3's time
// there is the test's), all of them under QORVY_SWEEPS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "random_terms.h"
#include "unit/zolv/terms/peer_run.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/smtlibprinter.h"

namespace zolv_test {
namespace {

int sampled(int count) { return std::getenv("QORVY_SWEEPS") ? count : count / 2; }

struct SimplZ3Equivalence : ::testing::Test {
  TermManager m;
  zolv::StdTermSimplifier simp{&m};
  std::string z3 = find_program("z3");
  SimplZ3Equivalence() { m.set_simplifier(&simp); }
  ~SimplZ3Equivalence() override { m.set_simplifier(nullptr); }

  // Builds `count` pairs and has z3 check them in batches; every answer must
  // be unsat.
  void run(GenConfig cfg, int count, unsigned seed0)
  {
    TermGen gen(m, cfg);
    std::vector<Sort> sorts = gen.sorts();
    zolv::Configuration::Printer settings;
    std::string script = "(set-option :print-success false)\n";
    std::vector<std::string> what;
    int changed = 0;
    for (int k = 0; k < count; ++k) {
      unsigned seed = seed0 * 104729u + static_cast<unsigned>(k);
      Sort s = sorts[seed % sorts.size()];
      m.enable_simplifications(false);
      const Term* raw = gen.build(seed, s);
      m.enable_simplifications(true);
      const Term* simple = gen.build(seed, s);
      if (raw == simple) continue;
      ++changed;
      m.enable_simplifications(false);
      const Term* diff = s.k == Sort::BOOL ? m.make_not(m.make_iff(raw, simple)) : m.make_not(m.make_equal(raw, simple));
      m.enable_simplifications(true);
      std::ostringstream out;
      zolv::SmtLib2TermPrinterNoDefines(&m, &settings, "", "").print_formula(out, diff);
      std::istringstream lines(out.str());
      std::string body;
      for (std::string l; std::getline(lines, l);)
        if (l.rfind("(set-info", 0) != 0) body += l + "\n";
      script += "(push 1)\n" + z3_spelling(body) + "(check-sat)\n(pop 1)\n";
      what.push_back("seed " + std::to_string(seed) + ": " + raw->to_str() + "\n  vs " + simple->to_str());
    }
    ASSERT_GT(changed, count / 4) << "the simplifier changed too few terms for the check to mean anything";
    std::vector<std::string> answers = run_script(z3, {"-smt2", "-T:300"}, script);
    ASSERT_EQ(answers.size(), what.size()) << (answers.empty() ? std::string("no answer") : answers.back());
    for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], "unsat") << what[i];
  }
};

TEST_F(SimplZ3Equivalence, ArithmeticFunctionsAndArrays)
{
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  GenConfig cfg;
  cfg.widths = {4, 8};
  cfg.arith = cfg.uf = cfg.arrays = cfg.z3 = true;
  cfg.depth = 4;
  run(cfg, 600, 1);
}

TEST_F(SimplZ3Equivalence, WideBitVectors)
{
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  GenConfig cfg;
  cfg.widths = {16, 24, 32, 64};
  cfg.z3 = true;
  cfg.depth = 3;
  run(cfg, sampled(200), 2);
}

TEST_F(SimplZ3Equivalence, FloatingPointFormatsTheHostLacks)
{
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  GenConfig cfg;
  cfg.widths = {8, 16};
  cfg.fp_half = cfg.z3 = true;
  cfg.depth = 2;
  run(cfg, sampled(100), 3);
}

}  // namespace
}  // namespace zolv_test

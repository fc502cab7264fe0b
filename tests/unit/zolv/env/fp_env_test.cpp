// Floating-point formulas decided through the solver environment: random
// formulas (fixed seed) against z3's verdicts, every model checked by z3
// and by folding the formula over it; refusals through the environment
// (proofs); the interval mode against the eager one and z3.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "unit/zolv/env/model_check.h"
#include "unit/zolv/terms/peer_run.h"
#include "unit/zolv/theory/fp/fp_random.h"
#include "zolv/env/environment.h"
#include "zolv/terms/smtlibprinter.h"

namespace {

using fp_test::FpGen;
using model_check::folded;
using model_check::with_model;
using zolv::Term;
using zolv::TermManager;

std::string smt2(TermManager& tm, const Term* f)
{
  std::ostringstream out;
  zolv::SmtLib2TermPrinterNoDefines(&tm, nullptr, "QF_UFBVFP", "").print_formula(out, f);
  std::string s = out.str(), body;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);)
    if (l.rfind("(set-", 0) != 0) body += l + "\n";
  return body;
}

// The constants of f: floating-point and rounding-mode variables.
std::vector<const Term*> leaves(TermManager& tm, const Term* f)
{
  std::vector<const Term*> out, stack{f};
  std::set<const Term*> seen;
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
    const zolv::DataType* type = t->get_symbol()->get_output_type();
    const zolv::Symbol* s = t->get_symbol();
    const bool mode = tm.is_fprounding_even(s) || tm.is_fprounding_zero(s) || tm.is_fprounding_plus_inf(s) ||
                      tm.is_fprounding_minus_inf(s);
    if (t->get_arity() == 0 && !mode && tm.is_constant(s) && !tm.is_number(s, nullptr) &&
        (tm.is_fp_type(type, nullptr, nullptr) || tm.is_fprounding_type(type)))
      out.push_back(t);
  }
  return out;
}

TEST(FpEnvironment, RandomFormulasAgreeWithZ3)
{
  const std::string z3 = zolv_test::find_program("z3");
  TermManager tm;
  FpGen gen(tm, 84);
  const int formulas = std::getenv("QORVY_SWEEPS") ? 500 : 60;
  std::vector<std::string> texts, ours;
  std::string script = "(set-option :print-success false)\n(set-option :timeout 10000)\n";
  int sat = 0, unsat = 0;
  for (int k = 0; k < formulas; ++k) {
    const Term* f = gen.formula();
    const std::string text = smt2(tm, f);
    zolv::Configuration cfg;
    cfg.model_generation = true;
    cfg.preprocessor.simplification = 0;
    zolv::Environment env(&cfg, &tm);
    env.assert_formula(f);
    int verdict = -1;
    try {
      verdict = env.check();
    } catch (const zolv::Exception& e) {
      ADD_FAILURE() << e.what() << "\n" << text;
      continue;
    }
    ASSERT_NE(verdict, -1) << text;
    texts.push_back(text);
    ours.push_back(verdict == 1 ? "sat" : "unsat");
    (verdict == 1 ? sat : unsat)++;
    script += "(push 1)\n" + text + "(check-sat)\n(pop 1)\n";
    if (verdict == 1) {
      std::map<const Term*, const Term*> model;
      for (const Term* c : leaves(tm, f)) {
        const Term* v = nullptr;
        try {
          v = env.get_model_value(c);
        } catch (const zolv::Exception& e) {
          ADD_FAILURE() << e.what() << "\n" << text;
          break;
        }
        ASSERT_NE(v, nullptr) << c->to_shallow_str() << "\n" << text;
        model[c] = v;
      }
      script += "(push 1)\n" + smt2(tm, with_model(tm, f, model)) + "(check-sat)\n(pop 1)\n";
    }
  }
  EXPECT_GT(sat, formulas / 10);
  EXPECT_GT(unsat, formulas / 20);
  if (z3.empty()) GTEST_SKIP() << "z3 not installed";
  const std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, script);
  std::size_t at = 0;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    ASSERT_LT(at, lines.size()) << "z3 answered too little";
    // z3 gives up on a few of the larger formats' divisions.
    if (lines[at] != "unknown") {
      EXPECT_EQ(lines[at], ours[k]) << texts[k];
    }
    ++at;
    if (ours[k] == "sat") {
      ASSERT_LT(at, lines.size());
      if (lines[at] != "unknown") {
        EXPECT_EQ(lines[at], "sat") << "z3 refutes the model\n" << texts[k];
      }
      ++at;
    }
  }
}

// The interval mode against the eager one and z3: the same verdict
// wherever it gives one, every model checked by z3; formulas it refuses
// (uninterpreted functions, shared bit-vector terms) raise "unimplemented",
// and a search past its budget raises instead of guessing.
TEST(FpEnvironment, IntervalModeAgreesWithEagerModeAndZ3)
{
  const std::string z3 = zolv_test::find_program("z3");
  TermManager tm;
  FpGen gen(tm, 86);
  gen.set_plain(true);
  const int formulas = std::getenv("QORVY_SWEEPS") ? 500 : 20;
  std::vector<std::string> texts, ours;
  std::string script = "(set-option :print-success false)\n(set-option :timeout 10000)\n";
  int decided = 0, refused = 0, undecided = 0;
  for (int k = 0; k < formulas; ++k) {
    const Term* f = gen.formula();
    const std::string text = smt2(tm, f);
    int verdicts[3] = {-1, -1, -1};
    std::map<const Term*, const Term*> model;
    bool refusal = false;
    for (int mode : {1, 2}) {
      zolv::Configuration cfg;
      cfg.model_generation = true;
      cfg.preprocessor.simplification = 0;
      cfg.theory.fp.mode = mode;
      zolv::Environment env(&cfg, &tm);
      env.assert_formula(f);
      try {
        verdicts[mode] = env.check();
      } catch (const zolv::Exception& e) {
        const std::string what = e.what();
        if (mode == 2 && what.find("unimplemented") != std::string::npos) {
          refusal = true;
        } else if (mode == 2 && what.find("gave up") != std::string::npos) {
          ++undecided;
        } else {
          ADD_FAILURE() << "mode " << mode << ": " << what << "\n" << text;
        }
        continue;
      }
      if (mode == 2 && verdicts[2] == 1) {
        for (const Term* c : leaves(tm, f)) {
          const Term* v = env.get_model_value(c);
          ASSERT_NE(v, nullptr) << c->to_shallow_str() << "\n" << text;
          model[c] = v;
        }
      }
    }
    if (refusal) {
      ++refused;
      continue;
    }
    if (verdicts[2] == -1) continue;
    ++decided;
    ASSERT_NE(verdicts[1], -1) << text;
    EXPECT_EQ(verdicts[2], verdicts[1]) << "modes 1 and 2 differ\n" << text;
    texts.push_back(text);
    ours.push_back(verdicts[2] == 1 ? "sat" : "unsat");
    script += "(push 1)\n" + text + "(check-sat)\n(pop 1)\n";
    if (verdicts[2] == 1) script += "(push 1)\n" + smt2(tm, with_model(tm, f, model)) + "(check-sat)\n(pop 1)\n";
  }
  EXPECT_EQ(refused, 0);
  EXPECT_GT(decided, formulas / 2) << undecided << " undecided";
  std::printf("interval mode: %d decided, %d undecided of %d\n", decided, undecided, formulas);
  if (z3.empty()) GTEST_SKIP() << "z3 not installed";
  const std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, script);
  std::size_t at = 0;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    ASSERT_LT(at, lines.size()) << "z3 answered too little";
    if (lines[at] != "unknown") {
      EXPECT_EQ(lines[at], ours[k]) << texts[k];
    }
    ++at;
    if (ours[k] == "sat") {
      ASSERT_LT(at, lines.size());
      if (lines[at] != "unknown") {
        EXPECT_EQ(lines[at], "sat") << "z3 refutes the model\n" << texts[k];
      }
      ++at;
    }
  }
}

TEST(FpEnvironment, IntervalModeRefusesUninterpretedFunctions)
{
  TermManager tm;
  const zolv::DataType* F = tm.get_fp_type(8, 23);
  const Term* x = tm.make_constant(tm.make_symbol("x", F));
  const Term* fx = tm.make_uninterpreted_function(tm.make_symbol("f", tm.get_function_type({F}, F)), {x});
  const Term* sbv = tm.make_fp_to_bv(8, tm.make_fprounding_even(), x);
  for (const Term* f : {tm.make_fp_lt(fx, x), tm.make_equal(sbv, tm.make_bv_number(zolv::QNumber(3), 8))}) {
    zolv::Configuration cfg;
    cfg.theory.fp.mode = 2;
    cfg.preprocessor.simplification = 0;
    zolv::Environment env(&cfg, &tm);
    env.assert_formula(f);
    try {
      const int v = env.check();
      ADD_FAILURE() << "verdict " << v << " for " << f->to_str();
    } catch (const zolv::Exception& e) {
      EXPECT_NE(std::string(e.what()).find("unimplemented"), std::string::npos) << e.what();
    }
  }
}

TEST(FpEnvironment, RefusalsComeBackAsErrors)
{
  TermManager tm;
  const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_fp_type(8, 23)));
  const Term* y = tm.make_constant(tm.make_symbol("y", tm.get_fp_type(8, 23)));
  {
    zolv::Configuration cfg;
    cfg.proof_generation = true;
    cfg.preprocessor.simplification = 0;
    zolv::Environment env(&cfg, &tm);
    env.assert_formula(tm.make_fp_lt(x, y));
    try {
      env.check();
      ADD_FAILURE() << "decided with proofs on";
    } catch (const zolv::Exception& e) {
      EXPECT_STREQ(e.what(), "can't produce proofs");
    }
  }
}

}  // namespace

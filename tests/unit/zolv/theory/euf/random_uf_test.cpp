// Random QF_UF formulas decided through the solver environment: verdicts
// against z3 on the environment's SMT-LIB dump, every model evaluated here
// and re-checked by z3 as define-fun values, the same verdicts under every
// dynamic Ackermann setting and with proofs on and off, and every dumped
// conflict, explanation and Ackermann lemma valid in z3.
#include <gtest/gtest.h>

#include <cstdlib>

#include "unit/zolv/theory/euf/uf_support.h"

namespace {

using zolv::Configuration;
using zolv::Environment;
using zolv::Term;
using namespace uf_test;

struct Setting {
  int dyn_ack;
  unsigned threshold, limit;
  bool proofs;
};

int rounds(int ci, int sweep)
{
  return std::getenv("QORVY_SWEEP") ? sweep : ci;
}

struct Outcome {
  int verdict;
  std::string model_script;
  std::vector<std::string> model_errors;
};

// Asserts `parts` random formulas of depth 4 (their conjunction is the
// problem).
Outcome decide(unsigned seed, const Setting& s, bool dump_lemmas, std::string* dump = nullptr, int parts = 1)
{
  Configuration cfg;
  cfg.theory.euf.dyn_ack = s.dyn_ack;
  cfg.theory.euf.dyn_ack_threshold = s.threshold;
  cfg.theory.euf.dyn_ack_limit = s.limit;
  cfg.proof_generation = s.proofs;
  cfg.debug.dump_theory_lemmas = dump_lemmas;
  cfg.model_generation = true;
  // The model is read from the engine and the E-graph, which never see
  // what top-level propagation eliminates.
  cfg.preprocessor.toplevel_propagation = false;
  Environment env(&cfg);
  Generator g(env.get_term_manager(), seed);
  const Term* f = env.get_term_manager()->make_true();
  for (int i = 0; i < parts; ++i) {
    const Term* p = g.formula(4);
    env.assert_formula(p);
    f = env.get_term_manager()->make_and(f, p);
  }
  if (dump) *dump = env_test::dump_text(env);
  Outcome r;
  r.verdict = env.check();
  if (r.verdict == 1) {
    Model model(env, g.sig);
    if (!model.value(f)) r.model_errors.push_back("the formula is false in the model");
    for (const Term* t : model.conflicts) r.model_errors.push_back("congruence missed at " + t->to_str());
    r.model_script = model.z3_check(f);
  }
  return r;
}

TEST(RandomUf, VerdictsAndModelsAgreeWithZ3)
{
  const int n = rounds(60, 600);
  std::string verdicts, models;
  std::vector<int> ours;
  std::vector<unsigned> model_seeds;
  for (int i = 0; i < n; ++i) {
    unsigned seed = 1000u + static_cast<unsigned>(i);
    std::string dump;
    Outcome r = decide(seed, {0, 1, 1000, false}, false, &dump, 1 + i % 3);
    ASSERT_NE(r.verdict, -1) << "seed " << seed;
    for (const std::string& e : r.model_errors) ADD_FAILURE() << "seed " << seed << ": " << e;
    ours.push_back(r.verdict);
    verdicts += dump + "(check-sat)\n(reset)\n";
    if (r.verdict == 1) {
      models += r.model_script + "(reset)\n";
      model_seeds.push_back(seed);
    }
  }
  if (z3_path().empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> z3 = env_test::z3_answers(verdicts);
  ASSERT_EQ(z3.size(), ours.size());
  int sat = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(z3[i], ours[i] == 1 ? "sat" : "unsat") << "seed " << 1000 + i;
    sat += ours[i] == 1;
  }
  // Both answers occur, or the generator tests little.
  EXPECT_GT(sat, n / 10);
  EXPECT_LT(sat, n - n / 10);
  std::vector<std::string> checked = env_test::z3_answers(models);
  ASSERT_EQ(checked.size(), model_seeds.size());
  for (std::size_t i = 0; i < checked.size(); ++i) EXPECT_EQ(checked[i], "sat") << "model of seed " << model_seeds[i];
}

TEST(RandomUf, SettingsKeepTheVerdicts)
{
  const Setting settings[] = {
      {0, 1, 1000, false}, {0, 1, 1000, true}, {1, 1, 1000, false}, {1, 0, 1000, true}, {2, 1, 2, false},
      {2, 5, 0, true},     {2, 1, 0, false},   {1, 5, 2, true},     {2, 0, 2, false},
  };
  const int n = rounds(25, 300);
  for (int i = 0; i < n; ++i) {
    unsigned seed = 5000u + static_cast<unsigned>(i);
    int first = -2;
    for (const Setting& s : settings) {
      Outcome r = decide(seed, s, false, nullptr, 1 + i % 3);
      for (const std::string& e : r.model_errors)
        ADD_FAILURE() << "seed " << seed << " dyn_ack " << s.dyn_ack << ": " << e;
      if (first == -2) first = r.verdict;
      EXPECT_EQ(r.verdict, first) << "seed " << seed << " dyn_ack " << s.dyn_ack << " threshold " << s.threshold
                                  << " limit " << s.limit << " proofs " << s.proofs;
    }
  }
}

TEST(RandomUf, DumpedConflictsExplanationsAndLemmasAreValid)
{
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const int n = rounds(20, 200);
  std::string script;
  std::size_t checks = 0;
  const std::size_t per_run = 40;
  for (int i = 0; i < n; ++i) {
    Setting s{i % 3, static_cast<unsigned>(i % 2), 1000, i % 2 == 0};
    decide(7000u + static_cast<unsigned>(i), s, true, nullptr, 6);
    // A sample of each run's dumps: each file is a conjunction that must
    // be unsatisfiable (a clause's negation).
    std::vector<std::string> files = dir.files();
    std::size_t step = files.size() / per_run + 1;
    for (std::size_t k = 0; k < files.size(); k += step) {
      script += dir.read(files[k]) + "(reset)\n";
      ++checks;
    }
    dir.clear();
  }
  ASSERT_GT(checks, 20u);
  if (z3_path().empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> z3 = env_test::z3_answers(script);
  ASSERT_EQ(z3.size(), checks);
  for (std::size_t k = 0; k < z3.size(); ++k) EXPECT_EQ(z3[k], "unsat") << "dump " << k;
}

}  // namespace

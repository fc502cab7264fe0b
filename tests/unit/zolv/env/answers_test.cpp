// Answers of the environment checked by other means: random push, assert,
// check and pop sequences over random Boolean formulas against exhaustive
// enumeration (and every satisfiable answer against the engine's values of
// the atoms), the same sequences with shallow backtrack points, and wider
// formulas against z3 on the environment's SMT-LIB 2 dump.
#include <gtest/gtest.h>

#include <cstdlib>

#include "env_support.h"
#include "zolv/dpll/externaldpll.h"

namespace {

using zolv::Configuration;
using zolv::Environment;
using zolv::Term;

// One random sequence run on an environment; the open levels' formulas are
// kept by the test to compute the expected answers.
struct Sequence {
  enum Op { ASSERT, PUSH, POP, CHECK };
  std::vector<std::pair<Op, const Term*>> ops;
};

Sequence make_sequence(env_test::FormulaGen& gen, int length)
{
  Sequence s;
  int open = 0;
  std::uniform_int_distribution<int> pick(0, 9);
  for (int i = 0; i < length; ++i) {
    int k = pick(gen.random());
    if (k < 4) {
      s.ops.emplace_back(Sequence::ASSERT, gen.formula(4));
    } else if (k < 6) {
      s.ops.emplace_back(Sequence::PUSH, nullptr);
      ++open;
    } else if (k < 8 && open > 0) {
      s.ops.emplace_back(Sequence::POP, nullptr);
      --open;
    } else {
      s.ops.emplace_back(Sequence::CHECK, nullptr);
    }
  }
  s.ops.emplace_back(Sequence::CHECK, nullptr);
  return s;
}

// The answers of the checks of the sequence, from the environment; each is
// compared with enumeration and, when satisfiable, with the formulas' values
// under the engine's model.
std::vector<int> run(Environment& env, const Sequence& s, const std::vector<const Term*>& atoms, bool check_answers)
{
  zolv::TermManager* m = env.get_term_manager();
  env_test::Evaluator eval(m, atoms);
  std::vector<std::vector<const Term*>> levels(1);
  std::vector<int> answers;
  for (auto [op, f] : s.ops) {
    switch (op) {
      case Sequence::ASSERT:
        env.assert_formula(f);
        levels.back().push_back(f);
        break;
      case Sequence::PUSH:
        env.push_backtrack_point();
        levels.emplace_back();
        break;
      case Sequence::POP:
        env.pop_backtrack_point();
        levels.pop_back();
        break;
      case Sequence::CHECK: {
        int got = env.check();
        answers.push_back(got);
        if (!check_answers) break;
        bool expected = false;
        std::vector<bool> values(atoms.size());
        for (std::uint64_t a = 0; a < (std::uint64_t(1) << atoms.size()) && !expected; ++a) {
          for (std::size_t i = 0; i < atoms.size(); ++i) values[i] = (a >> i) & 1;
          bool all = true;
          for (const auto& level : levels)
            for (const Term* g : level) all = all && eval(g, values);
          expected = all;
        }
        EXPECT_EQ(got, expected ? 1 : 0);
        if (got == 1) {
          std::vector<bool> model = env_test::model_values(env, atoms);
          for (const auto& level : levels)
            for (const Term* g : level) EXPECT_TRUE(eval(g, model)) << "falsified by the model: " << g->to_str();
        }
      }
    }
  }
  return answers;
}

// By default every third seed from 2 (every constant count twice; the
// enumeration of a few wide unsatisfiable sequences takes most of the
// time); QORVY_SWEEPS runs all sixty.
TEST(EnvAnswers, RandomSequencesAgainstEnumeration)
{
  int checks = 0, sat = 0;
  const bool sweep = std::getenv("QORVY_SWEEPS") != nullptr;
  for (unsigned seed = sweep ? 1 : 2; seed <= 60; seed += sweep ? 1 : 3) {
    int n = 3 + static_cast<int>(seed % 10);  // 3 to 12 constants
    std::vector<int> deep;
    Sequence seq;
    std::vector<const Term*> atoms;
    {
      Configuration cfg;
      cfg.bool_model_generation = true;
      Environment env(&cfg);
      atoms = env_test::bool_constants(env.get_term_manager(), n);
      env_test::FormulaGen gen(env.get_term_manager(), atoms, env_test::sweep_seed(seed));
      seq = make_sequence(gen, 30);
      deep = run(env, seq, atoms, true);
      for (int a : deep) checks += 1, sat += a == 1;
      if (::testing::Test::HasFailure()) FAIL() << "seed " << seed;
      // The same sequence with shallow backtrack points gives the same
      // answers; its labels are numbered from 1, one per open point.
      Configuration shallow_cfg;
      shallow_cfg.shallow_incrementality = true;
      shallow_cfg.bool_model_generation = true;
      Environment shallow(&shallow_cfg, env.get_term_manager());
      EXPECT_EQ(run(shallow, seq, atoms, false), deep) << "seed " << seed;
      const auto& labels = shallow.get_shallow_labels();
      std::size_t open = 0;
      for (auto [op, f] : seq.ops) open += op == Sequence::PUSH ? 1 : op == Sequence::POP ? -1 : 0;
      EXPECT_EQ(labels.size(), open);
      for (std::size_t i = 0; i < labels.size(); ++i)
        EXPECT_EQ(std::string(labels[i]->symbol->name).rfind(".btlabel", 0), 0u);
      EXPECT_EQ(shallow.get_dpll_solver()->get_backtrack_point_lits().size(), 0u) << "the engine sees no point";
    }
  }
  // Both answers are drawn often: about three checks in four are sat
  // (from 59 to 85 in a hundred over twenty seeds), so the unsat ones are
  // held to a tenth.
  std::printf("%d checks, %d sat\n", checks, sat);
  EXPECT_GT(sat, checks / 5);
  EXPECT_GT(checks - sat, checks / 10);
}

// Bounds as the unrolling checks make them: a point pushed over an empty
// stack, formulas, checks (with points nested inside, some left open over
// a check), then popped back to the empty stack; now and then a formula
// asserted under no point, which every later round keeps. Each answer is
// compared with enumeration, each model with the open formulas.
Sequence make_rounds(env_test::FormulaGen& gen, int rounds)
{
  Sequence s;
  auto pick = [&gen](int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen.random()); };
  for (int r = 0; r < rounds; ++r) {
    if (pick(6) == 0) s.ops.emplace_back(Sequence::ASSERT, gen.formula(2));
    s.ops.emplace_back(Sequence::PUSH, nullptr);
    for (int i = pick(4) + 1; i >= 0; --i) s.ops.emplace_back(Sequence::ASSERT, gen.formula(4));
    int open = 1;
    for (int step = pick(5); step > 0; --step) {
      const int k = pick(4);
      if (k == 0) {
        s.ops.emplace_back(Sequence::PUSH, nullptr);
        ++open;
      } else if (k == 1 && open > 1) {
        s.ops.emplace_back(Sequence::POP, nullptr);
        --open;
      } else if (k >= 2) {
        s.ops.emplace_back(Sequence::ASSERT, gen.formula(4));
      }
      s.ops.emplace_back(Sequence::CHECK, nullptr);
    }
    s.ops.emplace_back(Sequence::CHECK, nullptr);
    for (; open > 0; --open) s.ops.emplace_back(Sequence::POP, nullptr);
    if (pick(3) == 0) s.ops.emplace_back(Sequence::CHECK, nullptr);
  }
  return s;
}

TEST(EnvAnswers, RoundsOverAnEmptyStackAgainstEnumeration)
{
  int checks = 0, sat = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    const int n = 3 + static_cast<int>(seed % 6);  // 3 to 8 constants
    Configuration cfg;
    cfg.bool_model_generation = true;
    Environment env(&cfg);
    std::vector<const Term*> atoms = env_test::bool_constants(env.get_term_manager(), n);
    env_test::FormulaGen gen(env.get_term_manager(), atoms, env_test::sweep_seed(500 + seed));
    const Sequence seq = make_rounds(gen, 8);
    for (int a : run(env, seq, atoms, true)) checks += 1, sat += a == 1;
    if (::testing::Test::HasFailure()) FAIL() << "seed " << seed;
    EXPECT_EQ(env.num_backtrack_points(), 0u);
  }
  // Both answers are drawn often: about three checks in four are sat
  // (from 59 to 85 in a hundred over twenty seeds), so the unsat ones are
  // held to a tenth.
  std::printf("%d checks, %d sat\n", checks, sat);
  EXPECT_GT(sat, checks / 5);
  EXPECT_GT(checks - sat, checks / 10);
}

TEST(EnvAnswers, ShallowPointsAreLabelsAndAssumptions)
{
  Configuration cfg;
  cfg.shallow_incrementality = true;
  cfg.bool_model_generation = true;
  Environment env(&cfg);
  zolv::TermManager* m = env.get_term_manager();
  auto b = env_test::bool_constants(m, 3);
  env.assert_formula(m->make_not(b[0]));
  env.push_backtrack_point();
  env.assert_formula(m->make_or(b[0], b[1]));
  env.push_backtrack_point();
  env.assert_formula(m->make_not(b[1]));
  // Every formula inside a point holds only under its label's assumption.
  EXPECT_EQ(env.check(), 0);
  const auto& labels = env.get_shallow_labels();
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_STREQ(labels[0]->symbol->name, ".btlabel1");
  EXPECT_STREQ(labels[1]->symbol->name, ".btlabel2");
  int label2 = env.get_dpll_solver()->proxy_for_term(labels[1]);
  env.pop_backtrack_point();
  ASSERT_EQ(env.get_shallow_labels().size(), 1u);
  // The popped point's label is true for good.
  EXPECT_EQ(env.check(), 1);
  EXPECT_EQ(env.get_dpll_solver()->get_model_value(label2), zolv::l_True);
  EXPECT_EQ(env.get_dpll_solver()->level_of(label2), 0);
  auto values = env_test::model_values(env, b);
  EXPECT_FALSE(values[0]);
  EXPECT_TRUE(values[1]);
  env.push_backtrack_point();
  env.assert_formula(m->make_not(b[1]));
  EXPECT_EQ(env.check(), 0);
  EXPECT_STREQ(env.get_shallow_labels().back()->symbol->name, ".btlabel3");
}

// An outside engine that answers satisfiable and keeps the assumptions of
// every solve.
struct AssumptionRecorder : zolv::dpll::ExternalDpllInterface {
  std::vector<std::vector<int>> solves;
  void add_clause(std::vector<int>&, bool, bool) override {}
  int solve(std::vector<int>& assumptions, std::vector<int>&) override
  {
    solves.push_back(assumptions);
    if (!solves.back().empty() && solves.back().back() == 0) solves.back().pop_back();
    return 1;
  }
  int model_value(int) override { return 0; }
  void set_decision_var(int, bool) override {}
  void set_frozen(int, bool) override {}
  int new_var(bool, bool) override { return 0; }
  void enqueue_assignment(int) override {}
  void remove_clauses_containing(int) override {}
  void reset_interface() override {}
  void set_callback_sink(zolv::dpll::DpllCallbackEvents*) override {}
};

TEST(EnvAnswers, AShallowCheckAssumesEveryOpenLabelFalse)
{
  Configuration cfg;
  cfg.shallow_incrementality = true;
  Environment env(&cfg);
  AssumptionRecorder engine;
  env.set_external_solver(&engine);
  zolv::TermManager* m = env.get_term_manager();
  auto b = env_test::bool_constants(m, 3);
  // The negated label of each open point, oldest first, in the engine's
  // outside numbering.
  auto negated_labels = [&env]() {
    std::vector<int> out;
    for (const Term* l : env.get_shallow_labels()) out.push_back(-(env.get_dpll_solver()->proxy_for_term(l) + 1));
    return out;
  };
  env.assert_formula(m->make_or(b[0], b[1]));
  EXPECT_EQ(env.check(), 1);
  env.push_backtrack_point();
  env.assert_formula(b[1]);
  env.push_backtrack_point();
  env.assert_formula(b[2]);
  EXPECT_EQ(env.check(), 1);
  env.pop_backtrack_point();
  EXPECT_EQ(env.check(), 1);
  env.push_backtrack_point();
  EXPECT_EQ(env.check(), 1);
  ASSERT_EQ(engine.solves.size(), 4u);
  EXPECT_TRUE(engine.solves[0].empty()) << "no point open";
  EXPECT_EQ(engine.solves[1].size(), 2u);
  EXPECT_EQ(engine.solves[2].size(), 1u);
  EXPECT_EQ(engine.solves[3], negated_labels());
  EXPECT_EQ(engine.solves[3].size(), 2u);
  EXPECT_EQ(engine.solves[2][0], engine.solves[3][0]) << "the first point keeps its label";
  EXPECT_NE(engine.solves[1][1], engine.solves[3][1]) << "a popped label is never reused";
}

TEST(EnvAnswers, WiderFormulasAgainstZ3OnTheDump)
{
  if (zolv_test::find_program("z3").empty()) GTEST_SKIP() << "z3 is not installed";
  int compared = 0, sat = 0;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    Configuration cfg;
    Environment env(&cfg);
    int n = 40 + static_cast<int>(seed * 27 % 161);
    auto atoms = env_test::bool_constants(env.get_term_manager(), n);
    env_test::FormulaGen gen(env.get_term_manager(), atoms, env_test::sweep_seed(1000 + seed));
    int open = 0;
    // One z3 run per sequence: each check's dump in a scope of its own.
    std::string script;
    std::vector<int> ours;
    for (int step = 0; step < 8; ++step) {
      int k = static_cast<int>(gen.random()() % 6);
      if (k == 0) {
        env.push_backtrack_point();
        ++open;
      } else if (k == 1 && open > 0) {
        env.pop_backtrack_point();
        --open;
      } else {
        for (int i = 0; i < n / 8; ++i) env.assert_formula(gen.formula(5));
      }
      ours.push_back(env.check());
      script += "(push 1)\n" + env_test::dump_text(env) + "(check-sat)\n(pop 1)\n";
    }
    std::vector<std::string> theirs = env_test::z3_answers(script);
    ASSERT_EQ(theirs.size(), ours.size()) << "seed " << seed << (theirs.empty() ? "" : ": " + theirs.back());
    for (std::size_t i = 0; i < ours.size(); ++i) {
      ASSERT_TRUE(theirs[i] == "sat" || theirs[i] == "unsat") << "z3: " << theirs[i];
      EXPECT_EQ(ours[i], theirs[i] == "sat" ? 1 : 0) << "seed " << seed << " step " << i;
      ++compared;
      sat += ours[i] == 1;
    }
  }
  EXPECT_GT(sat, 0);
  EXPECT_LT(sat, compared);
}

}  // namespace

// Models of satisfiable checks, re-checked by other means: random Boolean
// problems evaluated by the test's own evaluator from the model's values
// of the constants, bit-vector and arithmetic models decided by top-level
// substitution and checked by z3, the model store's rules and the
// representative selector as tables, and the environment's side of models
// and theory lemmas.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "env_support.h"
#include "models_support.h"
#include "unit/zolv/theory/euf/uf_support.h"
#include "zolv/env/modelrootselector.h"
#include "zolv/env/modelstore.h"
#include "zolv/preprocessing/toplevelpropagator.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/theory/euf/eufsolver.h"
#include "zolv/theory/interfaceeq.h"

namespace {

using zolv::Configuration;
using zolv::Environment;
using zolv::Term;
using zolv::TermManager;
using zolv::TheoryLit;

// The constants of the formulas, each once.
std::set<const Term*> constants_of(TermManager* m, const std::vector<const Term*>& formulas)
{
  // Shared subterms are pushed once per parent and dropped by the seen test when popped, so a term
  // is expanded once however often it occurs. The set is ordered by address, which is good enough
  // for comparing contents but says nothing about model order.
  std::set<const Term*> out;
  std::vector<const Term*> stack(formulas.begin(), formulas.end());
  std::set<const Term*> seen;
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    if (m->is_constant(t->symbol)) out.insert(t);
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
  }
  return out;
}

// --- Random Boolean problems ---------------------------------------------------

TEST(EnvModels, RandomBooleanModelsSatisfyTheOpenLevels)
{
  // The same 40 seeds run under both model settings, one with full models and one with Boolean
  // models only, so a difference between the two shows up on identical problems.
  for (bool full : {true, false}) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
      Configuration cfg;
      cfg.model_generation = full;
      cfg.bool_model_generation = !full;
      // The log is captured because the search for the propagator's BAD line after the steps is
      // part of the test.
      cfg.verbosity = 2;
      Environment env(&cfg);
      std::ostringstream log;
      env.get_logger().set_out(&log);
      TermManager* m = env.get_term_manager();
      // Between 4 and 9 constants: seed 5 gives 9, seed 6 gives 4 again.
      int n = 4 + static_cast<int>(seed % 6);
      auto atoms = env_test::bool_constants(m, n);
      // Never used in a formula, so it shows what the model says of a constant that nothing
      // constrains.
      const Term* idle = env_test::bool_constants(m, 1, "idle")[0];
      env_test::FormulaGen gen(m, atoms, env_test::sweep_seed(seed));
      // The evaluator gets the same atoms vector that model_values is given below, so position i
      // means the same constant in both.
      env_test::Evaluator eval(m, atoms);
      std::vector<std::vector<const Term*>> levels(1);
      // This is a reference to the generator's own engine. Step choices and formulas come from one
      // stream, so one more draw anywhere changes the rest of the run for that seed.
      std::mt19937& rng = gen.random();
      auto pick = [&]() { return atoms[std::uniform_int_distribution<std::size_t>(0, atoms.size() - 1)(rng)]; };
      for (int step = 0; step < 30; ++step) {
        // Of ten outcomes, 0 to 5 assert a formula, 6 and 7 push, 8 and 9 pop. A pop drawn with
        // just the base level open does nothing.
        int k = std::uniform_int_distribution<int>(0, 9)(rng);
        const Term* f = nullptr;
        // Units and equivalences of constants are what top-level
        // propagation eliminates.
        if (k <= 1) f = std::bernoulli_distribution(0.5)(rng) ? pick() : m->make_not(pick());
        else if (k == 2) f = m->make_iff(pick(), pick());
        else if (k == 3) f = m->make_and(pick(), gen.formula(2));
        else if (k <= 5) f = gen.formula(3);
        if (f) {
          env.assert_formula(f);
          // levels mirrors the environment's backtrack points. It must change together with them,
          // since it decides which formulas the model is held to.
          levels.back().push_back(f);
        } else if (k <= 7) {
          env.push_backtrack_point();
          levels.emplace_back();
        } else if (levels.size() > 1) {
          env.pop_backtrack_point();
          levels.pop_back();
        }
        // Checks come after steps 2, 5, 8 and so on, ten per run, so several assertions, pushes
        // and pops can pile up between two checks.
        if (step % 3 != 2) continue;
        int got = env.check();
        // 1 is the satisfiable answer. Other answers are passed over, because this test judges
        // models and not verdicts.
        if (got != 1) continue;
        std::vector<bool> values = env_test::model_values(env, atoms);
        for (const auto& level : levels)
          for (const Term* g : level)
            EXPECT_TRUE(eval(g, values)) << "seed " << seed << ": falsified " << g->to_str();
        // Eliminated constants satisfy their substitutions.
        for (const Term* a : atoms)
          if (const Term* s = env.get_toplevel_propagator()->get_substitution(a)) {
            // The equivalence is built only to be evaluated and is not asserted. An eliminated
            // constant may be missing from what the engine solved, so its value has to be derived
            // from s and agree with it.
            EXPECT_TRUE(eval(m->make_iff(a, s), values)) << "seed " << seed << ": " << a->to_str();
          }
        EXPECT_EQ(env.get_model_value(idle), m->make_false()) << "constrained by nothing";
        // Each constant of the formulas once, by symbol id then term id.
        std::vector<const Term*> asserted;
        env.get_asserted_formulas(asserted);
        // The expected constants come from the environment's own list of asserted formulas, which
        // leaves idle out: it has a value on request but is not listed.
        std::set<const Term*> expected = constants_of(m, asserted);
        std::vector<const Term*> listed;
        for (auto it = env.model_begin(); it != env.model_end(); ++it) {
          listed.push_back(it->first);
          EXPECT_EQ(it->second, env.get_model_value(it->first));
        }
        // Neighbours must increase strictly, which also rules out duplicates. The comparison as
        // sets below therefore hides no constant listed twice. Starting at 1 keeps an empty list
        // out of the loop.
        for (std::size_t i = 1; i < listed.size(); ++i) {
          const Term* a = listed[i - 1];
          const Term* b = listed[i];
          EXPECT_TRUE(a->symbol->id < b->symbol->id || (a->symbol == b->symbol && a->id < b->id));
        }
        EXPECT_EQ(std::set<const Term*>(listed.begin(), listed.end()), expected) << "seed " << seed;
      }
      EXPECT_EQ(log.str().find("TOPLEVELPROP - BAD: "), std::string::npos) << "seed " << seed;
      // Stops at the first seed that fails, so the output names one problem to replay instead of
      // many.
      if (::testing::Test::HasFailure()) FAIL() << "seed " << seed << (full ? " (full models)" : " (Boolean models)");
    }
  }
}

// An unrolling in miniature, as bounded model checking builds it: each
// frame defines the next state from the current one and free inputs
// (definitions that top-level propagation substitutes, chained through
// the frames), a query per frame lives in a backtrack point, and some
// frames are added inside a point and popped again, so that terms met by
// a popped formula come back in later ones. Every model satisfies every
// open formula and every substitution.
TEST(EnvModels, UnrolledDefinitionsGiveModelsOfEveryOpenLevel)
{
  // Frames 0 to 7 with three state bits and two inputs give 8 * 5 = 40 constants, all in atoms.
  const int frames = 7, width = 3, inputs = 2;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    Configuration cfg;
    // Odd seeds ask for Boolean models and even seeds for full ones, so both settings are met
    // within one sweep.
    cfg.model_generation = seed % 2 == 0;
    cfg.bool_model_generation = seed % 2 != 0;
    Environment env(&cfg);
    TermManager* m = env.get_term_manager();
    std::vector<const Term*> atoms;
    std::vector<std::vector<const Term*>> state, in;
    for (int t = 0; t <= frames; ++t) {
      state.push_back(env_test::bool_constants(m, width, "s" + std::to_string(t) + "_"));
      in.push_back(env_test::bool_constants(m, inputs, "i" + std::to_string(t) + "_"));
      atoms.insert(atoms.end(), state.back().begin(), state.back().end());
      atoms.insert(atoms.end(), in.back().begin(), in.back().end());
    }
    env_test::Evaluator eval(m, atoms);
    std::mt19937 rng(env_test::sweep_seed(seed));
    // The same transition and query at every frame: generators of one seed
    // over each frame's constants draw the same formulas, renamed.
    std::vector<std::vector<const Term*>> next;
    std::vector<const Term*> bad;
    for (int t = 0; t <= frames; ++t) {
      // The state comes first and the inputs after it in each frame. The order must be the same
      // for all frames, or equal draws would no longer pick corresponding constants.
      std::vector<const Term*> own(state[static_cast<std::size_t>(t)]);
      own.insert(own.end(), in[static_cast<std::size_t>(t)].begin(), in[static_cast<std::size_t>(t)].end());
      env_test::FormulaGen gen(m, own, env_test::sweep_seed(seed));
      next.emplace_back();
      // The next-state formulas are drawn before the query in each frame. This fixed order is what
      // makes formula j of one frame the renaming of formula j of another.
      for (int j = 0; j < width; ++j) next.back().push_back(gen.formula(3));
      bad.push_back(gen.formula(2));
    }
    // Defines state t+1 from state and inputs of t, one equivalence per bit, so t may go up to
    // frames - 1. With t = 0, state[1][j] is tied to next[0][j], a formula over state[0] and
    // in[0].
    auto step = [&](int t) {
      std::vector<const Term*> r;
      for (int j = 0; j < width; ++j)
        r.push_back(m->make_iff(state[static_cast<std::size_t>(t + 1)][static_cast<std::size_t>(j)],
                                next[static_cast<std::size_t>(t)][static_cast<std::size_t>(j)]));
      return r;
    };
    std::vector<std::vector<const Term*>> levels(1);
    // Must run right after a check that returned 1 and before the pop, while the model exists and
    // levels still lists what it has to satisfy.
    auto check_model = [&](int t) {
      std::vector<bool> values = env_test::model_values(env, atoms);
      for (const auto& level : levels)
        for (const Term* g : level) EXPECT_TRUE(eval(g, values)) << "seed " << seed << " frame " << t;
      for (const Term* a : atoms)
        if (const Term* s = env.get_toplevel_propagator()->get_substitution(a)) {
          EXPECT_TRUE(eval(m->make_iff(a, s), values)) << "seed " << seed << ": " << a->to_str();
        }
    };
    // Asserting and recording go through one place so that the environment and levels cannot drift
    // apart.
    auto add = [&](const Term* f) {
      env.assert_formula(f);
      levels.back().push_back(f);
    };
    for (int t = 0; t < frames; ++t) {
      if (std::bernoulli_distribution(0.4)(rng)) {
        // The frame tried inside a point first, popped, then kept.
        env.push_backtrack_point();
        levels.emplace_back();
        for (const Term* f : step(t)) add(f);
        // The query is about the state that the definitions just added reach, hence t + 1. It also
        // ranges over the inputs of frame t + 1, which nothing defines.
        add(bad[static_cast<std::size_t>(t + 1)]);
        if (env.check() == 1) check_model(t);
        env.pop_backtrack_point();
        levels.pop_back();
      }
      // Added outside the query's point, so the definitions stay. At frame t the base level holds
      // those of frames 0 to t, and a value may have to be traced back through the whole chain.
      for (const Term* f : step(t)) add(f);
      // The first state is otherwise free. In about half of the seeds one of its bits is fixed to
      // false, which gives the chain a constant to propagate from. The draw happens at t = 0 only,
      // because of the short circuit.
      if (t == 0 && std::bernoulli_distribution(0.5)(rng)) add(m->make_not(state[0][0]));
      env.push_backtrack_point();
      levels.emplace_back();
      add(bad[static_cast<std::size_t>(t + 1)]);
      if (env.check() == 1) check_model(t);
      env.pop_backtrack_point();
      levels.pop_back();
    }
    if (::testing::Test::HasFailure()) FAIL() << "seed " << seed;
  }
}

// With x = y, f(x) and f(y) are two terms but one point of the function. The iteration must list
// that point once, with its argument already replaced by the value.
TEST(EnvModels, IterationMergesApplicationsWithEqualArgumentValues)
{
  Configuration cfg;
  cfg.model_generation = true;
  Environment env(&cfg);
  TermManager* m = env.get_term_manager();
  const zolv::DataType* I = m->get_int_type();
  const Term* x = m->make_constant(m->make_symbol("x", I));
  const Term* y = m->make_constant(m->make_symbol("y", I));
  const zolv::Symbol* f = m->make_symbol("f", m->get_function_type({I}, I));
  const zolv::Symbol* P = m->make_symbol("P", m->get_function_type({I}, m->get_bool_type()));
  const Term* fx = m->make_uninterpreted_function(f, {x});
  const Term* fy = m->make_uninterpreted_function(f, {y});
  env.assert_formula(m->make_equal(x, y));
  env.assert_formula(m->make_uninterpreted_function(P, {fx}));
  // Brings f(y) into the formulas next to f(x). Without it there would be a single application and
  // nothing to merge. P(x) is the way to satisfy the clause without it.
  env.assert_formula(m->make_or(m->make_uninterpreted_function(P, {fy}), m->make_uninterpreted_function(P, {x})));
  ASSERT_EQ(env.check(), 1);
  EXPECT_EQ(env.get_model_value(x), env.get_model_value(y));
  int f_entries = 0;
  for (auto it = env.model_begin(); it != env.model_end(); ++it)
    if (it->first->symbol == f) {
      ++f_entries;
      // The child is compared with the value of x, so an entry written as f(x) over the constant
      // itself would not pass.
      EXPECT_EQ(it->first->get_child(0), env.get_model_value(x));
    }
  EXPECT_EQ(f_entries, 1);
}

// --- Bit-vector and arithmetic models by substitution, checked by z3 ----------------

TEST(EnvModels, SubstitutedModelsAreCheckedByZ3)
{
  std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  // make returns the formula and fills its second argument with the constants to declare and to
  // ask values for. A constant left out of that vector would be undeclared in the script.
  struct Row {
    const char* what;
    std::function<const Term*(TermManager*, std::vector<const Term*>&)> make;
  };
  auto bv = [](TermManager* m, const char* name, unsigned long w) {
    return m->make_constant(m->make_symbol(name, m->get_bv_type(w)));
  };
  auto in = [](TermManager* m, const char* name) { return m->make_constant(m->make_symbol(name, m->get_int_type())); };
  const Row rows[] = {
      {"bit-vector chain",
       [&](TermManager* m, std::vector<const Term*>& c) {
         // The chain must be followed in order: x is 5, y is 5 + 1 = 6, and z joins the two, 0x65
         // or 101 with y as the high half.
         const Term* x = bv(m, "x", 4);
         const Term* y = bv(m, "y", 4);
         const Term* z = bv(m, "z", 8);
         c = {x, y, z};
         return m->make_and(m->make_and(m->make_equal(x, m->make_bv_number(5, 4)),
                                        m->make_equal(y, m->make_bv_add(x, m->make_bv_number(1, 4)))),
                            m->make_equal(z, m->make_bv_concat(y, x)));
       }},
      {"linear chain",
       [&](TermManager* m, std::vector<const Term*>& c) {
         // Here a depends on b, whose value comes from the second equation: b is 2, so a is 2 + 3
         // = 5.
         const Term* a = in(m, "a");
         const Term* b = in(m, "b");
         c = {a, b};
         return m->make_and(m->make_equal(a, m->make_plus(b, m->make_number(3))), m->make_equal(b, m->make_number(2)));
       }},
      {"sum solved for its last summand",
       [&](TermManager* m, std::vector<const Term*>& c) {
         // Not a unique model: a is free, b must be 7 - a and d twice a. For example a = 3 gives b
         // = 4 and d = 6. Any such triple passes, since z3 judges the values and no fixed answer
         // is expected.
         const Term* a = in(m, "a");
         const Term* b = in(m, "b");
         const Term* d = in(m, "d");
         c = {a, b, d};
         return m->make_and(m->make_equal(m->make_plus(a, b), m->make_number(7)), m->make_equal(d, m->make_plus(a, a)));
       }},
      {"selected bits and extensions",
       [&](TermManager* m, std::vector<const Term*>& c) {
         // Bits 5 to 2 of x must read 1001, which sets bits 5 and 2 and gives 36 when the four
         // other bits are zero. Those bits are free but still need values. y is 12, and w, being
         // one bit and not 0, is 1.
         const Term* x = bv(m, "x", 8);
         const Term* y = bv(m, "y", 4);
         const Term* w = bv(m, "w", 1);
         c = {x, y, w};
         return m->make_and(
             m->make_and(m->make_equal(m->make_bv_extract(5, 2, x), m->make_bv_number(9, 4)),
                         m->make_equal(m->make_bv_zero_extend(4, y), m->make_bv_number(12, 8))),
             m->make_not(m->make_equal(w, m->make_bv_number(0, 1))));
       }},
      {"real chain and a free real",
       [&](TermManager* m, std::vector<const Term*>& c) {
         // s is 2 and r is 2 + 1/2 = 5/2, so a value may be a fraction. t = t holds for any t: p
         // must be true, while t is restricted by nothing and must get a value all the same.
         const Term* r = m->make_constant(m->make_symbol("r", m->get_real_type()));
         const Term* s = m->make_constant(m->make_symbol("s", m->get_real_type()));
         const Term* t = m->make_constant(m->make_symbol("t", m->get_real_type()));
         const Term* p = m->make_constant(m->make_symbol("p", m->get_bool_type()));
         c = {r, s, t, p};
         return m->make_and(m->make_and(m->make_equal(r, m->make_plus(s, m->make_number(zolv::QNumber(1L, 2L)))),
                                        m->make_equal(s, m->make_number(2))),
                            m->make_iff(p, m->make_equal(t, t)));
       }},
      {"free variables beside substituted ones",
       [&](TermManager* m, std::vector<const Term*>& c) {
         // y is free, and p and x follow from it. y = 3 gives p true and x = 6; y = 8 gives p
         // false and x = 0, because 8 + 8 wraps at four bits.
         const Term* x = bv(m, "x", 4);
         const Term* y = bv(m, "y", 4);
         const Term* p = m->make_constant(m->make_symbol("p", m->get_bool_type()));
         c = {x, y, p};
         return m->make_and(m->make_iff(p, m->make_equal(y, m->make_bv_number(3, 4))),
                            m->make_equal(x, m->make_bv_add(y, y)));
       }},
  };
  for (const Row& row : rows) {
    Configuration cfg;
    cfg.model_generation = true;
    cfg.verbosity = 2;
    // A new environment per row, since the rows reuse names with other types: x has four bits in
    // one row and eight in another.
    Environment env(&cfg);
    std::ostringstream log;
    env.get_logger().set_out(&log);
    TermManager* m = env.get_term_manager();
    std::vector<const Term*> consts;
    const Term* f = row.make(m, consts);
    env.assert_formula(f);
    ASSERT_EQ(env.check(), 1) << row.what;
    zolv::Configuration::Printer settings;
    zolv::SmtLib2TermPrinterNoDefines p(m, &settings, "", "");
    std::ostringstream script;
    // Declarations go first, as SMT-LIB requires a symbol to be declared before it is used.
    for (const Term* c : consts) p.print_symbol_declaration(script, c->symbol);
    script << "(assert ";
    p.print_term(script, f, false);
    script << ")\n";
    for (const Term* c : consts) {
      const Term* v = env.get_model_value(c);
      // Without this test a model that merely repeats a definition, say y + y for x, would pass:
      // z3 would find that equality satisfiable too. Only proper values pin the constants down.
      ASSERT_TRUE(zolv::termsimpl::is_value(m, v, false)) << row.what << ": " << v->to_str();
      // Once all constants are fixed by such equalities, z3 has nothing left to choose, and sat
      // means that these very values satisfy the formula.
      script << "(assert (= ";
      p.print_term(script, c, false);
      script << " ";
      p.print_term(script, v, false);
      script << "))\n";
    }
    script << "(check-sat)\n";
    std::string text = zolv_test::z3_spelling(script.str());
    auto out = zolv_test::run_script(z3, {"-smt2"}, text);
    // Guards out[0] below in case the run gave no output.
    ASSERT_FALSE(out.empty()) << row.what;
    EXPECT_EQ(out[0], "sat") << row.what << "\n" << text;
    EXPECT_EQ(log.str().find("TOPLEVELPROP - BAD: "), std::string::npos) << row.what;
  }
}

// --- The model store's rules ------------------------------------------------------------

struct StoreFixture : ::testing::Test {
  // The order of these members matters. The simplifier, engine and store are built with pointers
  // to members declared above them, and are destroyed before those.
  Configuration cfg;
  TermManager m;
  zolv::StdTermSimplifier simp{&m};
  zolv::DpllSolver dpll{&cfg.dpll, &m};
  // The store gets a manager and an engine and null for its other collaborators, so these tests
  // fill it by hand through constraints and tell_atom instead of through an environment.
  zolv::ModelStore store{&m, nullptr, nullptr, &dpll, nullptr, nullptr};
  const zolv::DataType* I = m.get_int_type();

  StoreFixture()
  {
    m.set_simplifier(&simp);
    m.enable_simplifications(true);
  }
  // The manager outlives simp, which is declared after it, so it has to drop the pointer before
  // the members are destroyed.
  ~StoreFixture() override { m.set_simplifier(nullptr); }
  const Term* var(const std::string& name, const zolv::DataType* type)
  {
    return m.make_constant(m.make_symbol(name, type));
  }
  const Term* eq(const Term* a, const Term* b) { return zolv::make_interface_equality(&m, a, b); }
};

// Two kinds of constants are told apart: x and y are known to the equality solver before compute,
// while z is first met when its value is asked for.
TEST_F(StoreFixture, FreshValuesFollowTheRules)
{
  const Term* x = var("x", I);
  const Term* y = var("y", I);
  const Term* z = var("z", I);
  // Numerals the model knows are skipped; two classes get two numerals
  // from the running counter.
  zolv::euf::Solver* e = store.get_equality_solver();
  // 0 and 1 are told as terms and equated with nothing, which is enough to make them unavailable
  // as fresh values for x and y.
  e->tell_atom(m.make_number(0));
  e->tell_atom(m.make_number(1));
  e->tell_atom(x);
  e->tell_atom(y);
  store.compute();
  const Term* vx = store.get_value(x);
  const Term* vy = store.get_value(y);
  EXPECT_NE(vx, vy);
  for (const Term* v : {vx, vy}) {
    EXPECT_TRUE(m.is_number(v->symbol, nullptr)) << v->to_str();
    EXPECT_NE(v, m.make_number(0));
    EXPECT_NE(v, m.make_number(1));
  }
  // A constant the model never saw gets 0, keeps it, and terms over it
  // agree.
  EXPECT_EQ(store.get_value(z), m.make_number(0));
  // Asked again on purpose: the first answer must stick. 0 is allowed here although the solver
  // knows that numeral, unlike for x and y.
  EXPECT_EQ(store.get_value(z), m.make_number(0));
  // z stands for 0 inside a larger term too, so z + 1 evaluates to 1.
  EXPECT_EQ(store.get_value(m.make_plus(z, m.make_number(1))), m.make_number(1));
  EXPECT_EQ(store.get_value(m.make_plus(x, m.make_number(0))), vx);
}

// One bit leaves two candidates, so running out of values can be forced: a is barred from one of
// them and b from both.
TEST_F(StoreFixture, OneBitConstantsTakeAMergeableNumeralOrFail)
{
  const zolv::DataType* B1 = m.get_bv_type(1);
  const Term* a = var("a", B1);
  const Term* b = var("b", B1);
  const Term* zero = m.make_bv_number(0, 1);
  const Term* one = m.make_bv_number(1, 1);
  store.add_model_constraint(eq(a, zero), false);
  store.get_equality_solver()->tell_atom(one);
  // The search starts at 0, which a must differ from, so a takes 1 and the call returns 2.
  EXPECT_EQ(store.set_abstract_model_value(a, 0, true), 2);
  EXPECT_EQ(store.get_value(a), one);
  store.add_model_constraint(eq(b, zero), false);
  store.add_model_constraint(eq(b, one), false);
  // With 0 and 1 both excluded there is no value for b. The store must report that with an
  // exception naming b instead of returning a value that breaks a constraint.
  try {
    store.set_abstract_model_value(b, 0, true);
    ADD_FAILURE() << "no numeral is left for b";
  } catch (const zolv::Exception& ex) {
    EXPECT_EQ(std::string(ex.what()), "Impossible to assign a concrete model value to " + b->to_shallow_str());
  }
}

// Values of an uninterpreted sort are symbols named @ plus a number. They must be new names,
// differ from each other and compare as distinct constants.
TEST_F(StoreFixture, UninterpretedSortsGetAbstractValuesThatCompare)
{
  const zolv::DataType* U = m.get_simple_type("U", false);
  const Term* u1 = var("u1", U);
  const Term* u2 = var("u2", U);
  m.make_symbol("@0", I);  // a name in use by another type
  store.compute();
  // The returned counter is handed to the next call. @0 belongs to an Int symbol already, so u1
  // gets @1 and u2 gets @2.
  int c = store.set_abstract_model_value(u1, 0, true);
  EXPECT_EQ(c, 1);
  c = store.set_abstract_model_value(u2, c, true);
  EXPECT_EQ(c, 2);
  const Term* v1 = store.get_value(u1);
  const Term* v2 = store.get_value(u2);
  EXPECT_STREQ(v1->symbol->name, "@1");
  EXPECT_STREQ(v2->symbol->name, "@2");
  EXPECT_EQ(v1->symbol->get_output_type(), U);
  EXPECT_EQ(store.get_value(m.make_equal(u1, u2)), m.make_false());
  // Simplification is off while these two equalities are built, so that the manager does not fold
  // them first. The store then has to decide them itself. It must be switched on again before the
  // store is used further.
  m.enable_simplifications(false);
  const Term* same = m.make_equal(v1, v1);
  const Term* differ = m.make_equal(v1, v2);
  m.enable_simplifications(true);
  EXPECT_EQ(store.get_normalized(same), m.make_true());
  EXPECT_EQ(store.get_normalized(differ), m.make_false());
  // A term of the sort the model never saw still gets a value of its sort,
  // and so does an array over it.
  const Term* u3 = var("u3", U);
  const Term* v3 = store.get_value(u3);
  EXPECT_TRUE(store.is_good_model_value(v3));
  EXPECT_EQ(v3->symbol->get_output_type(), U);
  const zolv::DataType* A = m.get_array_type(I, U);
  const Term* arr = var("arr", A);
  // Nothing is known of arr, so the read at 4 needs a value of the element sort. Asking again
  // below must give the same term.
  const Term* va = store.get_value(m.make_array_read(arr, m.make_number(4)));
  EXPECT_TRUE(store.is_good_model_value(va));
  EXPECT_EQ(va->symbol->get_output_type(), U);
  EXPECT_EQ(store.get_value(m.make_array_read(arr, m.make_number(4))), va);
}

// Follows each row by hand: a = b forces f(a) = f(b), so @0 = @1. Joining a and c gives f(c) the
// value @0, which c has as well. Joining b and f(c) gives f(f(c)) the value @1. Only the first row
// clashes.
TEST(EnvModels, AFreeAtomNeverJoinsTwoAbstractValues)
{
  // f(a) = @0 and f(b) = @1: the free atom made true joins a and b, and by
  // congruence the two values, unless a or b already is f(a) or f(b)'s
  // class through another value. (The atom, an equality the store may
  // make true, the value it must get.)
  struct Row {
    const char* what;
    int left, right;  // 0..3: a, b, c, f(c); c's class is @0's
    bool value;
  };
  const Row rows[] = {
      {"a = b joins @0 and @1 through f", 0, 1, false},
      {"a = c joins no two values", 0, 2, true},
      {"b = f(c) joins no two values", 1, 3, true},
  };
  for (const Row& row : rows) {
    Configuration cfg;
    TermManager m;
    zolv::StdTermSimplifier simp{&m};
    m.set_simplifier(&simp);
    zolv::DpllSolver dpll{&cfg.dpll, &m};
    {
      // The inner block ends the store's life while the simplifier is still installed. After it
      // the manager drops the pointer, before simp itself goes at the end of the iteration.
      zolv::ModelStore store{&m, nullptr, nullptr, &dpll, nullptr, nullptr};
      const zolv::DataType* U = m.get_simple_type("U", false);
      auto var = [&](const char* name) { return m.make_constant(m.make_symbol(name, U)); };
      const zolv::Symbol* f = m.make_symbol("f", m.get_function_type({U}, U));
      const Term* c = var("c");
      // The rows' left and right are positions in this array, so its order must match theirs.
      const Term* t[] = {var("a"), var("b"), c, m.make_uninterpreted_function(f, {c})};
      const Term* v0 = var("@0");
      const Term* v1 = var("@1");
      auto eq = [&](const Term* x, const Term* y) { return zolv::make_interface_equality(&m, x, y); };
      store.add_model_constraint(eq(m.make_uninterpreted_function(f, {t[0]}), v0), true);
      store.add_model_constraint(eq(m.make_uninterpreted_function(f, {t[1]}), v1), true);
      store.add_model_constraint(eq(c, v0), true);
      const Term* atom = eq(t[row.left], t[row.right]);
      // The atom is given a value like any other term without one: true where the join is
      // harmless, false where it would make @0 and @1 equal.
      store.set_abstract_model_value(atom, 0, true);
      zolv::euf::Solver* e = store.get_equality_solver();
      EXPECT_EQ(e->get_representative(t[row.left]) == e->get_representative(t[row.right]), row.value) << row.what;
      EXPECT_NE(e->get_representative(v0), e->get_representative(v1)) << row.what;
      // The atom's own value has to agree with the classes: a pair left apart must read as false,
      // not merely as undecided.
      EXPECT_EQ(store.get_normalized(atom), row.value ? m.make_true() : m.make_false()) << row.what;
      // Asserted, a join of the two values contradicts the model.
      if (!row.value) {
        // Now the join is demanded, not just preferred, so there is no way out and the store must
        // throw. This comes last because the store is not used again after the contradiction.
        try {
          store.add_model_constraint(atom, true);
          ADD_FAILURE() << row.what << ": asserted, the two values became one";
        } catch (const zolv::ModelStore::error& ex) {
          EXPECT_STREQ(ex.what(), "Invalid model");
        }
      }
    }
    m.set_simplifier(nullptr);
  }
}

// Reusing a value that another class holds is allowed, but not if congruence then merges two
// values.
TEST(EnvModels, AClassJoinedToAValueOthersHoldJoinsNoTwoValues)
{
  // c = @0, f(c) = @1, f(x) = @0: x joined to @0, the value asked for,
  // makes f(x) and f(c) one, so x takes a value of its own; y, without
  // f(y), takes @0.
  Configuration cfg;
  TermManager m;
  zolv::StdTermSimplifier simp{&m};
  m.set_simplifier(&simp);
  zolv::DpllSolver dpll{&cfg.dpll, &m};
  {
    zolv::ModelStore store{&m, nullptr, nullptr, &dpll, nullptr, nullptr};
    const zolv::DataType* U = m.get_simple_type("U", false);
    auto var = [&](const char* name) { return m.make_constant(m.make_symbol(name, U)); };
    auto eq = [&](const Term* a, const Term* b) { return zolv::make_interface_equality(&m, a, b); };
    const zolv::Symbol* f = m.make_symbol("f", m.get_function_type({U}, U));
    const Term* c = var("c");
    const Term* x = var("x");
    const Term* y = var("y");
    const Term* v0 = var("@0");
    const Term* v1 = var("@1");
    store.add_model_constraint(eq(c, v0), true);
    store.add_model_constraint(eq(m.make_uninterpreted_function(f, {c}), v1), true);
    store.add_model_constraint(eq(m.make_uninterpreted_function(f, {x}), v0), true);
    // No constraint mentions y, so it has to be told to the solver to have a class at all.
    store.get_equality_solver()->tell_atom(y);
    // The last argument is false here and true in the other tests. The result differs as well: y
    // ends up in the class of @0, which c already holds.
    store.set_abstract_model_value(x, 0, false);
    store.set_abstract_model_value(y, 0, false);
    zolv::euf::Solver* e = store.get_equality_solver();
    EXPECT_NE(e->get_representative(v0), e->get_representative(v1));
    // Read from the solver and not through get_value, so that it is the class itself that is shown
    // to have a value as its representative.
    const Term* vx = e->get_representative(x);
    EXPECT_TRUE(store.is_good_model_value(vx)) << vx->to_str();
    EXPECT_NE(vx, v0);
    // @1 would contradict nothing, as f(@1) = @0 clashes with no constraint. The test still
    // expects a value that is neither of the two.
    EXPECT_NE(vx, v1);
    EXPECT_EQ(e->get_representative(y), v0);
  }
  m.set_simplifier(nullptr);
}

TEST_F(StoreFixture, AContradictingConstraintIsAnInvalidModel)
{
  const Term* x = var("x", I);
  store.add_model_constraint(eq(x, m.make_number(1)), true);
  try {
    // The first constraint put x in the class of 1, so this one would merge the numerals 1 and 2.
    // The error must come from the adding call itself.
    store.add_model_constraint(eq(x, m.make_number(2)), true);
    ADD_FAILURE() << "x cannot be 1 and 2";
  } catch (const zolv::ModelStore::error& ex) {
    EXPECT_STREQ(ex.what(), "Invalid model");
  }
  // The store registers its own calculators at construction.
  zolv::adhoccalculator::AdHocCalculator* none = nullptr;
  // A null calculator is enough, because the call is expected to refuse the tag, which already has
  // one.
  try {
    store.register_ad_hoc_rule(zolv::SymbolTag::BV_ADD, none);
    ADD_FAILURE() << "registered twice";
  } catch (const zolv::Exception& ex) {
    EXPECT_STREQ(ex.what(), "AdHoc calculations for SymbolTag::BV_ADD already registered");
  }
}

TEST_F(StoreFixture, RepresentativesAreChosenByTheSelectorsRules)
{
  // x, y and w are created in this order, and the rows on symbol ids depend on it: x comes before
  // w, and y before w. Reordering these lines would change the expected roots.
  const Term* x = var("x", I);
  const Term* y = var("y", I);
  const Term* w = var("w", I);
  const zolv::DataType* U = m.get_simple_type("V", false);
  const Term* u = var("u", U);
  const Term* at = var("@7", U);
  const Term* c = var("c", m.get_bool_type());
  const Term* ite = m.make_term_ite(c, x, y);
  const Term* x_plus_y = m.make_plus(x, y);
  struct Row {
    const char* what;
    const Term* older;
    const Term* newer;
    const Term* root;
  };
  // Each row names the term that must win. The row with two numerals works out its winner from the
  // term ids, so it does not depend on which of 8 and 9 was made first.
  const Row rows[] = {
      {"numeral over constant (numeral older)", m.make_number(5), x, m.make_number(5)},
      {"numeral over constant (numeral newer)", y, m.make_number(6), m.make_number(6)},
      {"smaller id of two numerals", m.make_number(9), m.make_number(8),
       m.make_number(9)->id < m.make_number(8)->id ? m.make_number(9) : m.make_number(8)},
      {"abstract value over constant", u, at, at},
      {"x over x + y", x_plus_y, x, x},
      {"smaller symbol id at equal weight (older smaller)", x, w, x},
      {"smaller symbol id at equal weight (newer smaller)", w, y, y},
      {"non-ite over ite", ite, w, w},
  };
  for (const Row& row : rows) {
    // A fresh solver per row, so that no class or node of an earlier row takes part. The order of
    // the two tell_atom calls decides which node is the older.
    zolv::euf::Solver eqs(&m);
    zolv::ModelRootSelector sel(&m, &eqs);
    eqs.tell_atom(row.older);
    eqs.tell_atom(row.newer);
    zolv::euf::EqNode* first = eqs.node_of_term(row.older, false);
    zolv::euf::EqNode* second = eqs.node_of_term(row.newer, false);
    // Called either way round, the older node comes first.
    for (bool swap : {false, true}) {
      zolv::euf::EqNode* a = swap ? second : first;
      zolv::euf::EqNode* b = swap ? first : second;
      // The selector may exchange the two pointers. Afterwards a must be the root whichever way
      // they were passed, and b the other node.
      sel(a, b);
      EXPECT_EQ(a->term, row.root) << row.what;
      EXPECT_NE(b->term, row.root) << row.what;
    }
  }
}

// Tries P(x) in positive, negative and both positions, first unassumed and then assumed with
// either sign.
TEST(EnvModels, AtomsAreAssertedIntoTheModelByPolarity)
{
  // (polarity of P(x) in the formulas, whether P(x) is assumed and how) ->
  // the model's value. An atom the formulas only use positively and the
  // engine made false, or only negatively and made true, is not asserted,
  // and the store later fixes it true as an unconstrained Boolean class;
  // an assumed sign is an occurrence too, and the model keeps it.
  struct Row {
    // A bit mask: 2 puts P(x) into a clause positively, 1 negatively, and 3 does both.
    int polarity;
    int assumed;  // -1: not assumed; else the engine's value assumed
  };
  const Row rows[] = {{2, -1}, {1, -1}, {3, -1}, {2, 0}, {2, 1}, {1, 0}, {1, 1}, {3, 0}, {3, 1}};
  for (const Row& row : rows) {
    Configuration cfg;
    cfg.model_generation = true;
    Environment env(&cfg);
    TermManager* m = env.get_term_manager();
    const zolv::DataType* I = m->get_int_type();
    const Term* x = m->make_constant(m->make_symbol("x", I));
    const Term* b = m->make_constant(m->make_symbol("b", m->get_bool_type()));
    const Term* c = m->make_constant(m->make_symbol("c", m->get_bool_type()));
    const zolv::Symbol* P = m->make_symbol("P", m->get_function_type({I}, m->get_bool_type()));
    const Term* px = m->make_uninterpreted_function(P, {x});
    if (row.polarity & 2) env.assert_formula(m->make_or(b, px));
    if (row.polarity & 1) env.assert_formula(m->make_or(c, m->make_not(px)));
    // With b and c assumed true, the clauses hold whatever P(x) is. The engine is then free to
    // give P(x) either value, and the row can fix it by assumption.
    std::vector<TheoryLit> assumptions{TheoryLit(b), TheoryLit(c)};
    // The second argument negates the literal, so assumed 0 adds the assumption not P(x).
    if (row.assumed >= 0) assumptions.push_back(TheoryLit(px, row.assumed == 0));
    ASSERT_EQ(env.check_with_assumptions(assumptions), 1);
    int v = env.get_dpll_solver()->proxy_for_term(px);
    ASSERT_GE(v, 0);
    const bool engine = env.get_dpll_solver()->get_model_value(v) == zolv::l_True;
    if (row.assumed >= 0) {
      ASSERT_EQ(engine, row.assumed == 1);
    }
    // With polarity 2 and the engine at false, the atom is dropped and the model says true,
    // against the engine. With polarity 1 and the engine at true, it is dropped too, but the
    // default is again true, so the two agree.
    const bool dropped = row.assumed < 0 && ((row.polarity == 2 && !engine) || (row.polarity == 1 && engine));
    const bool model = dropped ? true : engine;
    EXPECT_EQ(env.get_model_value(px), model ? m->make_true() : m->make_false())
        << "polarity " << row.polarity << ", assumed " << row.assumed << ", engine " << engine;
  }
}

// --- The environment's side --------------------------------------------------------------

TEST(EnvModels, TheModelIsComputedOnceAndGoesWithTheCheck)
{
  Configuration cfg;
  cfg.model_generation = true;
  Environment env(&cfg);
  TermManager* m = env.get_term_manager();
  auto b = env_test::bool_constants(m, 3);
  // Asks for a value and expects the error. The same message is used for all cases in which no
  // model is available, even though model generation is enabled in this test.
  auto refused = [&](const char* when) {
    try {
      env.get_model_value(b[0]);
      ADD_FAILURE() << when << ": a model is given";
    } catch (const Environment::error& e) {
      EXPECT_STREQ(e.what(), "model generation not enabled") << when;
    }
  };
  refused("before any check");
  env.assert_formula(m->make_or(b[0], b[1]));
  ASSERT_EQ(env.check(), 1);
  ASSERT_NE(env.get_model_store(), nullptr);
  // A satisfiable check leaves a store that is still uncomputed. The first request for a value
  // fills it, and later ones must find the same store.
  EXPECT_FALSE(env.get_model_store()->is_computed());
  const Term* v = env.get_model_value(b[0]);
  zolv::ModelStore* store = env.get_model_store();
  EXPECT_TRUE(store->is_computed());
  EXPECT_EQ(env.get_model_value(b[0]), v);
  EXPECT_EQ(env.get_model_store(), store) << "computed once";
  // Asserting and pushing only queue.
  env.push_backtrack_point();
  env.assert_formula(m->make_not(b[0]));
  env.assert_formula(m->make_not(b[1]));
  // The old model still answers although the queued formulas contradict it, since they take effect
  // with the next check.
  EXPECT_EQ(env.get_model_value(b[0]), v);
  EXPECT_EQ(env.check(), 0);
  refused("after an unsatisfiable check");
  env.pop_backtrack_point();
  ASSERT_EQ(env.check(), 1);
  // Only makes sure that a model has been computed, so that the pop below has one to take away.
  env.get_model_value(b[0]);
  env.push_backtrack_point();
  // The check processes this point, unlike a point that was merely queued. Popping it therefore
  // ends the model, and a new check is needed before values can be read.
  env.assert_formula(b[2]);
  ASSERT_EQ(env.check(), 1);
  env.pop_backtrack_point();
  refused("after a pop of a processed point");
  ASSERT_EQ(env.check(), 1);
  env.reset_assertions();
  refused("after a reset");
  // With no assertions left the check is satisfiable, which provides a model for reset_model to
  // drop.
  ASSERT_EQ(env.check(), 1);
  env.reset_model();
  refused("after the model was dropped");
}

TEST(EnvModels, TheoryLemmasAreEmptyByDefaultAndValidWhenStored)
{
  {
    Configuration cfg;
    Environment env(&cfg);
    TermManager* m = env.get_term_manager();
    const zolv::DataType* I = m->get_int_type();
    const Term* x = m->make_constant(m->make_symbol("x", I));
    const Term* y = m->make_constant(m->make_symbol("y", I));
    const zolv::Symbol* f = m->make_symbol("f", m->get_function_type({I}, I));
    // The next formula rules out x = y, since equal arguments give equal results, so f(x) = y must
    // hold. A model exists: x = 0, y = 1, f(0) = 1, f(1) = 2. The equalities need theory
    // reasoning, yet no lemma may be listed.
    env.assert_formula(m->make_or(m->make_equal(x, y), m->make_equal(m->make_uninterpreted_function(f, {x}), y)));
    env.assert_formula(m->make_not(m->make_equal(m->make_uninterpreted_function(f, {x}), m->make_uninterpreted_function(f, {y}))));
    EXPECT_EQ(env.check(), 1);
    EXPECT_TRUE(env.theory_lemmas_begin() == env.theory_lemmas_end());
  }
  int total = 0;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    Configuration cfg;
    // Must be set before the environment is built from this configuration.
    cfg.dpll.store_tlemmas = true;
    // Three variables over four values keep the validity test small: at most 64 assignments for
    // each lemma.
    models_test::SmallIntEnv env(&cfg, 3, 4, true);
    TermManager* m = env.get_term_manager();
    models_test::SmallIntProblem prob(env, env_test::sweep_seed(seed));
    for (int k = 0; k < 4; ++k) env.assert_formula(prob.clause());
    // The verdict is ignored, because a theory lemma has to hold in the theory whether or not the
    // clauses are satisfiable.
    env.check();
    int lemmas = 0;
    for (auto it = env.theory_lemmas_begin(); it != env.theory_lemmas_end(); ++it) {
      ++lemmas;
      // Validity is tested by enumeration and without the asserted clauses, so a lemma that holds
      // only because of them is reported.
      EXPECT_TRUE(prob.valid(*it)) << "seed " << seed << ": " << (*it)->to_str();
    }
    (void)m;
    total += lemmas;
  }
  // Single seeds may store nothing, but all twelve together must store something. Otherwise the
  // loop above would pass without having tested a lemma.
  EXPECT_GT(total, 0) << "no lemma was stored";
}

}  // namespace

namespace {

// Random QF_UF problems with top-level propagation on: the formula
// evaluated here from the model's values of the constants and of the
// applications, with every function a table that must be consistent.
TEST(EnvModels, UninterpretedModelsAreConsistentTables)
{
  for (unsigned seed = 2000; seed < 2060; ++seed) {
    Configuration cfg;
    cfg.model_generation = true;
    Environment env(&cfg);
    TermManager* m = env.get_term_manager();
    uf_test::Generator g(m, env_test::sweep_seed(seed));
    std::vector<const Term*> parts;
    // One to three formulas per problem: seed 2001 gives one and seed 2000 gives three.
    for (int i = 0; i < 1 + static_cast<int>(seed % 3); ++i) {
      parts.push_back(g.formula(4));
      env.assert_formula(parts.back());
    }
    if (env.check() != 1) continue;
    // Both maps are shared by all formulas of a problem, so an application has to agree with
    // itself across formulas and not just within one.
    std::map<const Term*, const Term*> value;
    // The key is the symbol with the values of its arguments, not the argument terms. If x and y
    // both have value @0, f(x) and f(y) fall on the same entry.
    std::map<std::pair<const zolv::Symbol*, std::vector<const Term*>>, const Term*> table;
    const Term* T = m->make_true();
    const Term* F = m->make_false();
    for (const Term* f : parts) {
      std::vector<std::pair<const Term*, bool>> stack{{f, false}};
      while (!stack.empty()) {
        // The pair is copied, so x and expanded stay usable while the stack is popped or grows.
        auto [x, expanded] = stack.back();
        if (value.count(x)) {
          stack.pop_back();
          continue;
        }
        if (!expanded && x->get_arity() > 0) {
          // The mark must be set before the children are pushed, while back() is still this term.
          // On its second visit the children have their values.
          stack.back().second = true;
          for (std::uint64_t i = 0; i < x->get_arity(); ++i) stack.emplace_back(x->get_child(i), false);
          continue;
        }
        stack.pop_back();
        std::vector<const Term*> args;
        for (std::uint64_t i = 0; i < x->get_arity(); ++i) args.push_back(value[x->get_child(i)]);
        const Term* v;
        switch (m->get_tag(x->symbol)) {
          case zolv::SymbolTag::TRUE: v = T; break;
          case zolv::SymbolTag::FALSE: v = F; break;
          // Connectives are computed here and not asked of the environment, so a wrong Boolean
          // value in the model cannot vouch for itself.
          case zolv::SymbolTag::NOT: v = args[0] == T ? F : T; break;
          case zolv::SymbolTag::AND: v = args[0] == T && args[1] == T ? T : F; break;
          case zolv::SymbolTag::OR: v = args[0] == T || args[1] == T ? T : F; break;
          case zolv::SymbolTag::IFF:
          // Values are compared as term pointers, which relies on equal values being the same
          // term.
          case zolv::SymbolTag::EQ: v = args[0] == args[1] ? T : F; break;
          case zolv::SymbolTag::ITE: v = args[0] == T ? args[1] : args[2]; break;
          default: {
            // Constants and applications reach this case, and they alone take their value from the
            // model.
            v = env.get_model_value(x);
            EXPECT_TRUE(zolv::termsimpl::is_value(m, v, true)) << "seed " << seed << ": " << v->to_str();
            EXPECT_EQ(v->symbol->get_output_type(), x->symbol->get_output_type()) << "seed " << seed;
            if (x->get_arity() > 0) {
              // If the key was there already, fresh is false and it points to the earlier value,
              // which must be the same one. This is the consistency that makes f a function.
              auto [it, fresh] = table.insert({{x->symbol, args}, v});
              EXPECT_TRUE(fresh || it->second == v) << "seed " << seed << ": " << x->to_str() << " breaks its table";
            }
          }
        }
        value[x] = v;
      }
      // x = y and the like were decided from values alone, so a true result here confirms the
      // model independently of how the engine or the propagator reached it.
      EXPECT_EQ(value[f], T) << "seed " << seed << ": falsified " << f->to_str();
    }
    if (::testing::Test::HasFailure()) FAIL() << "seed " << seed;
  }
}

}  // namespace

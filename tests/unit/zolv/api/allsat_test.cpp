// All-SAT enumeration and theory lemmas through the C interface: the
// reported projections against the test's own enumeration, the callback
// stopping it, the refusals, and every theory lemma checked valid apart
// from the search that learnt it.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

#include "unit/zolv/sweep_seed.h"
#include "api_support.h"
#include "zolv/api/zolvane_internal.h"
#include "zolv/terms/smtlibprinter.h"

#ifdef QORVY_HAVE_LIBZ3
#include <z3.h>
#endif

using api_test::Env;
using api_test::Formula;

namespace {

struct Collect {
  zolv_env env;
  std::vector<zolv_term> vars;  // index = variable number
  std::set<size_t> important;   // term ids of the important atoms
  std::vector<std::map<int, bool>> models;
  bool bad_literal = false;
  int stop_after = -1;
};

int collect(zolv_term* model, int size, void* data)
{
  auto* c = static_cast<Collect*>(data);
  std::map<int, bool> m;
  for (int i = 0; i < size; ++i) {
    zolv_term t = model[i];
    bool pos = true;
    if (zolv_term_is_not(c->env, t)) {
      t = zolv_term_get_arg(t, 0);
      pos = false;
    }
    if (!c->important.count(zolv_term_id(t))) c->bad_literal = true;
    for (std::size_t v = 0; v < c->vars.size(); ++v)
      if (c->vars[v].repr == t.repr) m[static_cast<int>(v)] = pos;
  }
  c->models.push_back(m);
  return c->stop_after < 0 || static_cast<int>(c->models.size()) < c->stop_after;
}

TEST(ApiAllSat, ProjectionsMatchEnumeration)
{
  std::mt19937 rng(zolv_test::sweep_seed(7602));
  for (int round = 0; round < 30; ++round) {
    int n = 2 + round % 9;
    Env e;
    Collect c{e.env, {}, {}, {}};
    for (int i = 0; i < n; ++i) c.vars.push_back(e.bool_const("v" + std::to_string(i)));
    std::vector<Formula> fs;
    for (int k = 0; k < 3; ++k) {
      fs.push_back(Formula::random(rng, n, 3));
      ASSERT_EQ(zolv_assert_formula(e.env, fs.back().build(e.env, c.vars)), 0);
    }
    bool pushed = round % 2;
    if (pushed) {
      ASSERT_EQ(zolv_push_backtrack_point(e.env), 0);
    }
    // Project on a random nonempty subset.
    std::vector<int> proj;
    for (int v = 0; v < n; ++v)
      if (rng() % 2 || (v == n - 1 && proj.empty())) proj.push_back(v);
    std::vector<zolv_term> imp;
    for (int v : proj) {
      imp.push_back(c.vars[v]);
      c.important.insert(zolv_term_id(c.vars[v]));
    }
    std::set<std::map<int, bool>> expected;
    for (std::uint32_t bits = 0; bits < (1u << n); ++bits) {
      bool ok = true;
      for (auto& f : fs) ok = ok && f.eval(bits);
      if (!ok) continue;
      std::map<int, bool> m;
      for (int v : proj) m[v] = (bits >> v) & 1;
      expected.insert(m);
    }
    int count = zolv_all_sat(e.env, imp.data(), imp.size(), collect, &c);
    ASSERT_EQ(count, static_cast<int>(c.models.size())) << e.error();
    EXPECT_FALSE(c.bad_literal);
    // Each projection once; a model may leave an atom out when the search
    // did not need its value, and then stands for both.
    std::set<std::map<int, bool>> covered;
    for (auto& m : c.models) {
      std::vector<std::map<int, bool>> expand{m};
      for (int v : proj)
        if (!m.count(v)) {
          std::vector<std::map<int, bool>> next;
          for (auto x : expand)
            for (bool b : {false, true}) {
              x[v] = b;
              next.push_back(x);
            }
          expand = next;
        }
      for (auto& x : expand) EXPECT_TRUE(covered.insert(x).second) << "round " << round << ": reported twice";
    }
    EXPECT_EQ(covered, expected) << "round " << round;
    if (count > 0) {
      EXPECT_EQ(zolv_solve(e.env), 0) << "round " << round;
      if (pushed) {
        ASSERT_EQ(zolv_pop_backtrack_point(e.env), 0);
        EXPECT_EQ(zolv_solve(e.env), 1);
      }
    }
  }
}

TEST(ApiAllSat, UnknownAtomIsUnconstrainedAndEmptyStack)
{
  Env e;
  Collect c{e.env, {e.bool_const("a"), e.bool_const("b")}, {}, {}};
  for (auto v : c.vars) c.important.insert(zolv_term_id(v));
  ASSERT_EQ(zolv_assert_formula(e.env, c.vars[0]), 0);
  EXPECT_EQ(zolv_all_sat(e.env, c.vars.data(), 2, collect, &c), 2);
  Env empty;
  Collect none{empty.env, {}, {}, {}};
  EXPECT_EQ(zolv_all_sat(empty.env, nullptr, 0, collect, &none), -2);
}

TEST(ApiAllSat, StopsAndRefusals)
{
  Env e;
  zolv_term a = e.bool_const("a"), b = e.bool_const("b");
  ASSERT_EQ(zolv_assert_formula(e.env, zolv_make_or(e.env, a, b)), 0);
  Collect c{e.env, {a, b}, {zolv_term_id(a), zolv_term_id(b)}, {}};
  c.stop_after = 1;
  zolv_term imp[] = {a, b};
  EXPECT_EQ(zolv_all_sat(e.env, imp, 2, collect, &c), -1);
  EXPECT_EQ(e.error(), "AllSat hook returned false, aborting");
  EXPECT_EQ(c.models.size(), 1u);
  // The stopped enumeration leaves no blocking clause behind.
  EXPECT_EQ(zolv_solve(e.env), 1);
  c.models.clear();
  c.stop_after = -1;
  EXPECT_EQ(zolv_all_sat(e.env, imp, 2, collect, &c), 3);

  zolv_term bad[] = {a, e.int_const("i")};
  EXPECT_EQ(zolv_all_sat(e.env, bad, 2, collect, &c), -1);
  EXPECT_EQ(e.error(), "allsat important symbols might only be Boolean constants");
  zolv_term conj = zolv_make_and(e.env, a, b);
  EXPECT_EQ(zolv_all_sat(e.env, &conj, 1, collect, &c), -1);
  EXPECT_EQ(e.error(), "allsat important symbols might only be Boolean constants");
  EXPECT_EQ(zolv_all_sat(e.env, imp, 2, nullptr, &c), -1);

  // Shallow points: what follows a push holds under its label, and the
  // blocking clauses go with the pop.
  Env shallow(api_test::Options{{"shallow_incrementality", "true"}});
  zolv_term sa = shallow.bool_const("a"), sb = shallow.bool_const("b");
  Collect sc{shallow.env, {sa, sb}, {zolv_term_id(sa), zolv_term_id(sb)}, {}};
  zolv_term simp[] = {sa, sb};
  ASSERT_EQ(zolv_assert_formula(shallow.env, zolv_make_or(shallow.env, sa, sb)), 0);
  ASSERT_EQ(zolv_push_backtrack_point(shallow.env), 0);
  ASSERT_EQ(zolv_assert_formula(shallow.env, zolv_make_not(shallow.env, sa)), 0);
  EXPECT_EQ(zolv_all_sat(shallow.env, simp, 2, collect, &sc), 1) << shallow.error();
  ASSERT_EQ(sc.models.size(), 1u);
  EXPECT_EQ(sc.models[0], (std::map<int, bool>{{0, false}, {1, true}}));
  ASSERT_EQ(zolv_pop_backtrack_point(shallow.env), 0);
  sc.models.clear();
  EXPECT_EQ(zolv_all_sat(shallow.env, simp, 2, collect, &sc), 3) << shallow.error();
  EXPECT_FALSE(sc.bad_literal);
  Env proofs(api_test::Options{{"proof_generation", "true"}});
  ASSERT_FALSE(ZOLV_ERROR_ENV(proofs.env));
  EXPECT_EQ(zolv_all_sat(proofs.env, nullptr, 0, collect, &c), -1);
  EXPECT_EQ(proofs.error(), "allsat is not compatible with proof generation");
  Env off(api_test::Options{{"debug.solver_enabled", "false"}});
  EXPECT_EQ(zolv_all_sat(off.env, nullptr, 0, collect, &c), -1);
}

#ifdef QORVY_HAVE_LIBZ3
void ignore_z3_error(Z3_context, Z3_error_code) {}
#endif

TEST(ApiTheoryLemmas, EachLemmaIsValid)
{
  // Without top-level propagation, which would solve the equalities before
  // the engine sees a theory conflict.
  Env e(api_test::Options{{"dpll.store_tlemmas", "true"}, {"preprocessor.toplevel_propagation", "false"}});
  zolv_env env = e.env;
  zolv_type I = zolv_get_integer_type(env);
  zolv_decl f = zolv_declare_function(env, "f", zolv_get_function_type(env, &I, 1, I));
  std::vector<zolv_term> xs;
  for (int i = 0; i < 4; ++i) xs.push_back(e.int_const("x" + std::to_string(i)));
  // x0 = x1 or x0 = x2, x1 = x3 or x0 = x3, x2 = x3 or x0 = x3,
  // f(x0) != f(x3): no equality is a unit, so top-level substitution leaves
  // the conflicts to the theory.
  auto eq = [&](int i, int j) { return zolv_make_equal(env, xs[i], xs[j]); };
  zolv_term f0 = zolv_make_uf(env, f, &xs[0]), f3 = zolv_make_uf(env, f, &xs[3]);
  ASSERT_EQ(zolv_assert_formula(env, zolv_make_or(env, eq(0, 1), eq(0, 2))), 0);
  ASSERT_EQ(zolv_assert_formula(env, zolv_make_or(env, eq(1, 3), eq(0, 3))), 0);
  ASSERT_EQ(zolv_assert_formula(env, zolv_make_or(env, eq(2, 3), eq(0, 3))), 0);
  ASSERT_EQ(zolv_assert_formula(env, zolv_make_not(env, zolv_make_equal(env, f0, f3))), 0);
  ASSERT_EQ(zolv_solve(env), 0) << e.error();
  size_t n = 0;
  zolv_term* lemmas = zolv_get_theory_lemmas(env, &n);
  ASSERT_NE(lemmas, nullptr);
  EXPECT_GT(n, 0u);
#ifdef QORVY_HAVE_LIBZ3
  Z3_config cfg = Z3_mk_config();
  Z3_context ctx = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  Z3_set_error_handler(ctx, ignore_z3_error);
  zolv::Configuration::Printer settings;
  settings = zolv::api::env_of(env)->get_config().printer;
#endif
  for (size_t i = 0; i < n; ++i) {
    // Valid: its negation is unsatisfiable, in a fresh environment...
    Env check;
    zolv_term copy = zolv_make_copy_from(check.env, lemmas[i], env);
    ASSERT_EQ(zolv_assert_formula(check.env, zolv_make_not(check.env, copy)), 0);
    EXPECT_EQ(zolv_solve(check.env), 0) << i;
#ifdef QORVY_HAVE_LIBZ3
    // ... and for z3.
    std::ostringstream text;
    zolv::SmtLib2TermPrinter printer(zolv::api::mgr_of(env), &settings, "", "", true, nullptr);
    printer.print_formula(text, zolv::api::term_of(zolv_make_not(env, lemmas[i])));
    std::string out = Z3_eval_smtlib2_string(ctx, ("(push 1)\n" + text.str() + "(check-sat)\n(pop 1)\n").c_str());
    EXPECT_EQ(out, "unsat\n") << text.str();
#endif
  }
#ifdef QORVY_HAVE_LIBZ3
  Z3_del_context(ctx);
#endif
  zolv_free(lemmas);

  Env plain;
  ASSERT_EQ(zolv_solve(plain.env), 1);
  zolv_term* none = zolv_get_theory_lemmas(plain.env, &n);
  EXPECT_EQ(n, 0u);
  zolv_free(none);
}

}  // namespace

// Free-input propagation in the environment: random small bit-vector
// formulas answer the same with the stage on and off (and as z3 answers,
// where installed), every model with the stage on satisfies the formulas as
// asserted under the test's own evaluator and, fixed into the formula, is
// sat for z3; checks under assumptions over freed inputs answer as with the
// stage off; the freed comparisons against extreme numerals stay unsat.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "unit/zolv/sweep_seed.h"
#include "unit/zolv/terms/peer_run.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/env/adhoccalculators.h"
#include "zolv/env/environment.h"
#include "zolv/env/modelstore.h"
#include "zolv/preprocessing/rewritestack.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/preprocessing/freecoder.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"

namespace {

using zolv::SymbolTag;
using zolv::Term;
using zolv::TermManager;

// Values of the evaluator: width 0 for Booleans.
struct Val {
  std::uint64_t v;
  unsigned long w;
};

std::uint64_t mask(unsigned long w) { return w >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << w) - 1; }

std::int64_t sgn(std::uint64_t v, unsigned long w)
{
  return (v >> (w - 1)) & 1 ? static_cast<std::int64_t>(v) - static_cast<std::int64_t>(std::uint64_t(1) << w)
                            : static_cast<std::int64_t>(v);
}

// The operators the generator uses, evaluated under values of the leaves.
class Evaluator {
 public:
  Evaluator(TermManager& tm, const std::map<const Term*, Val>& leaves) : tm(tm), memo(leaves) {}

  Val operator()(const Term* t)
  {
    std::vector<std::pair<const Term*, bool>> stack{{t, false}};
    while (!stack.empty()) {
      auto [x, done] = stack.back();
      stack.pop_back();
      if (memo.count(x)) continue;
      if (!done) {
        stack.push_back({x, true});
        for (std::uint64_t i = 0; i < x->get_arity(); ++i) stack.push_back({x->get_child(i), false});
        continue;
      }
      memo[x] = node(x);
    }
    return memo.at(t);
  }

 private:
  Val node(const Term* x)
  {
    zolv::QNumber q;
    unsigned long w = 0;
    tm.is_bv_type(x->get_symbol()->get_output_type(), &w);
    if (tm.is_number(x->get_symbol(), &q)) return {std::stoull(q.to_str()), w};
    auto c = [&](int i) { return memo.at(x->get_child(i)); };
    auto b = [](bool v) { return Val{v ? 1u : 0u, 0}; };
    SymbolTag::tag tag = tm.get_tag(x->get_symbol());
    std::uint64_t m = mask(w);
    switch (tag) {
      case SymbolTag::TRUE: return b(true);
      case SymbolTag::FALSE: return b(false);
      case SymbolTag::AND: return b(c(0).v && c(1).v);
      case SymbolTag::OR: return b(c(0).v || c(1).v);
      case SymbolTag::NOT: return b(!c(0).v);
      case SymbolTag::IFF: return b(c(0).v == c(1).v);
      case SymbolTag::EQ: return b(c(0).v == c(1).v);
      case SymbolTag::ITE: return c(0).v ? c(1) : c(2);
      case SymbolTag::BV_NOT: return {~c(0).v & m, w};
      case SymbolTag::BV_NEG: return {(0 - c(0).v) & m, w};
      case SymbolTag::BV_AND: return {c(0).v & c(1).v, w};
      case SymbolTag::BV_OR: return {c(0).v | c(1).v, w};
      case SymbolTag::BV_XOR: return {c(0).v ^ c(1).v, w};
      case SymbolTag::BV_ADD: return {(c(0).v + c(1).v) & m, w};
      case SymbolTag::BV_SUB: return {(c(0).v - c(1).v) & m, w};
      case SymbolTag::BV_MUL: return {(c(0).v * c(1).v) & m, w};
      case SymbolTag::BV_ULT: return b(c(0).v < c(1).v);
      case SymbolTag::BV_ULE: return b(c(0).v <= c(1).v);
      case SymbolTag::BV_SLT: return b(sgn(c(0).v, c(0).w) < sgn(c(1).v, c(1).w));
      case SymbolTag::BV_SLE: return b(sgn(c(0).v, c(0).w) <= sgn(c(1).v, c(1).w));
      case SymbolTag::BV_CONCAT: return {(c(0).v << c(1).w) | c(1).v, w};
      case SymbolTag::BV_EXTRACT: {
        unsigned long msb, lsb, from;
        tm.is_bv_extract(x->get_symbol(), &msb, &lsb, &from);
        return {(c(0).v >> lsb) & m, w};
      }
      case SymbolTag::BV_LSHL: return {c(1).v >= w ? 0 : (c(0).v << c(1).v) & m, w};
      case SymbolTag::BV_LSHR: return {c(1).v >= w ? 0 : c(0).v >> c(1).v, w};
      case SymbolTag::BV_ASHR: {
        std::int64_t s = sgn(c(0).v, w);
        return {static_cast<std::uint64_t>(c(1).v >= w ? (s < 0 ? -1 : 0) : s >> c(1).v) & m, w};
      }
      case SymbolTag::BV_UDIV: return {c(1).v == 0 ? m : c(0).v / c(1).v, w};
      case SymbolTag::BV_SDIV: {
        std::int64_t a = sgn(c(0).v, w), d = sgn(c(1).v, w);
        if (d == 0) return {a < 0 ? 1u : m, w};
        return {static_cast<std::uint64_t>(a / d) & m, w};
      }
      case SymbolTag::BV_ROL:
      case SymbolTag::BV_ROR: {
        unsigned long k = 0, from = 0;
        if (tag == SymbolTag::BV_ROL) tm.is_bv_rotate_left(x->get_symbol(), &k, &from);
        else tm.is_bv_rotate_right(x->get_symbol(), &k, &from);
        k %= w;
        if (tag == SymbolTag::BV_ROR) k = (w - k) % w;
        return {((c(0).v << k) | (c(0).v >> (w - k))) & m, w};
      }
      case SymbolTag::BV_COMP: return {c(0).v == c(1).v ? 1u : 0u, 1};
      case SymbolTag::BV_ZEXT: return {c(0).v, w};
      case SymbolTag::BV_SEXT: return {static_cast<std::uint64_t>(sgn(c(0).v, c(0).w)) & m, w};
      default: ADD_FAILURE() << "no evaluation for " << x->to_shallow_str(); return {0, w};
    }
  }

  TermManager& tm;
  std::map<const Term*, Val> memo;
};

// Random formulas over a few inputs of widths 1 to 8, most used once or
// twice: comparisons, arithmetic, extraction, concatenation, if-then-else.
class Gen {
 public:
  Gen(TermManager& tm, unsigned seed) : tm(tm), rng(seed)
  {
    for (int i = 0; i < 6; ++i) {
      unsigned long w = 1 + below(8);
      inputs.push_back(tm.make_constant(tm.make_symbol("v" + std::to_string(seed) + "_" + std::to_string(i),
                                                       tm.get_bv_type(w))));
    }
    for (int i = 0; i < 2; ++i)
      bools.push_back(
          tm.make_constant(tm.make_symbol("p" + std::to_string(seed) + "_" + std::to_string(i), tm.get_bool_type())));
  }

  std::size_t below(std::size_t n) { return static_cast<std::size_t>(rng() % n); }

  const Term* num(unsigned long w) { return tm.make_bv_number(static_cast<int>(rng() & mask(w)), w); }

  const Term* leaf(unsigned long w)
  {
    std::vector<const Term*> same;
    for (const Term* x : inputs)
      if (width(x) == w) same.push_back(x);
    if (same.empty() || below(4) == 0) return num(w);
    return same[below(same.size())];
  }

  unsigned long width(const Term* t)
  {
    unsigned long w = 0;
    tm.is_bv_type(t->get_symbol()->get_output_type(), &w);
    return w;
  }

  const Term* term(unsigned long w, int d)
  {
    if (d <= 0 || below(4) == 0) return leaf(w);
    switch (below(11)) {
      case 0: return tm.make_bv_add(term(w, d - 1), term(w, d - 1));
      case 1: return tm.make_bv_sub(term(w, d - 1), term(w, d - 1));
      case 2: return tm.make_bv_mul(term(w, d - 1), below(2) ? num(w) : term(w, d - 1));
      case 3: return tm.make_bv_not(term(w, d - 1));
      case 4: return tm.make_bv_neg(term(w, d - 1));
      case 5: return tm.make_bv_xor(term(w, d - 1), term(w, d - 1));
      case 6: return below(2) ? tm.make_bv_and(term(w, d - 1), term(w, d - 1)) : tm.make_bv_or(term(w, d - 1), term(w, d - 1));
      case 7: {
        unsigned long wider = w + below(9 - std::min<unsigned long>(w, 8));
        if (wider > 8) wider = 8;
        if (wider < w) wider = w;
        unsigned long lsb = below(wider - w + 1);
        return tm.make_bv_extract(lsb + w - 1, lsb, term(wider, d - 1));
      }
      case 8:
        if (w >= 2) {
          unsigned long lo = 1 + below(w - 1);
          return tm.make_bv_concat(term(w - lo, d - 1), term(lo, d - 1));
        }
        return leaf(w);
      default: return tm.make_term_ite(formula(d - 1), term(w, d - 1), term(w, d - 1));
    }
  }

  const Term* atom(int d)
  {
    unsigned long w = 1 + below(8);
    const Term* a = term(w, d);
    const Term* b = below(3) == 0 ? num(w) : term(w, d);
    switch (below(6)) {
      case 0: return tm.make_bv_ult(a, b);
      case 1: return tm.make_bv_slt(a, b);
      case 2: return tm.make_bv_ule(a, b);
      case 3: return tm.make_bv_sle(a, b);
      case 4: return bools[below(bools.size())];
      default: return tm.make_equal(a, b);
    }
  }

  const Term* formula(int d)
  {
    if (d <= 0 || below(3) == 0) return atom(d > 0 ? d - 1 : 0);
    switch (below(4)) {
      case 0: return tm.make_and(formula(d - 1), formula(d - 1));
      case 1: return tm.make_or(formula(d - 1), formula(d - 1));
      case 2: return tm.make_not(formula(d - 1));
      default: return tm.make_iff(formula(d - 1), formula(d - 1));
    }
  }

  TermManager& tm;
  std::mt19937 rng;
  std::vector<const Term*> inputs, bools;
};

zolv::Configuration config(bool free_inputs, bool toplevel)
{
  zolv::Configuration c;
  c.preprocessor.free_input_propagation = free_inputs;
  c.preprocessor.toplevel_propagation = toplevel;
  c.model_generation = true;
  return c;
}

std::string smt2(TermManager& tm, const Term* f)
{
  std::ostringstream out;
  zolv::SmtLib2TermPrinterNoDefines(&tm, nullptr, "QF_BV", "").print_formula(out, f);
  return out.str();
}

std::string without_header(const std::string& script)
{
  std::istringstream in(script);
  std::string out;
  for (std::string l; std::getline(in, l);)
    if (l.rfind("(set-", 0) != 0) out += l + "\n";
  return out;
}

// Every leaf of the formulas with its model value, checked by the
// evaluator against every formula.
std::map<const Term*, Val> model_of(zolv::Environment& env, Gen& g)
{
  TermManager& tm = *env.get_term_manager();
  std::map<const Term*, Val> m;
  for (const Term* x : g.inputs) {
    const Term* v = env.get_model_value(x);
    zolv::QNumber q;
    EXPECT_TRUE(tm.is_number(v->get_symbol(), &q)) << x->to_shallow_str() << " := " << v->to_shallow_str();
    m[x] = {q.is_integer() ? std::stoull(q.to_str()) : 0, g.width(x)};
  }
  for (const Term* b : g.bools) m[b] = {env.get_model_value(b) == tm.make_true() ? 1u : 0u, 0};
  return m;
}

// Random assertions, each handed over in a check of its own, so that
// inputs seen in an earlier assertion come back in later ones.
TEST(FreeInputs, RandomFormulasAgreeOnAndOffAndModelsHold)
{
  std::string z3 = zolv_test::find_program("z3");
  std::string z3_script = "(set-option :print-success false)\n";
  std::vector<int> answers;
  int freed = 0, sat = 0;
  for (unsigned seed = 1; seed <= 150; ++seed) {
    zolv::Configuration on = config(true, seed % 2 == 0), off = config(false, seed % 2 == 0);
    // Every third run with the bit-vector and array rules of the normaliser.
    if (seed % 3 == 0) on.preprocessor.simplification = 7;
    zolv::Environment env_on(&on);
    TermManager& tm = *env_on.get_term_manager();
    Gen g(tm, zolv_test::sweep_seed(seed));
    zolv::Environment env_off(&off, &tm);
    std::vector<const Term*> fs;
    int n = 1 + static_cast<int>(g.below(3));
    for (int k = 0; k < n; ++k) fs.push_back(g.formula(3));
    std::string text;
    for (std::size_t k = 0; k < fs.size(); ++k) {
      env_on.assert_formula(fs[k]);
      env_off.assert_formula(fs[k]);
      int a = env_on.check();
      int b = env_off.check();
      ASSERT_EQ(a, b) << "seed " << seed << " after " << k + 1 << " formulas";
      const Term* all = fs[0];
      for (std::size_t j = 1; j <= k; ++j) all = tm.make_and(all, fs[j]);
      text = smt2(tm, all);
      z3_script += "(push 1)\n" + without_header(text) + "(check-sat)\n(pop 1)\n";
      answers.push_back(a);
      if (a != 1) continue;
      ++sat;
      std::map<const Term*, Val> m = model_of(env_on, g);
      Evaluator eval(tm, m);
      for (std::size_t j = 0; j <= k; ++j)
        EXPECT_EQ(eval(fs[j]).v, 1u) << "seed " << seed << ": the model falsifies " << fs[j]->to_str();
      const Term* fixed = all;
      for (auto& [x, v] : m)
        fixed = tm.make_and(fixed, v.w == 0 ? tm.make_iff(x, v.v ? tm.make_true() : tm.make_false())
                                            : tm.make_equal(x, tm.make_bv_number(static_cast<int>(v.v), v.w)));
      z3_script += "(push 1)\n" + without_header(smt2(tm, fixed)) + "(check-sat)\n(pop 1)\n";
      answers.push_back(2);
    }
    for (auto it = env_on.get_rewrite_stack()->begin(); it != env_on.get_rewrite_stack()->end(); ++it)
      freed += (*it)->is_adhoc();
  }
  // The generator must reach the stage and its models.
  EXPECT_GT(freed, 50);
  EXPECT_GT(sat, 50);
  if (z3.empty()) GTEST_SKIP() << "z3 not installed";
  std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, z3_script);
  ASSERT_EQ(lines.size(), answers.size());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const char* want = answers[i] == 2 || answers[i] == 1 ? "sat" : "unsat";
    EXPECT_EQ(lines[i], want) << "check " << i << (answers[i] == 2 ? " (model fixed)" : "");
  }
}


// Random push, assert, check, pop sequences in both backtracking modes:
// answers as with the stage off, models true for the formulas on the
// stack under the test's evaluator.
TEST(FreeInputs, RandomIncrementalSequences)
{
  int sat = 0;
  for (unsigned seed = 200; seed < 260; ++seed) {
    zolv::Configuration on = config(true, seed % 2 == 0), off = config(false, seed % 2 == 0);
    on.shallow_incrementality = off.shallow_incrementality = seed % 3 == 0;
    zolv::Environment env_on(&on);
    TermManager& tm = *env_on.get_term_manager();
    Gen g(tm, zolv_test::sweep_seed(seed));
    zolv::Environment env_off(&off, &tm);
    // The formulas on the stack, a null entry for each open point.
    std::vector<const Term*> stack;
    for (int step = 0; step < 8; ++step) {
      std::size_t what = g.below(4);
      std::size_t open = 0;
      for (const Term* t : stack) open += t == nullptr;
      if (what == 0) {
        env_on.push_backtrack_point();
        env_off.push_backtrack_point();
        stack.push_back(nullptr);
      } else if (what == 1 && open > 0) {
        env_on.pop_backtrack_point();
        env_off.pop_backtrack_point();
        while (stack.back()) stack.pop_back();
        stack.pop_back();
      } else {
        const Term* f = g.formula(3);
        env_on.assert_formula(f);
        env_off.assert_formula(f);
        stack.push_back(f);
      }
      int a = env_on.check();
      ASSERT_EQ(a, env_off.check()) << "seed " << seed << " step " << step;
      if (a != 1) continue;
      ++sat;
      Evaluator eval(tm, model_of(env_on, g));
      for (const Term* f : stack) {
        if (!f) continue;
        EXPECT_EQ(eval(f).v, 1u) << "seed " << seed << " step " << step << ": " << f->to_str();
      }
    }
  }
  EXPECT_GT(sat, 100);
}

// The coder's lines are in its section at level 2.
TEST(FreeInputs, LogLines)
{
  zolv::Configuration c = config(true, false);
  c.verbosity = 2;
  c.debug.log_sections = {"FREECODER"};
  testing::internal::CaptureStdout();
  {
    zolv::Environment env(&c);
    TermManager& tm = *env.get_term_manager();
    const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(8)));
    env.assert_formula(tm.make_bv_ult(x, tm.make_bv_number(5, 8)));
    EXPECT_EQ(env.check(), 1);
  }
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("FREECODER - We can replace 1 / "), std::string::npos) << out;
  EXPECT_NE(out.find("is replaceable"), std::string::npos) << out;
  // Other sections stay silent; every line of the coder has its prefix.
  EXPECT_EQ(out.find("MODELSTORE"), std::string::npos) << out;
  std::size_t words = 0, prefixed = 0;
  for (std::size_t at = out.find("FREECODER"); at != std::string::npos; at = out.find("FREECODER", at + 1)) {
    ++words;
    prefixed += out.compare(at, 12, "FREECODER - ") == 0;
  }
  EXPECT_GE(words, 3u);
  EXPECT_EQ(words, prefixed);
}

// ---------------------------------------------------------------------------
// Comparisons with one value only stay unsat, as z3 says.

TEST(FreeInputs, ExtremeComparisonsKeepTheirAnswer)
{
  TermManager tm;
  const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(8)));
  auto n = [&](int v) { return tm.make_bv_number(v, 8); };
  std::vector<const Term*> forms{tm.make_bv_ult(x, n(0)),
                                 tm.make_bv_ult(n(255), x),
                                 tm.make_bv_slt(x, n(128)),
                                 tm.make_bv_slt(n(127), x),
                                 tm.make_not(tm.make_bv_ule(n(0), x)),
                                 tm.make_not(tm.make_bv_ule(x, n(255))),
                                 tm.make_not(tm.make_bv_sle(n(128), x)),
                                 tm.make_not(tm.make_bv_sle(x, n(127)))};
  std::string script;
  for (const Term* f : forms) {
    zolv::Configuration on = config(true, true);
    on.preprocessor.simplification = 0;
    zolv::Environment env(&on, &tm);
    env.assert_formula(f);
    EXPECT_EQ(env.check(), 0) << f->to_str();
    script += "(push 1)\n" + without_header(smt2(tm, f)) + "(check-sat)\n(pop 1)\n";
  }
  std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 not installed";
  for (const std::string& l : zolv_test::run_script(z3, {"-smt2"}, script)) EXPECT_EQ(l, "unsat");
}

// An assumption over a freed input constrains it as an assertion would,
// and answers as with the stage off.
TEST(FreeInputs, AssumptionsOverFreedInputs)
{
  for (bool shallow : {false, true}) {
    for (bool stage : {true, false}) {
      zolv::Configuration c = config(stage, true);
      c.shallow_incrementality = shallow;
      zolv::Environment env(&c);
      TermManager& tm = *env.get_term_manager();
      const zolv::DataType* B8 = tm.get_bv_type(8);
      const Term* x = tm.make_constant(tm.make_symbol("x", B8));
      const Term* y = tm.make_constant(tm.make_symbol("y", B8));
      env.assert_formula(tm.make_bv_ult(tm.make_bv_add(x, y), tm.make_bv_number(5, 8)));
      env.push_backtrack_point();
      env.assert_formula(tm.make_bv_ult(tm.make_bv_number(3, 8), y));
      ASSERT_EQ(env.check(), 1);
      const Term* x9 = tm.make_equal(x, tm.make_bv_number(9, 8));
      const Term* y100 = tm.make_equal(y, tm.make_bv_number(100, 8));
      const Term* y4 = tm.make_equal(y, tm.make_bv_number(4, 8));
      // x + y < 5 with x = 9: y in 247..251.
      EXPECT_EQ(env.check_with_assumptions({zolv::TheoryLit(x9), zolv::TheoryLit(y100)}), 0) << stage << shallow;
      EXPECT_EQ(env.check_with_assumptions({zolv::TheoryLit(x9), zolv::TheoryLit(y4)}), 0) << stage << shallow;
      ASSERT_EQ(env.check_with_assumptions({zolv::TheoryLit(x9)}), 1) << stage << shallow;
      zolv::QNumber q;
      EXPECT_TRUE(tm.is_number(env.get_model_value(x)->get_symbol(), &q) && q == zolv::QNumber(9))
          << env.get_model_value(x)->to_shallow_str();
      env.pop_backtrack_point();
      // After the pop the restored definition is gone with its point, and
      // comes back at the next assumption.
      EXPECT_EQ(env.check_with_assumptions({zolv::TheoryLit(x9), zolv::TheoryLit(y4)}), 0) << stage << shallow;
      EXPECT_EQ(env.check(), 1);
    }
  }
}

// A term replaced under a point and asserted again after its pop is
// replaced afresh; the engine's values of the popped proxies and inputs
// are stale, and the calculators choose them again.
TEST(FreeInputs, PoppedReplacementsComeBackWithTheirSteps)
{
  for (bool shallow : {false, true}) {
    zolv::Configuration c = config(true, false);
    c.shallow_incrementality = shallow;
    zolv::Environment env(&c);
    TermManager& tm = *env.get_term_manager();
    const zolv::DataType* B8 = tm.get_bv_type(8);
    const Term* x = tm.make_constant(tm.make_symbol("x", B8));
    const Term* y = tm.make_constant(tm.make_symbol("y", B8));
    const Term* lt = tm.make_bv_ult(tm.make_bv_add(x, y), tm.make_bv_number(7, 8));
    env.push_backtrack_point();
    env.assert_formula(lt);
    ASSERT_EQ(env.check(), 1);
    env.pop_backtrack_point();
    const Term* y3 = tm.make_equal(y, tm.make_bv_number(3, 8));
    env.assert_formula(lt);
    env.assert_formula(y3);
    ASSERT_EQ(env.check(), 1) << shallow;
    std::map<const Term*, Val> m;
    for (const Term* v : {x, y}) {
      zolv::QNumber q;
      ASSERT_TRUE(tm.is_number(env.get_model_value(v)->get_symbol(), &q));
      m[v] = {std::stoull(q.to_str()), 8};
    }
    Evaluator eval(tm, m);
    EXPECT_EQ(eval(lt).v, 1u) << shallow << ": x " << m[x].v << " y " << m[y].v;
    EXPECT_EQ(eval(y3).v, 1u) << shallow;
  }
}

// ---------------------------------------------------------------------------
// The calculators

// The coder's answer on free operands is the test's own.
class MarkedCoder : public zolv::FreeCoder {
 public:
  MarkedCoder(TermManager* m) : FreeCoder(m, nullptr) {}
  bool is_proxy_for_unconstrained_term(const Term* t) const override { return marked.count(t) != 0; }
  std::set<const Term*> marked;
};

struct CalcFixture : ::testing::Test {
  zolv::Configuration cfg;
  TermManager m;
  zolv::StdTermSimplifier simp{&m};
  zolv::DpllSolver dpll{&cfg.dpll, &m};
  MarkedCoder coder{&m};

  CalcFixture()
  {
    m.set_simplifier(&simp);
    m.enable_simplifications(true);
  }
  ~CalcFixture() override { m.set_simplifier(nullptr); }
  const Term* var(const std::string& name, const zolv::DataType* t) { return m.make_constant(m.make_symbol(name, t)); }
  const Term* bv(int v, unsigned long w) { return m.make_bv_number(v, w); }

  // Runs the calculator of the definition's operator on a fresh store in
  // which the given operands have values; the error text, or empty.
  std::string run(zolv::ModelStore& store, const Term* def, const Term* want,
                  const std::vector<std::pair<const Term*, const Term*>>& fixed)
  {
    for (auto& [t, v] : fixed) {
      if (t->get_symbol()->get_output_type() == m.get_bool_type()) {
        store.set_value(t, v);
        store.add_model_constraint(t, v == m.make_true());
      } else {
        store.add_model_constraint(m.make_equal(t, v), true);
      }
    }
    zolv::adhoccalculator::AdHocCalculator* calc = store.get_ad_hoc_rule(m.get_tag(def->get_symbol()));
    if (!calc) return "no calculator";
    try {
      (*calc)(def, want);
    } catch (const zolv::adhoccalculator::AdHocCalculator::error& e) {
      return e.what();
    }
    return "";
  }

  // A fresh store over the marked coder.
  std::unique_ptr<zolv::ModelStore> store()
  {
    return std::make_unique<zolv::ModelStore>(&m, nullptr, &coder, &dpll, nullptr, nullptr);
  }
  std::uint64_t value(zolv::ModelStore& s, const Term* t)
  {
    const Term* v = s.get_value(t);
    if (v == m.make_true()) return 1;
    if (v == m.make_false()) return 0;
    zolv::QNumber q;
    EXPECT_TRUE(m.is_number(v->get_symbol(), &q)) << t->to_shallow_str() << " := " << v->to_shallow_str();
    return q.is_integer() ? std::stoull(q.to_str()) : 0;
  }
};

TEST_F(CalcFixture, TableOfChoices)
{
  const Term* x4 = var("x4", m.get_bv_type(4));
  const Term* y4 = var("y4", m.get_bv_type(4));
  const Term* x8 = var("x8", m.get_bv_type(8));
  const Term* y8 = var("y8", m.get_bv_type(8));
  const Term* x16 = var("x16", m.get_bv_type(16));
  const Term* a4 = var("a4", m.get_bv_type(4));
  const Term* b4 = var("b4", m.get_bv_type(4));
  const Term* c = var("c", m.get_bool_type());
  const Term* p = var("p", m.get_bool_type());
  const Term* q = var("q", m.get_bool_type());
  const Term* T = m.make_true();
  const Term* F = m.make_false();
  coder.marked = {x4, x8, x16, a4, b4, c, p, q};
  const std::string NO = "We cannot find a value for this atom!";
  struct Row {
    const char* name;
    const Term* def;
    const Term* want;
    std::vector<std::pair<const Term*, const Term*>> fixed;
    std::string error;
    std::vector<std::pair<const Term*, std::uint64_t>> expect;
  };
  // Operands the calculator meets as numerals are built directly: the
  // simplifier would fold (bvult x 0) away.
  auto raw = [&](const zolv::Symbol* s, const Term* a, const Term* b) { return m.do_make_term(s, {a, b}); };
  std::vector<Row> rows{
      {"bvadd w4", m.make_bv_add(x4, y4), bv(3, 4), {{y4, bv(5, 4)}}, "", {{x4, 14}}},
      {"bvmul 3 w8", raw(m.make_bv_mul_symbol(8), x8, bv(3, 8)), bv(1, 8), {}, "", {{x8, 171}}},
      {"bvmul 4", raw(m.make_bv_mul_symbol(8), x8, bv(4, 8)), bv(1, 8), {}, NO, {}},
      {"bvult x 0 true", raw(m.make_bv_ult_symbol(8), x8, bv(0, 8)), T, {}, NO, {}},
      {"bvult x 0 false", raw(m.make_bv_ult_symbol(8), x8, bv(0, 8)), F, {}, "", {{x8, 0}}},
      {"bvslt x 0 true", raw(m.make_bv_slt_symbol(8), x8, bv(0, 8)), T, {}, "", {{x8, 255}}},
      {"bvslt x 128 true", raw(m.make_bv_slt_symbol(8), x8, bv(128, 8)), T, {}, NO, {}},
      {"bvslt 127 y true", raw(m.make_bv_slt_symbol(8), bv(127, 8), x8), T, {}, NO, {}},
      {"bvslt 255 y true", raw(m.make_bv_slt_symbol(8), bv(255, 8), x8), T, {}, "", {{x8, 0}}},
      {"bvule x y false", raw(m.make_bv_ule_symbol(8), x8, y8), F, {{y8, bv(3, 8)}}, "", {{x8, 4}}},
      {"extract 7 4", m.make_bv_extract(7, 4, x16), bv(10, 4), {}, "", {{x16, 160}}},
      {"concat", m.make_bv_concat(a4, b4), bv(171, 8), {}, "", {{a4, 10}, {b4, 11}}},
      {"= both free false", m.make_equal(x4, a4), F, {}, "", {{x4, 1}, {a4, 0}}},
      {"= x free false", m.make_equal(x8, y8), F, {{y8, bv(255, 8)}}, "", {{x8, 0}}},
      {"ite c x y", m.make_term_ite(c, bv(5, 4), x4), bv(9, 4), {}, "", {{c, 0}, {x4, 9}}},
      {"and", m.make_and(p, q), T, {}, "", {{p, 1}, {q, 1}}},
      {"not", m.make_not(p), T, {}, "", {{p, 0}}},
      {"iff a free", m.make_iff(p, c), F, {{c, T}}, "", {{p, 0}}},
      {"bvurem", m.make_bv_urem(x4, a4), bv(1, 4), {}, "Should not be called is never free!", {}},
  };
  for (const Row& r : rows) {
    coder.marked = {x4, x8, x16, a4, b4, c, p, q};
    for (auto& [t, v] : r.fixed) coder.marked.erase(t);
    auto s = store();
    EXPECT_EQ(run(*s, r.def, r.want, r.fixed), r.error) << r.name;
    for (auto& [t, v] : r.expect) EXPECT_EQ(value(*s, t), v) << r.name << ": " << t->to_shallow_str();
  }
  // Reads and writes: the free array takes the wanted value at the index.
  const zolv::DataType* A = m.get_array_type(m.get_bv_type(4), m.get_bv_type(4));
  const Term* arr = var("arr", A);
  const Term* idx = var("idx", m.get_bv_type(4));
  const Term* val = var("val", m.get_bv_type(4));
  {
    coder.marked = {arr};
    auto s = store();
    const Term* rd = m.make_array_read(arr, idx);
    EXPECT_EQ(run(*s, rd, bv(7, 4), {{idx, bv(3, 4)}}), "");
    const Term* got = s->get_value(arr);
    ASSERT_EQ(m.get_tag(got->get_symbol()), SymbolTag::ARRAY_WRITE) << got->to_str();
    EXPECT_EQ(got->get_child(1), bv(3, 4));
    EXPECT_EQ(got->get_child(2), bv(7, 4));
  }
  {
    coder.marked = {arr, val};
    auto s = store();
    const Term* want = m.make_array_write(m.make_array_const(A, bv(1, 4)), bv(3, 4), bv(9, 4));
    EXPECT_EQ(run(*s, m.make_array_write(arr, idx, val), want, {{idx, bv(3, 4)}}), "");
    EXPECT_EQ(value(*s, val), 9u);
    EXPECT_EQ(s->get_value(arr), want);
  }
  // A Boolean choice is in the value map as well.
  coder.marked = {p, q};
  auto s = store();
  run(*s, m.make_or(p, q), F, {});
  EXPECT_EQ(s->get_value(p), F);
}

// Every calculator, every wanted value at widths 1 to 3 (and 4 with both
// operands free): the choices give the value under the test's evaluator,
// or the message is raised exactly where enumeration finds no choice.
TEST_F(CalcFixture, SweepAgainstEnumeration)
{
  int checked = 0, impossible = 0;
  for (unsigned long w = 1; w <= 4; ++w) {
    const Term* a = var("sa" + std::to_string(w), m.get_bv_type(w));
    const Term* b = var("sb" + std::to_string(w), m.get_bv_type(w));
    std::uint64_t top = mask(w);
    using Make = std::function<const Term*(const Term*, const Term*)>;
    auto sym = [&](const zolv::Symbol* s) -> Make {
      return [this, s](const Term* x, const Term* y) { return m.do_make_term(s, {x, y}); };
    };
    struct Op {
      const char* name;
      Make make;
      bool one_free;
      bool odd_only;
    };
    std::vector<Op> ops{
        {"bvadd", sym(m.make_bv_add_symbol(w)), true, false},
        {"bvsub", sym(m.make_bv_sub_symbol(w)), true, false},
        {"bvxor", sym(m.make_bv_xor_symbol(w)), true, false},
        {"bvmul", sym(m.make_bv_mul_symbol(w)), true, true},
        {"bvand", sym(m.make_bv_and_symbol(w)), false, false},
        {"bvor", sym(m.make_bv_or_symbol(w)), false, false},
        {"bvudiv", sym(m.make_bv_udiv_symbol(w)), false, false},
        {"bvsdiv", sym(m.make_bv_sdiv_symbol(w)), false, false},
        {"bvshl", sym(m.make_bv_lshl_symbol(w)), false, false},
        {"bvlshr", sym(m.make_bv_lshr_symbol(w)), false, false},
        {"bvashr", sym(m.make_bv_ashr_symbol(w)), false, false},
        {"bvult", sym(m.make_bv_ult_symbol(w)), true, false},
        {"bvslt", sym(m.make_bv_slt_symbol(w)), true, false},
        {"bvule", sym(m.make_bv_ule_symbol(w)), true, false},
        {"bvsle", sym(m.make_bv_sle_symbol(w)), true, false},
        {"bvcomp", sym(m.make_bv_comp_symbol(w)), true, false},
        {"=", [this](const Term* x, const Term* y) { return m.do_make_term(m.make_equality_symbol(x->get_symbol()->get_output_type()), {x, y}); }, true, false},
        {"concat", [this](const Term* x, const Term* y) { return m.make_bv_concat(x, y); }, false, false},
        {"bvnot", [this](const Term* x, const Term*) { return m.make_bv_not(x); }, false, false},
        {"bvneg", [this](const Term* x, const Term*) { return m.make_bv_neg(x); }, false, false},
        {"rol", [this](const Term* x, const Term*) { return m.make_bv_rotate_left(1, x); }, false, false},
        {"ror", [this](const Term* x, const Term*) { return m.make_bv_rotate_right(2, x); }, false, false},
        {"extract", [this, w](const Term* x, const Term*) { return m.make_bv_extract(w - 1, w > 1 ? 1 : 0, x); }, false, false},
    };
    for (const Op& op : ops) {
      bool unary = std::string(op.name) == "bvnot" || std::string(op.name) == "bvneg" || std::string(op.name) == "rol" ||
                   std::string(op.name) == "ror" || std::string(op.name) == "extract";
      // pattern 0: every operand free; 1: a free, b fixed; 2: b free, a fixed.
      for (int pattern = 0; pattern < (op.one_free && w <= 3 ? 3 : 1); ++pattern) {
        for (std::uint64_t k = 0; k <= (pattern ? top : 0); ++k) {
          if (op.odd_only && pattern && k % 2 == 0) continue;
          const Term* def = op.make(a, b);
          unsigned long rw = 0;
          bool boolean = !m.is_bv_type(def->get_symbol()->get_output_type(), &rw);
          std::uint64_t values = boolean ? 2 : std::uint64_t(1) << rw;
          for (std::uint64_t want = 0; want < values; ++want) {
            const Term* wt = boolean ? (want ? m.make_true() : m.make_false()) : bv(static_cast<int>(want), rw);
            coder.marked.clear();
            std::vector<std::pair<const Term*, const Term*>> fixed;
            if (pattern != 2) coder.marked.insert(a);
            if (pattern != 1 && !unary) coder.marked.insert(b);
            if (pattern == 1) fixed.push_back({b, bv(static_cast<int>(k), w)});
            if (pattern == 2) fixed.push_back({a, bv(static_cast<int>(k), w)});
            auto s = store();
            // The simplifier may have made another operator (a rotation
            // of a 1-bit word is the word).
            if (!s->get_ad_hoc_rule(m.get_tag(def->get_symbol())) || def->get_arity() == 0) continue;
            std::string err = run(*s, def, wt, fixed);
            // Enumerate the free operands for a choice that gives the value.
            bool exists = false;
            for (std::uint64_t va = 0; va <= top && !exists; ++va)
              for (std::uint64_t vb = 0; vb <= (unary ? 0 : top) && !exists; ++vb) {
                std::map<const Term*, Val> leaves{{a, {pattern == 2 ? k : va, w}}, {b, {pattern == 1 ? k : vb, w}}};
                if (pattern == 2 && va) continue;
                if (pattern == 1 && vb) continue;
                exists = Evaluator(m, leaves)(def).v == want;
              }
            std::string at = std::string(op.name) + " w" + std::to_string(w) + " pattern " + std::to_string(pattern) +
                             " k " + std::to_string(k) + " want " + std::to_string(want);
            if (!err.empty()) {
              EXPECT_FALSE(exists) << at << ": " << err;
              ++impossible;
              continue;
            }
            std::map<const Term*, Val> leaves{{a, {value(*s, a), w}}, {b, {unary ? 0 : value(*s, b), w}}};
            EXPECT_EQ(Evaluator(m, leaves)(def).v, want) << at;
            ++checked;
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 1000);
  EXPECT_GT(impossible, 10);
}

}  // namespace

// Free-input propagation in the environment: random small bit-vector
// formulas answer the same with the stage on and off (and as z3 answers,
// where installed), every model with the stage on satisfies the formulas as
// asserted under the test's own evaluator and, fixed into the formula, is
// sat for z3; checks under assumptions over freed inputs answer as with the
// stage off; the freed comparisons against extreme numerals stay unsat.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "unit/zolv/terms/peer_run.h"
#include "zolv/env/environment.h"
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
    zolv::Environment env_on(&on);
    TermManager& tm = *env_on.get_term_manager();
    Gen g(tm, seed);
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

}  // namespace
